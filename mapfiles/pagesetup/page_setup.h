// kel_page_setup: the page editor through which a map is printed or
// exported. Its owner (the map pane, the graph dialog, the batch export)
// hands it a map view; the dialog copies the visible layers into its own
// page view (a kel_wxdom in page mode), where the user adds texts,
// pictures, lines, rectangles and circles, moves and restyles objects,
// chooses the paper or the image size and the scale, then prints or
// exports. The page itself (modes, fitting, scale, sizes, print zone,
// settings) is the kel_page_layout this dialog derives from; the dialog
// shows it in its controls and runs the tools and the run.
//
// Layout. The tool bar (kel_pageset_funcbar, 3201) above; below it the page
// view (3214) and a right column, a splitter (3215) whose top pane (3216)
// holds the layer panel (kel_layers, 3219, attached to the page view at
// every copy) under "uid_pagesetup_layers" and whose bottom pane (3225)
// holds the print and export controls: the "Printing" radio (3227),
// "Configure printer" (3228), the printer text (3229), the "Image export"
// radio (3230), the width and height fields (3232, 3233) with "Apply the
// size change" (3234), "Recenter in the page" (3235), the scale field
// (3237) with "Apply the scale change" (3238), the run button (3239,
// "Export the document" or "Print the document") and beside it "Close"
// (3240). Escape closes the dialog as Close does.
// Labels are message keys replaced by the label walk.
//
// Owners: construct (parent, 3200, empty title, default position, 500 x
// 500, caption, system menu, close box, maximise box, resizable border),
// set settings_path when the document has a file, copy_view_layers,
// show_export_mode (600, 400) or show_print_mode, offer load_settings,
// then show it modally and destroy it.
//
// The run (page_setup_run.cpp) writes the settings first (when
// settings_path is set), then prints through kel_pageset_printout or
// exports in one of nine formats chosen in a kel_file_tool save dialog.
// A failed print (not a cancel) is reported with "err_print"; a failed
// export with "err_export", keeping the old file and writing no comment.
// No file the run writes (the export, its picture or world file, the
// comment) replaces an existing one without the user's word.
//
// GUI thread only.
#pragma once

#include <wx/cmndata.h>
#include <wx/dialog.h>

#include "mapfiles/pagesetup/page_layout.h"
#include "view/map_view/map_view.h"

class kel_path;
class kel_string;
class kel_wxbbut;
class kel_layers;
class kel_wxdom;
class wxButton;
class wxCheckBox;
class wxRadioButton;
class wxSplitterWindow;
class wxTextCtrl;

class kel_page_setup : public wxDialog, public kel_wxdom_msacdlg, public kel_page_layout {
public:
    static constexpr long default_style = wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxMAXIMIZE_BOX | wxRESIZE_BORDER;

    // For creation by class name; create builds the window.
    kel_page_setup();
    kel_page_setup(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position = wxDefaultPosition,
                   const wxSize& size = wxSize(500, 500), long style = default_style);
    ~kel_page_setup() override;

    // The dialog (events kept from its parent, name "dialog"), its
    // controls, the size of the work area, maximised once shown.
    bool create(wxWindow* parent, wxWindowID id, const wxString& title, const wxPoint& position = wxDefaultPosition,
                const wxSize& size = wxSize(500, 500), long style = default_style);
    void create_controls();

    // ---- owners
    // Rebuilds the page from the source's visible layers (page_copy.h).
    bool copy_view_layers(kel_view_model* source, bool split_groups, const kel_string* credit);
    void show_print_mode() override;
    void show_export_mode(std::uint32_t width, std::uint32_t height) override;
    void update_printer_text();
    // Every tool but zoom, print zone and help, and the grid check box.
    void set_tools_enabled(bool enabled);

    // ---- handlers
    void on_print_radio(wxCommandEvent& event);
    void on_image_radio(wxCommandEvent& event);
    void on_configure_printer(wxCommandEvent& event);
    void on_size_text_changed(wxCommandEvent& event);
    void on_scale_text_changed(wxCommandEvent& event);
    void on_apply_size(wxCommandEvent& event);
    void on_apply_scale(wxCommandEvent& event);
    void on_recenter(wxCommandEvent& event);
    void on_run(wxCommandEvent& event);
    void on_close(wxCommandEvent& event);
    // Tools (page_setup_tools.cpp).
    void on_tool_select(wxCommandEvent& event);
    void on_tool_zone_rect(wxCommandEvent& event);
    void on_tool_zone_circle(wxCommandEvent& event);
    void on_tool_zone_free(wxCommandEvent& event);
    void on_tool_text(wxCommandEvent& event);
    void on_tool_image(wxCommandEvent& event);
    void on_tool_line(wxCommandEvent& event);
    void on_tool_rect(wxCommandEvent& event);
    void on_tool_circle(wxCommandEvent& event);
    void on_tool_zoom_in(wxCommandEvent& event);
    void on_tool_zoom_out(wxCommandEvent& event);
    void on_tool_general_view(wxCommandEvent& event);
    void on_tool_properties(wxCommandEvent& event);
    void on_tool_print_zone(wxCommandEvent& event);
    void on_tool_help(wxCommandEvent& event);
    void on_grid_check(wxCommandEvent& event);

    // ---- the page view's owner interface
    void on_mouse_action(kel_map_view* view, std::int32_t code) override;
    bool accept_action(kel_map_view* view, std::int32_t code) override;

    // ---- fields
    kel_wxdom* page_view = nullptr;  // child window
    // The layers of the page view (3219), attached at every copy.
    kel_layers* layer_panel = nullptr;  // child window
    // Printed after the page or saved beside an export; the owner may fill
    // it. Owned.
    kel_owned<kel_string> comment;
    wxPrintData print_data;
    wxPrintDialogData print_dialog_data;
    // Where the run writes the settings; the owner's, null when none.
    kel_path* settings_path = nullptr;

    // Controls, found by id once built (children of the dialog).
    wxTextCtrl* width_field = nullptr;
    wxTextCtrl* height_field = nullptr;
    wxTextCtrl* scale_field = nullptr;
    wxTextCtrl* printer_text = nullptr;
    wxButton* run_button = nullptr;
    wxButton* apply_scale_button = nullptr;
    wxButton* apply_size_button = nullptr;
    wxButton* printer_button = nullptr;
    wxButton* recenter_button = nullptr;
    wxRadioButton* print_radio = nullptr;
    wxRadioButton* image_radio = nullptr;
    wxSplitterWindow* splitter = nullptr;
    wxCheckBox* grid_check = nullptr;
    kel_wxbbut* tool_select = nullptr;
    kel_wxbbut* tool_print_zone = nullptr;
    kel_wxbbut* tool_properties = nullptr;
    kel_wxbbut* tool_zone_rect = nullptr;
    kel_wxbbut* tool_zone_circle = nullptr;
    kel_wxbbut* tool_zone_free = nullptr;
    kel_wxbbut* tool_text = nullptr;
    kel_wxbbut* tool_image = nullptr;
    kel_wxbbut* tool_line = nullptr;
    kel_wxbbut* tool_rect = nullptr;
    kel_wxbbut* tool_circle = nullptr;

protected:
    void show_scale(bool applied) override;
    void show_image_size() override;
    void show_mode() override;
    void show_print_zone_state(bool selecting, bool applied) override;
    void take_print_choices() override;
    void show_grid() override;
    void fit_view_to_window() override;
    void refresh_view() override;

private:
    // The layers pane made tall enough for every row of the layer list:
    // from the room the controls below leave, then by growing the dialog
    // upwards as far as the display allows, the controls below staying in
    // their place on the screen (the list scrolls beyond that).
    void fit_layer_rows();
    // The print data into the layout's print choices, and back.
    void choices_from_print_data();
    // A message box "Message" with the catalogue text of the key.
    void tell(const char* key);
    void push_tool(kel_wxbbut* tool);
    // The mouse mode of a tool, under a wait cursor where asked.
    void use_mode(std::int32_t mode);
    // Run steps (page_setup_run.cpp).
    void write_settings();
    void run_print();
    void run_export();
    void print_comment();

    wxDECLARE_DYNAMIC_CLASS(kel_page_setup);
    wxDECLARE_EVENT_TABLE();
};

// The page setup dialog: its building, its modes as the controls show
// them, the printer, the size and scale fields.
#include "mapfiles/pagesetup/page_setup.h"

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/display.h>
#include <wx/msgdlg.h>
#include <wx/panel.h>
#include <wx/paper.h>
#include <wx/radiobut.h>
#include <wx/sizer.h>
#include <wx/splitter.h>
#include <wx/statline.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/utils.h>

#include <algorithm>

#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/screen/window_fit.h"
#include "geometry/screen/wxwin.h"
#include "mapfiles/pagesetup/page_setup_ids.h"
#include "mapfiles/pagesetup/page_toolbar.h"
#include "mapfiles/pagesetup/printing.h"
#include "mapfiles/pagesetup/tool_button.h"
#include "view/map_view/wxdom.h"
#include "widgets/layers/layers_panel.h"

namespace id = kel_page_setup_id;

// Runs the page setup window: it builds the controls, shows the layout's state in them and passes
// the user's edits back to kel_page_layout, the base that holds modes, sizes and scale. A handler
// usually calls a layout method, and the protected show_ overrides put that state into the
// controls. Printer settings live both in the wx print data and in the layout's print choices, so
// a change to one side is copied to the other. Controls are reached through pointers looked up by
// id at the end of building and null until then, hence the many null tests.
wxIMPLEMENT_DYNAMIC_CLASS(kel_page_setup, wxDialog);

// clang-format off
wxBEGIN_EVENT_TABLE(kel_page_setup, wxDialog)
    EVT_RADIOBUTTON(id::print_radio, kel_page_setup::on_print_radio)
    EVT_BUTTON(id::printer_button, kel_page_setup::on_configure_printer)
    EVT_RADIOBUTTON(id::image_radio, kel_page_setup::on_image_radio)
    EVT_TEXT(id::width_field, kel_page_setup::on_size_text_changed)
    EVT_TEXT(id::height_field, kel_page_setup::on_size_text_changed)
    EVT_BUTTON(id::apply_size, kel_page_setup::on_apply_size)
    EVT_BUTTON(id::recenter, kel_page_setup::on_recenter)
    EVT_TEXT(id::scale_field, kel_page_setup::on_scale_text_changed)
    EVT_BUTTON(id::apply_scale, kel_page_setup::on_apply_scale)
    EVT_BUTTON(id::run, kel_page_setup::on_run)
    EVT_BUTTON(id::close, kel_page_setup::on_close)
    EVT_BUTTON(id::tool_select, kel_page_setup::on_tool_select)
    EVT_BUTTON(id::tool_zone_rect, kel_page_setup::on_tool_zone_rect)
    EVT_BUTTON(id::tool_zone_circle, kel_page_setup::on_tool_zone_circle)
    EVT_BUTTON(id::tool_zone_free, kel_page_setup::on_tool_zone_free)
    EVT_BUTTON(id::tool_text, kel_page_setup::on_tool_text)
    EVT_BUTTON(id::tool_image, kel_page_setup::on_tool_image)
    EVT_BUTTON(id::tool_line, kel_page_setup::on_tool_line)
    EVT_BUTTON(id::tool_rect, kel_page_setup::on_tool_rect)
    EVT_BUTTON(id::tool_circle, kel_page_setup::on_tool_circle)
    EVT_BUTTON(id::tool_zoom_in, kel_page_setup::on_tool_zoom_in)
    EVT_BUTTON(id::tool_zoom_out, kel_page_setup::on_tool_zoom_out)
    EVT_BUTTON(id::tool_general_view, kel_page_setup::on_tool_general_view)
    EVT_BUTTON(id::tool_properties, kel_page_setup::on_tool_properties)
    EVT_BUTTON(id::tool_print_zone, kel_page_setup::on_tool_print_zone)
    EVT_BUTTON(id::tool_help, kel_page_setup::on_tool_help)
    EVT_CHECKBOX(id::grid_check, kel_page_setup::on_grid_check)
wxEND_EVENT_TABLE()
    // clang-format on

    namespace {
    // Falls back to the key itself when the catalogue has no text for it, so a missing message
    // shows up as its key rather than as an empty label.
    wxString text_of(const char* key) {
        const kel_string* text = kel_message_text(key);
        return wxString::FromUTF8(text ? text->to_utf8().c_str() : key);
    }

    template <class T>
    T* child(wxWindow & parent, int window_id) {
        // FindWindow searches nested children too, so controls inside the splitter panes are found
        // from the dialog. A missing id or a control of another type gives null.
        return dynamic_cast<T*>(parent.FindWindow(window_id));
    }

}  // namespace

// ==================================================================== building

kel_page_setup::kel_page_setup() = default;

kel_page_setup::kel_page_setup(wxWindow* parent, wxWindowID window_id, const wxString& title, const wxPoint& position,
                               const wxSize& size, long style) {
    // The bases and field initialisers are done by now, so virtual calls made while building, such
    // as show_export_mode, reach this class's overrides.
    create(parent, window_id, title, position, size, style);
}

kel_page_setup::~kel_page_setup() {
    // The page view goes with the dialog's children; the layout must not
    // reach it any more.
    attach_page(nullptr);
    // The base destructor deletes the child windows after this body, and the page view may go
    // before the panel. Clearing the pointer keeps the panel from using a deleted view.
    if (layer_panel) layer_panel->view = nullptr;
}

bool kel_page_setup::create(wxWindow* parent, wxWindowID window_id, const wxString& title, const wxPoint& position,
                            const wxSize& size, long style) {
    // Command events not handled here stop at the dialog instead of climbing to the parent window,
    // whose own handlers might use the same ids.
    SetExtraStyle(GetExtraStyle() | wxWS_EX_BLOCK_EVENTS);
    // On failure no control exists and the control pointers stay null.
    if (!wxDialog::Create(parent, window_id, title, position, size, style, "dialog")) return false;
    create_controls();
    // Never smaller than its controls; the whole work area, then maximised
    // once shown. (Asked before it is shown, the toolkit takes the window
    // for maximised and keeps it at its smallest size where no window
    // manager maximises it.)
    GetSizer()->SetSizeHints(this);
    SetSize(kel_wxwin_work_area(this));
    Bind(wxEVT_SHOW, [this](wxShowEvent& event) {
        // Skip lets the toolkit's own handling of the show event go on.
        event.Skip();
        // The event also comes on hiding, hence the IsShown test. CallAfter puts the maximising
        // off until the show event has been dealt with, when the window is really on the screen.
        if (event.IsShown() && !IsMaximized()) CallAfter([this] { Maximize(true); });
    });
    return true;
}

// Builds in a fixed order: windows first, then translated labels, then widths measured from those
// labels, then the pointers, and last the first mode, which needs the pointers to show itself.
void kel_page_setup::create_controls() {
    // 1. The page view.
    page_view = new kel_wxdom(this, id::page_view);
    page_view->set_page_mode(true);
    page_view->editing_enabled = true;
    page_view->input_enabled = true;
    // Makes the dialog the view's delegate: on_mouse_action and accept_action below are its side
    // of that interface.
    page_view->set_action_delegate(this);
    page_view->set_margin_percent(5);
    page_view->set_scroll_margin_percent(5);
    // The layout works on this view from here on; the destructor detaches it again with null.
    attach_page(page_view);

    // 2. Tool bar, sizers, splitter, controls.
    auto* column = new wxBoxSizer(wxVERTICAL);
    // This function creates no tool button or grid check box itself. The lookups by id further
    // down find just what exists by then, so the tool bar must be built before them.
    auto* tools = new kel_pageset_funcbar(this, id::tool_bar);
    column->Add(tools, 0, wxEXPAND | wxALL, 2);
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    column->Add(row, 1, wxEXPAND | wxALL, 1);
    // Proportion 1 gives the page view all the extra width; the splitter, added with 0, keeps its
    // minimum.
    row->Add(page_view, 1, wxEXPAND);
    row->Add(5, 5);

    auto* split = new wxSplitterWindow(this, id::splitter, wxDefaultPosition, wxSize(220, -1),
                                       wxSP_3DSASH | wxSP_BORDER | wxBORDER_NONE);
    split->SetMinSize(wxSize(220, -1));  // widened to the controls below, once built
    row->Add(split, 0, wxEXPAND);

    // 3. Top pane: the layers' title and place.
    auto* layers = new wxPanel(split, id::layers_pane, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN);
    auto* layers_sizer = new wxBoxSizer(wxVERTICAL);
    layers_sizer->Add(new wxStaticText(layers, wxID_ANY, "uid_pagesetup_layers"), 0, wxALL, 3);
    // The panel starts without a view; copy_view_layers gives it the page view.
    layer_panel =
        new kel_layers(layers, id::layer_panel, wxDefaultPosition, wxDefaultSize, kel_layers::page_setup_style);
    layers_sizer->Add(layer_panel, 1, wxEXPAND);
    layers->SetSizer(layers_sizer);

    // 4. Bottom pane: printing and export.
    auto* pane = new wxPanel(split, id::controls_pane, wxDefaultPosition, wxDefaultSize, wxBORDER_SUNKEN);
    auto* lines = new wxBoxSizer(wxVERTICAL);
    // A line: indented by 20 (headings and radio buttons by 3), 4 below the
    // line above.
    auto add = [lines](wxWindow* w, bool indented = true) {
        lines->AddSpacer(4);
        auto* line = new wxBoxSizer(wxHORIZONTAL);
        line->AddSpacer(indented ? 20 : 3);
        line->Add(w, 1, wxEXPAND);
        line->AddSpacer(indented ? 10 : 3);
        lines->Add(line, 0, wxEXPAND);
    };
    // Captures pane and lines by value, as add does with lines; both are pointers, so the lambdas
    // work on the same windows and sizer.
    auto separator = [pane, lines] { lines->Add(new wxStaticLine(pane), 0, wxEXPAND | wxALL, 4); };
    add(new wxStaticText(pane, id::heading, "uid_pagesetup_print_export"), false);
    // One group: exactly one of the two is on (GTK cannot turn a lone
    // radio button off).
    add(new wxRadioButton(pane, id::print_radio, "uid_pagesetup_radioprint", wxDefaultPosition, wxDefaultSize,
                          wxRB_GROUP),
        false);
    add(new wxButton(pane, id::printer_button, "uid_pagesetup_pagesize"));
    add(new wxTextCtrl(pane, id::printer_text, wxEmptyString, wxDefaultPosition, wxSize(-1, 50),
                       wxTE_READONLY | wxTE_MULTILINE));
    // Without wxRB_GROUP this button joins the group opened by the print radio, so it must be
    // created after that one, with no other group started between them.
    add(new wxRadioButton(pane, id::image_radio, "uid_pagesetup_radioimage"), false);
    add(new wxStaticText(pane, id::image_size_label, "uid_pagesetup_imagesizelab"));
    auto* size_row = new wxBoxSizer(wxHORIZONTAL);
    size_row->Add(new wxTextCtrl(pane, id::width_field, wxEmptyString, wxDefaultPosition, wxSize(80, -1)), 0,
                  wxALIGN_CENTER_VERTICAL);
    size_row->Add(new wxStaticText(pane, wxID_ANY, "x"), 0, wxALIGN_CENTER_VERTICAL | wxLEFT | wxRIGHT, 4);
    size_row->Add(new wxTextCtrl(pane, id::height_field, wxEmptyString, wxDefaultPosition, wxSize(80, -1)), 0,
                  wxALIGN_CENTER_VERTICAL);
    // The add helper takes a single window, so a row made of several goes in by hand, with the
    // same 4 above and 20 to the left.
    lines->AddSpacer(4);
    lines->Add(size_row, 0, wxLEFT, 20);
    add(new wxButton(pane, id::apply_size, "uid_pagesetup_applysize"));
    separator();
    add(new wxButton(pane, id::recenter, "uid_pagesetup_center"));
    separator();
    auto* scale_row = new wxBoxSizer(wxHORIZONTAL);
    scale_row->Add(new wxStaticText(pane, id::scale_label, "uid_pagesetup_scalelab"), 0,
                   wxALIGN_CENTER_VERTICAL | wxRIGHT, 4);
    scale_row->Add(new wxTextCtrl(pane, id::scale_field, wxEmptyString, wxDefaultPosition, wxSize(80, -1)), 0,
                   wxALIGN_CENTER_VERTICAL);
    lines->AddSpacer(4);
    lines->Add(scale_row, 0, wxLEFT, 20);
    add(new wxButton(pane, id::apply_scale, "uid_pagesetup_applyscale"));
    separator();
    // The run and Close side by side: the column stays short enough for a
    // small display.
    auto* last_row = new wxBoxSizer(wxHORIZONTAL);
    last_row->Add(new wxButton(pane, id::run, "uid_pagesetup_export"), 1, wxEXPAND | wxRIGHT, 4);
    last_row->Add(new wxButton(pane, id::close, "uid_pagesetup_cancel"), 0, wxEXPAND);
    lines->Add(last_row, 0, wxEXPAND | wxLEFT | wxRIGHT | wxTOP, 4);
    lines->AddSpacer(4);
    pane->SetSizer(lines);

    split->SplitHorizontally(layers, pane, 170);
    SetSizer(column);
    // The labels were created as message keys. They are replaced before the pane is measured
    // below, since a translated text can be wider than its key.
    kel_wxwin_translate_labels(this);
    SetTitle(text_of("pagset_title"));
    // The column as wide as its controls' texts need.
    split->SetMinSize(wxSize(std::max(220, pane->GetBestSize().x), -1));

    // 3. Controls by id.
    width_field = child<wxTextCtrl>(*this, id::width_field);
    height_field = child<wxTextCtrl>(*this, id::height_field);
    scale_field = child<wxTextCtrl>(*this, id::scale_field);
    printer_text = child<wxTextCtrl>(*this, id::printer_text);
    run_button = child<wxButton>(*this, id::run);
    apply_scale_button = child<wxButton>(*this, id::apply_scale);
    apply_size_button = child<wxButton>(*this, id::apply_size);
    printer_button = child<wxButton>(*this, id::printer_button);
    recenter_button = child<wxButton>(*this, id::recenter);
    print_radio = child<wxRadioButton>(*this, id::print_radio);
    image_radio = child<wxRadioButton>(*this, id::image_radio);
    splitter = split;
    grid_check = child<wxCheckBox>(*this, id::grid_check);
    tool_select = child<kel_wxbbut>(*this, id::tool_select);
    tool_print_zone = child<kel_wxbbut>(*this, id::tool_print_zone);
    tool_properties = child<kel_wxbbut>(*this, id::tool_properties);
    tool_zone_rect = child<kel_wxbbut>(*this, id::tool_zone_rect);
    tool_zone_circle = child<kel_wxbbut>(*this, id::tool_zone_circle);
    tool_zone_free = child<kel_wxbbut>(*this, id::tool_zone_free);
    tool_text = child<kel_wxbbut>(*this, id::tool_text);
    tool_image = child<kel_wxbbut>(*this, id::tool_image);
    tool_line = child<kel_wxbbut>(*this, id::tool_line);
    tool_rect = child<kel_wxbbut>(*this, id::tool_rect);
    tool_circle = child<kel_wxbbut>(*this, id::tool_circle);
    split->SetMinimumPaneSize(170);
    // Set again after the minimum, so the upper pane starts at exactly 170, the least it may have.
    split->SetSashPosition(170);

    // 4., 5.
    show_export_mode(500, 500);
    scale = 1.0;
    // While this is false, choosing the print radio opens the printer dialog by itself.
    print_size_known = false;
    settings_path = nullptr;
    comment = kel_make<kel_string>();
}

// ==================================================================== owners

bool kel_page_setup::copy_view_layers(kel_view_model* source, bool split_groups, const kel_string* credit) {
    if (!source) return false;
    const bool copied = kel_page_layout::copy_view_layers(*source, split_groups, credit);
    // Done whatever the copy returned, so the panel is attached again after a failed one too.
    if (layer_panel && page_view) layer_panel->set_view(page_view, false, false);
    fit_layer_rows();
    return copied;
}

// Works out how many pixels the list lacks, takes them from spare room below, then from a taller
// dialog, and finally moves the sash by what was gained.
void kel_page_setup::fit_layer_rows() {
    kel_listdrop* list = layer_panel ? layer_panel->list : nullptr;
    wxWindow* below = splitter ? splitter->GetWindow2() : nullptr;
    if (!list || !below || !splitter->IsSplit()) return;
    const int rows = list->GetItemCount();
    wxRect first;
    // An empty list, or one that cannot give its first row's place, leaves the sizes alone.
    if (rows <= 0 || !list->GetItemRect(0, first)) return;
    // Takes all rows to be as high as the first. With the first row at 20, 10 rows of 18 and a
    // client height of 120, 20 + 180 + 2 - 120 = 82 are missing.
    const int missing = first.GetTop() + rows * first.GetHeight() + 2 - list->GetClientSize().GetHeight();
    if (missing <= 0) return;
    // Room the controls below do not need, then a dialog grown upwards as
    // far as the display leaves room above it: the controls below keep
    // their place on the screen. A dialog at the top of the display (where
    // it opens without a window manager) then grows downwards as far as
    // the display leaves room below it. Beyond that the list scrolls.
    const int spare = std::max(0, below->GetSize().GetHeight() - below->GetBestSize().GetHeight());
    const int taken = std::min(missing, spare);
    int grown = 0;
    if (taken < missing) {
        const int display = wxDisplay::GetFromWindow(this);
        // A window that lies on no display is measured against display 0. The client area leaves
        // out task bars and the like.
        const wxRect area = wxDisplay(display == wxNOT_FOUND ? 0u : unsigned(display)).GetClientArea();
        wxRect box = GetRect();
        // The outer max turns a dialog already above the area's top into 0 rather than a negative
        // growth. With 40 free above, the 52 split into 40 upwards and 12 downwards.
        const int upwards = std::max(0, std::min(missing - taken, box.GetTop() - area.GetTop()));
        const int downwards = std::max(0, std::min(missing - taken - upwards, area.GetBottom() - box.GetBottom()));
        grown = upwards + downwards;
        if (grown > 0) {
            // The top goes up by one part while the height grows by both, so the bottom edge drops
            // just by the downward part, 12 in the example.
            box.y -= upwards;
            box.height += grown;
            SetSize(box);
            // The splitter must have its new height before the sash moves, because the sash
            // position is limited by the current height and the minimum pane size.
            Layout();
        }
    }
    // The sash is measured from the splitter's top, so both gains add up: 30 + 52 moves it down by
    // 82.
    if (taken + grown > 0) splitter->SetSashPosition(splitter->GetSashPosition() + taken + grown);
}

void kel_page_setup::show_print_mode() {
    wxBusyCursor wait;
    // The class name is needed: without it this override would call itself without end.
    kel_page_layout::show_print_mode();
}

void kel_page_setup::show_export_mode(std::uint32_t width, std::uint32_t height) {
    wxBusyCursor wait;
    kel_page_layout::show_export_mode(width, height);
}

void kel_page_setup::update_printer_text() {
    if (!printer_text) return;
    wxString text = print_data.GetPrinterName();
    // Null for a paper id the toolkit's database does not know; the size in millimetres then
    // stands for the name, as in " - 210 x 297".
    const wxPrintPaperType* paper = wxThePrintPaperDatabase->FindPaperType(print_data.GetPaperId());
    if (paper) {
        text += " - " + wxGetTranslation(paper->GetName());
    } else {
        const wxSize mm = print_data.GetPaperSize();
        text += wxString::Format(" - %d x %d", mm.x, mm.y);
    }
    text += " - " + text_of(print_data.GetOrientation() == wxLANDSCAPE ? "pagesetup_lanscape" : "pagesetup_portrait");
    // ChangeValue sends no text event, unlike the SetValue used for the size and scale fields.
    printer_text->ChangeValue(text);
}

void kel_page_setup::set_tools_enabled(bool enabled) {
    // The casts give the braced list one element type, which the loop needs to deduce it.
    for (wxWindow* w :
         {static_cast<wxWindow*>(tool_select), static_cast<wxWindow*>(tool_zone_rect),
          static_cast<wxWindow*>(tool_zone_circle), static_cast<wxWindow*>(tool_zone_free),
          static_cast<wxWindow*>(tool_text), static_cast<wxWindow*>(tool_image), static_cast<wxWindow*>(tool_line),
          static_cast<wxWindow*>(tool_rect), static_cast<wxWindow*>(tool_circle),
          static_cast<wxWindow*>(tool_properties), static_cast<wxWindow*>(grid_check)})
        if (w) w->Enable(enabled);
}

// ==================================================================== the layout shown

void kel_page_setup::show_scale(bool applied) {
    if (!scale_field) return;
    kel_string text;
    // SetValue sends a text event, so on_scale_text_changed turns the Apply button on during this
    // call. Disabling it must therefore come after. When the number cannot be turned into text,
    // the field keeps what it had.
    if (text.set_double(scale)) scale_field->SetValue(wxString::FromUTF8(text.to_utf8().c_str()));
    if (applied && apply_scale_button) apply_scale_button->Disable();
}

void kel_page_setup::show_image_size() {
    if (!width_field || !height_field) return;
    // Both calls raise text events that turn the Apply size button on through
    // on_size_text_changed; code that wants it off must disable it afterwards.
    width_field->SetValue(wxString::Format("%lu", static_cast<unsigned long>(image_width)));
    height_field->SetValue(wxString::Format("%lu", static_cast<unsigned long>(image_height)));
}

void kel_page_setup::show_mode() {
    // One test stands for all the controls used below, since create_controls fills the pointers
    // together.
    if (!run_button) return;
    const bool print = in_print_mode();
    run_button->SetLabel(text_of(print ? "uid_pagesetup_print" : "uid_pagesetup_export"));
    // Setting a radio button from code sends no event, so on_print_radio and on_image_radio do not
    // run and switch the mode again.
    print_radio->SetValue(print);
    image_radio->SetValue(!print);
    printer_button->Enable(print);
    width_field->Enable(!print);
    height_field->Enable(!print);
    // Off until a size field changes, when on_size_text_changed turns it on.
    apply_size_button->Disable();
    // In export mode the scale button keeps the state show_scale or an edit gave it.
    if (print) apply_scale_button->Disable();
    printer_text->Enable(print);
}

void kel_page_setup::show_print_zone_state(bool selecting, bool applied) {
    if (selecting) {
        set_tools_enabled(false);
        // Disabling the splitter blocks the whole right column at once, layers, run and Close
        // included, while a zone is being drawn. The controls keep their own enabled state for
        // when it comes back.
        if (splitter) splitter->Disable();
        return;
    }
    if (splitter) splitter->Enable();
    // Applies to a zone taken in export mode; otherwise the button stays as it was.
    if (applied && !in_print_mode() && apply_size_button) apply_size_button->Disable();
    set_tools_enabled(true);
    push_tool(tool_select);
}

// Carries the layout's print choices into the wx print data, replacing values that cannot be used
// here, then writes the result back so that both sides agree.
void kel_page_setup::take_print_choices() {
    // A reference, not a copy: choices_from_print_data overwrites these same fields, so it has to
    // come after the last read.
    const kel_print_choices& c = print_choices;
    wxString printer = wxString::FromUTF8(c.printer_name.c_str());
    // A printer of another machine, or one removed since: the default.
    if (!printer.empty()) {
        const std::vector<std::string> installed = kel_installed_printers();
        if (std::find(installed.begin(), installed.end(), c.printer_name) == installed.end()) printer.clear();
    }
    print_data.SetPrinterName(printer);
    print_data.SetCollate(c.collate);
    print_data.SetColour(c.color);
    // Zero or negative copies become 1.
    print_data.SetNoCopies(c.copies > 0 ? c.copies : 1);
    // 2 is landscape and any other value portrait; choices_from_print_data writes back 2 or 1, so
    // a 0 read here ends up as 1.
    print_data.SetOrientation(c.orientation == 2 ? wxLANDSCAPE : wxPORTRAIT);
    print_data.SetPaperId(static_cast<wxPaperSize>(c.paper_id));
    print_data.SetQuality(c.quality);
    // The dialog data holds its own copy of the print data, so this must follow the setters above;
    // later changes to print_data need another SetPrintData.
    print_dialog_data.SetPrintData(print_data);
    // The page range is fixed at the single page 1.
    print_dialog_data.SetMinPage(1);
    print_dialog_data.SetMaxPage(1);
    print_dialog_data.SetFromPage(1);
    print_dialog_data.SetToPage(1);
    update_printer_text();
    choices_from_print_data();
}

void kel_page_setup::show_grid() {
    // Setting the box from code sends no check event, so on_grid_check does not run. Without a
    // page view the box is cleared.
    if (grid_check) grid_check->SetValue(page_view && page_view->show_grid);
}

void kel_page_setup::fit_view_to_window() {
    if (page_view) page_view->zoom_to_fit_window();
}

void kel_page_setup::refresh_view() {
    if (page_view) page_view->Refresh();
}

// The reverse of take_print_choices, also used once the printer dialog is confirmed.
void kel_page_setup::choices_from_print_data() {
    kel_print_choices& c = print_choices;
    c.printer_name = print_data.GetPrinterName().utf8_string();
    c.collate = print_data.GetCollate();
    c.color = print_data.GetColour();
    c.copies = print_data.GetNoCopies();
    c.orientation = print_data.GetOrientation() == wxLANDSCAPE ? 2 : 1;
    c.paper_id = static_cast<std::int32_t>(print_data.GetPaperId());
    c.quality = print_data.GetQuality();
}

// ==================================================================== handlers

void kel_page_setup::on_print_radio(wxCommandEvent&) {
    {
        // The inner block ends this wait cursor before the printer dialog can open. Busy cursors
        // nest, so the one inside show_print_mode does no harm.
        wxBusyCursor wait;
        show_print_mode();
    }
    // If the user cancels and no size was known, the flag stays false and choosing the radio again
    // asks again.
    if (!print_size_known) {
        wxCommandEvent none;
        on_configure_printer(none);
    }
}

// Returns to the image size the layout holds, not to the 500 x 500 of the start.
void kel_page_setup::on_image_radio(wxCommandEvent&) { show_export_mode(image_width, image_height); }

void kel_page_setup::on_configure_printer(wxCommandEvent&) {
    // Off until the last line, so that the button cannot start a second round while the dialogs
    // are up.
    if (printer_button) printer_button->Disable();
    tell("pagesetup_warning");
    kel_printer_answer answer;
    {
        wxBusyCursor wait;
        // Hands over the current choices as the dialog's starting values; the user's answer comes
        // back through the same object.
        print_dialog_data.SetPrintData(print_data);
        answer = kel_show_printer_dialog(this, print_dialog_data);
    }
    // A cancel leaves print_data, the print choices and the page size as they were.
    if (answer.confirmed) {
        print_data = print_dialog_data.GetPrintData();
        update_printer_text();
        choices_from_print_data();
        // The size of the printer's page, checked: the context a dialog
        // hands back under GTK has none, so the paper gives it.
        wxSize size = answer.page_pixels;
        if (size.x <= 0 || size.y <= 0) size = kel_printer_page_pixels(print_data);
        // If the paper gives no size either, the earlier width, height and flag stay.
        if (size.x > 0 && size.y > 0) {
            print_width = static_cast<std::uint32_t>(size.x);
            print_height = static_cast<std::uint32_t>(size.y);
            print_size_known = true;
        }
    }
    // Runs after a cancel too, laying the page out with whatever size is held.
    show_print_mode();
    if (printer_button) printer_button->Enable();
}

void kel_page_setup::on_size_text_changed(wxCommandEvent&) {
    if (apply_size_button) apply_size_button->Enable();
}

void kel_page_setup::on_scale_text_changed(wxCommandEvent&) {
    if (apply_scale_button) apply_scale_button->Enable();
}

void kel_page_setup::on_apply_size(wxCommandEvent&) {
    wxBusyCursor wait;
    (void)apply_size_text(width_field->GetValue().utf8_string(), height_field->GetValue().utf8_string());
}

void kel_page_setup::on_apply_scale(wxCommandEvent&) {
    wxBusyCursor wait;
    (void)apply_scale_text(scale_field->GetValue().utf8_string());
}

void kel_page_setup::on_recenter(wxCommandEvent&) {
    wxBusyCursor wait;
    recenter();
}

// Closing a dialog ends its modal loop or hides it but does not delete it; that is left to the
// owner.
void kel_page_setup::on_close(wxCommandEvent&) { Close(); }

void kel_page_setup::on_mouse_action(kel_map_view* view, std::int32_t code) {
    // The two tests share no code, so one action leads to at most one of them.
    if (code == 5 || code == 6 || code == 7) push_tool(tool_select);
    if (view && view->print_zone_selecting && (code == 3 || code == 17)) {
        // Codes 3 and 17 count just while a print zone is being selected: the mouse goes back to
        // editing handles, yet the print zone button stays the pushed one.
        view->set_mouse_mode(mode_edit_handles);
        push_tool(tool_print_zone);
    }
}

// The view may carry out any action; this dialog refuses none.
bool kel_page_setup::accept_action(kel_map_view*, std::int32_t) { return true; }

// ==================================================================== helpers

void kel_page_setup::tell(const char* key) {
    wxMessageDialog box(this, text_of(key), "Message", wxOK | wxCENTRE);
    // Modal, so the caller goes on once the user has closed the box, as on_configure_printer needs
    // before it opens the printer dialog.
    box.ShowModal();
}

void kel_page_setup::push_tool(kel_wxbbut* tool) {
    if (tool) tool->set_pushed(true);
}

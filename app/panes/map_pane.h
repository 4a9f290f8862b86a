// The map pane (tq_draw): the page of one page-composition module shown in
// a map canvas, a page of the frame's view notebook, with a row of buttons
// over it: export, print, copy, end of zoom, zoom in, zoom out, general
// view, find, help.
//
// Model. The pane lends its canvas to the module (tq_mod_gen::
// set_page_view), which composes its page there on the worker and queues
// the repaint; the pane takes the canvas back before it goes. The canvas
// joins the document's shared selection, and the pane is its action
// delegate: objects the user moves on the page are kept in the module
// (under "<layer name, \" as ', : as ;>:<identifier>") so that the next
// composition leaves them where the user put them; undo_all_moves forgets
// them and recomputes the module ("NEWPARAM").
//
// Export and print go through the page setup dialog over a copy of the
// canvas's visible layers; a document that has a file keeps the dialog's
// settings beside it, "<document file name>.pagesetup", and the next run
// offers them ("uid_tq_draw_usepagesetup"). Printing without a chosen
// printer asks for one first (the dialog's printer configuration).
//
// Failures: a settings file that cannot be read is not offered; moving an
// object that has no identifier, or lies on no map layer of the module,
// keeps nothing (the document is marked modified all the same).
//
// Interface thread only.
#pragma once

#include <wx/panel.h>

#include <cstdint>
#include <functional>
#include <memory>

#include "app/panes/pane_host.h"
#include "base/table_model/selection.h"
#include "view/map_view/map_view.h"

class dg_diagicon;
class kel_page_setup;
class kel_path;
class kel_wxdom;
class tq_mod_gen;
class wxString;

class tq_draw : public wxPanel, public kel_wxdom_msacdlg, public kel_vect_sellistener {
public:
    // Button and window identifiers.
    enum : int {
        id_help = 101,
        id_print = 102,
        id_export = 103,
        id_zoom_in = 104,
        id_zoom_out = 105,
        id_general_view = 106,
        id_end_zoom = 107,
        id_find = 108,
        id_copy = 110,
        id_view = 111,
    };
    // The page setup's dialog identifier and size, and the image size of
    // an export.
    static constexpr int page_setup_side = 500;
    static constexpr std::uint32_t export_width = 600;
    static constexpr std::uint32_t export_height = 400;
    // The page setup's reference extent is that of this layer.
    static constexpr std::uint16_t reference_layer = 104;

    // A pane in `parent` (the frame's view notebook) for the icon's module;
    // the canvas lent to the module and joined to the host's selection.
    // The icon that made it keeps it in its window table.
    tq_draw(wxWindow* parent, dg_diagicon* icon, tq_pane_host* host);
    // The same with a host the pane keeps until it goes.
    tq_draw(wxWindow* parent, dg_diagicon* icon, std::unique_ptr<tq_pane_host> host)
        : tq_draw(parent, icon, host.get()) {
        own_host_ = std::move(host);
    }
    // The canvas out of the selection and taken back from the module (once
    // the worker is idle); the pane leaves the icon's window table.
    ~tq_draw() override;

    kel_wxdom* view() const { return view_; }
    dg_diagicon* icon() const { return icon_; }
    // The module whose page is shown; null once the icon has gone.
    tq_mod_gen* page_module() const;
    // The icon is going: the module no longer composes in this canvas.
    void forget_icon();

    // ---- buttons
    void on_export(wxCommandEvent& event);
    void on_print(wxCommandEvent& event);
    // Ctrl+C given to the canvas's key handler.
    void on_copy(wxCommandEvent& event);
    void on_end_zoom(wxCommandEvent& event);
    void on_zoom_in(wxCommandEvent& event);
    void on_zoom_out(wxCommandEvent& event);
    void on_general_view(wxCommandEvent& event);
    void on_find(wxCommandEvent& event);
    void on_help(wxCommandEvent& event);

    // The module forgets every moved object and is recomputed ("NEWPARAM",
    // waited for, icons refreshed).
    void undo_all_moves();

    // ---- the canvas's owner
    // Code 1 (objects moved): the diagram is marked modified and every
    // selected object with an identifier on a map layer of the module is
    // kept at its anchor point, then a moved legend is settled
    // (compose_after_legend_moves). Other codes: nothing.
    void on_mouse_action(kel_map_view* view, std::int32_t code) override;
    // When the user moved a legend of the page since its last composition
    // (in the pane, before an export or a print), the page is composed
    // again and waited for: the moved legend stays where the user put it
    // and a legend it now meets is placed anew. Nothing when none moved.
    void compose_after_legend_moves(kel_map_view& view);
    // Code 16 (a point placed): offered to an open pole-selection panel;
    // false when that panel refused it, so that the point dialog stays.
    bool accept_action(kel_map_view* view, std::int32_t code) override;

    // The settings file of a document: its whole file name with
    // ".pagesetup" appended, beside it. False when the document is not an
    // existing file.
    [[nodiscard]] static bool page_settings_path(const kel_path* document, kel_path& settings);

    // ---- test hooks
    // Answers "Apply your last page setup ?" in place of the message box.
    std::function<bool(const wxString&)> ask_hook;
    // Runs in place of the dialog's ShowModal (the dialog is destroyed
    // after it).
    std::function<void(kel_page_setup&)> page_setup_hook;

private:
    // Export (print false) or print through the page setup dialog.
    void run_page_setup(bool print);
    bool ask_yes_no(const wxString& question);

    kel_wxdom* view_ = nullptr;  // child window
    dg_diagicon* icon_ = nullptr;
    tq_pane_host* host_ = nullptr;
    std::unique_ptr<tq_pane_host> own_host_;

    wxDECLARE_EVENT_TABLE();
};

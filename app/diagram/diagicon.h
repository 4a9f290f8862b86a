// The module icon of the application: a module icon (dg_diagicon) that,
// in a document's diagram, opens the module's result pane in the frame and
// gives file-keeping modules the working folder, and that remembers where
// the user left each module's parameter window.
//
// When its module is made (only where icons are movable: a document, not
// a module library):
//   1. a module that defines entities (a key holder) gets a data sheet
//      pane in the frame's sheet notebook; otherwise a page-composition
//      module (family 105) gets a map pane in the view notebook. Either is
//      made by tq_make_result_pane (result_panes.h), added as a page
//      titled with the icon's label, not selected, and kept among the
//      icon's windows;
//   2. when the preference "tq_prefpath" (the working folder) holds a
//      path, base-map (101), data (102), background image (104/604) and
//      the 104/615 modules get it as their base folder.
// A module that becomes a key holder later (a data module whose type
// became a matrix) gets its data sheet pane at the refresh that sees it;
// one that stops being one loses it.
//
// Parameter windows: their place is kept under "tq_para:<label>#px" and
// "tq_para:<label>#py" (the module's current name, so a renamed module's
// window starts again from its default place); a window opens there only
// when both are stored, pulled back onto the screen, and the place it then
// takes is stored again. Renaming the module retitles its pages.
//
// Destroying the icon closes its result pages first (through their
// notebook), then the module goes as dg_diagicon says.
//
// GUI thread only, while the worker is idle.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/diagram/result_panes.h"
#include "engine/gui/module_icon.h"

class tq_auimain;
class wxWindowDestroyEvent;

class tq_diagicon : public dg_diagicon {
public:
    // An icon of the window; the frame (null: none) holds the notebooks.
    tq_diagicon(kel_wxdiagram* window, dg_mod_builder* builder, tq_auimain* frame);
    ~tq_diagicon() override;

    void on_module_created() override;
    // Opens the data sheet pane of a module that became a key holder, and
    // closes that of one that stopped being one (where icons are movable).
    void on_key_holder_changed() override;
    dg_param* open_parameters() override;
    void remember_parameters_position() override;
    void on_label_changed() override;
    // A result page leaves its notebook; any other window is deleted.
    void destroy_window(wxWindow* shown) override;

    // The first result pane of the kind; null when there is none.
    wxWindow* result_pane(tq_result_pane_kind kind) const;
    // The kind of one of the icon's result panes; none for other windows.
    std::optional<tq_result_pane_kind> kind_of(const wxWindow* shown) const;

    // The preference tag of the parameter window's place for a module
    // label (charset win): "tq_para:" + label + "#px" or "#py".
    static std::string position_tag(const kel_string* label, bool x);

    tq_auimain* frame = nullptr;  // not owned

private:
    void open_result_pane(tq_result_pane_kind kind);
    void give_working_folder();
    void on_pane_destroyed(wxWindowDestroyEvent& event);
    // The page's index in its notebook, -1 when it is none of its pages.
    static int page_index(wxWindow* pane);

    std::vector<std::pair<wxWindow*, tq_result_pane_kind>> panes_;
};

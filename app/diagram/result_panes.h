// The one place where a module icon's result pane is made: a data sheet
// pane for a module that defines entities (a key holder: the base map and
// the modules that build entity lists), a map pane for a page-composition
// module (family 105). The panes themselves live in app/panes/; the icon
// never names their classes.
//
// tq_make_result_pane makes the pane as a child of the frame's notebook
// (the sheet notebook or the view notebook), not yet a page. The pane ties
// itself to the module and the diagram: a sheet attaches the module as its
// key holder, a map pane hands the Displaying module its canvas, and both
// register with the diagram's selection dispatcher
// (tq_diagram_handler, diagram.h). Null: no pane; until the panes are
// built nothing is made. The icon (tq_diagicon) then adds the pane as a
// page titled with its label, not selected, keeps it among its windows
// and tells them apart by kind; a pane destroyed by anything else (its
// notebook, the frame) leaves the icon's table by itself, as the icon
// watches its destruction. Renaming the module retitles the page.
//
// GUI thread only, while the diagram's worker is idle.
#pragma once

#include <functional>

class tq_diagicon;
class wxWindow;

enum class tq_result_pane_kind { data_sheet, map };

[[nodiscard]] wxWindow* tq_make_result_pane(tq_result_pane_kind kind, wxWindow* notebook, tq_diagicon* icon);

// Tests put a maker of their own in the place of the built-in one; an
// empty maker puts the built-in one back. The previous maker (empty: the
// built-in one).
using tq_result_pane_maker = std::function<wxWindow*(tq_result_pane_kind, wxWindow*, tq_diagicon*)>;
tq_result_pane_maker tq_set_result_pane_maker(tq_result_pane_maker maker);

// What a result pane (a map pane or a data sheet pane) needs of the
// document frame that holds it: the document's file (the page settings lie
// beside it), the document's shared selection, the observer of sheet
// edits, the help topics and the hand-over of map clicks to an open
// pole-selection panel. The frame implements it; tests give a small one.
// The module, its icon and the diagram's worker are reached through the
// pane's module icon (dg_diagicon). Interface thread only.
#pragma once

#include <cstdint>

#include "base/io/path.h"

class kel_hash_table;
class kel_map_view;
class kel_sheet_displayer_observer;
class kel_vect_seldispatcher;

// What became of a point placed on a map for a pole-selection panel.
enum class tq_pick_answer : std::uint8_t {
    no_panel,  // no such panel is open: the view goes on as usual
    taken,     // the panel added it
    refused,   // the panel refused it (and said why)
};

class tq_pane_host {
public:
    virtual ~tq_pane_host() = default;

    // The document's file; false when the document has none yet (a new
    // document), `path` then untouched.
    [[nodiscard]] virtual bool document_path(kel_path& path) const = 0;
    // The selection shared by the document's maps and sheets; null: none.
    virtual kel_vect_seldispatcher* selection_dispatcher() = 0;
    // Told when the user changed data through a sheet; null: none.
    virtual kel_sheet_displayer_observer* sheet_observer() { return nullptr; }
    // The help topics (keys kel_string, values kel_path); null: none.
    virtual const kel_hash_table* help_topics() { return nullptr; }
    // A point placed on a map (the view's point dialog holds its position,
    // identifier and name) offered to the first open pole-selection panel
    // of the document.
    virtual tq_pick_answer pick_for_selection_panel(kel_map_view* view) {
        (void)view;
        return tq_pick_answer::no_panel;
    }
};

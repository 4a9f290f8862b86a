// The application's module diagram: the engine's module diagram as the
// document pane and the module library panels use it.
//
// tq_diagram_handler adds to dg_diagram_handler:
// - its icons are tq_diagicon (diagicon.h): they open result panes in the
//   owner frame and give modules the working folder;
// - its worker works on a tq_mod_group;
// - it is the selection dispatcher of the document: the map panes and data
//   sheets of its modules register with it and a selection made in one
//   reaches the others;
// - it is the observer the data sheets tell when the user edited a value:
//   the icons are refreshed then (the modified flag, stale parameter
//   windows, queued sheet notifications);
// - it takes files dropped on the window (on_drop_files below).
//
// Files dropped (window point x, y): with no controller, or no file,
// nothing is opened. For the file of 0-based position i, a document
// already open in some frame is skipped (one "err_doc_already_opened" box
// after all files); otherwise, on an untouched diagram the document pane
// opens the file in place (tq_doc::open_path); on a touched one a map file
// (".vxf", ".num", ".mif", ".tab", ".shp", ".svg") that some reader may
// read becomes a base-map module at (scroll + drop − 12 + 50 i, scroll +
// drop − 12) (one no reader may read is said and left), and a document
// opens in a new frame (closed again when the opening fails); the messages
// show over this diagram's frame. The new map modules are linked quietly
// under the first outlines module (104/603) of the diagram, when there is
// one, flagged, recomputed ("ALLFROMNEED") and labelled with their names;
// one that could not read its file after all is said and deleted. A
// module library's diagram (is_library)
// refuses dropped files: its modules are not the document's, and a link
// between two diagrams must never be made.
//
// GUI thread only.
#pragma once

#include "data/sheet/sheet_displayer.h"
#include "engine/gui/module_diagram.h"

class tq_auimain;
class tq_doc;

class tq_diagram_handler : public dg_diagram_handler,
                           public kel_vect_seldispatcher,
                           public kel_sheet_displayer_observer {
public:
    // The owner is the document's frame (its notebooks hold the result
    // panes); another window, or none, opens no pane.
    tq_diagram_handler(kel_wxdiagram* window, wxWindow* owner);
    ~tq_diagram_handler() override;

    dg_mod_group* make_group() override;
    kel_wxdiagicon* create_icon() override;
    // True when at least one file was not already open.
    bool on_drop_files(const wxArrayString& files, std::int32_t x, std::int32_t y) override;
    // A sheet's edit was committed: refresh_icons.
    void on_sheet_changed() override;

    // The owner as the document's frame; null for another owner.
    tq_auimain* frame() const;
    // The document pane of the owner frame; null without one.
    tq_doc* document() const;

    // A row of library modules (the document's palette, a module library):
    // icons fixed in place and never linked, the scroll range the icons'
    // bounds, the library tint, the application's module factory, the
    // listener told. `editable` allows pasting, deleting, renaming and
    // opening on a double click; `names_shown` shows the modules' names.
    void set_up_library_row(dg_diagram_delegate* listener, bool editable, bool names_shown);

    // A module library's diagram: dropped files are refused.
    bool is_library = false;
};

class tq_diagram : public dg_diagram {
public:
    // A diagram with its tq_diagram_handler (none when the handler could
    // not be made).
    tq_diagram(wxWindow* parent, wxWindowID id, wxWindow* owner);

    tq_diagram_handler* app_handler() const;
};

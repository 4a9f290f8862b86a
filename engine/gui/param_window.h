// The parameter window of a module: a frame holding the module's own panel
// of controls between a header (the module's picture and type, Help) and a
// row of picture buttons (OK, OK without compute, Apply, Reset, Cancel).
// Each module family derives its panel from dg_panel and the panel's
// controller from dg_panel_handler, which only fill the controls from the
// parameter tree and write them back (load_parameters, apply_parameters,
// validate); when parameters reach the module and what is recomputed is
// decided here.
//
// Frame layout (ids): header panel 203 with the module picture 103, the
// type text 104 and Help 102 (24 x 24); the error band 206, shown only
// while the module's last run failed: its error report (the messages and
// details the document's report gives it) in dark red on a pale red
// ground, 36 to 120 pixels high, scrolling beyond; the module panel 100;
// the button panel 205, right-aligned: OK 106 (48 x 24), OK without
// compute 107, Apply 109, a 5 x 5 spacer, Reset 110, Cancel 108 (24 x 24
// each). Each button has a tooltip and a built-in picture named after its
// resource ("../../../develres/Lib_img/TOOLBAR/oktq5.png" ...). Title:
// "Parameters of module " and the module's name; at least 200 x 200.
//
// The buttons, in a document diagram (icons movable):
//   Apply   validate; apply; when changed: "NEWPARAM", wait, refresh the
//           icons, reload, offer the module's errors, relabel; stays open
//   OK      validate; hide; apply; when changed or the module needs it:
//           "NEWPARAM" ... as Apply, and shown again when the module
//           failed (its error report offered), else closed
//   OK without compute   validate; hide; apply; when changed the module
//           needs recomputation (its icon dimmed); closed; nothing posted
//   Reset   the controls show the module's parameters again
//   Cancel  closed, nothing applied (Escape too, when no control of the
//           frame uses it)
//   Help    the page of "module" + family + type, from the help map
// In a library diagram (icons not movable) and without an icon, the
// validating buttons validate, apply and, for OK, close: nothing computes.
//
// Applying compares the working tree with the module's own parameters,
// leaving out every "data_list" child (values a module keeps among its
// parameters); only a difference reaches the module and marks the diagram
// modified.
//
// Threads: interface thread only; the module is read and written only
// while the worker is idle (asserted). While its own Apply or OK runs the
// frame's applying flag keeps the icon refresh that follows from closing
// it.
#pragma once

#include <wx/frame.h>
#include <wx/panel.h>

#include <cstdint>
#include <memory>

#include "base/containers/hash_container.h"
#include "base/containers/hash_table.h"
#include "base/system/object.h"
#include "base/tree/data_tree.h"

class dg_diagicon;
class dg_mod_gen;
class dg_panel;
class dg_graph;
class dg_panel_handler;
class kel_string;
class kel_vector;
class kel_view_model;
class wxBitmapButton;
class wxHtmlWindow;

// Window ids of the frame.
enum dg_param_id : int {
    dg_param_id_panel = 100,
    dg_param_id_help = 102,
    dg_param_id_picture = 103,
    dg_param_id_type = 104,
    dg_param_id_ok = 106,
    dg_param_id_ok_no_compute = 107,
    dg_param_id_cancel = 108,
    dg_param_id_apply = 109,
    dg_param_id_reset = 110,
    dg_param_id_header = 203,
    dg_param_id_buttons = 205,
    dg_param_id_errors = 206,
};

class dg_param : public wxFrame {
public:
    // Where the button pictures' resource names start.
    static constexpr const char* picture_folder = "../../../develres/Lib_img/TOOLBAR/";

    // An empty frame over the parent, centred over the icon's top frame
    // (or the parent without icon); centred again once laid out.
    dg_param(dg_diagicon* icon, wxWindow* parent);
    ~dg_param() override;

    // Lays the frame out around its panel; nothing without panel or
    // handler. Without icon, OK without compute, Apply and Help are
    // disabled.
    void create_controls();
    // The built-in picture of a resource name; an invalid bitmap for any
    // other name.
    static wxBitmap picture_for(const char* resource_name);
    // Takes the frame out of its icon's keeping (closing or closed).
    void detach_from_icon();
    // The error band follows the module: shown with its report while its
    // last run failed, hidden otherwise; the frame grows when the band
    // needs room. Nothing before create_controls. The panel handler's
    // load calls it.
    void show_module_errors();
    // The title: "param_title" and the module's present name.
    void show_title();

    dg_diagicon* icon = nullptr;     // not owned; null once detached
    dg_panel* panel = nullptr;       // a child window
    wxHtmlWindow* errors = nullptr;  // the error band, a child window
    bool applying = false;           // its own Apply or OK is running

private:
    dg_panel_handler* panel_handler() const;
    // The top frame of the icon's diagram; the parent without icon.
    wxWindow* centring_reference() const;
    void on_move(wxMoveEvent& event);
    void on_close(wxCloseEvent& event);
    void on_button(wxCommandEvent& event);
    wxBitmapButton* add_button(wxWindow* parent, int id, const char* picture, const char* tooltip, int width);

    wxDECLARE_EVENT_TABLE();
};

class dg_panel : public wxPanel {
public:
    dg_panel();
    // Id 100, tab traversal, no border, named "panel"; the module and the
    // flags are the derived panel's, which then makes its handler.
    dg_panel(wxWindow* parent, dg_mod_gen* module, std::int32_t flags);
    // Deletes the handler.
    ~dg_panel() override;

    // Owned; null until the derived panel makes it.
    kel_owned<dg_panel_handler> handler;
};

// A named rule enabling (+1) and disabling (-1) controls by window id.
class dg_param_status : public kel_hash_counter {
public:
    explicit dg_param_status(const char* name);

    void add_enabled_id(std::int32_t id);
    void add_disabled_id(std::int32_t id);
    // A new rule of that name with every id's count turned round; it stops
    // at an id whose count is neither +1 nor -1. Null when it cannot be
    // made.
    [[nodiscard]] dg_param_status* make_inverse(const char* name) const;
    std::int32_t count_of(std::int32_t id) const;

    const kel_string* name = nullptr;  // interned
};

class dg_panel_handler : public virtual kel_object {
public:
    // Makes the panel the frame's panel. The icon may be null.
    dg_panel_handler(dg_panel* panel, dg_param* frame, dg_mod_gen* module, dg_diagicon* icon);
    // Deletes the rules; takes the frame out of its icon's keeping.
    ~dg_panel_handler() override;

    // ---- what a derived handler answers
    // The working tree becomes a fresh copy of the module's parameters (and
    // the frame's error band follows the module); a derived handler calls
    // this first, then fills its controls from it.
    virtual void load_parameters();
    // A derived handler writes its controls into the working tree, then
    // calls this: the module takes the tree when it differs.
    virtual void apply_parameters();
    // The controls hold acceptable values; a derived handler shows its own
    // message and answers false to keep the window open.
    virtual bool validate() { return true; }
    // Offers the module's error report when the module failed (not
    // stopped): false after asking, true when there was nothing to ask.
    virtual bool check_module_errors();
    // A point the user placed on a map view, offered to this panel: true
    // when the panel added it, false when it refused it (after saying why)
    // or takes no points (every panel but the pole selection's).
    virtual bool add_picked_pole(const kel_vector& point, const kel_string* id, const kel_string* name) {
        (void)point;
        (void)id;
        (void)name;
        return false;
    }

    // ---- rules
    // Owned from then on, under its name.
    void add_status(dg_param_status* rule);
    // Enables and disables the panel's controls as the named rule says.
    void apply_status(const char* name);
    void set_help_map(const kel_hash_table* map) { help_map = map; }
    // The view's chart in a graph window of its own over the icon's
    // diagram, keeping the extra data; null, with nothing opened, without
    // an icon or a frame.
    dg_graph* show_graph_dialog(kel_view_model& view, const kel_string* title, const char* const* extra);

    // ---- the buttons
    void on_apply();
    void on_ok();
    void on_ok_no_compute();
    void on_help();
    // The help topic of the module: "module" + family + type.
    std::string help_topic() const;

    dg_panel* panel = nullptr;
    dg_param* frame = nullptr;
    dg_diagicon* icon = nullptr;  // null for a panel shown without icon
    dg_mod_gen* module = nullptr;
    kel_owned<kel_data_tree> working_tree;
    kel_owned<kel_hash_table> rules;  // of dg_param_status, owned
    bool changed = true;
    const kel_hash_table* help_map = nullptr;  // not owned

private:
    // The icon's diagram computes its modules (a document, not a library).
    bool computes() const;
    // "NEWPARAM" with the module, the wait and what follows it; the answer
    // of check_module_errors.
    bool recompute();
    // What both OK buttons do first: checks and applies the parameters.
    // True when the diagram computes, with the frame hidden for the caller
    // to finish; false when there is nothing more to do (the parameters
    // are not valid, or they are applied and the frame is closed).
    bool apply_for_ok();
    void check_worker_idle() const;
};

// The usual panel maker of the factory's registry: the panel class made
// with (frame, module, icon), then the frame laid out around it.
template <class P>
dg_panel* dg_make_panel(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) {
    P* panel = new (std::nothrow) P(frame, module, icon);
    if (frame) frame->create_controls();
    return panel;
}

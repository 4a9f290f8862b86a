// The panels of the pole modules without windows: what their controls show,
// read from the working copy of the module's parameter tree (and, for the
// poles selection, from the module's last parent entities), and written
// back. The windows (param_poles.h) only mirror these models.
//
// Poles selection. The poles list has one row per parent entity: first the
// entities whose id is stored in "poles", ticked, then the others,
// unticked, each in the parent's entity order; without parent entities (no
// parent, or one that gave none), one ticked row per stored id, so that
// applying keeps the choice the panel could not show against the map.
// Applying rewrites "poles" only when the ticked rows hold another set of
// ids than the stored one (then in row order). The points list
// has one row per user point; applying rewrites "points" only when the
// rows hold other points. The counts shown are those of ticked rows.
//
// Polarisation. The type choice (0 numeric, 1 qualitative), the exponent
// text, the centroid box, the label choice (0 id, 1 name, 2 id-name) and
// the result text made from the module's "poles_tree".
//
// Numbers are read from their whole text, with a point or a comma
// (modules/area/prj/panel_rules.h).
//
// Failure: a tree that cannot take a value keeps what it held and apply
// answers false; checks answer the message keys of what failed, in order.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "modules/spatial/poles/mod_select.h"

class kel_data_tree;
class tq_mod_polar;

// Window ids of the two panels and the point dialog.
enum tq_poles_id : std::int32_t {
    tq_poles_id_notebook = 1101,
    tq_poles_id_poles_page = 1102,
    tq_poles_id_points_page = 1103,
    tq_poles_id_poles_search = 1104,
    tq_poles_id_poles_list = 1105,
    tq_poles_id_poles_count = 1106,
    tq_poles_id_poles_select_all = 1107,
    tq_poles_id_poles_unselect_all = 1108,
    tq_poles_id_poles_invert = 1109,
    tq_poles_id_output = 1110,
    tq_poles_id_maps_list = 1111,
    tq_poles_id_click = 1112,
    tq_poles_id_points_search = 1113,
    tq_poles_id_points_list = 1114,
    tq_poles_id_points_count = 1115,
    tq_poles_id_points_select_all = 1116,
    tq_poles_id_points_unselect_all = 1117,
    tq_poles_id_points_invert = 1118,
    tq_poles_id_modify = 1119,
    tq_poles_id_remove = 1120,
    tq_poles_id_dialog_x = 1121,
    tq_poles_id_dialog_y = 1122,
    tq_poles_id_dialog_id = 1123,
    tq_poles_id_dialog_name = 1124,
    tq_polar_id_type = 1131,
    tq_polar_id_exponent = 1132,
    tq_polar_id_centroid = 1133,
    tq_polar_id_label = 1134,
    tq_polar_id_result = 1135,
};

// ---- poles selection
struct tq_pole_row {
    std::string label;
    std::string id;
    bool ticked = false;
};

struct tq_point_row {
    tq_user_point point;
    bool ticked = false;
};

enum class tq_tick_change : std::uint8_t { select_all, unselect_all, invert };
enum class tq_modify_check : std::uint8_t { none, one, several };

struct tq_select_form {
    std::vector<tq_pole_row> poles;
    std::vector<tq_point_row> points;
    bool centroid = false;  // the output radio box's item 0

    std::uint32_t ticked_poles() const;
    std::uint32_t ticked_points() const;
    // The first row whose label begins with the text (case ignored); -1
    // for an empty text or no such row.
    static std::int32_t search(const std::vector<std::string>& labels, const std::string& text);
    std::vector<std::string> pole_labels() const;
    std::vector<std::string> point_labels() const;
    template <class R>
    static void change_ticks(std::vector<R>& rows, tq_tick_change change) {
        for (R& r : rows)
            r.ticked = change == tq_tick_change::select_all     ? true
                       : change == tq_tick_change::unselect_all ? false
                                                                : !r.ticked;
    }
    // A point the user placed; false (nothing added) when a row already has
    // that id.
    [[nodiscard]] bool add_point(const kel_vector& position, const std::string& id, const std::string& name);
    void remove_ticked_points();
    tq_modify_check modify_check() const;
    // The one ticked point (only when modify_check() is one).
    tq_point_row& ticked_point();
};

void tq_select_form_load(const kel_data_tree& tree, const tq_mod_select& module, tq_select_form& form);
[[nodiscard]] bool tq_select_form_apply(const tq_select_form& form, kel_data_tree& tree);

// "name (id)" or the id alone.
std::string tq_pole_label(const std::string& id, const std::string& name);
// The point's "name (id)" or id, then " : x=", x, ", y=", y in the display form.
std::string tq_point_label(const tq_point_row& row);

// The point dialog's fields and their checks.
struct tq_point_fields {
    std::string x, y, id, name;
};
tq_point_fields tq_point_fields_of(const tq_user_point& point);
std::vector<const char*> tq_point_fields_check(const tq_point_fields& fields);
// Writes accepted fields into the row; true when anything changed.
bool tq_point_fields_apply(const tq_point_fields& fields, tq_point_row& row);

// ---- polarisation
struct tq_polar_form {
    std::int32_t type = 0;  // 0 numeric, 1 qualitative
    std::string exponent;
    bool centroid = true;
    std::int32_t label = 1;  // 0 id, 1 name, 2 id-name
    std::string result;
};

// With `done` the result text of the tree's "poles_tree"; empty otherwise.
void tq_polar_form_load(const kel_data_tree& tree, bool done, tq_polar_form& form);
[[nodiscard]] bool tq_polar_form_apply(const tq_polar_form& form, kel_data_tree& tree);
// The lines "Pole '<label>' : <n> elements" of a poles tree.
std::string tq_polar_result_text(const kel_data_tree* poles_tree);
// The message keys of the failed checks: the exponent is no number; the
// type would change while the module feeds another.
std::vector<const char*> tq_polar_form_check(const tq_polar_form& form, const tq_mod_polar& module);

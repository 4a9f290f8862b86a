#include "modules/spatial/poles/poles_panel_models.h"

#include <algorithm>
#include <cctype>
#include <set>

#include "base/containers/list_view.h"
#include "base/text/count_key.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_object.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/panel_rules.h"
#include "modules/spatial/poles/mod_polar.h"
#include "modules/spatial/spatial_rules.h"

namespace {

std::string lower(std::string text) {
    for (char& c : text) c = char(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string display_number(double value) {
    kel_string text;
    (void)text.set_double_grouped(value);
    return text.to_utf8();
}

std::set<std::string> ticked_ids(const std::vector<tq_pole_row>& rows) {
    std::set<std::string> out;
    for (const tq_pole_row& r : rows)
        if (r.ticked) out.insert(r.id);
    return out;
}

}  // namespace

// ==================================================================== poles selection

std::string tq_pole_label(const std::string& id, const std::string& name) {
    return name.empty() ? id : name + " (" + id + ")";
}

std::string tq_point_label(const tq_point_row& row) {
    const tq_user_point& p = row.point;
    return tq_pole_label(p.id, p.name) + " : x=" + display_number(p.position.x) + ", y=" + display_number(p.position.y);
}

std::uint32_t tq_select_form::ticked_poles() const {
    return std::uint32_t(std::count_if(poles.begin(), poles.end(), [](const tq_pole_row& r) { return r.ticked; }));
}

std::uint32_t tq_select_form::ticked_points() const {
    return std::uint32_t(std::count_if(points.begin(), points.end(), [](const tq_point_row& r) { return r.ticked; }));
}

std::int32_t tq_select_form::search(const std::vector<std::string>& labels, const std::string& text) {
    if (text.empty()) return -1;
    const std::string prefix = lower(text);
    for (std::size_t i = 0; i < labels.size(); ++i)
        if (lower(labels[i]).starts_with(prefix)) return std::int32_t(i);
    return -1;
}

std::vector<std::string> tq_select_form::pole_labels() const {
    std::vector<std::string> out;
    for (const tq_pole_row& r : poles) out.push_back(r.label);
    return out;
}

std::vector<std::string> tq_select_form::point_labels() const {
    std::vector<std::string> out;
    for (const tq_point_row& r : points) out.push_back(tq_point_label(r));
    return out;
}

bool tq_select_form::add_point(const kel_vector& position, const std::string& id, const std::string& name) {
    for (const tq_point_row& r : points)
        if (r.point.id == id) return false;
    points.push_back({{id, name, position}, false});
    return true;
}

void tq_select_form::remove_ticked_points() {
    std::erase_if(points, [](const tq_point_row& r) { return r.ticked; });
}

tq_modify_check tq_select_form::modify_check() const {
    const std::uint32_t n = ticked_points();
    return n == 0 ? tq_modify_check::none : n == 1 ? tq_modify_check::one : tq_modify_check::several;
}

tq_point_row& tq_select_form::ticked_point() {
    return *std::find_if(points.begin(), points.end(), [](const tq_point_row& r) { return r.ticked; });
}

void tq_select_form_load(const kel_data_tree& tree, const tq_mod_select& module, tq_select_form& form) {
    form = tq_select_form();
    std::vector<std::string> stored;
    if (const kel_data_tree* poles = kel_dt_typed_child(&tree, "poles", kel_dt_string_list))
        for (std::uint32_t i = 1; i <= poles->child_count(); ++i)
            if (const kel_string* text = poles->child_at(i)->string_value()) stored.push_back(text->to_utf8());
    const std::set<std::string> chosen(stored.begin(), stored.end());
    if (!module.parent_entities().empty()) {
        std::vector<tq_pole_row> others;
        for (const tq_pole_candidate& entity : module.parent_entities()) {
            tq_pole_row row{tq_pole_label(entity.id, entity.name), entity.id, chosen.contains(entity.id)};
            (row.ticked ? form.poles : others).push_back(std::move(row));
        }
        form.poles.insert(form.poles.end(), others.begin(), others.end());
    } else {
        for (const std::string& id : stored) form.poles.push_back({id, id, true});
    }
    if (const kel_data_tree* c = kel_dt_typed_child(&tree, "output_centroid", kel_dt_boolean))
        form.centroid = c->get_boolean() != 0;
    if (const kel_data_tree* points = kel_dt_typed_child(&tree, "points", kel_dt_untyped_list)) {
        for (std::uint32_t i = 1; i <= points->child_count(); ++i) {
            const kel_data_tree* child = points->child_at(i);
            const kel_string* id = child->get_child_string("id");
            const kel_string* name = child->get_child_string("name");
            const kel_data_tree* pos = kel_dt_typed_child(child, "pos", kel_dt_vector);
            tq_point_row row;
            row.point.id = id ? id->to_utf8() : std::string();
            row.point.name = name ? name->to_utf8() : std::string();
            if (pos && pos->vector_value()) row.point.position = *pos->vector_value();
            form.points.push_back(std::move(row));
        }
    }
}

bool tq_select_form_apply(const tq_select_form& form, kel_data_tree& tree) {
    // Poles: rewritten only when the ticked set differs from the stored one.
    std::vector<std::string> stored;
    const kel_data_tree* old_poles = kel_dt_typed_child(&tree, "poles", kel_dt_string_list);
    if (old_poles)
        for (std::uint32_t i = 1; i <= old_poles->child_count(); ++i)
            if (const kel_string* text = old_poles->child_at(i)->string_value()) stored.push_back(text->to_utf8());
    const std::set<std::string> ticked = ticked_ids(form.poles);
    const bool same_poles =
        old_poles && stored.size() == form.ticked_poles() &&
        std::all_of(stored.begin(), stored.end(), [&ticked](const std::string& id) { return ticked.contains(id); });
    if (!same_poles) {
        kel_data_tree* poles = tq_tree_put_list(&tree, "poles", kel_dt_string_list);
        if (!poles) return false;
        for (const tq_pole_row& r : form.poles) {
            if (!r.ticked) continue;
            const kel_string id(r.id.c_str());
            if (!tq_tree_append_string(poles, &id)) return false;
        }
    }
    if (!tree.set_child_boolean("output_centroid", form.centroid ? 1 : 0)) return false;
    // Points: rewritten only when the rows hold other points.
    std::vector<tq_user_point> old;
    const kel_data_tree* old_points = kel_dt_typed_child(&tree, "points", kel_dt_untyped_list);
    if (old_points) {
        for (std::uint32_t i = 1; i <= old_points->child_count(); ++i) {
            const kel_data_tree* child = old_points->child_at(i);
            const kel_data_tree* id = kel_dt_typed_child(child, "id", kel_dt_string);
            const kel_data_tree* name = kel_dt_typed_child(child, "name", kel_dt_string);
            const kel_data_tree* pos = kel_dt_typed_child(child, "pos", kel_dt_vector);
            if (!id || !name || !pos || !pos->vector_value()) {
                old.clear();
                old_points = nullptr;
                break;
            }
            old.push_back({id->string_value()->to_utf8(), name->string_value()->to_utf8(), *pos->vector_value()});
        }
    }
    bool same_points = old_points && old.size() == form.points.size();
    for (std::size_t i = 0; same_points && i < old.size(); ++i) same_points = old[i] == form.points[i].point;
    if (!same_points) {
        kel_data_tree* points = tq_tree_put_list(&tree, "points", kel_dt_untyped_list);
        if (!points) return false;
        for (const tq_point_row& r : form.points) {
            kel_data_tree* item = tq_tree_append_node(points, "?", kel_dt_untyped_list);
            const kel_string id(r.point.id.c_str());
            const kel_string name(r.point.name.c_str());
            if (!item || !item->set_child_string("id", &id) || !item->set_child_string("name", &name) ||
                !item->set_child_vector("pos", r.point.position))
                return false;
        }
    }
    return true;
}

tq_point_fields tq_point_fields_of(const tq_user_point& point) {
    return {tq_short_number(point.position.x), tq_short_number(point.position.y), point.id, point.name};
}

std::vector<const char*> tq_point_fields_check(const tq_point_fields& fields) {
    std::vector<const char*> failed;
    double v = 0;
    if (!tq_panel_parse_double(fields.x, v)) failed.push_back("uid_tqsel_x_not_double");
    if (!tq_panel_parse_double(fields.y, v)) failed.push_back("uid_tqsel_y_not_double");
    if (fields.id.empty()) failed.push_back("uid_tqsel_no_id");
    return failed;
}

bool tq_point_fields_apply(const tq_point_fields& fields, tq_point_row& row) {
    tq_user_point& p = row.point;
    const tq_user_point before = p;
    double v = 0;
    if (tq_panel_parse_double(fields.x, v) && v != p.position.x) p.position.x = v;
    if (tq_panel_parse_double(fields.y, v) && v != p.position.y) p.position.y = v;
    if (!fields.id.empty()) p.id = fields.id;
    p.name = fields.name;
    return !(before == p);
}

// ==================================================================== polarisation

std::string tq_polar_result_text(const kel_data_tree* poles_tree) {
    std::string out;
    if (!poles_tree) return out;
    const kel_owned<kel_string> pattern(kel_create<kel_string>(kel_message_utf8("pole_id").c_str()));
    for (std::uint32_t i = 1; i <= poles_tree->child_count(); ++i) {
        const kel_data_tree* pole = poles_tree->child_at(i);
        if (!kel_dt_named(pole, "pole")) continue;
        const kel_string* id = pole->get_child_string("pole_id");
        kel_string line;
        (void)format(&line, pattern.get(), id ? id->to_utf8().c_str() : "");
        const kel_data_tree* count = kel_dt_typed_child(pole, "pole_elem_nb", kel_dt_integer);
        const std::int32_t n = count ? count->get_integer() : 0;
        kel_string tail;
        if (n > 0) {
            const kel_string elems(kel_message_utf8(kel_count_key(n, "grp_elem", "grp_elems")).c_str());
            (void)format(&tail, &elems, n);
        } else {
            (void)tail.set_utf8(kel_message_utf8("grp_no_elem").c_str());
        }
        out += line.to_utf8() + tail.to_utf8() + "\n";
    }
    return out;
}

void tq_polar_form_load(const kel_data_tree& tree, bool done, tq_polar_form& form) {
    form = tq_polar_form();
    if (const kel_data_tree* c = kel_dt_typed_child(&tree, "output_type", kel_dt_integer))
        form.type = c->get_integer() == 2 ? 0 : 1;
    double exponent = 2.0;
    if (const kel_data_tree* c = kel_dt_typed_child(&tree, "exponent", kel_dt_double))
        exponent = c->get_double();
    else if (const kel_data_tree* i = kel_dt_typed_child(&tree, "exponent", kel_dt_integer))
        exponent = i->get_integer();
    form.exponent = tq_short_number(exponent);
    if (const kel_data_tree* c = kel_dt_typed_child(&tree, "take_centroid", kel_dt_boolean))
        form.centroid = c->get_boolean() != 0;
    const auto on = [&tree](const char* key) {
        const kel_data_tree* c = kel_dt_typed_child(&tree, key, kel_dt_boolean);
        return c && c->get_boolean() != 0;
    };
    form.label = on("output_id") ? 0 : on("output_id_name") ? 2 : 1;
    if (done) form.result = tq_polar_result_text(kel_dt_typed_child(&tree, "poles_tree", kel_dt_untyped_list));
}

bool tq_polar_form_apply(const tq_polar_form& form, kel_data_tree& tree) {
    double exponent = 0;
    if (tq_panel_parse_double(form.exponent, exponent) && !tree.set_child_double("exponent", exponent)) return false;
    return tree.set_child_integer("output_type", form.type == 1 ? 10 : 2) &&
           tree.set_child_boolean("take_centroid", form.centroid ? 1 : 0) &&
           tree.set_child_boolean("output_id", form.label == 0 ? 1 : 0) &&
           tree.set_child_boolean("output_name", form.label == 1 ? 1 : 0) &&
           tree.set_child_boolean("output_id_name", form.label == 2 ? 1 : 0);
}

std::vector<const char*> tq_polar_form_check(const tq_polar_form& form, const tq_mod_polar& module) {
    std::vector<const char*> failed;
    double v = 0;
    if (!tq_panel_parse_double(form.exponent, v)) failed.push_back("exponent_not_double");
    const dg_data_type chosen = form.type == 1 ? dg_data_type::qualitative : dg_data_type::numeric;
    if (chosen != module.output_type() && !module.has_no_children()) failed.push_back("output_not_leaf");
    return failed;
}

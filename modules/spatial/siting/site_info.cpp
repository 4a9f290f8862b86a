/*
 * Moves a computed site between memory, the parameter tree and display text. set_point gives the
 * site its own copy of a map point, and the identifier and name are then read through that copy
 * both when the tree node is written and when the text is built. from_tree can run on a site that
 * already holds data, because it overwrites only what the node supplies. Text passes as UTF-8
 * strings, and a missing point reads as empty text.
 */
#include "modules/spatial/siting/site_info.h"

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"

tq_agaft_site_settings::tq_agaft_site_settings()
    : circle_fill(kel_make<kel_gfill>()), shadow_fill(kel_make<kel_gfill>()) {
    const kel_color* red = kel_color_pool_get_rgb(255, 0, 0);
    if (circle_fill) circle_fill->set_color(red);
    if (shadow_fill) shadow_fill->set_color(red);
}

// The clone is made before the old point is let go, so a failed copy leaves the site as it was,
// and passing the site's own point works too.
bool kel_agaft_info::set_point(const kel_vpoint& point) {
    kel_owned<kel_vpoint> copy(point.clone());
    if (!copy) return false;
    point_ = std::move(copy);
    return true;
}

namespace {

// A missing record and a record without text both read as "", so callers need no null checks.
std::string site_record_text(const kel_gtext_record* record) {
    return record && record->text ? record->text->to_utf8() : std::string();
}

}  // namespace

std::string kel_agaft_info::point_id() const { return point_ ? site_record_text(point_->get_id()) : std::string(); }

std::string kel_agaft_info::point_name() const { return point_ ? site_record_text(point_->get_name()) : std::string(); }

// On a null return the partly filled node remains attached to the parent, so null does not mean
// the tree is unchanged.
kel_data_tree* kel_agaft_info::to_tree(kel_data_tree* parent) const {
    kel_data_tree* node = tq_tree_append_node(parent, "site_info", kel_dt_untyped_list);
    if (!node) return nullptr;
    const kel_string id(point_id().c_str());
    const kel_string name(point_name().c_str());
    if (!node->set_child_string("point_id", &id) || !node->set_child_string("point_name", &name) ||
        !node->set_child_boolean("has_negative", has_negative ? 1 : 0))
        return nullptr;
    kel_data_tree* list = tq_tree_put_list(node, "data_info_list", kel_dt_untyped_list);
    if (!list) return nullptr;
    for (const kel_agaft_data_info& d : data) {
        kel_data_tree* item = tq_tree_append_node(list, "data_info", kel_dt_untyped_list);
        const kel_string data_name(d.name.c_str());
        if (!item || !item->set_child_string("data_name", &data_name) || !item->set_child_double("data_value", d.value))
            return nullptr;
    }
    return node;
}

bool kel_agaft_info::from_tree(const kel_data_tree* node) {
    if (!node) return true;
    const kel_data_tree* id = kel_dt_typed_child(node, "point_id", kel_dt_string);
    const kel_data_tree* name = kel_dt_typed_child(node, "point_name", kel_dt_string);
    // A point is made only when there is a text to put in it. A site that already has one keeps
    // its position and style, since just the identifier and name are set.
    if ((id && id->string_value()) || (name && name->string_value())) {
        if (!point_) {
            point_ = kel_make<kel_vpoint>();
            if (!point_) return false;
        }
        if (id && id->string_value()) point_->set_id(id->string_value());
        if (name && name->string_value()) point_->set_name(name->string_value());
    }
    if (const kel_data_tree* flag = kel_dt_typed_child(node, "has_negative", kel_dt_boolean))
        has_negative = flag->get_boolean() != 0;
    // The list is collected aside and swapped in whole: an empty list clears the sums, while a
    // missing one keeps them.
    if (const kel_data_tree* list = kel_dt_typed_child(node, "data_info_list", kel_dt_untyped_list)) {
        std::vector<kel_agaft_data_info> read;
        // Children are numbered from 1, hence the inclusive upper bound.
        for (std::uint32_t i = 1; i <= list->child_count(); ++i) {
            const kel_data_tree* child = list->child_at(i);
            if (!child || !child->is_type(kel_dt_untyped_list)) continue;
            kel_agaft_data_info d;
            if (const kel_data_tree* n = kel_dt_typed_child(child, "data_name", kel_dt_string))
                if (const kel_string* text = n->string_value()) d.name = text->to_utf8();
            if (const kel_data_tree* v = kel_dt_typed_child(child, "data_value", kel_dt_double))
                d.value = v->get_double();
            // An entry lacking its name or value is still added, with "" or 0.0 in its place.
            read.push_back(std::move(d));
        }
        data = std::move(read);
    }
    return true;
}

// A site named Depot with one sum of 5 under "jobs" gives "Depot :", then "   jobs : " and the
// formatted 5, then a blank line that separates it from the next site when texts are joined.
kel_owned<kel_string> site_text(const kel_agaft_info& site) {
    std::string text = site.point_name() + " :\n";
    if (site.has_negative) {
        text += kel_message_utf8("uid_tqagaft_point_has_negative");
    } else {
        for (const kel_agaft_data_info& d : site.data) {
            text += "   " + d.name + " : ";
            kel_string number;
            if (number.set_double_grouped(d.value)) text += number.to_utf8();
            text += "\n";
        }
    }
    text += "\n";
    return kel_make<kel_string>(text.c_str());
}

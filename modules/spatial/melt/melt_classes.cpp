/*
 * Merges the polygons of a classified map into zones, one class at a time, and remembers which
 * zones came from which class. tq_melt_next_class has to be called once per class in ascending
 * order, because each call appends one zone list and its position is the class number. The lists
 * hold plain pointers to polygons owned by the output map, which lets tq_melt_relabel and
 * tq_melt_classes_of work later without merging again, but only while those polygons exist.
 */
#include "modules/spatial/melt/melt_classes.h"

#include <algorithm>
#include <new>
#include <unordered_map>

#include "base/containers/list_view.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/algorithms/merge_polygons.h"
#include "geometry/objects/vect_list.h"

namespace {

// Returned by reference for a class outside the lists, so it has to outlive the call; a local
// string would dangle.
const std::string melt_no_text;

// Class 3 reads list[2]; class 0 and a class past the end give the empty text.
const std::string& melt_item(const std::vector<std::string>& list, std::uint32_t c) {
    return c >= 1 && c <= list.size() ? list[c - 1] : melt_no_text;
}

// A text for an object's identifier or name; null for an empty one.
kel_owned<kel_string> melt_text(const std::string& utf8) {
    if (utf8.empty()) return nullptr;
    kel_owned<kel_string> text = kel_make<kel_string>();
    if (!text || !text->set_utf8(utf8.c_str())) throw std::bad_alloc();
    return text;
}

// The class as the merge reports name it: its identifier (or the new
// group's text), then "-" and its name when it has one.
std::string melt_label(const std::string& id, const std::string& name) {
    // Identifier "4" with name "Forest" gives "4-Forest"; without a name it is just "4".
    std::string label = id.empty() ? kel_message_utf8("groupsurf_newgroup") : id;
    if (!name.empty()) label += "-" + name;
    return label;
}

}  // namespace

void tq_melt_strings::fit_user_lists(std::uint32_t n) {
    // Items already typed are kept. With user strings, two identifiers and n = 4, the loop below
    // appends "3" and then "4".
    if (user_ids.size() > n) user_ids.resize(n);
    while (user_ids.size() < n) user_ids.push_back(is_auto ? std::string() : std::to_string(user_ids.size() + 1));
    user_names.resize(n);
}

const std::string& tq_melt_strings::id_of(std::uint32_t c) const { return melt_item(is_auto ? auto_ids : user_ids, c); }

const std::string& tq_melt_strings::name_of(std::uint32_t c) const {
    return melt_item(is_auto ? auto_names : user_names, c);
}

void tq_melt_number_classes(std::uint32_t n, tq_melt_strings& strings) {
    strings.auto_ids.clear();
    strings.auto_names.assign(n, std::string());
    for (std::uint32_t c = 1; c <= n; ++c) strings.auto_ids.push_back(std::to_string(c));
}

void tq_melt_split_label(const std::string& label, std::string& id, std::string& name) {
    // "12-Wood-land" gives "12" and "Wood-land", since only the first hyphen splits. The label
    // must not be the same string as id, which is overwritten before the name is cut out.
    const std::size_t hyphen = label.find('-');
    if (hyphen == std::string::npos || hyphen == 0) {
        id = label;
        name.clear();
        return;
    }
    id = label.substr(0, hyphen);
    name = label.substr(hyphen + 1);
}

void tq_melt_next_class(kel_vect_list& gathered, const std::string& id, const std::string& name,
                        const tq_melt_rule& rule, kel_vect_list& output, tq_melt_result& result) {
    // The list is added before the early returns, so a class that is empty or fails still takes
    // its place and later classes keep their numbers.
    std::vector<kel_vect_object*>& zones = result.zones.emplace_back();
    if (gathered.count() == 0) return;
    const kel_owned<kel_string> id_text = melt_text(id);
    const kel_owned<kel_string> name_text = melt_text(name);
    kel_string* report = nullptr;
    const int merged =
        rule.merge(id_text.get(), name_text.get(), rule.untangle_first, rule.tolerance, rule.exact, &gathered, &report);
    // Owned at once, so the report is released on each way out, including a throw.
    const kel_owned<kel_string> report_owned(report);
    if (merged != kel_merge_done) {
        // The polygons of a failed merge are given up here, which keeps the promise that the
        // gathered list comes back empty.
        gathered.delete_all();
        const kel_owned<kel_string> pattern = melt_text(kel_message_utf8("groupsurf_no_ent"));
        kel_string text;
        if (!pattern || !format(&text, pattern.get(), melt_label(id, name).c_str())) throw std::bad_alloc();
        result.incidents.push_back(text.to_utf8());
        return;
    }
    // Reserving first means push_back cannot throw while a node is detached from one list and not
    // yet in the other.
    zones.reserve(gathered.count());
    // Nodes are moved, not copied, so the pointers recorded here are the very objects that the
    // output map then owns.
    while (kel_list_node* node = gathered.take_first_node()) {
        zones.push_back(kel_vect_list::get_node_data(node));
        (void)output.append_node(node);
    }
    if (report_owned) result.incidents.push_back(report_owned->to_utf8());
}

std::vector<std::string> tq_melt_incident_texts(const tq_melt_result& result) {
    if (!result.incidents.empty()) return result.incidents;
    return {kel_message_utf8("groupsurf_good")};
}

void tq_melt_relabel(const tq_melt_result& result, const tq_melt_strings& strings) {
    for (std::uint32_t c = 1; c <= result.zones.size(); ++c) {
        const std::vector<kel_vect_object*>& zones = result.zones[c - 1];
        if (zones.empty()) continue;
        const kel_owned<kel_string> id = melt_text(strings.id_of(c));
        const kel_owned<kel_string> name = melt_text(strings.name_of(c));
        for (kel_vect_object* zone : zones) {
            zone->set_id(id.get());
            // Removed first, so that an empty name leaves the zone without one instead of keeping
            // the old.
            zone->remove_name();
            if (name) zone->set_name(name.get());
        }
    }
}

void tq_melt_order_by_box_area(kel_vect_list& map) {
    // The pointers are copied out before the list is emptied, and the same objects are then
    // appended again in the new order.
    std::vector<kel_vect_object*> objects;
    objects.reserve(map.count());
    for (kel_vect_object* object : kel_list_view<kel_vect_object>(&map)) objects.push_back(object);
    const auto box_area = [](const kel_vect_object* o) { return o->bounds.width() * o->bounds.height(); };
    // The comparison is strict, as the sort requires: boxes of 2 x 6 and 3 x 4 count as equal and
    // keep their order.
    std::stable_sort(objects.begin(), objects.end(),
                     [&](const kel_vect_object* a, const kel_vect_object* b) { return box_area(a) > box_area(b); });
    (void)map.remove_all();
    for (kel_vect_object* object : objects)
        if (!map.append_object(object)) throw std::bad_alloc();
    map.update_bounds();
}

std::vector<std::int32_t> tq_melt_classes_of(const kel_vect_list& map, const tq_melt_result& result) {
    std::unordered_map<const kel_vect_object*, std::int32_t> class_of;
    for (std::size_t c = 0; c < result.zones.size(); ++c)
        for (const kel_vect_object* zone : result.zones[c]) class_of.emplace(zone, std::int32_t(c + 1));
    std::vector<std::int32_t> classes;
    classes.reserve(map.count());
    for (const kel_vect_object* object : kel_list_view<const kel_vect_object>(&map)) {
        // Lists are indexed from 0 and classes from 1, so an object in zones[2] gets class 3.
        const auto it = class_of.find(object);
        classes.push_back(it == class_of.end() ? 1 : it->second);
    }
    return classes;
}

/*
 * Finds map objects by the text of their identifier or name and selects the chosen ones. run
 * drives a loop in which the hooks ask the user, search collects hits, and the number of hits
 * decides the next step. The walk over the layers belongs to the view, which matches through the
 * object in its own search field. Pointers stay inside each locked stretch; between them only
 * display keys and listing lines are carried, and select_keys looks the objects up again.
 */
#include "view/map_view/search.h"

#include <unordered_map>

#include "base/graphics/graphic_attributes.h"
#include "geometry/objects/display_record.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "view/map_view/map_view.h"

namespace {

std::string utf8_of(const kel_gtext_record* record) {
    if (!record || !record->text) return {};
    kel_string copy;
    (void)copy.assign(record->text);
    return copy.get_utf8();
}

// Cut before the last "####" when that does not start the text.
void cut_at_marker(std::string& line) {
    const std::size_t at = line.rfind("####");
    // "A12####7" becomes "A12", while "####7" stays whole because the marker is at 0. The npos
    // test must come first: resize(npos) would throw.
    if (at != std::string::npos && at > 0) line.resize(at);
}

}  // namespace

// ==================================================================== matching

bool kel_map_search::matches_value(const kel_string* value) const {
    // Folding changes a string in place, so both sides are copies and text stays as typed. A null
    // value is compared as an empty string.
    kel_string searched, wanted;
    if (value) (void)searched.assign(value);
    (void)wanted.assign(&text);
    searched.strip_accents();
    searched.to_upper();
    wanted.strip_accents();
    wanted.to_upper();
    if (partial) return searched.find(&wanted, 1) != 0;
    return searched.equals(&wanted);
}

bool kel_map_search::matches(const kel_vect_object* object) const {
    if (!object) return false;
    if (in_identifiers)
        if (const kel_gid* id = object->get_id(); id && matches_value(id->text)) return true;
    if (in_names)
        if (const kel_gname* name = object->get_name(); name && matches_value(name->text)) return true;
    return false;
}

std::string kel_map_search::listing_line(const kel_vect_object* object) {
    if (!object) return {};
    const std::string name = utf8_of(object->get_name()), id = utf8_of(object->get_id());
    std::string line;
    if (!name.empty() && !id.empty()) {
        // The closing " )" is added after the cut, so it survives: "Mill" with "A12####7" gives
        // "Mill ( A12 )".
        line = name + " ( " + id;
        cut_at_marker(line);
        line += " )";
    } else if (!name.empty()) {
        line = name;
    } else if (!id.empty()) {
        line = id;
        cut_at_marker(line);
    }
    return line;
}

kel_owned<kel_vect_list> kel_map_view::find_objects_by_text() const {
    auto found = kel_make<kel_vect_list>();
    if (!found || !search) return found;
    const kel_list& layers = get_layers();
    for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n)) {
        const kel_vlayer* layer = layer_of(n);
        if (!layer_allows_selection(layer, false) || !layer->objects) continue;
        for (kel_vect_object* o : *layer->objects)
            if (search->matches(o)) (void)found->append(o);
    }
    return found;
}

// ==================================================================== run

std::vector<kel_search_hit> kel_map_search::search() {
    std::vector<kel_search_hit> hits;
    kel_layers_guard hold(*view);
    const kel_owned<kel_vect_list> found = view->find_objects_by_text();
    if (!found) return hits;
    for (const kel_vect_object* o : *found) {
        const kel_gdisplay* d = o ? o->get_display() : nullptr;
        // Without a display record there is no key to select by later, so the object does not
        // count as a hit.
        if (!d) continue;
        hits.push_back({d->order, listing_line(o), true});
    }
    return hits;
}

void kel_map_search::select_keys(const std::vector<std::int32_t>& keys) {
    kel_layers_guard hold(*view);
    // One walk over the layers finds every key still shown.
    std::unordered_map<std::int32_t, std::size_t> wanted;
    // Each key maps to its position in keys, so objects are selected in that order whatever the
    // layer order: with keys {7, 3}, an object 3 met first still goes to slot 1. A repeated key
    // keeps its first position.
    for (std::size_t i = 0; i < keys.size(); ++i) wanted.emplace(keys[i], i);
    std::vector<kel_vect_object*> objects(keys.size(), nullptr);
    const kel_list& layers = view->get_layers();
    for (kel_list_node* n = layers.first_node(); n && !wanted.empty(); n = layers.next_node(n)) {
        const kel_vlayer* layer = kel_view_model::layer_of(n);
        if (!layer || !layer->objects) continue;
        for (kel_vect_object* o : *layer->objects) {
            const kel_gdisplay* d = o ? o->get_display() : nullptr;
            if (!d) continue;
            if (const auto it = wanted.find(d->order); it != wanted.end()) {
                objects[it->second] = o;
                wanted.erase(it);
            }
        }
    }
    auto list = kel_make<kel_vect_list>();
    if (!list) return;
    for (kel_vect_object* o : objects)
        if (o) (void)list->append(o);
    // Clearing comes first, since the reverse order would also drop the new objects. It waits
    // until the list exists, so a failed allocation leaves the selection unchanged.
    view->unselect_all(true, true, true);
    view->select_objects(true, *list, true, true, true);
    // The list only carried the pointers; the objects still belong to their layers.
    list->remove_all();
}

void kel_map_search::run() {
    if (!view) return;
    load_request();
    for (bool again = true; again;) {
        again = false;
        // Leaving here precedes show_busy(true), so each busy start is matched by the call ending
        // the pass.
        if (!ask_request()) break;
        show_busy(true);
        std::vector<kel_search_hit> hits = search();
        if (hits.empty()) {
            again = ask_search_again();
        } else if (hits.size() == 1) {
            select_keys({hits.front().key});
        } else {
            const kel_search_choice choice = choose_hits(hits);
            if (choice == kel_search_choice::ok) {
                std::vector<std::int32_t> keys;
                for (const kel_search_hit& h : hits)
                    if (h.checked) keys.push_back(h.key);
                select_keys(keys);
            }
            again = choice == kel_search_choice::back;
        }
        show_busy(false);
    }
}

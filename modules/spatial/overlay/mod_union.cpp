/*
 * Gathers the objects of all input maps into one new map after checking that the inputs fit
 * together. compute picks a reference map, compares every input with it, and only then creates the
 * output and appends the inputs one by one. Because the checks come first, a mismatch leaves no
 * output to clear. Entities are built at the end, over the objects of all inputs together.
 */
#include "modules/spatial/overlay/mod_union.h"

#include "base/containers/typed_array.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "modules/spatial/spatial_rules.h"

namespace {

// A missing array counts as empty, so a map with no column arrays matches one whose arrays are
// empty.
std::uint32_t count_of(const kel_array* array) { return array ? array->count() : 0; }

// The map carries the reference's data columns: as many type codes and
// names, each equal in order.
bool same_columns(const kel_vect_list& map, const kel_vect_list& reference) {
    const std::uint32_t codes = count_of(reference.info_codes);
    const std::uint32_t names = count_of(reference.info_texts);
    // The numbers of codes and names must also equal each other, since one 1-based index walks
    // both arrays below. With null arrays the count is 0 and the loop never dereferences them.
    if (count_of(map.info_codes) != codes || count_of(map.info_texts) != names || codes != names) return false;
    for (std::uint32_t i = 1; i <= codes; ++i) {
        if (map.info_codes->get_int(i) != reference.info_codes->get_int(i)) return false;
        const auto* a = map.info_texts->get_string(i);
        const auto* b = reference.info_texts->get_string(i);
        // The same pointer, or null on both sides, counts as equal; null on one side only is a
        // difference.
        if (a != b && (!a || !b || !a->equals(b))) return false;
    }
    return true;
}

}  // namespace

tq_mod_union::tq_mod_union(dg_mod_group* group) : tq_mod_gen(group) {
    set_codes(dg_family::processing, dg_module_type::zone_union);
    map_owned = true;
    show_entities_in_sheet();
    if (!set_name(kel_message_text("mod_union_key"))) valid = false;
}

void tq_mod_union::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::map);
    set_port_counts(dg_data_type::map, 0, dg_unlimited);
    // The map port itself has no upper bound; the limit on inputs comes from these totals.
    set_input_totals(1, dg_max_parents);
}

bool tq_mod_union::compute() {
    clear_results();
    progress = 0;
    const kel_vect_list* reference = nullptr;
    for (tq_mod_gen* parent : parent_modules()) {
        const tq_results_view in = parent->results();
        if (in.map().filled() && in.entities().filled()) {
            reference = in.map().list();
            break;
        }
    }
    if (!reference) {
        add_error("err_mod_input_not_set");
        return false;
    }
    // Parents without a map are passed over, here and when appending. The reference is compared
    // with itself too.
    for (tq_mod_gen* parent : parent_modules()) {
        const kel_vect_list* map = parent->results().map().list();
        if (!map) continue;
        if (map->projection_key != reference->projection_key) {
            add_error("err_not_same_proj");
            return false;
        }
        if (!same_columns(*map, *reference)) {
            add_error("err_not_same_datainmap");
            return false;
        }
    }
    output_map = tq_spatial_new_map(*reference);
    if (!output_map) {
        add_error("err_mod_input_not_set");
        return false;
    }
    const double total = parent_count() > 0 ? parent_count() : 1e6;
    double step = 0;
    for (tq_mod_gen* parent : parent_modules()) {
        progress = ++step / total * 100.0;
        const kel_vect_list* map = parent->results().map().list();
        if (map) output_map->append_clones_with_data(map);
        // The stop request is looked at once per input, after its objects are appended, so a large
        // map is finished first.
        if (is_stop_requested()) {
            clear_results();
            return false;
        }
    }
    // An empty union is still a success; it just has no entities to build.
    if (output_map->count() > 0) build_entities_from_map();
    return true;
}

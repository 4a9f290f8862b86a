#include "modules/spatial/measures/mod_flydist.h"

#include <memory>
#include <new>
#include <vector>

#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/spatial/spatial_rules.h"

tq_mod_flydist::tq_mod_flydist(dg_mod_group* group) : tq_mod_matrix_values(group) {
    set_codes(dg_family::processing, dg_module_type::flying_distance);
    if (!set_name(kel_message_text("mod_flydist_key"))) valid = false;
}

void tq_mod_flydist::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::numeric_matrix);
    set_port_counts(dg_data_type::map, 1, 0);
    set_input_totals(1, 1);
}

bool tq_mod_flydist::compute() {
    clear_results();
    progress = 0;
    tq_mod_gen* parent = parent_modules().first();
    const tq_results_view in = parent ? parent->results() : tq_results_view();
    const kel_vect_list* map = in.map().list();
    const tq_entities_view entities = in.entities();
    if (!map || !entities.filled()) {
        add_error("err_mod_input_not_set");
        return false;
    }
    pass_on_map(in);
    // The entities that take part: those whose head object has an
    // identifier, in entity order.
    struct member {
        kel_vect_object* object;
        const kel_string* id;
        kel_vector centroid;
    };
    std::vector<member> members;
    try {
        for (const tq_entity e : entities) {
            const kel_string* id = e.head ? e.head->entity_key() : nullptr;
            if (!id) continue;
            auto* object = const_cast<kel_vect_object*>(e.head);
            members.push_back({object, id, take_centroid ? object->get_centroid() : kel_vector()});
        }
    } catch (const std::bad_alloc&) {
        add_error("err_matrix_too_large", entities.size());
        clear_results();
        return false;
    }
    const std::uint32_t n = entities.size();
    const std::uint64_t m = members.size();
    if (!start_matrix(m * m, n)) {
        clear_results();
        return false;
    }
    const double scale = tq_spatial_scale(*map);
    // The distance is the same both ways: each unordered pair is measured
    // once, when its first entity's row is filled, and kept for the other
    // row (pair (i, j), i < j, at i x m - i x (i + 1) / 2 + j - i - 1). Without
    // the memory for it, every cell is measured.
    const std::size_t pairs = members.size() * (members.size() - (members.empty() ? 0 : 1)) / 2;
    std::unique_ptr<double[]> kept(pairs ? new (std::nothrow) double[pairs] : nullptr);
    const auto slot = [&](std::size_t i, std::size_t j) { return i * m - i * (i + 1) / 2 + j - i - 1; };
    for (std::size_t i = 0; i < members.size(); ++i) {
        if (is_stop_requested()) {
            clear_results();
            return false;
        }
        progress = double(i) / double(n) * 100.0;
        const member& a = members[i];
        for (std::size_t j = 0; j < members.size(); ++j) {
            const member& b = members[j];
            double d = 0.0;
            if (kept && j < i) {
                d = kept[slot(j, i)];
            } else if (a.object != b.object) {
                d = take_centroid ? a.centroid.minus(b.centroid).length()
                                  : tq_spatial_distance(*a.object, *b.object, scale);
                if (d < 0) d = 0.0;
            }
            if (kept && j > i) kept[slot(i, j)] = d;
            if (!set_cell(a.id, b.id, d, n)) {
                clear_results();
                return false;
            }
        }
    }
    progress = 100;
    return true;
}

kel_data_tree* tq_mod_flydist::save_parameters() {
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root || !root->set_child_boolean("take_centroid", take_centroid ? 1 : 0)) return nullptr;
    return root.release();
}

bool tq_mod_flydist::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_gen::load_parameters(tree);
    tq_load_take_centroid(tree, take_centroid);
    return true;
}

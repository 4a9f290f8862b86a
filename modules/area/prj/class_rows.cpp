/*
 * Plans where imported quality names go in a table column and keeps the tree's fill list in step
 * with the classes. The placement only reads its inputs and answers a plan, which the caller has
 * to carry out; the list functions change the tree directly.
 */
#include "modules/area/prj/class_rows.h"

#include <unordered_set>

#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/palette_generators.h"

std::vector<tq_quality_place> tq_place_qualities(const std::vector<std::string>& column,
                                                 const std::vector<std::string>& names, std::size_t max_rows) {
    std::vector<tq_quality_place> places;
    std::unordered_set<std::string> present(column.begin(), column.end());
    // The trailing run of empty qualities starts at `run`.
    std::size_t run = column.size();
    while (run > 0 && column[run - 1].empty()) --run;
    std::size_t rows = column.size();
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string& q = names[i];
        if (present.count(q)) continue;
        // For the column a, empty, b, empty, empty and the names b, c, d, e: b is skipped, c and d
        // take rows 3 and 4, and e is appended as row 5.
        if (run < column.size()) {
            places.push_back({i, run++, false});
        } else {
            // Once this limit is met the empty run is used up too, so no later name could be
            // placed.
            if (rows >= max_rows) break;
            places.push_back({i, rows++, true});
        }
        present.insert(q);
    }
    return places;
}

void tq_trim_list(kel_data_tree* list, std::uint32_t n) {
    if (!list) return;
    // A failed deletion ends the loop, which would otherwise never finish.
    while (list->child_count() > n)
        if (!list->delete_child(kel_data_tree::of_node(list->last_node()))) return;
}

kel_data_tree* tq_fill_list_of(kel_data_tree* tree) {
    kel_data_tree* list = tree ? tree->find_child_named("fill_list") : nullptr;
    return list && kel_dt_is_list(list->type_index()) ? list : nullptr;
}

kel_owned<kel_gfill> tq_append_random_fill(kel_data_tree* tree, std::uint32_t& seed) {
    kel_owned<kel_gfill> fill = tq_plain_fill(tq_random_colour(seed));
    if (!fill || !fill->color) return nullptr;
    if (!tree) return fill;
    kel_data_tree* list = tq_fill_list_of(tree);
    if (!list) list = tq_tree_put_list(tree, "fill_list", kel_dt_fill_list);
    if (!list) return fill;
    kel_data_tree* node = tq_tree_append_node(list, "?", kel_dt_none);
    if (node) (void)node->set_fill(fill.get());
    return fill;
}

/*
 * Keeps a grid's class rows, a colour strip, a quality strip and the tree's fill list at one
 * length, and copies palette changes from the colour strip to the quality strip. set_count and
 * import bring the rows and strips to the new length first, then call add_random_class for the
 * missing fill nodes. Strip entries count from 1 and match fill nodes by position, while the row
 * vectors count from 0. Palette generation and inversion work on the colour strip, then
 * tq_copy_strip_fills carries the result over.
 */
#include "modules/area/prj/quality_rows.h"

#include <algorithm>
#include <unordered_set>

#include "base/containers/hash_container.h"
#include "base/containers/list_view.h"
#include "base/graphics/graphic_attributes.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_pages.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/palette_generators.h"

kel_data_tree* tq_fill_list_node(kel_data_tree* tree) {
    kel_data_tree* list = tree ? tree->find_child_named("fill_list") : nullptr;
    return list && kel_dt_is_list(list->type_index()) ? list : nullptr;
}

void tq_apply_strip_fills(kel_data_tree* tree, const tq_strip_model& strip) {
    kel_data_tree* list = tq_fill_list_node(tree);
    if (!list) return;
    std::uint32_t k = 1;
    for (kel_data_tree* node : kel_list_view<kel_data_tree>(list)) {
        // A list longer than the strip keeps its remaining fills.
        if (k > strip.count()) break;
        if (const kel_gfill* fill = strip.entry(static_cast<std::uint16_t>(k)); fill && fill->color)
            (void)node->set_fill(fill);
        // Advances past skipped entries too, so node k is still paired with entry k.
        ++k;
    }
}

void tq_quality_rows::resize(std::uint32_t c) {
    class_labels_.reserve(c);
    // Runs only when growing; a smaller c is handled by the resize calls below.
    for (std::uint32_t i = static_cast<std::uint32_t>(class_labels_.size()); i < c; ++i)
        class_labels_.push_back(tq_class_row_label(i));
    class_labels_.resize(c);
    qualities_.resize(c);
}

// Entry j must already exist in both strips, and since the node goes to the end of the list,
// callers pass j as the child count plus one, in ascending order.
void tq_quality_rows::add_random_class(kel_data_tree* tree, std::uint16_t j) {
    kel_owned<kel_gfill> fill = tq_plain_fill(tq_random_colour(seed_));
    if (!fill || !fill->color) return;
    colours_.set_fill(fill.get(), j);
    quality_strip_.set_fill(fill.get(), j);
    kel_data_tree* list = tq_fill_list_node(tree);
    if (!list && tree) list = tq_tree_put_list(tree, "fill_list", kel_dt_fill_list);
    if (!list) return;
    kel_data_tree* node = tq_tree_append_node(list, "?", kel_dt_none);
    if (node) (void)node->set_fill(fill.get());
}

tq_rows_changed tq_quality_rows::set_count(kel_data_tree* tree, std::int32_t typed) {
    tq_rows_changed changed;
    // A typed 20000 becomes 16384 and -3 becomes 0; the upper limit also fits the 16-bit strip
    // positions.
    const std::int32_t c = std::clamp(typed, 0, max_count);
    count_ = c;
    const auto count = static_cast<std::uint32_t>(c);
    if (count != class_labels_.size()) {
        resize(count);
        changed.grid = true;
    }
    if (colours_.count() != count || quality_strip_.count() != count) {
        colours_.set_count(count);
        quality_strip_.set_count(count);
        changed.strips = true;
    }
    kel_data_tree* list = tq_fill_list_node(tree);
    const std::uint32_t h = list ? list->child_count() : 0;
    if (count < h) {
        // Deletes from the end, so the remaining nodes still line up with entries 1 to count.
        for (std::uint32_t k = h; k > count; --k) (void)list->delete_child(kel_data_tree::of_node(list->last_node()));
    } else {
        for (std::uint32_t j = h + 1; j <= count; ++j) add_random_class(tree, static_cast<std::uint16_t>(j));
        if (count > h) changed.strips = true;
    }
    return changed;
}

tq_rows_changed tq_quality_rows::import(kel_data_tree* tree, const std::vector<std::string>& names) {
    tq_rows_changed changed;
    std::unordered_set<std::string> present(qualities_.begin(), qualities_.end());
    // The trailing run of empty qualities starts at `run`.
    std::size_t run = qualities_.size();
    while (run > 0 && qualities_[run - 1].empty()) --run;
    bool added = false;
    for (const std::string& q : names) {
        if (present.count(q)) continue;
        if (run < qualities_.size()) {
            qualities_[run++] = q;
        } else {
            // At the limit the remaining names are dropped, but rows filled so far stay.
            if (qualities_.size() >= static_cast<std::size_t>(max_count)) break;
            class_labels_.push_back(tq_class_row_label(static_cast<std::uint32_t>(class_labels_.size())));
            qualities_.push_back(q);
            run = qualities_.size();
            added = true;
        }
        // Makes a name repeated within the imported list count once.
        present.insert(q);
        changed.grid = true;
    }
    // Filling empty rows leaves the row count unchanged, so strips and fill list need no update.
    if (!added) return changed;
    const auto c = static_cast<std::uint32_t>(qualities_.size());
    count_ = static_cast<std::int32_t>(c);
    colours_.set_count(c);
    quality_strip_.set_count(c);
    kel_data_tree* list = tq_fill_list_node(tree);
    const std::uint32_t d = list ? list->child_count() : 0;
    for (std::uint32_t j = d + 1; j <= c; ++j) add_random_class(tree, static_cast<std::uint16_t>(j));
    changed.strips = true;
    return changed;
}

void tq_copy_strip_fills(const tq_strip_model& colours, tq_strip_model& quality_strip) {
    const bool automatic = colours.automatic();
    // In automatic mode, writing an end entry regrades the middle ones, so the mode is off during
    // the copy and set afterwards from the colour strip.
    quality_strip.set_automatic(false);
    const std::uint16_t n = std::min(colours.count(), quality_strip.count());
    for (std::uint16_t k = 1; k <= n; ++k) quality_strip.set_fill(colours.entry(k), k);
    quality_strip.set_automatic(automatic);
}

void tq_invert_palette(tq_strip_model& colours, tq_strip_model& quality_strip) {
    const std::uint16_t n = colours.count();
    std::vector<kel_owned<kel_gfill>> fills;
    fills.reserve(n);
    // Takes the fills before any write, because reversing in place would overwrite entries not yet
    // read. With 5 entries, fills[0] goes to entry 5 and entry 3 keeps its fill.
    for (std::uint16_t k = 1; k <= n; ++k) fills.push_back(colours.fill(k));
    const bool automatic = colours.automatic();
    colours.set_automatic(false);
    for (std::uint16_t k = 1; k <= n; ++k) colours.set_fill(fills[k - 1].get(), static_cast<std::uint16_t>(n - k + 1));
    colours.set_automatic(automatic);
    tq_copy_strip_fills(colours, quality_strip);
}

bool tq_make_palette(tq_palette_family family, std::int32_t index, tq_strip& strip, std::uint32_t& seed) {
    switch (family) {
        case tq_palette_family::ramp:
            tq_make_colour_palette(index, strip);
            break;
        case tq_palette_family::hatch_line:
            tq_make_hatch_line_palette(index, strip);
            break;
        case tq_palette_family::hatch_point:
            tq_make_hatch_point_palette(index, strip);
            break;
        case tq_palette_family::multicolour:
            tq_make_multicolour_palette(index, strip, seed);
            // The next choice draws other greys.
            seed = kel_lfsr_next(kel_lfsr_next(kel_lfsr_next(seed)));
            break;
    }
    return family != tq_palette_family::multicolour;
}

bool tq_choose_palette(tq_palette_family family, std::int32_t index, tq_strip_model& colours,
                       tq_strip_model& quality_strip, std::uint32_t& seed) {
    const bool automatic = tq_make_palette(family, index, colours, seed);
    // Copies instead of generating twice: the seed has moved on after a multicolour palette, so a
    // second run would start from another seed.
    tq_copy_strip_fills(colours, quality_strip);
    return automatic;
}

int tq_quality_column_width(int grid_width, int class_column, int scroll_bar) {
    // A grid of 400 with a class column of 90 and a scroll bar of 15 gives 400 - 75 - 90 = 235.
    return std::max(1, grid_width - 5 * std::max(0, scroll_bar) - class_column);
}

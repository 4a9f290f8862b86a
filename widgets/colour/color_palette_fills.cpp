// The strip's fills: reading and writing an entry's fill, the automatic
// gradient and the double gradient of diverging palettes.
#include <cstdint>
#include <vector>

#include "base/containers/list.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vrect.h"
#include "widgets/colour/color_palette.h"
#include "widgets/colour/fill_interpolation.h"

namespace {

// The entry's fill colour, or null when it has none.
const kel_color* fill_colour_of(const kel_vect_object* entry) {
    const kel_gfill_color* fill = entry ? entry->get_fill_color() : nullptr;
    return fill ? fill->color : nullptr;
}

// A fill from the entry: its colour and, when it has one, its hatch.
kel_owned<kel_gfill> fill_of(const kel_vect_object* entry) {
    auto fill = kel_make<kel_gfill>();
    if (!fill) return fill;
    fill->set_color(fill_colour_of(entry));
    if (const kel_ghatch* hatch = entry->get_hatch()) {
        if (!fill->assign(hatch)) return {};
    }
    return fill;
}

// The entry takes the fill's colour, and its hatch when the fill has one
// (else the entry's hatch goes).
void give_fill(kel_vect_object* entry, const kel_gfill& fill) {
    entry->set_fill_color(fill.color);
    if (fill.has_hatch)
        entry->set_hatch(fill.angle1, fill.angle2, fill.desc_list1, fill.desc_list2, fill.is_weft);
    else
        entry->remove_hatch();
}

}  // namespace

kel_owned<kel_gfill> kel_color_palette::get_fill(std::uint16_t i) const {
    const kel_vrect* square = entry(i);
    if (!fill_colour_of(square)) return {};
    return fill_of(square);
}

void kel_color_palette::set_fill(const kel_gfill* fill, std::uint16_t i) {
    {
        kel_layers_guard hold(*this);
        kel_vrect* square = entry(i);
        if (!square) return;
        if (fill) {
            give_fill(square, *fill);
        } else {
            square->remove_fill_color();
            square->remove_hatch();
        }
    }
    const std::uint16_t n = get_count();
    if (automatic_ && n >= 2 && (i == 1 || i == n)) interpolate_entries();
}

void kel_color_palette::interpolate_entries() {
    kel_layers_guard hold(*this);
    const kel_vlayer* layer = find_layer(entry_layer_);
    if (!layer || !layer->objects || layer->objects->count() == 0) return;
    const kel_vect_list& entries = *layer->objects;
    const kel_vect_object* first = entries.first_object();
    const kel_vect_object* last = kel_vect_list::get_node_data(entries.last_node());
    if (!fill_colour_of(first) || !fill_colour_of(last)) return;

    // The first entry's fill, then the last one's as often as it takes to
    // give every entry a fill.
    std::vector<kel_owned<kel_gfill>> fills;
    kel_list list;
    fills.push_back(fill_of(first));
    do {
        fills.push_back(fill_of(last));
    } while (fills.size() < entries.count());
    for (const auto& f : fills)
        if (!f || !list.append(f.get())) return;
    kel_interpolate_fills(&list);

    auto f = fills.begin();
    for (kel_vect_object* square : entries) {
        if (f == fills.end()) break;
        if (square) give_fill(square, **f);
        ++f;
    }
}

void kel_color_palette::set_double_gradient(const kel_gfill* a, const kel_gfill* b, const kel_gfill* c,
                                            const kel_gfill* d) {
    if (!a || !b || !c || !d || !a->color || !b->color || !c->color || !d->color) return;
    kel_layers_guard hold(*this);
    const kel_vlayer* layer = find_layer(entry_layer_);
    if (!layer || !layer->objects) return;
    const bool any_hatch = a->has_hatch || b->has_hatch || c->has_hatch || d->has_hatch;
    const std::vector<const kel_color*> colours =
        kel_double_gradient_colours(layer->objects->count(), *a->color, *b->color, *c->color, *d->color);
    std::size_t i = 0;
    for (kel_vect_object* square : *layer->objects) {
        if (i >= colours.size()) break;
        if (square) {
            if (colours[i]) square->set_fill_color(colours[i]);
            if (!any_hatch) square->remove_hatch();
        }
        ++i;
    }
}

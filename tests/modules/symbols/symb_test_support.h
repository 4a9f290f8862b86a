// Helpers of the symbol module's tests: a module under its parents, all in
// one group, and the drawn symbols read back by identifier.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "geometry/objects/vect_object.h"
#include "modules/symbols/mod_symb.h"
#include "tests/modules/symbols/symb_parents.h"

using symb_rgb = std::tuple<int, int, int>;

// A missing colour becomes -1 in all three parts, the same as the defaults of drawn_symbol, so "no
// colour" can be compared like any other.
inline symb_rgb symb_rgb_of(const kel_color* c) {
    return c ? symb_rgb{c->red, c->green, c->blue} : symb_rgb{-1, -1, -1};
}

// Takes lightness before saturation. The result points into the colour pool and not at the local,
// so it stays usable after the return. Arguments are narrowed by the casts: a lightness of 256
// would wrap to 0.
inline const kel_color* symb_hsl(int hue, int lightness, int saturation) {
    kel_color c;
    c.set_hsl(static_cast<std::uint16_t>(hue), static_cast<std::uint8_t>(lightness),
              static_cast<std::uint8_t>(saturation));
    return kel_color_pool_get(c);
}

// One object of the drawing as the tests compare it.
struct drawn_symbol {
    std::string id;
    double width = 0, height = 0;  // box without stroke margin for symbols
    double cx = 0, cy = 0;         // box centre
    double thickness = -1;         // -1 without
    symb_rgb fill{-1, -1, -1};
    symb_rgb stroke{-1, -1, -1};
    bool group = false;
};

// Keeps the order of the drawing, which must exist, so the module has to have run first.
inline std::vector<drawn_symbol> drawn_symbols(const tq_mod_prj& m) {
    std::vector<drawn_symbol> out;
    for (const kel_vect_object* o : *m.map_drawing()) {
        drawn_symbol d;
        if (const kel_gid* id = o->get_id()) d.id = utf8(id->text);
        d.group = o->is_group();
        const kel_gthickness* t = o->get_thickness();
        d.thickness = t ? t->width : -1;
        // Only groups have the stroke taken off: a group 12 wide with a stroke of 2 reads as 10,
        // while a plain line keeps its full bounds. The centre needs no such correction.
        const double margin = d.group && t && t->width > 0 ? t->width : 0;
        d.width = o->bounds.width() - margin;
        d.height = o->bounds.height() - margin;
        d.cx = (o->bounds.min.x + o->bounds.max.x) / 2;
        d.cy = (o->bounds.min.y + o->bounds.max.y) / 2;
        d.fill = symb_rgb_of(o->get_fill_color() ? o->get_fill_color()->color : nullptr);
        d.stroke = symb_rgb_of(o->get_stroke_color() ? o->get_stroke_color()->color : nullptr);
        out.push_back(d);
    }
    return out;
}

inline std::map<std::string, drawn_symbol> symbols_by_id(const tq_mod_prj& m) {
    std::map<std::string, drawn_symbol> out;
    // Ungrouped objects get "/line" after their identifier, so a symbol "a" and a line "a" both
    // survive as "a" and "a/line". Two objects with the same key leave only the later one.
    for (const drawn_symbol& d : drawn_symbols(m)) out[d.id + (d.group ? "" : "/line")] = d;
    return out;
}

inline std::vector<symb_rgb> symb_fill_colours_of(const kel_list* fills) {
    std::vector<symb_rgb> out;
    // Keeps the list's order, so entry 0 is the colour of the first fill.
    for (const kel_gfill* fill : kel_list_view<kel_gfill>(fills)) out.push_back(symb_rgb_of(fill->color));
    return out;
}

inline std::vector<symb_rgb> symb_fill_colours(const tq_mod_symb& m) { return symb_fill_colours_of(m.fill_list()); }

// A symbol module under parents made in the same group, linked in order.
struct symb_setup {
    // Declared first, so the group exists before the constructor makes the symbol module in it;
    // the pointers below only refer to modules made there.
    owned_group g;
    std::vector<symb_parent*> parents;
    tq_mod_symb* symb = nullptr;

    symb_setup() { symb = make_in<tq_mod_symb>(g.get()); }
    symb_parent* add(dg_data_type type, symb_parent* map_from = nullptr) {
        symb_parent* p = make_in<symb_parent>(g.get(), type, map_from);
        // The null checks come first because the later calls use both pointers. Links follow the
        // order of add(), so add a parent that lends its map before the one that borrows it.
        EXPECT_TRUE(p && symb && p->can_feed(symb) && p->link_child(symb));
        parents.push_back(p);
        return p;
    }
    bool run() {
        // Drops the parents' earlier results before running, so a test may change their vectors
        // and call run() again on the same setup.
        for (symb_parent* p : parents) p->clear_results();
        symb->run();
        return symb->is_done();
    }
};

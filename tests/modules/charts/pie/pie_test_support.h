// Helpers of the pie modules' tests: a pie or Portions module under numeric
// parents that share one map of small objects, all in one group, and the
// pies read back by identifier.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "geometry/objects/varc.h"
#include "geometry/objects/vgroup.h"
#include "modules/charts/pie/mod_pie.h"
#include "tests/engine/owned_group.h"
#include "tests/modules/symbols/symb_parents.h"

// One slice as the tests compare it.
struct pie_slice {
    double start = 0, end = 0;
    double diameter = 0;
    double cx = 0, cy = 0;
    const kel_color* fill = nullptr;
};

// The pies of the drawing by identifier, and their order.
struct pie_drawing {
    std::map<std::string, std::vector<pie_slice>> pies;
    std::vector<std::string> order;
};

inline pie_drawing pies_of(const tq_mod_prj& m) {
    pie_drawing out;
    for (const kel_vect_object* o : *m.map_drawing()) {
        const auto* group = dynamic_cast<const kel_vgroup*>(o);
        if (!group) continue;
        std::string id = o->get_id() ? utf8(o->get_id()->text) : "";
        out.order.push_back(id);
        for (const kel_vect_object* member : kel_list_view<const kel_vect_object>(group)) {
            const auto* arc = dynamic_cast<const kel_varc*>(member);
            if (!arc) continue;
            out.pies[id].push_back({arc->start_angle, arc->end_angle, arc->x_radius * 2, arc->centre.x, arc->centre.y,
                                    arc->get_fill_color() ? arc->get_fill_color()->color : nullptr});
        }
    }
    return out;
}

// A pie module (or Portions) under parents made in the same group; the
// first parent makes the map, the others take it.
template <class M = tq_mod_pie>
struct pie_setup {
    owned_group g;
    std::vector<symb_parent*> parents;
    M* pie = nullptr;

    pie_setup() { pie = make_in<M>(g.get()); }
    // A numeric parent with those values (and flags), linked to the pie.
    symb_parent* add(std::vector<double> values, std::vector<std::uint8_t> flags = {}) {
        symb_parent* p = make_in<symb_parent>(g.get(), dg_data_type::numeric, parents.empty() ? nullptr : parents[0]);
        EXPECT_TRUE(p && pie && p->link_child(pie));
        if (!p) return nullptr;
        p->values = std::move(values);
        p->flags = std::move(flags);
        parents.push_back(p);
        return p;
    }
    // Objects of the first parent's map: closed polygons 2 x 2 at x = 10 i
    // with ids "a", "b", ...
    void squares(std::size_t n) {
        for (std::size_t i = 0; i < n; ++i)
            parents[0]->shapes.push_back(
                {test_box::kind::closed_poly, 10.0 * i, 0, 10.0 * i + 2, 2, std::string(1, char('a' + i))});
    }
    bool run() {
        for (symb_parent* p : parents) p->clear_results();
        pie->run();
        return pie->is_done();
    }
    // Fixed pies of diameter `size`.
    void fixed_size(double size) {
        pie->is_auto_size = false;
        pie->is_max_size = true;
        pie->max_size = size;
    }
};

// What the flow module tests share:
// - the flows between touching North Carolina counties
//   (tests/fixtures/modules/charts/nc_flows.txt, made by make_nc_flows.sh),
//   read by the tests themselves and, as matrices, by the data module over
//   the counties' map (county_map);
// - flow_diagram: counties -> data module(s) -> (quantization) -> flow;
// - pair_parent: a small map of boxes and matrices given cell by cell, for
//   the edge cases the counties do not reach.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "data/sources/table_values.h"
#include "geometry/objects/varrow.h"
#include "modules/charts/flow/mod_flow.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/engine/owned_group.h"
#include "tests/geometry/arrow_sets.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/area/pair_parent.h"
#include "tests/support/fixtures.h"

namespace flow_test {

struct nc_flow {
    std::string origin, destination;
    double v = 0, dv = 0;
    int cls = 0;
};

// The pairs of the fixture, in file order (origin's file order, then the
// destination's).
inline const std::vector<nc_flow>& nc_flows() {
    static const std::vector<nc_flow> flows = [] {
        std::vector<nc_flow> out;
        std::ifstream in(ostrel_test::fixture_file("modules/charts/nc_flows.txt"));
        std::string line;
        std::getline(in, line);
        while (std::getline(in, line)) {
            std::istringstream fields(line);
            std::string pair, v, dv, cls;
            std::getline(fields, pair, '\t');
            std::getline(fields, v, '\t');
            std::getline(fields, dv, '\t');
            std::getline(fields, cls, '\t');
            const auto cut = pair.find('>');
            out.push_back({pair.substr(0, cut), pair.substr(cut + 1), std::stod(v), std::stod(dv), std::stoi(cls)});
        }
        return out;
    }();
    (void)ostrel_test::fixture_loaded(flows.size() == 490, ostrel_test::fixture_path("modules/charts/nc_flows.txt"));
    return flows;
}

inline std::string text_of(const kel_string* s) {
    if (!s) return {};
    kel_string copy;
    (void)copy.assign(s);
    return copy.get_utf8();
}

// The county's name by its FIPS code.
inline std::string county_name(const std::string& fips) {
    const auto& ids = nc_table().at("FIPS");
    const auto& names = nc_table().at("NAME");
    for (std::size_t i = 0; i < ids.size(); ++i)
        if (ids[i] == fips) return names[i];
    return fips;
}

// The columns of nc_flows.txt after the pair key.
enum class flow_column : std::int16_t { v = 1, dv = 2, cls = 3 };

// A data module of the group reading the column of the fixture as a matrix
// of that type, linked to the counties.
inline tq_mod_dat* nc_flow_matrix(dg_mod_group* g, county_map* counties, flow_column column, dg_data_type type) {
    auto* dat = make_in<tq_mod_dat>(g);
    kel_owned<kel_path> path = kel_make<kel_path>();
    const std::string file = ostrel_test::fixture_file("modules/charts/nc_flows.txt");
    EXPECT_TRUE(dat && path && path->set_native_text(file.c_str()));
    if (!dat || !path) return nullptr;
    dat->set_output_type(type);
    dat->set_file_path(path.get(), true, nullptr);
    dat->link_to_file(true);
    dat->has_header = true;
    dat->column_nb = static_cast<std::int16_t>(column);
    EXPECT_TRUE(counties->link_child(dat));
    return dat;
}

struct flow_diagram {
    owned_group g;
    county_map* counties = make_in<county_map>(g.get());
    tq_mod_flow* flow = make_in<tq_mod_flow>(g.get());

    // A data module reading the column as a matrix of that type, linked to
    // the counties.
    tq_mod_dat* matrix(flow_column column, dg_data_type type) {
        return nc_flow_matrix(g.get(), counties, column, type);
    }
    // The numbers of the column straight into the flow.
    tq_mod_dat* numbers(flow_column column = flow_column::v) {
        tq_mod_dat* dat = matrix(column, dg_data_type::numeric_matrix);
        EXPECT_TRUE(dat && dat->link_child(flow));
        return dat;
    }
    // v in 5 Jenks classes by the quantization, into the flow.
    tq_mod_quant* jenks_classes(tq_mod_dat* source = nullptr) {
        if (!source) source = matrix(flow_column::v, dg_data_type::numeric_matrix);
        auto* quant = make_in<tq_mod_quant>(g.get());
        EXPECT_TRUE(source && quant && source->can_feed(quant) && source->link_child(quant) && quant->link_child(flow));
        quant->set_quant_type(tq_quant_method::jenks);
        quant->set_class_nb(5);
        return quant;
    }
    bool run() {
        flow->run();
        return flow->is_done();
    }
};

// The arrows of the drawing, in drawing order.
inline std::vector<kel_varrow*> arrows_of(const tq_mod_flow& flow) { return drawn_arrows(flow.map_drawing()); }

// The arrows by their names.
inline std::map<std::string, kel_varrow*> arrows_by_name(const tq_mod_flow& flow) {
    std::map<std::string, kel_varrow*> out;
    for (kel_varrow* a : arrows_of(flow)) out[text_of(a->get_name() ? a->get_name()->text : nullptr)] = a;
    return out;
}

inline std::string arrow_name(const nc_flow& f) { return county_name(f.origin) + " => " + county_name(f.destination); }

using rgb = std::tuple<int, int, int>;
inline rgb rgb_of(const kel_color* c) { return c ? rgb{c->red, c->green, c->blue} : rgb{-1, -1, -1}; }
inline rgb fill_rgb(const kel_vect_object* o) {
    const kel_gfill_color* f = o->get_fill_color();
    return f ? rgb_of(f->color) : rgb{-1, -1, -1};
}
inline rgb hsl_rgb(int hue, int lightness, int saturation) {
    kel_color c;
    c.set_hsl(static_cast<std::uint16_t>(hue), static_cast<std::uint8_t>(lightness),
              static_cast<std::uint8_t>(saturation));
    return rgb_of(kel_color_pool_get(c));
}

// A map of boxes and matrices given cell by cell (tests/modules/area/pair_parent.h).
using pair_parent = ::pair_parent;

}  // namespace flow_test

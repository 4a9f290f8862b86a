// What the vector arrow tests share:
// - the county points of tests/fixtures/modules/labels/surch with a matrix
//   of tests/fixtures/modules/labels/vector (made by make_fixtures.sh: the
//   touching counties, v = the destination's births / the distance, and
//   the arrow ends and mean arrows numpy computes) read by the data module:
//   county_vectors;
// - small_vectors: a matrix given cell by cell over a few boxes
//   (tests/modules/area/pair_parent.h).
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "geometry/objects/varrow.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/labels/vector/mod_vect.h"
#include "tests/engine/owned_group.h"
#include "tests/geometry/arrow_sets.h"
#include "tests/modules/area/pair_parent.h"
#include "tests/modules/labels/surch/surch_test_support.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/fixtures.h"

namespace vect_test {

inline std::string fixture(const std::string& name) {
    return ostrel_test::fixture_file("modules/labels/vector/" + name);
}

inline std::string text_of(const kel_string* s) {
    if (!s) return {};
    kel_string copy;
    (void)copy.assign(s);
    return copy.get_utf8();
}

// County points -> data module (the table's column 1 as a numeric
// matrix) -> vector arrows.
struct county_vectors {
    owned_group g;
    surch_test::point_map* map = make_in<surch_test::point_map>(g.get());
    tq_mod_dat* dat = make_in<tq_mod_dat>(g.get());
    tq_mod_vect* vect = make_in<tq_mod_vect>(g.get());

    explicit county_vectors(const std::string& table = "vect_matrix.txt") {
        kel_owned<kel_path> path = kel_make<kel_path>();
        EXPECT_TRUE(map && dat && vect && path && path->set_native_text(fixture(table).c_str()));
        dat->set_output_type(dg_data_type::numeric_matrix);
        dat->set_file_path(path.get(), true, nullptr);
        dat->link_to_file(true);
        dat->has_header = true;
        dat->column_nb = 1;
        EXPECT_TRUE(map->link_child(dat) && dat->link_child(vect));
    }
    bool run() {
        vect->run();
        return vect->is_done();
    }
};

// A few boxes and a numeric matrix given cell by cell -> vector arrows.
struct small_vectors {
    owned_group g;
    pair_parent* numbers = make_in<pair_parent>(g.get(), dg_data_type::numeric_matrix);
    tq_mod_vect* vect = make_in<tq_mod_vect>(g.get());

    small_vectors() {
        EXPECT_TRUE(numbers && vect && numbers->link_child(vect));
        numbers->ids = {"A", "B", "C"};
    }
    bool run() {
        numbers->clear_results();
        vect->run();
        return vect->is_done();
    }
};

// The arrows of a list, in order.
inline std::vector<kel_varrow*> arrows_of(const kel_vect_list* list) { return drawn_arrows(list); }

// The drawn arrows by their names.
inline std::map<std::string, kel_varrow*> arrows_by_name(const tq_mod_vect& vect) {
    std::map<std::string, kel_varrow*> out;
    for (kel_varrow* a : arrows_of(vect.map_drawing())) out[text_of(a->get_name() ? a->get_name()->text : nullptr)] = a;
    return out;
}

// The rows of a tab-separated fixture: key, x, y.
struct expected_end {
    std::string key;
    double x = 0, y = 0;
};
inline std::vector<expected_end> expected_ends(const std::string& name) {
    std::vector<expected_end> out;
    for (const auto& row : surch_test::tsv_rows(fixture(name)))
        if (row.size() == 3) out.push_back({row[0], std::stod(row[1]), std::stod(row[2])});
    return out;
}

}  // namespace vect_test

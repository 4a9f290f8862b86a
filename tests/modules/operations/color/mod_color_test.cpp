// The colouring module: small maps whose colourings are known (four zones
// that all touch, a 2 x 2 block, isolated zones, an entity of touching
// parts), the shares, the failures and the parameters; then the North
// Carolina counties and the countries at 1:50m, whose linked zones must be
// those of R's spdep::poly2nb (tests/fixtures/geometry/zones/neighbours.txt)
// and never share a colour, the input map staying as it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "geometry/algorithms/zone_pairs.h"
#include "geometry/objects/vpoly.h"
#include "modules/operations/color/mod_color.h"
#include "tests/engine/owned_group.h"
#include "tests/geometry/objects/shp_rings.h"
#include "tests/modules/operations/color/color_test_parents.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/fixtures.h"

namespace mod_color_test {

using color_parents::outline;
using color_parents::polygon_source;
using color_parents::square;

bool link(tq_mod_gen* parent, tq_mod_gen* child) { return parent->can_feed(child) && parent->link_child(child); }

struct colouring {
    owned_group g;
    polygon_source* source = make_in<polygon_source>(g.get());
    tq_mod_color* color = make_in<tq_mod_color>(g.get());
    colouring() { EXPECT_TRUE(source && color && link(source, color)); }

    std::vector<std::int32_t> classes() {
        std::int32_t* c = color->get_output_classes();
        return c ? std::vector<std::int32_t>(c, c + color->class_count) : std::vector<std::int32_t>();
    }
    // "col_elem_nb" and "col_percent" of each "color" node of the saved
    // parameters.
    void saved_statistics(std::vector<std::int32_t>& counts, std::vector<std::int32_t>& shares) {
        counts.clear();
        shares.clear();
        kel_owned<kel_data_tree> tree(color->save_parameters());
        ASSERT_TRUE(tree);
        kel_data_tree* statistics = tree->find_child_named("color_tree");
        ASSERT_NE(statistics, nullptr);
        for (const std::string& name : child_names(statistics)) EXPECT_EQ(name, "color");
        for (std::uint32_t i = 1; i <= statistics->child_count(); ++i) {
            kel_data_tree* c = statistics->child_at(i);
            EXPECT_EQ(child_names(c), (std::vector<std::string>{"col_elem_nb", "col_percent"}));
            counts.push_back(c->get_child_integer("col_elem_nb"));
            shares.push_back(c->get_child_integer("col_percent"));
        }
    }
};

// ---- the maps whose colourings are known

struct known_case {
    const char* name;
    std::vector<outline> outlines;
    std::int32_t asked;
    bool one_point;
    std::int32_t used;                  // colours used, the colour number after the compute
    std::vector<std::int32_t> classes;  // per map object; empty: not pinned
    std::vector<std::int32_t> counts;
    std::vector<std::int32_t> shares;
};

// Three outer quadrilaterals around an inner triangle: each of the four
// shares a border with the three others.
std::vector<outline> four_touching() {
    return {{"in", {2, 1, 4, 1, 3, 3}},
            {"bottom", {0, 0, 6, 0, 4, 1, 2, 1}},
            {"right", {6, 0, 3, 6, 3, 3, 4, 1}},
            {"left", {3, 6, 0, 0, 2, 1, 3, 3}}};
}

std::vector<outline> block() { return {square("a", 0, 0), square("b", 1, 0), square("c", 0, 1), square("d", 1, 1)}; }

TEST(Colouring, KnownMaps) {
    // Entity "A" in two parts that share a border, "B" beside its first
    // part: A is no neighbour of itself, so two colours are enough.
    std::vector<outline> touching_parts = {square("A", 0, 0), square("A", 1, 0), square("B", 0, 1)};
    const known_case cases[] = {
        {"four mutually adjacent zones", four_touching(), 3, true, 4, {}, {1, 1, 1, 1}, {25, 25, 25, 25}},
        {"2 x 2 block, one point", block(), 2, true, 4, {}, {1, 1, 1, 1}, {25, 25, 25, 25}},
        {"2 x 2 block, borders only", block(), 2, false, 2, {1, 2, 2, 1}, {2, 2}, {50, 50}},
        {"three isolated zones",
         {square("x", 0, 0), square("y", 3, 0), square("z", 6, 0)},
         4,
         true,
         4,
         {1, 2, 3},
         {1, 1, 1, 0},
         {34, 33, 33, 0}},
        {"an entity of touching parts", touching_parts, 2, false, 2, {1, 1, 2}, {1, 1}, {50, 50}},
    };
    for (const known_case& c : cases) {
        SCOPED_TRACE(c.name);
        colouring s;
        s.source->outlines = c.outlines;
        s.color->set_colour_number(c.asked);
        s.color->set_one_point(c.one_point);
        s.color->run();
        ASSERT_TRUE(s.color->is_done()) << ::testing::PrintToString(messages_of(*s.color));
        EXPECT_EQ(s.color->colour_number(), c.used);
        const std::vector<std::int32_t> classes = s.classes();
        if (!c.classes.empty()) {
            EXPECT_EQ(classes, c.classes);
        }
        // Neighbours (by the rule of the case) differ; every polygon has a
        // class from 1 to the number of colours.
        for (std::int32_t k : classes) EXPECT_TRUE(k >= 1 && k <= c.used) << k;
        if (c.outlines.size() == 4 && c.used == 4) {
            EXPECT_EQ(std::set<std::int32_t>(classes.begin(), classes.end()).size(), 4u);
        }
        std::vector<std::int32_t> counts, shares;
        ASSERT_NO_FATAL_FAILURE(s.saved_statistics(counts, shares));
        EXPECT_EQ(counts, c.counts);
        EXPECT_EQ(shares, c.shares);
        // The sheet: one class per entity, the class count and names.
        EXPECT_EQ(s.color->get_class_count(), c.used);
        EXPECT_EQ(s.color->value_type, dg_code(dg_data_type::qualitative));
        kel_owned<kel_string> label(s.color->get_class_label(2));
        EXPECT_EQ(utf8(label.get()), "2");
        kel_owned<kel_string> beyond(s.color->get_class_label(static_cast<std::int16_t>(c.used + 1)));
        EXPECT_EQ(utf8(beyond.get()), "");
        const auto* first = static_cast<const std::int32_t*>(s.color->get_value(1));
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(*first, classes[0]);
    }
}

// The minimum and maximum index name the first object of the lowest and
// of the highest class; objects that are no closed polygon, and polygons
// whose identifier names no entity, get no class and stay unavailable.
TEST(Colouring, ObjectsWithoutColour) {
    colouring s;
    const outline line{"l", {0, 2, 5, 2}, true};
    s.source->outlines = {square("x", 0, 0), line, square("y", 3, 0), square("z", 6, 0)};
    s.color->run();
    ASSERT_TRUE(s.color->is_done());
    EXPECT_EQ(s.classes(), (std::vector<std::int32_t>{1, 0, 2, 3}));
    const std::uint8_t* flags = s.color->get_output_unavailable();
    ASSERT_NE(flags, nullptr);
    EXPECT_EQ(std::vector<std::uint8_t>(flags, flags + 4), (std::vector<std::uint8_t>{0, 1, 0, 0}));
    EXPECT_EQ(s.color->get_value(2), nullptr) << "the line's row has no class";
    EXPECT_EQ(s.color->minimum_index, 1);
    EXPECT_EQ(s.color->maximum_index, 4);
    // The line counts among the entities, in no class: the shares of the
    // three are 25 each, and the first largest takes the missing 25.
    std::vector<std::int32_t> counts, shares;
    ASSERT_NO_FATAL_FAILURE(s.saved_statistics(counts, shares));
    EXPECT_EQ(counts, (std::vector<std::int32_t>{1, 1, 1, 0}));
    EXPECT_EQ(shares, (std::vector<std::int32_t>{50, 25, 25, 0}));
    s.source->outlines.erase(s.source->outlines.begin() + 1);
    s.source->run();
    s.color->run();
    ASSERT_TRUE(s.color->is_done());

    // A polygon of no entity: its identifier is not in the entity list.
    std::vector<std::uint32_t> entity_positions = {1, 3};
    tq_color_zones zones;
    kel_vect_list* map = s.color->get_output_map();
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(tq_color_find_zones(*map, entity_positions, zones));
    EXPECT_EQ(zones.zone_count, 2);
    EXPECT_EQ(zones.zone_of_object, (std::vector<std::int32_t>{0, -1, 1}));
    EXPECT_EQ(zones.positions, (std::vector<std::uint32_t>{1, 2, 3}));
}

// The shares: rounded to tenths and cut, then brought to 100 by the first
// class of largest count (below 100) or of smallest positive count below
// the object count (above 100), the last class when there is none.
// A first class, then 25 alike, the last of them set apart when given.
template <class T>
std::vector<T> one_then_25(T first, T each, T last) {
    std::vector<T> out(26, each);
    out.front() = first;
    out.back() = last;
    return out;
}

TEST(Colouring, SharesAddUpTo100) {
    struct share_case {
        std::vector<std::uint32_t> counts;
        std::uint32_t entities, objects;
        std::vector<std::int32_t> shares;
    };
    const share_case cases[] = {
        {{1, 1, 1, 0}, 3, 3, {34, 33, 33, 0}},
        {{1, 2, 0}, 3, 3, {33, 67, 0}},  // 33.3 + 66.7 -> 33 + 66, the larger gains 1
        {{0, 0}, 2, 2, {0, 100}},        // nothing coloured: the last class
        {{5, 3, 3}, 11, 11, {46, 27, 27}},
        // 1/7 = 14.29 -> 14, seven times: 98, the first largest gains 2.
        {{1, 1, 1, 1, 1, 1, 1}, 7, 7, {16, 14, 14, 14, 14, 14, 14}},
        // 3.96 % rounds to 4.0: 25 such and 1 % make 101, and the first
        // smallest positive count loses 1.
        {one_then_25(100u, 396u, 396u), 10000, 10000, one_then_25(0, 4, 4)},
        // No count below a map of 100 objects: the last class loses it.
        {one_then_25(100u, 396u, 396u), 10000, 100, one_then_25(1, 4, 3)},
        {one_then_25(0u, 396u, 396u), 9900, 9900, one_then_25(0, 4, 4)},
    };
    for (const share_case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.counts));
        EXPECT_EQ(tq_color_shares(c.counts, c.entities, c.objects), c.shares);
    }
}

// No map, or no entity: "Incorrect inputs from parent modules", and the
// parameters as they were.
TEST(Colouring, MissingInputsFailKeepingTheParameters) {
    for (const bool no_map : {true, false}) {
        SCOPED_TRACE(no_map ? "no map" : "no entity");
        owned_group g;
        tq_mod_color* color = make_in<tq_mod_color>(g.get());
        ASSERT_NE(color, nullptr);
        polygon_source* source = make_in<polygon_source>(g.get());
        ASSERT_NE(source, nullptr);
        source->outlines = block();
        source->give_map = !no_map;
        source->empty_entities = !no_map;
        ASSERT_TRUE(link(source, color));
        color->set_colour_number(3);
        color->set_one_point(false);
        color->run();
        EXPECT_TRUE(color->has_failed());
        const std::vector<std::string> messages = messages_of(*color);
        EXPECT_NE(std::find(messages.begin(), messages.end(), "Incorrect inputs from parent modules"), messages.end())
            << ::testing::PrintToString(messages);
        EXPECT_EQ(color->colour_number(), 3);
        EXPECT_FALSE(color->one_point());
        EXPECT_EQ(color->get_output_classes(), nullptr);
        EXPECT_EQ(color->colour_tree()->child_count(), 0u);
    }
}

// "col_nb" is brought into 2 .. 50 on load; the keys are saved in order,
// the colour tree after them; a node of another type is not read.
TEST(Colouring, ParametersSavedAndLoaded) {
    owned_group g;
    tq_mod_color* color = make_in<tq_mod_color>(g.get());
    ASSERT_NE(color, nullptr);
    EXPECT_EQ(color->colour_number(), 4);
    EXPECT_TRUE(color->one_point());
    for (const auto& [stored, loaded] : {std::pair{1, 2}, std::pair{70, 50}, std::pair{7, 7}, std::pair{-3, 2}}) {
        SCOPED_TRACE(stored);
        kel_owned<kel_data_tree> tree(color->save_parameters());
        ASSERT_TRUE(tree);
        ASSERT_TRUE(tree->set_child_integer("col_nb", stored) && tree->set_child_boolean("one_point", 0));
        ASSERT_TRUE(color->load_parameters(tree.get()));
        EXPECT_EQ(color->colour_number(), loaded);
        EXPECT_FALSE(color->one_point());
        color->set_one_point(true);
    }
    kel_owned<kel_data_tree> tree(color->save_parameters());
    ASSERT_TRUE(tree);
    const std::vector<std::string> names = child_names(tree.get());
    const auto at = std::find(names.begin(), names.end(), "col_nb");
    ASSERT_NE(at, names.end());
    ASSERT_GE(names.end() - at, 3);
    EXPECT_EQ(*(at + 1), "one_point");
    ASSERT_TRUE(tree->find_child_named("col_nb")->set_double(9.0));
    ASSERT_TRUE(color->load_parameters(tree.get()));
    EXPECT_EQ(color->colour_number(), 2);
}

// The outlines are cleaned on copies: the input map's polygons keep their
// repeated vertices (the map pane and other modules read them during the
// run), while the neighbourhood is that of the cleaned outlines: a corner
// stored twice is still one common point, so with borders only the two
// squares are no neighbours.
TEST(Colouring, InputMapNeverChanged) {
    colouring s;
    outline left = square("l", 0, 0);
    // The corner (1, 1) stored twice, as a digitiser may leave it.
    left.xy = {0, 0, 1, 0, 1, 1, 1, 1, 0, 1};
    outline right = {"r", {1, 1, 2, 1, 2, 2, 1, 2, 1, 1.0}};
    s.source->outlines = {left, right};
    s.color->set_one_point(false);
    s.color->set_colour_number(2);
    s.color->run();
    ASSERT_TRUE(s.color->is_done());
    kel_vect_list* map = s.source->get_output_map();
    ASSERT_NE(map, nullptr);
    const auto* first = dynamic_cast<const kel_vpoly*>(*map->begin());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->count(), 6u) << "the input polygon was cleaned in place";

    std::vector<std::uint32_t> entities = {1, 2};
    tq_color_zones zones;
    ASSERT_TRUE(tq_color_find_zones(*map, entities, zones));
    ASSERT_EQ(zones.copies.size(), 1u);
    EXPECT_EQ(zones.polygons[0]->count(), 5u);
    EXPECT_NE(zones.polygons[0], first);
    EXPECT_EQ(zones.polygons[1], dynamic_cast<const kel_vpoly*>(*std::next(map->begin())));
    kel_zone_pairs pairs;
    ASSERT_TRUE(find_zone_pairs(zones.polygons, zones.zones, zones.scale, false, pairs));
    EXPECT_EQ(pairs.weight, (std::vector<std::int32_t>{1}));
}

// Two parts of one entity that touch never make their zone its own
// neighbour.
TEST(Colouring, TouchingPartsOfOneEntityMakeNoPair) {
    colouring s;
    s.source->outlines = {square("A", 0, 0), square("A", 1, 0), square("B", 5, 5)};
    s.color->set_colour_number(2);
    s.color->run();
    ASSERT_TRUE(s.color->is_done());
    kel_vect_list* map = s.color->get_output_map();
    std::vector<std::uint32_t> entities = {1, 3};
    tq_color_zones zones;
    ASSERT_TRUE(tq_color_find_zones(*map, entities, zones));
    EXPECT_EQ(zones.zones, (std::vector<std::int32_t>{0, 0, 1}));
    kel_zone_pairs pairs;
    ASSERT_TRUE(find_zone_pairs(zones.polygons, zones.zones, zones.scale, false, pairs));
    EXPECT_EQ(pairs.size(), 0u);
    EXPECT_EQ(s.classes(), (std::vector<std::int32_t>{1, 1, 2}));
}

// ---- real maps against spdep

using neighbour_lists = std::vector<std::vector<int>>;

std::map<std::string, neighbour_lists> read_poly2nb() {
    std::ifstream in(ostrel_test::fixture_file("geometry/zones/neighbours.txt"));
    std::map<std::string, neighbour_lists> out;
    neighbour_lists* current = nullptr;
    for (std::string line; std::getline(in, line);) {
        std::istringstream s(line);
        std::string tag;
        s >> tag;
        if (tag == "dataset") {
            std::string name, rule;
            s >> name >> rule;
            current = &out[name + " " + rule];
        } else if (tag == "end") {
            current = nullptr;
        } else if (current) {
            current->emplace_back();
            for (int n; s >> n;) current->back().push_back(n);
        }
    }
    return out;
}

// Every polygon's points, bytewise, in map order.
std::vector<std::string> point_bytes(const kel_vect_list& map) {
    std::vector<std::string> out;
    for (const kel_vect_object* o : map)
        if (const auto* p = dynamic_cast<const kel_vpoly*>(o))
            out.emplace_back(reinterpret_cast<const char*>(p->points()), p->count() * sizeof(kel_vector));
    return out;
}

class ColouringReference : public ::testing::TestWithParam<const char*> {};

// The records of the shapefile are the entities, in order (identifier:
// the record number), every ring a polygon of its record.
TEST_P(ColouringReference, LinksArePoly2nbsAndNeighboursDiffer) {
    const std::string name = GetParam();
    static const std::map<std::string, neighbour_lists> reference = read_poly2nb();
    const std::string shapefile = ostrel_test::fixture_file("geometry/polygons/" + name + ".shp");
    const auto records = shp_test::read_polygon_records(shapefile);
    ASSERT_FALSE(records.empty());
    const std::vector<outline> outlines = color_parents::shapefile_outlines(shapefile);
    for (const bool one_point : {true, false}) {
        const char* rule = one_point ? "queen" : "rook";
        SCOPED_TRACE(rule);
        colouring s;
        s.source->outlines = outlines;
        kel_vect_list* map = s.source->get_output_map();
        ASSERT_NE(map, nullptr);
        const std::vector<std::string> before = point_bytes(*map);
        s.color->set_one_point(one_point);
        s.color->run();
        ASSERT_TRUE(s.color->is_done()) << ::testing::PrintToString(messages_of(*s.color));
        EXPECT_TRUE(point_bytes(*map) == before) << "the input map changed";

        // The links the module made: the pairs of its zones over the
        // threshold of the rule.
        std::vector<std::uint32_t> entities;
        for (const tq_entity e : s.color->results().entities()) entities.push_back(e.position.number());
        ASSERT_EQ(entities.size(), records.size());
        tq_color_zones zones;
        ASSERT_TRUE(tq_color_find_zones(*map, entities, zones));
        kel_zone_pairs pairs;
        ASSERT_TRUE(find_zone_pairs(zones.polygons, zones.zones, zones.scale, false, pairs));
        neighbour_lists ours(records.size());
        for (std::size_t i = 0; i < pairs.size(); ++i)
            if (pairs.weight[i] > (one_point ? 0 : 1)) {
                ours[std::size_t(pairs.zone_a[i])].push_back(pairs.zone_b[i]);
                ours[std::size_t(pairs.zone_b[i])].push_back(pairs.zone_a[i]);
            }
        for (auto& list : ours) std::sort(list.begin(), list.end());
        const auto theirs = reference.find(name + " " + rule);
        ASSERT_NE(theirs, reference.end());
        ASSERT_EQ(ours.size(), theirs->second.size());
        for (std::size_t z = 0; z < ours.size(); ++z) EXPECT_EQ(ours[z], theirs->second[z]) << "zone " << z;

        // No two linked zones share a class; every polygon of an entity
        // has one, the entity's.
        const std::vector<std::int32_t> classes = s.classes();
        std::vector<std::int32_t> class_of_zone(records.size(), 0);
        for (std::size_t i = 0; i < zones.polygons.size(); ++i) {
            const std::int32_t c = classes[zones.positions[i] - 1];
            ASSERT_GE(c, 1);
            ASSERT_LE(c, s.color->colour_number());
            std::int32_t& zc = class_of_zone[std::size_t(zones.zones[i])];
            if (zc == 0) zc = c;
            EXPECT_EQ(zc, c) << "parts of entity " << zones.zones[i] << " differ";
        }
        for (std::size_t z = 0; z < ours.size(); ++z)
            for (const int n : ours[z]) EXPECT_NE(class_of_zone[z], class_of_zone[std::size_t(n)]) << z << "-" << n;

        std::vector<std::int32_t> counts, shares;
        ASSERT_NO_FATAL_FAILURE(s.saved_statistics(counts, shares));
        std::int32_t total = 0, share_total = 0;
        for (std::int32_t v : counts) total += v;
        for (std::int32_t v : shares) share_total += v;
        EXPECT_EQ(total, static_cast<std::int32_t>(records.size()));
        EXPECT_EQ(share_total, 100);
        std::printf("%s %s: %d colours\n", name.c_str(), rule, s.color->colour_number());
    }
}

INSTANTIATE_TEST_SUITE_P(Maps, ColouringReference, ::testing::Values("nc", "world50"));

}  // namespace mod_color_test

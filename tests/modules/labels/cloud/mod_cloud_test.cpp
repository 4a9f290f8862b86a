// The symbol clouds module: the counts shared over an entity's polygons,
// the symbols placed inside them, what the runs refuse, the per-input lists
// fitted to the inputs, the parameter tree (older keys and repairs) and the
// legend.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vimage.h"
#include "modules/area/prj/class_fills.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/labels/cloud/cloud_counts.h"
#include "tests/modules/labels/cloud/cloud_test_support.h"

namespace mod_cloud_test {

namespace {

using namespace cloud_test;

// A message counts if it equals the catalogue text or opens with its first 20 bytes. The short
// prefix lets a message that goes on to name an entity and a value still match, so two keys whose
// texts share their first 20 bytes cannot be told apart here.
bool has_error(const tq_mod_gen& m, const char* key) {
    for (const std::string& e : messages_of(m))
        if (e == utf8(kel_message_text(key)) || e.find(utf8(kel_message_text(key)).substr(0, 20)) == 0) return true;
    return false;
}

// Children are numbered from 1. A null list, as when a key is absent, gives an empty vector, so
// the caller's comparison fails with a readable difference instead of a crash.
std::vector<std::int32_t> integers(kel_data_tree* list) {
    std::vector<std::int32_t> out;
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i) out.push_back(list->child_at(i)->get_integer());
    return out;
}

// Walks the children as integers() does and has the same answer for a null list.
std::vector<std::string> strings(kel_data_tree* list) {
    std::vector<std::string> out;
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i)
        out.push_back(utf8(list->child_at(i)->get_string()));
    return out;
}

}  // namespace

// ---- the counts

TEST(CloudCounts, RoundingBoundsAndCorrections) {
    // One sharing of a value over an entity's parts: areas holds one entry per polygon, and counts
    // is what each polygon must receive, in the same order.
    struct row {
        const char* what;
        std::vector<double> areas;
        double value;
        tq_cloud_share_result result;
        std::vector<std::uint32_t> counts;
    };
    // The value is rounded as floor(value + 0.5) before the bounds 0 and 200 are applied: -0.4
    // becomes 0 and passes, -0.6 becomes -1 and is refused, 200.5 becomes 201 and is refused. For
    // areas 1, 5, 2 and value 4 the shares 0.5, 2.5 and 1 round to 1, 3 and 1, one too many, and
    // the smallest part gives it back. The zero area row carries 500, so it also shows that a
    // missing area is reported ahead of a count out of range.
    const std::vector<row> rows = {
        {"7.5 rounds up", {1}, 7.5, tq_cloud_share_result::placed, {8}},
        {"7.49 rounds down", {1}, 7.49, tq_cloud_share_result::placed, {7}},
        {"-0.4 is none", {1}, -0.4, tq_cloud_share_result::placed, {0}},
        {"-0.6 is below 0", {1}, -0.6, tq_cloud_share_result::bad_count, {0}},
        {"200 is accepted", {1}, 200, tq_cloud_share_result::placed, {200}},
        {"200.5 is above 200", {1}, 200.5, tq_cloud_share_result::bad_count, {0}},
        {"not a number", {1}, std::nan(""), tq_cloud_share_result::bad_count, {0}},
        // 7.5 + 0.5 and 2.5 + 0.5 floored give 11: the smaller gives one back.
        {"areas 3 and 1", {3, 1}, 10, tq_cloud_share_result::placed, {8, 2}},
        // 0.333 + 0.5 floors to 0 everywhere: the first after sorting gets it.
        {"three equal parts", {2, 2, 2}, 1, tq_cloud_share_result::placed, {1, 0, 0}},
        {"too few go to the largest first", {1, 5, 2}, 4, tq_cloud_share_result::placed, {0, 3, 1}},
        {"orientation does not count", {-3, 1}, 10, tq_cloud_share_result::placed, {8, 2}},
        {"zero area", {0, 0}, 500, tq_cloud_share_result::no_area, {0, 0}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Starts empty, so the comparison below also checks that a refused sharing still sizes the
        // list to the areas and fills it with zeros.
        std::vector<std::uint32_t> counts;
        EXPECT_EQ(tq_cloud_share(r.areas, r.value, counts), r.result);
        EXPECT_EQ(counts, r.counts);
    }
}

// ---- placing

TEST(CloudModule, CountsPerPolygonAndEveryCentreInside) {
    cloud_setup s;
    // "a": two parts of areas 3 and 1 (value 10: 8 and 2); "b" a triangle;
    // "c" unavailable; a surface without identifier is its own entity.
    auto* p = s.add({10, 10, 5.5, 9, 4}, {0, 0, 0, 1, 0});
    // Both parts of "a" carry the same value 10, which is the entity's total and not a count for
    // each part. The second list passed to add flags the unavailable values, here the fourth, "c".
    p->shapes = {box("a", 0, 0, 3, 1),
                 box("a", 10, 0, 11, 1),
                 {"b", {{20, 0, 0}, {24, 0, 0}, {20, 4, 0}, {20, 0, 0}}, "Bee"},
                 box("c", 30, 0, 31, 1),
                 box("", 40, 0, 42, 2)};
    // Automatic sizing would replace the size during the run, so it is turned off before a fixed
    // 0.05 is set for the bounds check further down.
    s.cloud->is_auto_size = false;
    s.cloud->size = 0.05;
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.cloud));
    const auto centres = centres_by_id(*s.cloud);
    // An unavailable entity must have no entry in the map at all. Its absence is tested with
    // count(), since at() would throw on a missing key.
    ASSERT_EQ(centres.count("c"), 0u);
    int in_big = 0, in_small = 0;
    for (const kel_vector& c : centres.at("a")) {
        if (c.x > 0 && c.x < 3 && c.y > 0 && c.y < 1) ++in_big;
        if (c.x > 10 && c.x < 11 && c.y > 0 && c.y < 1) ++in_small;
    }
    EXPECT_EQ(in_big, 8);
    EXPECT_EQ(in_small, 2);
    // The value 5.5 rounds up to 6 symbols.
    ASSERT_EQ(centres.at("b").size(), 6u);
    // The sloping side runs from (24, 0) to (20, 4), so x - 20 + y stays below 4 inside. The
    // opposite corner of the bounding box, (24, 4), gives 8: points merely drawn in that box would
    // soon fail here.
    for (const kel_vector& c : centres.at("b")) EXPECT_LT(c.x - 20 + c.y, 4.0);
    ASSERT_EQ(centres.at("").size(), 4u);
    // Named after their polygon, fitted into size x size.
    for (kel_vect_object* o : *s.cloud->map_drawing()) {
        EXPECT_LE(std::max(o->bounds.width(), o->bounds.height()), 0.05 + 1e-9);
        // The identifier is tested for null before its text is read.
        if (o->get_id() && utf8(o->get_id()->text) == "b") {
            EXPECT_EQ(utf8(o->get_name()->text), "Bee");
        }
    }
    // The same seed places the same cloud again.
    const auto again = (s.run(), centres_by_id(*s.cloud));
    // The comparison is exact on purpose: a repeated run has to give the same coordinate to the
    // last bit, not just a close one.
    EXPECT_EQ(again.at("a").front().x, centres.at("a").front().x);
}

TEST(CloudModule, AutomaticSizeAndSymbolsOfEachInput) {
    cloud_setup s;
    auto* p = s.add({3, 1});
    s.add({2, 0});
    // "b" is only 10 by 10 while the symbols turn out 80 wide. It still receives its one symbol,
    // because only the centre has to lie inside the polygon.
    p->shapes = {box("a", 0, 0, 4000, 2500), box("b", 0, 3000, 10, 3010)};
    s.cloud->caption_auto_height = true;
    s.cloud->has_stroke = true;
    s.cloud->thickness = 0.5;
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.cloud));
    // The map is 4000 wide and 3010 high.
    EXPECT_DOUBLE_EQ(s.cloud->size, 80.0);
    // The size of 80 is 2 % of the larger side, 4000; 2 % of the height would be 60.2. The caption
    // height of 68 is 0.85 times that size.
    EXPECT_DOUBLE_EQ(s.cloud->caption_height, 68.0);
    // The first input gives 3 + 1 symbols and the second 2 + 0, which makes 6.
    EXPECT_EQ(s.cloud->map_drawing()->count(), 6u);
    // Squares in the first default colour, then circles... in the second,
    // outlined in the stroke's colour.
    int first = 0, second = 0;
    for (kel_vect_object* o : *s.cloud->map_drawing()) {
        auto* group = dynamic_cast<kel_vgroup*>(o);
        // Each symbol must be a group before its first member is read on the next line, where the
        // fill and the stroke are found.
        ASSERT_NE(group, nullptr);
        const kel_vect_object* member = *kel_list_view<const kel_vect_object>(group).begin();
        const kel_color* fill = member->get_fill_color() ? member->get_fill_color()->color : nullptr;
        // Colours are compared by address. This works because equal colours share one object, so a
        // copy of the same red, green and blue would not be counted.
        if (fill == tq_mod_prj::default_class_colour(0)) ++first;
        if (fill == tq_mod_prj::default_class_colour(1)) ++second;
        EXPECT_NE(member->get_stroke_color(), nullptr);
    }
    EXPECT_EQ(first, 4);
    EXPECT_EQ(second, 2);
}

TEST(CloudModule, RefusalsLeaveNothingDrawn) {
    struct row {
        const char* what;
        const char* key;
        // A plain function pointer, so the lambdas below can capture nothing and work only on the
        // setup handed to them.
        void (*arrange)(cloud_setup&);
    };
    const std::vector<row> rows = {
        {"inputs on two maps", "err_mod_input_not_set",
         [](cloud_setup& s) {
             s.add({1})->shapes = {box("a", 0, 0, 1, 1)};
             // The second map has the same identifier and outline as the first, so the refusal can
             // only come from its being another object.
             auto* other = make_in<cloud_parent>(s.g.get(), nullptr);
             other->shapes = {box("a", 0, 0, 1, 1)};
             s.add({1}, {}, other);
         }},
        {"a count unlike the map's", "err_mod_input_not_set",
         [](cloud_setup& s) {
             s.add({1, 1})->shapes = {box("a", 0, 0, 1, 1), box("b", 2, 0, 3, 1)};
             // The input reports one value while the map has two polygons.
             s.add({1})->value_count_override = 1;
         }},
        {"all unavailable", "err_mod_input_all_unavail",
         [](cloud_setup& s) {
             // Each polygon is unavailable in one input and available in the other. The expected
             // refusal shows that one missing value is enough to leave an entity out for all
             // inputs.
             s.add({1, 1}, {1, 0})->shapes = {box("a", 0, 0, 1, 1), box("b", 2, 0, 3, 1)};
             s.add({1, 1}, {0, 1});
         }},
        {"points only", "err_map_not_surf",
         [](cloud_setup& s) {
             s.add({3})->shapes = {{"a", {{0, 0, 0}}, {}}};
         }},
        {"all 0", "err_mod_input_all_null",
         [](cloud_setup& s) {
             // Both values round to 0, so -0.3 is not reported as below the range: the bounds
             // apply to the rounded count.
             s.add({0.2, -0.3})->shapes = {box("a", 0, 0, 1, 1), box("b", 2, 0, 3, 1)};
         }},
        {"a count above 200", "err_cloud_bad_point_nb",
         [](cloud_setup& s) {
             s.add({3, 200.5})->shapes = {box("a", 0, 0, 1, 1), box("b", 2, 0, 3, 1)};
         }},
        {"a count below 0", "err_cloud_bad_point_nb",
         [](cloud_setup& s) {
             s.add({3, -0.6})->shapes = {box("a", 0, 0, 1, 1), box("b", 2, 0, 3, 1)};
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // A fresh setup for each row keeps the messages and parents of one refusal out of the
        // next.
        cloud_setup s;
        r.arrange(s);
        EXPECT_FALSE(s.run());
        EXPECT_TRUE(has_error(*s.cloud, r.key)) << ::testing::PrintToString(messages_of(*s.cloud));
        // After a refusal the drawing and the legend symbols are still there to be asked for, but
        // hold nothing.
        EXPECT_EQ(s.cloud->map_drawing()->count(), 0u);
        EXPECT_EQ(s.cloud->legend_graphics()->count(), 0u);
    }
}

// The refusal names the limit, the first entity (in map order) whose count
// is out of range and its value, each number in its fewest digits.
TEST(CloudModule, BadCountNamesTheLimitTheFirstEntityAndItsValue) {
    struct row {
        std::vector<double> values;
        const char* message;
    };
    // In the first row both 254.25 and 900 are out of range and "b" is named because it comes
    // first on the map; in the second, "a" comes before the far larger 38000000. The value appears
    // as it was given, -0.6 and not the rounded -1.
    const row rows[] = {
        {{3, 254.25, 900}, "A value is not between 0 and 200: 'b-Bravo' has 254.25"},
        {{-0.6, 38000000, 1}, "A value is not between 0 and 200: 'a' has -0.6"},
        {{1, 2, 201}, "A value is not between 0 and 200: 'c' has 201"},
    };
    for (const row& r : rows) {
        cloud_setup s;
        s.add(r.values)->shapes = {box("a", 0, 0, 1, 1), box("b", 2, 0, 3, 1), box("c", 4, 0, 5, 1)};
        // Only "b" gets a name, so the rows cover both forms: identifier and name joined by a
        // hyphen, and the identifier alone.
        s.parents.front()->shapes[1].name = "Bravo";
        EXPECT_FALSE(s.run());
        const std::vector<std::string> errors = messages_of(*s.cloud);
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.front(), r.message);
    }
}

TEST(CloudModule, ThinSliverGetsNoSymbolAndRunEnds) {
    cloud_setup s;
    // A sliver 1e-9 high cannot hold 5 points; the other polygon still can.
    s.add({5, 3})->shapes = {box("a", 0, 0, 100, 1e-9), box("b", 0, 10, 1, 11)};
    s.cloud->is_auto_size = false;
    // Success means two things here: the search for room in the sliver is given up after a while,
    // and symbols that found no place are dropped without refusing the run.
    ASSERT_TRUE(s.run());
    const auto centres = centres_by_id(*s.cloud);
    EXPECT_EQ(centres.count("a"), 0u);
    EXPECT_EQ(centres.at("b").size(), 3u);
}

// ---- the per-input lists

TEST(CloudLists, FreshModuleThenMoreInputs) {
    // Declared before the setup, so it is destroyed after it and the folder outlives the module
    // that reads it.
    library_folder library;
    library.fill();
    cloud_setup s;
    auto* p = s.add({1});
    s.add({1});
    s.add({1});
    p->shapes = {box("a", 0, 0, 1, 1)};
    ASSERT_TRUE(s.run());
    // On the first run input k, counted from 0, takes code 3 + k, while the library numbers start
    // at 1.
    EXPECT_EQ(s.cloud->symbols, (std::vector<std::int16_t>{3, 4, 5}));
    EXPECT_EQ(s.cloud->lib_symbols, (std::vector<std::uint16_t>{1, 2, 3}));
    // The order ignores case: sorted by bytes, "B.JPG" would come before "a.png".
    std::vector<std::string> names;
    for (const auto& n : s.cloud->name_symbols) names.push_back(utf8(n.get()));
    // The library's order, as its window shows it.
    EXPECT_EQ(names, (std::vector<std::string>{"a.png", "B.JPG", "c.gif"}));
    for (std::uint32_t k = 0; k < 3; ++k)
        EXPECT_EQ(tq_fill_at(s.cloud->fill_list(), k + 1)->color, tq_mod_prj::default_class_colour(k));
    s.add({1});
    ASSERT_TRUE(s.run());
    // An entry added to a list already in use takes 5 + k, so index 3 gives 8 and not 6. The three
    // earlier codes stay as they were.
    EXPECT_EQ(s.cloud->symbols, (std::vector<std::int16_t>{3, 4, 5, 8}));
    EXPECT_EQ(s.cloud->lib_symbols.back(), 1);  // 4 is beyond a library of 3
    EXPECT_EQ(utf8(s.cloud->name_symbols.back().get()), "a.png");

    // New codes wrap from 17 to 3; a list longer than the inputs is cut.
    s.cloud->symbols = {16, 17};
    s.cloud->fit_lists(5);
    // The codes added depend on the index and not on the entries before them: indexes 2, 3 and 4
    // give 7, 8 and 9 after 16 and 17.
    EXPECT_EQ(s.cloud->symbols, (std::vector<std::int16_t>{16, 17, 7, 8, 9}));
    s.cloud->symbols = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13};
    s.cloud->fit_lists(15);
    // Index 13 would give 18, one past the last code, and so starts again at 3.
    EXPECT_EQ(s.cloud->symbols[13], 3);
    s.cloud->fit_lists(2);
    // The lists are read by input index, so they must be cut together; one left longer or shorter
    // would no longer match the inputs.
    EXPECT_EQ(s.cloud->symbols.size(), 2u);
    EXPECT_EQ(s.cloud->path_symbols.size(), 2u);
    EXPECT_EQ(s.cloud->fill_list()->count(), 2u);
}

TEST(CloudLists, PicturesAndWhatFallsBackToTheSquare) {
    library_folder library;
    library.fill();
    cloud_setup s;
    s.add({1})->shapes = {box("a", 0, 0, 1, 1)};
    // The run fits the lists to the single input, which gives the lambda below a path entry and a
    // fill to work with.
    ASSERT_TRUE(s.run());
    // Sets the symbol code, library name and file path of the only input, builds its symbol and
    // tells whether the first member is a picture; false means the square took its place. An empty
    // path leaves the previous one in the module.
    auto picture_of = [&](std::int16_t code, const char* name, const char* path) {
        s.cloud->symbols = {code};
        s.cloud->name_symbols.clear();
        s.cloud->name_symbols.push_back(tq_copy_text(nullptr));
        EXPECT_TRUE(s.cloud->name_symbols[0]->set_utf8(name));
        if (*path) {
            EXPECT_TRUE(s.cloud->path_symbols[0]->set_native_text(path));
        }
        // The caller owns the symbol returned, so it is held here until the check is done.
        kel_owned<kel_vgroup> symbol(s.cloud->make_input_symbol(0));
        const kel_vect_object* member = *kel_list_view<const kel_vect_object>(symbol.get()).begin();
        return dynamic_cast<const kel_vimage*>(member) != nullptr;
    };
    // A real picture is placed one level above the library folder. The refusals of
    // "../outside.png" and of its full path then come from where it lies, and code -3 below shows
    // that the same file does open.
    const std::string outside = library.root() + "/outside.png";
    std::filesystem::copy_file(ostrel_test::fixture_file("modules/symbols/library/a.png"), outside);
    EXPECT_TRUE(picture_of(-1, "a.png", ""));
    EXPECT_TRUE(picture_of(-1, "B.JPG", ""));
    EXPECT_FALSE(picture_of(-1, "missing.png", ""));
    // Nothing outside the library is read.
    EXPECT_FALSE(picture_of(-1, "../outside.png", ""));
    EXPECT_FALSE(picture_of(-1, (library.root() + "/outside.png").c_str(), ""));
    EXPECT_FALSE(picture_of(-1, "..", ""));
    EXPECT_TRUE(picture_of(-3, "", outside.c_str()));
    // This call leaves the module with code -3 and a file that does not exist, and the square
    // built next depends on that state.
    EXPECT_FALSE(picture_of(-3, "", (outside + ".none").c_str()));
    // The square standing for a missing picture shows in the input's colour.
    kel_owned<kel_vgroup> square(s.cloud->make_input_symbol(0));
    const kel_vect_object* member = *kel_list_view<const kel_vect_object>(square.get()).begin();
    ASSERT_NE(member->get_fill_color(), nullptr);
    EXPECT_EQ(member->get_fill_color()->color, tq_fill_at(s.cloud->fill_list(), 1)->color);
}

// ---- the parameter tree

TEST(CloudParameters, SavedKeysRoundTrip) {
    cloud_setup s;
    s.add({1})->shapes = {box("a", 0, 0, 1, 1)};
    s.add({2});
    ASSERT_TRUE(s.run());
    s.cloud->symbols = {13, -1};
    s.cloud->has_stroke = true;
    s.cloud->col_nb = 3;
    kel_owned<kel_data_tree> tree(s.cloud->save_parameters());
    ASSERT_TRUE(tree);
    std::vector<std::string> keys = child_names(tree.get());
    // The module's own 24 keys come last, after whatever the base writes. The order is checked
    // too, so a key added to the module changes both this number and the list below.
    const std::vector<std::string> own(keys.end() - 24, keys.end());
    EXPECT_EQ(own, (std::vector<std::string>{"symbols",          "lib_symbols",
                                             "name_symbols",     "path_symbols",
                                             "is_auto_size",     "size",
                                             "thickness",        "fill_list",
                                             "stroke",           "has_stroke",
                                             "prj_show_caption", "prj_title_string",
                                             "col_nb",           "text_color",
                                             "has_back_square",  "right_pos",
                                             "caption_font",     "caption_auto_height",
                                             "caption_height",   "caption_space",
                                             "class_invert",     "prj_is_auto_strings",
                                             "prj_user_string",  "elem_nb"}));
    EXPECT_EQ(integers(tree->find_child_named("symbols")), (std::vector<std::int32_t>{13, -1}));
    // The number of inputs is saved beside the lists, which have one entry for each input.
    EXPECT_EQ(tree->find_child_named("elem_nb")->get_integer(), 2);

    // The second module has no inputs, so the lengths checked below can only come from the tree.
    cloud_setup t;
    ASSERT_TRUE(t.cloud->load_parameters(tree.get()));
    EXPECT_EQ(t.cloud->symbols, (std::vector<std::int16_t>{13, -1}));
    EXPECT_TRUE(t.cloud->has_stroke);
    EXPECT_EQ(t.cloud->col_nb, 3);
    EXPECT_EQ(t.cloud->fill_list()->count(), 2u);
    EXPECT_EQ(t.cloud->path_symbols.size(), 2u);
}

TEST(CloudParameters, OlderKeysAndRepairs) {
    // Each row fills a tree with just the keys it names, loads it and checks the repaired members.
    struct row {
        const char* what;
        void (*fill)(kel_data_tree*);
        void (*check)(tq_mod_cloud&);
    };
    const std::vector<row> rows = {
        {"symbol_nb 13 with elem_nb 3",
         [](kel_data_tree* t) {
             // A single code from an older tree is repeated for each of the elem_nb inputs.
             EXPECT_TRUE(t->set_child_integer("symbol_nb", 13) && t->set_child_integer("elem_nb", 3));
         },
         [](tq_mod_cloud& m) {
             EXPECT_EQ(m.symbols, (std::vector<std::int16_t>{13, 13, 13}));
         }},
        {"symbol_nb out of the list", [](kel_data_tree* t) { EXPECT_TRUE(t->set_child_integer("symbol_nb", 40)); },
         [](tq_mod_cloud& m) { EXPECT_EQ(m.symbols, (std::vector<std::int16_t>{3})); }},
        {"symbol 0 with two fills",
         [](kel_data_tree* t) {
             EXPECT_TRUE(t->set_child_integer("symbol", 0));
             kel_data_tree* fills = tq_tree_put_list(t, "fill_list", kel_dt_fill_list);
             kel_gfill fill;
             // The hatch is set only so that the check below can show that loading removes it.
             fill.set_has_hatch(1);
             for (int i = 0; i < 2; ++i) EXPECT_TRUE(tq_tree_append_node(fills, "?", kel_dt_none)->set_fill(&fill));
         },
         [](tq_mod_cloud& m) {
             // The old code 0 becomes 13. Without elem_nb the two fills decide how many entries
             // there are.
             EXPECT_EQ(m.symbols, (std::vector<std::int16_t>{13, 13}));
             EXPECT_EQ(m.fill_list()->count(), 2u);
             EXPECT_FALSE(tq_fill_at(m.fill_list(), 1)->has_hatch);
         }},
        {"codes out of the list, a text code",
         [](kel_data_tree* t) {
             kel_data_tree* codes = tq_tree_put_list(t, "symbols", kel_dt_integer_list);
             for (int c : {-3, -2, -1, 17, 18}) EXPECT_TRUE(tq_tree_append_integer(codes, c));
         },
         [](tq_mod_cloud& m) {
             // Codes -3, -1 and 17 are kept, while -2 and 18 each become 3, the first of the
             // default codes. The repair works entry by entry and keeps the length.
             EXPECT_EQ(m.symbols, (std::vector<std::int16_t>{-3, 3, -1, 17, 3}));
         }},
        {"library numbers beyond an empty library",
         [](kel_data_tree* t) {
             kel_data_tree* numbers = tq_tree_put_list(t, "lib_symbols", kel_dt_integer_list);
             for (int c : {0, 5}) EXPECT_TRUE(tq_tree_append_integer(numbers, c));
         },
         [](tq_mod_cloud& m) {
             EXPECT_EQ(m.lib_symbols, (std::vector<std::uint16_t>{1, 1}));
         }},
        {"size -2, space 7, height 0, columns 0",
         [](kel_data_tree* t) {
             EXPECT_TRUE(t->set_child_boolean("is_auto_size", 0) && t->set_child_double("size", -2) &&
                         t->set_child_integer("caption_space", 7) && t->set_child_boolean("caption_auto_height", 0) &&
                         t->set_child_double("caption_height", 0) && t->set_child_integer("col_nb", 0) &&
                         t->set_child_double("thickness", -1));
         },
         [](tq_mod_cloud& m) {
             // A size of -2 becomes 0 and turns automatic sizing back on, although the tree asked
             // for it to be off; a caption height of 0 does the same for the automatic height.
             EXPECT_EQ(m.size, 0.0);
             EXPECT_TRUE(m.is_auto_size);
             EXPECT_EQ(m.caption_space, 1);
             EXPECT_TRUE(m.caption_auto_height);
             // The number of columns is held between 1 and 12: 0 becomes 1 here, and 40 becomes 12
             // in the next row.
             EXPECT_EQ(m.col_nb, 1);
             EXPECT_EQ(m.thickness, 0.0);
         }},
        {"columns 40", [](kel_data_tree* t) { EXPECT_TRUE(t->set_child_integer("col_nb", 40)); },
         [](tq_mod_cloud& m) { EXPECT_EQ(m.col_nb, 12); }},
        {"a key of another type is not read",
         [](kel_data_tree* t) { EXPECT_TRUE(t->set_child_integer("size", 5) && t->set_child_double("col_nb", 4)); },
         [](tq_mod_cloud& m) {
             // The integer 5 is not converted for a key that holds a double, nor the double 4 for
             // an integer key, so both members keep their defaults.
             EXPECT_EQ(m.size, 1.0);
             EXPECT_EQ(m.col_nb, 1);
         }},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Made anew for each row and never filled, so no library number can point at a picture.
        library_folder empty_library;
        cloud_setup s;
        kel_owned<kel_data_tree> tree = kel_make<kel_data_tree>();
        r.fill(tree.get());
        // Loading succeeds even when values need repair; a bad value is replaced and does not
        // refuse the tree.
        ASSERT_TRUE(s.cloud->load_parameters(tree.get()));
        r.check(*s.cloud);
    }
}

// ---- the legend

TEST(CloudLegend, ElementKeysAndTexts) {
    cloud_setup s;
    auto* p = s.add({2});
    s.add({1});
    s.add({3});
    p->shapes = {box("a", 0, 0, 100, 100)};
    const char* names[] = {"Births", "Deaths", "Others"};
    for (int k = 0; k < 3; ++k) {
        kel_string name(names[k]);
        // The parents' names are the automatic legend texts, and they also fill the gaps in the
        // user's list.
        EXPECT_TRUE(s.parents[k]->set_name(&name));
    }
    s.cloud->prj_is_auto_strings = false;
    // The user's list is left one text short of the three inputs, to show what the run puts in the
    // missing place.
    s.cloud->prj_user_string.clear();
    s.cloud->prj_user_string.push_back(kel_make<kel_string>("first"));
    s.cloud->prj_user_string.push_back(kel_make<kel_string>("second"));
    ASSERT_TRUE(s.run());
    kel_data_tree* elem = s.cloud->legend_tree()->find_child_named("elem");
    ASSERT_NE(elem, nullptr);
    EXPECT_EQ(child_names(elem), (std::vector<std::string>{"title", "symb_pos", "strings", "symb_auto_size",
                                                           "text_color", "font", "back_square", "auto_height", "height",
                                                           "space", "col_nb", "invert_order", "right_pos"}));
    EXPECT_EQ(integers(elem->find_child_named("symb_pos")), (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(strings(elem->find_child_named("strings")), (std::vector<std::string>{"first", "second", "Others"}));
    // The completed text is written back to the user's list as well as to the legend, so the list
    // ends up as long as the inputs.
    ASSERT_EQ(s.cloud->prj_user_string.size(), 3u);
    EXPECT_EQ(utf8(s.cloud->prj_user_string[2].get()), "Others");
    // Legend symbols have a larger side of 1, whatever size the symbols on the map have.
    for (kel_vect_object* symbol : *s.cloud->legend_graphics())
        EXPECT_NEAR(std::max(symbol->bounds.width(), symbol->bounds.height()), 1.0, 1e-9);

    // Automatic texts: the input names, whatever the user list held.
    s.cloud->prj_is_auto_strings = true;
    ASSERT_TRUE(s.run());
    // The node is looked up again because the run builds the legend anew, and the earlier pointer
    // may no longer be valid.
    elem = s.cloud->legend_tree()->find_child_named("elem");
    EXPECT_EQ(strings(elem->find_child_named("strings")), (std::vector<std::string>{"Births", "Deaths", "Others"}));
}

TEST(CloudLegend, HiddenLegendIsNotBuilt) {
    cloud_setup s;
    s.add({2})->shapes = {box("a", 0, 0, 1, 1)};
    s.cloud->prj_show_caption = false;
    ASSERT_TRUE(s.run());
    // The run succeeds and the tree is still there, but without children, so code that reads it
    // must expect "elem" to be absent.
    EXPECT_EQ(s.cloud->legend_tree()->child_count(), 0u);
}

}  // namespace mod_cloud_test

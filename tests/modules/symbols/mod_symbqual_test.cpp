#include "modules/symbols/mod_symbqual.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/io/files.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "engine/factory/module_factory.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vimage.h"
#include "geometry/objects/vtext.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/symbols/symbols_modules.h"
#include "tests/modules/symbols/symbqual_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

namespace mod_symbqual_test {

namespace {

using kind = test_box::kind;

// Expected messages are looked up by key in the program's own table, so rewording a message does
// not break these tests.
std::string text_of(const char* key) { return utf8(kel_message_text(key)); }

// Takes a position counted from 0: class 1 is checked with class_colour(0), class 20 with
// class_colour(19).
symb_rgb class_colour(int index) { return symb_rgb_of(tq_mod_prj::default_class_colour(index)); }

// Six objects: three zones, a point, a rectangle and an open line.
std::vector<symb_shape> six_shapes() {
    // The order is a contract with the tests: entry i of classes and flags belongs to shape i. The
    // shapes span x from 0 to 52 and y from 0 to 10, and the base map test derives its automatic
    // size from that width. The box centres are a (1, 1), b (11, 1), c (20, 0), d (31, 2) and f
    // (51, 1).
    return {{kind::closed_poly, 0, 0, 2, 2, "a"},  {kind::closed_poly, 10, 0, 12, 2, "b"},
            {kind::point, 20, 0, 20, 0, "c"},      {kind::rect, 30, 0, 32, 4, "d"},
            {kind::open_poly, 0, 10, 40, 10, "e"}, {kind::closed_poly, 50, 0, 52, 2, "f"}};
}

// The first member of a drawn symbol.
const kel_vect_object* first_member(const kel_vect_object* o) {
    // The cast gives null both for a null argument and for an object that is not a group, so
    // callers may pass a missing entity and check only the result.
    const auto* group = dynamic_cast<const kel_vgroup*>(o);
    if (!group) return nullptr;
    // The loop returns in its first round; an empty group falls through to the null below.
    for (const kel_vect_object* member : kel_list_view<const kel_vect_object>(group)) return member;
    return nullptr;
}

}  // namespace

TEST(QualSymbolsModule, TheFactoryMakesItWithItsKeysInOrder) {
    tq_mod_builder builder;
    // The builder starts without this module, so registration comes first and a failure here ends
    // the test before create_module is asked for it.
    ASSERT_TRUE(tq_register_symbols_modules(builder));
    owned_group g;
    auto* m = dynamic_cast<tq_mod_symbqual*>(
        builder.create_module(dg_family::representation, dg_module_type::qualitative_symbols, g.get()));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(utf8(m->get_name()), "Qualitative symbols");
    EXPECT_EQ(utf8(m->prj_title_string()), "Qualitative symbols");
    EXPECT_EQ(m->output_type(), dg_data_type::drawing);
    // Each of the three types is accepted once, but the minimum and maximum below are both 1, so
    // they are alternatives and not three inputs to be linked together.
    for (const dg_data_type t : {dg_data_type::quantified, dg_data_type::qualitative, dg_data_type::map})
        EXPECT_EQ(m->optional_count(t), 1);
    EXPECT_EQ(m->optional_count(dg_data_type::numeric), 0);
    EXPECT_EQ(m->minimum_inputs(), 1);
    EXPECT_EQ(m->maximum_inputs(), 1);
    EXPECT_NE(m->icon_picture(), nullptr);

    kel_owned<kel_data_tree> tree(m->save_parameters());
    ASSERT_TRUE(tree);
    std::vector<std::string> keys;
    // Keys ahead of "symbols" are skipped; from that key on, each name is collected. The
    // comparison therefore fails when a key is missing, added or moved, and also when a foreign
    // key is saved after the module's own.
    bool mine = false;
    // Children are numbered from 1, so the loop includes child_count itself.
    for (std::uint32_t i = 1; i <= tree->child_count(); ++i) {
        const std::string name = utf8(tree->child_at(i)->name);
        if (name == tq_symbqual_key::symbols) mine = true;
        if (mine) keys.push_back(name);
    }
    EXPECT_EQ(keys, std::vector<std::string>(std::begin(tq_symbqual_key::all), std::end(tq_symbqual_key::all)));
    // The comparison above uses the module's own table, so a key added to both the table and the
    // save would pass it. The fixed count makes such a change show up here.
    EXPECT_EQ(keys.size(), 35u);
    // A sample of keys, covering the list types, the stroke and an integer, whose stored type
    // matters to whoever reads the tree; the lookup asks for name and type together.
    const std::pair<const char*, kel_dt_type> types[] = {{"symbols", kel_dt_integer_list},
                                                         {"lib_symbols", kel_dt_integer_list},
                                                         {"name_symbols", kel_dt_string_list},
                                                         {"path_symbols", kel_dt_path_list},
                                                         {"symb_texts", kel_dt_string_list},
                                                         {"symb_text_fonts", kel_dt_string_list},
                                                         {"fill_list", kel_dt_fill_list},
                                                         {"user_qual", kel_dt_string_list},
                                                         {"stroke", kel_dt_stroke},
                                                         {"input_type", kel_dt_integer}};
    for (const auto& [key, type] : types) EXPECT_NE(kel_dt_typed_child(tree.get(), key, type), nullptr) << key;
}

// A, B, C with empty user_qual: the names are copied, shapes 0, 1, 2 in
// default class colours 0, 1, 2, each centred on its entity and fitted into
// size x size; an open line and an unavailable entity get nothing.
TEST(QualSymbolsModule, QualitiesTakeShapesAndColoursInTheirOrder) {
    symbqual_setup s(dg_data_type::qualitative);
    s.parent->shapes = six_shapes();
    s.parent->names = {"A", "B", "C"};
    // Shape d is the fourth, so it returns to class 1 and shares colour 0 with a. Shape f has
    // class 3, a valid one, and is kept out only by its flag of 1 below.
    s.parent->classes = {1, 2, 3, 1, 2, 3};
    s.parent->flags = {0, 0, 0, 0, 0, 1};
    // The offset is added to each centre: a's box has its centre at (1, 1), so its symbol is
    // expected at (2, 0), and d moves from (31, 2) to (32, 1).
    s.m->prj_delta = kel_vector(1, -1, 0);
    s.m->stroke_thickness = 0.5;
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.m));
    EXPECT_EQ(texts_of(s.m->user_qual), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(s.m->class_nb, 3);
    EXPECT_EQ(s.m->input_type, tq_symbqual_input::qualitative);
    EXPECT_EQ(codes_of(*s.m), (std::vector<std::int32_t>{0, 1, 2}));
    EXPECT_EQ(symb_fill_colours_of(s.m->fill_list()),
              (std::vector<symb_rgb>{class_colour(0), class_colour(1), class_colour(2)}));
    EXPECT_EQ(s.m->lib_symbols.size(), 3u);
    EXPECT_EQ(texts_of(s.m->symb_text_fonts), std::vector<std::string>(3, tq_default_font));

    const auto drawn = symbols_by_id(*s.m);
    // Six shapes less the open line e and the flagged f. The count is fatal because the loop below
    // looks the others up by id.
    ASSERT_EQ(drawn.size(), 4u);
    struct expect {
        const char* id;
        int colour;
        double cx, cy;
    };
    for (const expect& e :
         {expect{"a", 0, 2, 0}, expect{"b", 1, 12, 0}, expect{"c", 2, 21, -1}, expect{"d", 0, 32, 1}}) {
        SCOPED_TRACE(e.id);
        // Checked before at(), which throws on an unknown id and would hide which entity is
        // missing.
        ASSERT_EQ(drawn.count(e.id), 1u);
        const drawn_symbol& d = drawn.at(e.id);
        EXPECT_EQ(d.fill, class_colour(e.colour));
        EXPECT_NEAR(d.cx, e.cx, 1e-9);
        EXPECT_NEAR(d.cy, e.cy, 1e-9);
        // Only the larger side is held to the size of 2, since a symbol keeps its proportions and
        // its other side may be shorter, as for class B.
        EXPECT_NEAR(std::max(d.width, d.height), 2.0, 1e-9);
        EXPECT_EQ(d.thickness, 0.5);
        EXPECT_EQ(d.stroke, symb_rgb(0, 0, 0));
    }
    // The ellipse of class B is wider than high, its box 2 wide.
    EXPECT_GT(drawn.at("b").width, drawn.at("b").height);
}

// Which entity gets which description: a quality found in user_qual takes
// the descriptions at its position there; a name removed from user_qual
// draws nothing; class numbers outside the names or the lists draw
// nothing, and a class past the per-class lists but named in user_qual is
// drawn (its position, not its number, picks the description).
TEST(QualSymbolsModule, ClassesFindTheirDescriptions) {
    // Two lookups are at work: the class number picks a name from the parent's list, and that
    // name's position in user_qual picks the description. For d, class 4 gives "D", found at
    // position 0, hence colour 0 and code 7. For a, class 1 gives "A" at position 1, hence colour
    // 1 and code 3.
    symbqual_setup s(dg_data_type::qualitative);
    s.parent->shapes = {{kind::closed_poly, 0, 0, 2, 2, "a"},   {kind::closed_poly, 10, 0, 12, 2, "b"},
                        {kind::closed_poly, 20, 0, 22, 2, "c"}, {kind::closed_poly, 30, 0, 32, 2, "d"},
                        {kind::closed_poly, 40, 0, 42, 2, "z"}, {kind::closed_poly, 50, 0, 52, 2, "n"}};
    s.parent->names = {"A", "B", "C", "D"};
    // The last two are the edges: 0 lies below the first class and 5 lies past the four names.
    s.parent->classes = {1, 2, 3, 4, 0, 5};
    s.parent->flags = {0, 0, 0, 0, 0, 0};
    s.edit([](kel_data_tree& t) {
        put_texts(t, "user_qual", {"D", "A", "C"});
        // Three descriptions for four names. Class 4 exceeds the length of these lists, so using
        // the class number directly as an index would lose d or give it a wrong symbol.
        put_integers(t, "symbols", {7, 3, 6});
    });
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.m));
    EXPECT_EQ(s.m->class_nb, 3);
    const auto drawn = symbols_by_id(*s.m);
    EXPECT_EQ(drawn.count("b"), 0u);  // B is not in user_qual
    EXPECT_EQ(drawn.count("z"), 0u);  // class 0
    EXPECT_EQ(drawn.count("n"), 0u);  // class 5, no name
    ASSERT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn.at("d").fill, class_colour(0));
    EXPECT_EQ(drawn.at("a").fill, class_colour(1));
    EXPECT_EQ(drawn.at("c").fill, class_colour(2));
    // Square (3) for A: as wide as high; triangles for D and C.
    EXPECT_NEAR(drawn.at("a").width, drawn.at("a").height, 1e-9);
}

// Quantified classes: class c takes description c; 20 classes without
// saved codes get 0..17, 0, 1; classes beyond the thresholds draw nothing.
TEST(QualSymbolsModule, QuantifiedClassesAndCodesThatCycle) {
    symbqual_setup s(dg_data_type::quantified);
    std::vector<double> thresholds;
    // Classes lie between neighbouring thresholds, so the 21 values 0 to 20 make 20 classes.
    for (int i = 0; i <= 20; ++i) thresholds.push_back(i);
    s.parent->shapes = six_shapes();
    s.parent->thresholds = thresholds;
    // By position: a takes the last class, b the first, c lies one past the end, d is class 2, e
    // is a valid class on an open line, and f is negative. Only a, b and d can be drawn.
    s.parent->classes = {20, 1, 21, 2, 2, -1};
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.m));
    EXPECT_EQ(s.m->class_nb, 20);
    EXPECT_EQ(s.m->input_type, tq_symbqual_input::quantified);
    std::vector<std::int32_t> expected;
    // The codes restart after 17: class 19 at position 18 gets 0 and class 20 at position 19 gets
    // 1.
    for (int i = 0; i < 20; ++i) expected.push_back(i % 18);
    EXPECT_EQ(codes_of(*s.m), expected);
    EXPECT_EQ(s.m->fill_list()->count(), 20u);
    const auto drawn = symbols_by_id(*s.m);
    EXPECT_EQ(drawn.size(), 3u);
    EXPECT_EQ(drawn.at("a").fill, class_colour(19));
    EXPECT_EQ(drawn.at("b").fill, class_colour(0));
    EXPECT_EQ(drawn.at("d").fill, class_colour(1));
}

// A base map: the first description on every point, closed polygon and
// rectangle; automatic size max(W, H) / 20.
TEST(QualSymbolsModule, BaseMapDrawsTheFirstDescriptionEverywhere) {
    symbqual_setup s(dg_data_type::map);
    s.parent->shapes = six_shapes();
    // The shapes are 52 wide and 10 high, so the larger side gives 52 / 20 = 2.6, which the run
    // writes into size.
    s.m->is_auto_size = true;
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.m));
    EXPECT_EQ(s.m->input_type, tq_symbqual_input::base_map);
    EXPECT_EQ(s.m->class_nb, 1);
    EXPECT_NEAR(s.m->size, 52.0 / 20, 1e-12);
    const auto drawn = symbols_by_id(*s.m);
    // Five and not four: no flags are set here, so f is drawn too and only the open line e is left
    // out.
    EXPECT_EQ(drawn.size(), 5u);
    EXPECT_EQ(drawn.count("e"), 0u);
    for (const auto& [id, d] : drawn) {
        EXPECT_EQ(d.fill, class_colour(0)) << id;
        EXPECT_NEAR(d.width, 52.0 / 20, 1e-9) << id;
    }
}

// Inputs the module cannot use: the message, nothing drawn, the
// parameters as they were.
TEST(QualSymbolsModule, BadInputsFailAndKeepTheParameters) {
    struct bad_case {
        const char* name;
        dg_data_type type;
        // Spoils one thing in a parent that is otherwise complete, so the expected message can be
        // traced to that single change.
        std::function<void(symb_parent&)> make;
        std::string message;
    };
    const std::vector<bad_case> cases = {
        {"quantified without classes", dg_data_type::quantified, [](symb_parent& p) { p.give_items = false; },
         text_of("err_mod_input_not_set")},
        {"qualitative without flags", dg_data_type::qualitative, [](symb_parent& p) { p.give_flags = false; },
         text_of("err_mod_input_not_set")},
        {"without map", dg_data_type::qualitative, [](symb_parent& p) { p.give_map = false; },
         text_of("err_mod_input_not_set")},
        {"all unavailable", dg_data_type::qualitative, [](symb_parent& p) { p.flags = {1, 1, 1, 1, 1, 1}; },
         text_of("err_mod_input_all_unavail")},
        {"open lines only", dg_data_type::map,
         [](symb_parent& p) {
             p.shapes = {{kind::open_poly, 0, 0, 4, 4, "l"}, {kind::open_poly, 0, 4, 4, 8, "m"}};
         },
         text_of("err_map_not_surf")},
    };
    for (const bad_case& c : cases) {
        SCOPED_TRACE(c.name);
        symbqual_setup s(c.type);
        // Names, classes and thresholds are filled for every case, whatever its type, so that only
        // the change made by make can be the cause of the failure. It has to run last, because it
        // may replace what is set here.
        s.parent->shapes = six_shapes();
        s.parent->names = {"A", "B"};
        s.parent->classes = {1, 2, 1, 2, 1, 2};
        s.parent->thresholds = {0, 1, 2};
        c.make(*s.parent);
        // This case is held to the message, the empty drawing and legend, the input type and the
        // size, but not to empty per-class lists.
        const bool lines = std::string(c.name) == "open lines only";
        EXPECT_FALSE(s.run());
        const std::vector<std::string> got = messages_of(*s.m);
        // Fatal, since the next line reads the first message; a failure here also ends the
        // remaining cases.
        ASSERT_FALSE(got.empty());
        EXPECT_EQ(got[0], c.message);
        EXPECT_EQ(s.m->map_drawing()->count(), 0u);
        EXPECT_EQ(s.m->legend_tree()->child_count(), 0u);
        // A failed run must not leave the type of the rejected input behind.
        EXPECT_EQ(s.m->input_type, tq_symbqual_input::none);
        EXPECT_EQ(s.m->size, 2);
        if (!lines) {
            EXPECT_TRUE(s.m->symbols.empty());
            EXPECT_TRUE(s.m->user_qual.empty());
            EXPECT_EQ(s.m->fill_list()->count(), 0u);
        }
    }
}

// Symbols of the library, image files and texts, and how they are
// coloured: pictures keep their colours; a missing library picture is a
// filled circle; a text takes its class colour as stroke, or keeps its own
// colours without has_fill; a picture is decoded once and drawn on every
// entity of its class.
TEST(QualSymbolsModule, PicturesTextsAndTheirColours) {
    // Declared outside the loop, so the library outlives both setups and the two rounds read the
    // same pictures.
    symbqual_library library;
    library.fill();
    const std::string image = ostrel_test::fixture_file("modules/symbols/library/c.gif");
    for (const bool fill : {true, false}) {
        SCOPED_TRACE(fill ? "has_fill" : "no fill");
        symbqual_setup s(dg_data_type::quantified);
        s.parent->shapes = six_shapes();
        s.parent->thresholds = {0, 1, 2, 3, 4};
        // One class for each kind of symbol: a and f the library picture, b the missing one, c the
        // text, d the image file. The open line e shares class 1 and still gets nothing.
        s.parent->classes = {1, 2, 3, 4, 1, 1};
        s.edit([&](kel_data_tree& t) {
            // The code decides which list is read: -1 takes the name from name_symbols, -2 the
            // text from symb_texts, -3 the file from path_symbols. Each list has an entry for all
            // four classes, blank where the code does not use it.
            put_integers(t, "symbols", {-1, -1, -2, -3});
            put_texts(t, "name_symbols", {"B.JPG", "missing.png", "", ""});
            put_texts(t, "symb_texts", {"", "", "Xy", ""});
            kel_data_tree* paths = tq_tree_put_list(&t, "path_symbols", kel_dt_path_list);
            ASSERT_NE(paths, nullptr);
            // The three empty paths hold the places of classes 1 to 3; without them the image
            // would be read as class 1's path and class 4 would have none.
            for (const std::string& p : {std::string(), std::string(), std::string(), image}) {
                kel_path path;
                if (!p.empty()) {
                    // An ASSERT inside this lambda leaves only the lambda. The test itself goes on
                    // to the run, where the incomplete tree shows up as further failures.
                    ASSERT_TRUE(path.set_native_text(p.c_str()));
                }
                kel_data_tree* entry = tq_tree_append_node(paths, "?", kel_dt_none);
                ASSERT_TRUE(entry && entry->set_path(&path));
            }
            ASSERT_TRUE(t.set_child_boolean("has_fill", fill));
        });
        ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.m));
        const auto drawn = symbols_by_id(*s.m);
        ASSERT_EQ(drawn.size(), 5u);
        const kel_vect_object* by_id[6] = {};
        // Turns the one-letter ids into indices, "a" to 0 and "f" to 5. It relies on ids staying
        // within a to f; slot 4, the open line e, stays null.
        for (const kel_vect_object* o : *s.m->map_drawing()) by_id[utf8(o->get_id()->text)[0] - 'a'] = o;
        // a, f: the library's B.JPG, square, no colour of the class.
        for (const int i : {0, 5}) {
            ASSERT_NE(by_id[i], nullptr);
            ASSERT_NE(first_member(by_id[i]), nullptr);
            EXPECT_TRUE(first_member(by_id[i])->is_image());
            // Holds in both rounds: has_fill must not tint a picture.
            EXPECT_EQ(by_id[i]->get_fill_color(), nullptr);
            EXPECT_NEAR(by_id[i]->bounds.width(), 2, 1e-9);
        }
        // b: missing.png -> a circle in the class colour, when filled.
        ASSERT_NE(first_member(by_id[1]), nullptr);
        EXPECT_FALSE(first_member(by_id[1])->is_image());
        // Three times -1 is what the test expects where a symbol has no fill colour.
        EXPECT_EQ(drawn.at("b").fill, fill ? class_colour(1) : symb_rgb(-1, -1, -1));
        // c: the text.
        const auto* text = dynamic_cast<const kel_vtext*>(first_member(by_id[2]));
        ASSERT_NE(text, nullptr);
        if (fill) {
            EXPECT_EQ(drawn.at("c").stroke, class_colour(2));
            EXPECT_EQ(drawn.at("c").fill, symb_rgb(-1, -1, -1));
        } else {
            // A text made on the spot supplies the expected stroke, so the test follows the
            // default of kel_vtext. If neither has a stroke, both sides become null and still
            // compare equal.
            kel_vtext plain;
            EXPECT_EQ(symb_rgb_of(by_id[2]->get_stroke_color() ? by_id[2]->get_stroke_color()->color : nullptr),
                      symb_rgb_of(plain.get_stroke_color() ? plain.get_stroke_color()->color : nullptr));
        }
        // d: the image file, twice as high as wide, fitted by its height.
        ASSERT_NE(first_member(by_id[3]), nullptr);
        EXPECT_TRUE(first_member(by_id[3])->is_image());
        // The height of 2 meets the size and the width follows at half of it, so the picture is
        // fitted and not stretched.
        EXPECT_NEAR(by_id[3]->bounds.height(), 2, 1e-9);
        EXPECT_NEAR(by_id[3]->bounds.width(), 1, 1e-9);
    }
}

// Many entities of two picture classes: every entity's picture is the one
// its class decoded, held, not copied (one block per class, shared by all
// its symbols).
TEST(QualSymbolsModule, EntitiesOfAClassShareOnePicture) {
    symbqual_library library;
    library.fill();
    const std::string image = ostrel_test::fixture_file("modules/symbols/library/c.gif");
    constexpr int entities = 60;
    symbqual_setup s(dg_data_type::quantified);
    for (int i = 0; i < entities; ++i) {
        const double x = 4.0 * i;
        s.parent->shapes.push_back({kind::closed_poly, x, 0, x + 2, 2, std::to_string(i)});
        // Even ids get class 1, the library picture, and odd ids class 2, the image file, 30
        // entities each. The checks below recover the class from the id's parity.
        s.parent->classes.push_back(1 + i % 2);
    }
    s.parent->thresholds = {0, 1, 2};
    s.edit([&](kel_data_tree& t) {
        put_integers(t, "symbols", {-1, -3});
        put_texts(t, "name_symbols", {"B.JPG", ""});
        kel_data_tree* paths = tq_tree_put_list(&t, "path_symbols", kel_dt_path_list);
        ASSERT_NE(paths, nullptr);
        for (const std::string& p : {std::string(), image}) {
            kel_path path;
            if (!p.empty()) {
                ASSERT_TRUE(path.set_native_text(p.c_str()));
            }
            kel_data_tree* entry = tq_tree_append_node(paths, "?", kel_dt_none);
            ASSERT_TRUE(entry && entry->set_path(&path));
        }
    });
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.m));
    // Holds the distinct picture addresses per parity. The drawing is alive throughout, so equal
    // addresses mean one and the same object; a copy per entity would leave 30 addresses in a set
    // instead of 1.
    std::map<int, std::set<const kel_image*>> pictures;
    int drawn = 0;
    for (const kel_vect_object* o : *s.m->map_drawing()) {
        const auto* picture = dynamic_cast<const kel_vimage*>(first_member(o));
        // Objects without a picture or an id are passed over quietly; the count after the loop
        // reveals a symbol lost this way.
        if (!picture || !o->get_id()) continue;
        ++drawn;
        EXPECT_TRUE(picture->shares_picture());
        EXPECT_GT(picture->picture_width(), 0u);
        pictures[std::stoi(utf8(o->get_id()->text)) % 2].insert(picture->get_picture());
    }
    EXPECT_EQ(drawn, entities);
    // Fatal because operator[] would create an empty set for a missing class, and the last check
    // dereferences the first element of each.
    ASSERT_EQ(pictures.size(), 2u);
    EXPECT_EQ(pictures[0].size(), 1u) << "the library picture held once";
    EXPECT_EQ(pictures[1].size(), 1u) << "the image file held once";
    // Guards against one picture serving both classes, which the two size checks alone would
    // accept.
    EXPECT_NE(*pictures[0].begin(), *pictures[1].begin());
}

// What a document's tree becomes on load.
TEST(QualSymbolsModule, LoadReadsListsUpToTheirFirstStrangerAndNormalises) {
    symbqual_library library;
    library.fill();  // three pictures
    owned_group g;
    tq_mod_symbqual* m = make_in<tq_mod_symbqual>(g.get());
    ASSERT_NE(m, nullptr);
    kel_owned<kel_data_tree> tree(m->save_parameters());
    ASSERT_TRUE(tree);
    // Codes are kept from -3 to 17; here 40 and -4 lie outside and become 0, while -3 and 17 are
    // the accepted ends.
    put_integers(*tree, "symbols", {40, -3, -4, 17, 5});
    // With three pictures, 2 and 3 are valid and stay. The running number advances only for a
    // replaced entry: 0, 9, -1, 4 and 7 become 1, 2, 3, 1 and 2 in that order.
    put_integers(*tree, "lib_symbols", {0, 2, 9, -1, 3, 4, 7});
    put_texts(*tree, "name_symbols", {"a.png", "c.gif"});
    kel_data_tree* names = tree->find_child_named("name_symbols");
    // The integer in a text list ends the reading, so "lost" is dropped although it has the right
    // type.
    ASSERT_TRUE(tq_tree_append_integer(names, 3) && tq_tree_append_text(names, "lost", kel_charset_win));
    kel_data_tree* codes = tree->find_child_named("symbols");
    // The same rule for integers: the text "x" ends the list and the 2 after it is not read.
    ASSERT_TRUE(tq_tree_append_text(codes, "x", kel_charset_win) && tq_tree_append_integer(codes, 2));
    put_texts(*tree, "user_qual", {"P", "Q"});
    ASSERT_TRUE(tree->set_child_double("size", -3) && tree->set_child_boolean("is_auto_size", false) &&
                tree->set_child_integer("halign", 7) && tree->set_child_integer("caption_space", 4) &&
                tree->set_child_integer("caption_text", 19) && tree->set_child_integer("prj_precision_before", 0) &&
                tree->set_child_integer("prj_precision_after", 12) && tree->set_child_double("caption_height", -1) &&
                tree->set_child_boolean("caption_auto_height", false) &&
                tree->set_child_double("stroke_thickness", -2) && tree->set_child_integer("class_nb", 99) &&
                tree->set_child_integer("input_type", 9));
    // Loading succeeds in spite of the bad values; they are corrected one by one and do not cause
    // a refusal.
    ASSERT_TRUE(m->load_parameters(tree.get()));
    EXPECT_EQ(codes_of(*m), (std::vector<std::int32_t>{0, -3, 0, 17, 5}));
    // Out of 1..3: the running number 1, 2, 3, 1, 2.
    EXPECT_EQ(m->lib_symbols, (std::vector<std::int32_t>{1, 2, 2, 3, 3, 1, 2}));
    EXPECT_EQ(m->library_count(), 3u);
    EXPECT_EQ(texts_of(m->name_symbols), (std::vector<std::string>{"a.png", "c.gif"}));
    EXPECT_EQ(texts_of(m->user_qual), (std::vector<std::string>{"P", "Q"}));
    // No parent: the names stand for the classes.
    EXPECT_EQ(texts_of(m->prj_user_string), (std::vector<std::string>{"P", "Q"}));
    // The saved 99 is not believed: the count follows the two names in user_qual.
    EXPECT_EQ(m->class_nb, 2);
    EXPECT_EQ(m->input_type, tq_symbqual_input::none);
    EXPECT_EQ(m->size, 0);
    // Saved as false, yet true after the load, beside a size brought from -3 to 0. The caption
    // height and its automatic flag behave the same way below.
    EXPECT_TRUE(m->is_auto_size);
    EXPECT_EQ(m->halign, tq_legend_halign::automatic);
    EXPECT_EQ(m->caption_space, tq_legend_space::normal);
    EXPECT_EQ(m->caption_text, tq_class_label_form::brackets);
    EXPECT_EQ(m->prj_precision_before, 1);
    // Values beyond the range go to its nearest end: 12 becomes 10 here, and 0 became 1 for the
    // digits before the point.
    EXPECT_EQ(m->prj_precision_after, 10);
    EXPECT_EQ(m->caption_height, 0);
    EXPECT_TRUE(m->caption_auto_height);
    EXPECT_EQ(m->stroke_thickness, 0);
}

// Every key survives a save and a load; the lists brought to the class
// count by a run take new library numbers 1, 2, 3, 1 and the library's
// names in order, the last one repeated.
TEST(QualSymbolsModule, RunAdaptsTheListsAndSaveLoadKeepsThem) {
    symbqual_library library;
    library.fill();
    symbqual_setup s(dg_data_type::qualitative);
    s.parent->shapes = six_shapes();
    s.parent->names = {"A", "B", "C", "D", "E"};
    s.parent->classes = {1, 2, 3, 4, 5, 1};
    s.edit([](kel_data_tree& t) {
        // Seven codes for five classes, to see the list cut, and a single library number, to see
        // the other list extended.
        put_integers(t, "symbols", {4, 4, 4, 4, 4, 4, 4});
        put_integers(t, "lib_symbols", {2});
    });
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.m));
    EXPECT_EQ(codes_of(*s.m), (std::vector<std::int32_t>{4, 4, 4, 4, 4}));
    // The saved 2 stays in front, and the four added entries start their own count at 1, whatever
    // stands before them.
    EXPECT_EQ(s.m->lib_symbols, (std::vector<std::int32_t>{2, 1, 2, 3, 1}));
    EXPECT_EQ(texts_of(s.m->name_symbols), (std::vector<std::string>{"a.png", "B.JPG", "c.gif", "c.gif", "c.gif"}));
    EXPECT_EQ(s.m->path_symbols.size(), 5u);
    EXPECT_EQ(s.m->symb_texts.size(), 5u);

    // Changed after the run, so the saved tree has to carry these values and not merely what the
    // run worked out.
    s.m->has_stroke = false;
    s.m->prj_delta = kel_vector(3, 4, 0);
    s.m->caption_text = tq_class_label_form::dash;
    s.m->halign = tq_legend_halign::right;
    kel_owned<kel_data_tree> tree(s.m->save_parameters());
    ASSERT_TRUE(tree);
    // A second module in its own group, so nothing but the tree can pass the values across.
    owned_group g;
    tq_mod_symbqual* b = make_in<tq_mod_symbqual>(g.get());
    ASSERT_TRUE(b && b->load_parameters(tree.get()));
    EXPECT_EQ(codes_of(*b), codes_of(*s.m));
    EXPECT_EQ(b->lib_symbols, s.m->lib_symbols);
    EXPECT_EQ(texts_of(b->name_symbols), texts_of(s.m->name_symbols));
    EXPECT_EQ(texts_of(b->user_qual), texts_of(s.m->user_qual));
    EXPECT_EQ(texts_of(b->symb_text_fonts), texts_of(s.m->symb_text_fonts));
    EXPECT_EQ(b->path_symbols.size(), 5u);
    EXPECT_EQ(symb_fill_colours_of(b->fill_list()), symb_fill_colours_of(s.m->fill_list()));
    EXPECT_FALSE(b->has_stroke);
    EXPECT_EQ(b->prj_delta.x, 3);
    EXPECT_EQ(b->size, 2);
    EXPECT_FALSE(b->is_auto_size);
    EXPECT_EQ(b->caption_text, tq_class_label_form::dash);
    EXPECT_EQ(b->halign, tq_legend_halign::right);
}

}  // namespace mod_symbqual_test

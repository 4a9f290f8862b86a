// The isolines module: the parents it takes, the zones of each class with
// their identifiers, what is melted and what is passed over, the failures,
// the renaming without a melt and the parameters it writes for its panel.
#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>
#include <string>
#include <vector>

#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/tree_values.h"
#include "modules/operations/quant/mod_quant.h"
#include "modules/spatial/melt/mod_groupsurf.h"
#include "modules/spatial/melt/mod_isolin.h"
#include "modules/spatial/square/mod_square.h"
#include "tests/modules/spatial/melt_parents.h"

namespace isolin_cases_test {

using namespace melt_parents;

// The identifier is built from the truncated coordinates, so cells get distinct identifiers only
// at whole coordinates: cell(2, 1) is "2:1" with a box from (2, 1) to (3, 2). Neighbours share
// exact edges, which lets cells of one class melt together.
shape cell(double x, double y) {
    return {std::to_string(int(x)) + ":" + std::to_string(int(y)), kind::rect, {x, y, x + 1, y + 1}, {}};
}

// Two rows of three cells.
const std::vector<shape> six = {cell(0, 0), cell(1, 0), cell(2, 0), cell(0, 1), cell(1, 1), cell(2, 1)};

// A source linked to an isolines module, both made in the group g. Any failure while setting up
// leaves isolin null, so a test needs to check that pointer alone before it uses either module.
struct diagram {
    owned_group g;
    classified_source* source = nullptr;
    tq_mod_isolin* isolin = nullptr;

    diagram() {
        // The false matters: TakesAQuantizationOfASquareGrid makes the same source with true and
        // expects the isolines module to refuse it.
        source = make_in<classified_source>(g.get(), false);
        isolin = make_in<tq_mod_isolin>(g.get());
        if (!source || !isolin || !link(source, isolin)) isolin = nullptr;
    }
};

// Looks for a message equal to the key's whole text; a message that merely contains it does not
// count.
bool says(const tq_mod_gen& module, const char* key) {
    const std::vector<std::string> said = messages_of(module);
    return std::find(said.begin(), said.end(), kel_message_utf8(key)) != said.end();
}

// One run and its expected outcome. classes and flags run parallel to shapes, a flag of 1 marking
// a cell unavailable and an empty flags list marking none. Class k lies between thresholds k and k
// + 1, so five thresholds make four classes. ids and per_class are read only when error is null.
struct isolin_case {
    const char* what;
    std::vector<shape> shapes;
    std::vector<double> thresholds;
    std::vector<std::int32_t> classes;
    std::vector<std::uint8_t> flags;
    bool is_auto;
    std::vector<std::string> user_ids;
    const char* error;
    std::vector<std::string> ids;        // per class, of its zones
    std::vector<std::size_t> per_class;  // zones per class
};

// In the first case cells 1, 2, 4 and 5 share edges and form one zone of class 1, while classes 2
// and 4 have one cell each. Class 3 has none, yet keeps its place with a count of 0 and an empty
// identifier, so class 4 is still numbered "4".
TEST(IsolinCases, ZonesOfEachClassAndFailures) {
    std::vector<shape> with_polygon = six;
    // The polygon comes last here and first in the list below: at the end it is skipped, at the
    // front it makes the whole run fail.
    with_polygon.push_back(square("x", 0, 0, 3));
    std::vector<shape> polygon_first = six;
    polygon_first.insert(polygon_first.begin(), square("x", 0, 0, 3));
    const std::vector<isolin_case> cases = {
        {"four classes: numbered zones, an empty class in its place",
         six,
         {0, 1, 2, 3, 4},
         {1, 1, 2, 1, 1, 4},
         {},
         true,
         {},
         nullptr,
         {"1", "2", "", "4"},
         {1, 1, 0, 1}},
        {"cells apart, or touching at a corner, make a zone each; unavailable cells are passed over",
         six,
         {0, 1, 2},
         {1, 2, 1, 2, 2, 2},
         {0, 0, 0, 0, 1, 0},
         true,
         {},
         nullptr,
         {"1", "2"},
         {2, 3}},
        {"objects other than rectangles are passed over",
         with_polygon,
         {0, 1, 2},
         {1, 1, 1, 2, 2, 2, 1},
         {},
         true,
         {},
         nullptr,
         {"1", "2"},
         {1, 1}},
        {"3 user ids for 5 classes: the others numbered",
         six,
         {0, 1, 2, 3, 4, 5},
         {1, 2, 3, 4, 5, 5},
         {},
         false,
         {"A", "B", "C"},
         nullptr,
         {"A", "B", "C", "4", "5"},
         {1, 1, 1, 1, 1}},
        {"the first object no rectangle",
         polygon_first,
         {0, 1},
         {1, 1, 1, 1, 1, 1, 1},
         {},
         true,
         {},
         "err_isolin_not_rect",
         {},
         {}},
        {"every cell unavailable",
         six,
         {0, 1},
         {1, 1, 1, 1, 1, 1},
         {1, 1, 1, 1, 1, 1},
         true,
         {},
         "err_all_unavail",
         {},
         {}},
        {"no cell in any class", six, {0, 1}, {3, 3, 3, 3, 3, 3}, {}, true, {}, "err_isolin_empty", {}, {}},
        {"no thresholds", six, {}, {1, 1, 1, 1, 1, 1}, {}, true, {}, "err_mod_input_not_set", {}, {}},
    };
    for (const isolin_case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new diagram for each case, so that no message, zone or user string of an earlier case
        // can satisfy the checks of this one.
        diagram d;
        ASSERT_TRUE(d.isolin);
        d.source->shapes = c.shapes;
        d.source->thresholds = c.thresholds;
        d.source->classes = c.classes;
        d.source->flags = c.flags;
        d.isolin->strings.is_auto = c.is_auto;
        d.isolin->strings.user_ids = c.user_ids;
        const bool ok = run_ok(d.isolin);
        if (c.error) {
            EXPECT_FALSE(ok);
            EXPECT_TRUE(says(*d.isolin, c.error)) << ::testing::PrintToString(messages_of(*d.isolin));
            // A failed run must leave no map at all, not an empty one.
            EXPECT_EQ(d.isolin->get_output_map(), nullptr);
            continue;
        }
        ASSERT_TRUE(ok) << ::testing::PrintToString(messages_of(*d.isolin));
        std::vector<std::size_t> per_class;
        // The list holds an entry for each class, empty ones included, so its length is compared
        // as well as its counts.
        for (const auto& list : d.isolin->melt().zones) per_class.push_back(list.size());
        EXPECT_EQ(per_class, c.per_class);
        // Each zone's class, identifier and box order; the thresholds passed on.
        const tq_results_view out = d.isolin->results();
        // Counts the zones from 1, as map positions do; it is advanced inside the class lookup
        // below, so the later uses in the loop body refer to the same zone.
        std::uint32_t p = 0;
        // Larger than any box in the cases, so the first zone always passes the order check.
        double box = 1e300;
        for (const kel_vect_object* zone : out.map()) {
            const std::int32_t k = out.classes().value_or(tq_map_position(++p), 0);
            // Class 0 is the default for a zone without a class; stopping here also keeps k - 1 a
            // valid start for the lookup in ids.
            ASSERT_GE(k, 1);
            EXPECT_EQ(id_of(*zone), c.ids[std::size_t(k) - 1]);
            EXPECT_TRUE(out.classes().is_available(tq_map_position(p)));
            const double area = zone->bounds.width() * zone->bounds.height();
            // Zones come out by decreasing box area, ties allowed. In the first case the boxes
            // measure 4, 1 and 1.
            EXPECT_LE(area, box);
            box = area;
        }
        EXPECT_EQ(p, std::accumulate(per_class.begin(), per_class.end(), std::size_t(0)));
        EXPECT_EQ(std::vector<double>(out.values().begin(), out.values().end()), c.thresholds);
        // The run brings the user identifiers to one per class: the three typed for five classes
        // become five entries, and an empty list grows too.
        EXPECT_EQ(d.isolin->strings.user_ids.size(), c.thresholds.size() - 1);
    }
}

// Whether a quantization is accepted depends on its own parent: one fed by the square grid is
// taken, one fed directly by a map is not, and one with no parent yet is taken. The links must
// therefore be made before the questions are asked.
TEST(IsolinCases, TakesAQuantizationOfASquareGrid) {
    owned_group g;
    auto* numbers = make_in<map_source>(g.get(), true);
    auto* square = make_in<tq_mod_square>(g.get());
    auto* on_grid = make_in<tq_mod_quant>(g.get());
    auto* on_map = make_in<tq_mod_quant>(g.get());
    auto* alone = make_in<tq_mod_quant>(g.get());
    auto* other = make_in<classified_source>(g.get(), true);
    auto* isolin = make_in<tq_mod_isolin>(g.get());
    ASSERT_TRUE(numbers && square && on_grid && on_map && alone && other && isolin);
    ASSERT_TRUE(link(numbers, square) && link(square, on_grid) && link(numbers, on_map));
    EXPECT_TRUE(isolin->accepts_parent(on_grid));
    EXPECT_TRUE(isolin->accepts_parent(alone));
    EXPECT_FALSE(isolin->accepts_parent(on_map));
    EXPECT_FALSE(isolin->accepts_parent(other));
    EXPECT_FALSE(isolin->accepts_parent(square));
    ASSERT_TRUE(link(on_grid, isolin));
    EXPECT_FALSE(isolin->accepts_parent(alone));  // one input only
}

TEST(IsolinCases, RenamingRelabelsTheZonesWithoutMeltingAgain) {
    diagram d;
    ASSERT_TRUE(d.isolin);
    d.source->shapes = six;
    d.source->thresholds = {0, 1, 2};
    // Class 1 gets a block of four cells and class 2 a column of two, so the larger zone, class 1,
    // comes first in the map. The expected labels rely on that order.
    d.source->classes = {1, 1, 2, 1, 1, 2};
    ASSERT_TRUE(run_ok(d.isolin));
    // The addresses of the zones, kept to be compared after the renaming.
    std::vector<const kel_vect_object*> before;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(d.isolin->get_output_map()))
        before.push_back(o);
    kel_owned<kel_data_tree> tree(d.isolin->save_parameters());
    ASSERT_TRUE(tree);
    // What the panel reads: the automatic ids and the incidents.
    EXPECT_EQ(tq_read_text_list(tree.get(), "auto_ids_list"), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(tq_read_text_list(tree.get(), "result_tree"),
              std::vector<std::string>{kel_message_utf8("groupsurf_good")});
    // The edits go through the saved tree, the way parameters are stored, and take effect on the
    // module only once it is loaded below. Automatic strings must be off for the typed lists to be
    // used.
    ASSERT_TRUE(tree->set_child_boolean("is_auto_strings", 0));
    ASSERT_TRUE(tq_write_text_list(tree.get(), "user_ids_list", {"Low", "High"}));
    ASSERT_TRUE(tq_write_text_list(tree.get(), "user_names_list", {"", "Peak"}));
    ASSERT_TRUE(d.isolin->load_parameters(tree.get()));
    d.isolin->run_after_parameter_change();
    ASSERT_TRUE(d.isolin->is_done());
    std::vector<const kel_vect_object*> after;
    std::vector<std::string> labels;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(d.isolin->get_output_map())) {
        after.push_back(o);
        labels.push_back(id_of(*o) + "/" + name_of(*o));
    }
    // The same objects in the same order: the zones were relabelled in place instead of being
    // built again.
    EXPECT_EQ(after, before);
    // An empty user name stays empty; no automatic text replaces it.
    EXPECT_EQ(labels, (std::vector<std::string>{"Low/", "High/Peak"}));
    // Index 1 is the second zone, whose class is unchanged by the new labels.
    EXPECT_EQ(d.isolin->get_output_classes()[1], 2);
    // Without a result to rename, the renaming runs in full.
    diagram fresh;
    ASSERT_TRUE(fresh.isolin);
    fresh.source->shapes = six;
    fresh.source->thresholds = {0, 1};
    fresh.source->classes = {1, 1, 1, 1, 1, 1};
    // Called with no run before it, so there are no zones to relabel and the melt has to happen
    // here. Six cells of a single class give the one zone "1".
    fresh.isolin->run_after_parameter_change();
    EXPECT_TRUE(fresh.isolin->is_done());
    EXPECT_EQ(ids_of(fresh.isolin->get_output_map()), std::set<std::string>{"1"});
}

}  // namespace isolin_cases_test

namespace isolin_cases_test {

// Without a parent neither module runs; what the user typed stays.
TEST(IsolinCases, UnconnectedModulesFailAndKeepTheUserStrings) {
    owned_group g;
    auto* isolin = make_in<tq_mod_isolin>(g.get());
    auto* melt = make_in<tq_mod_groupsurf>(g.get());
    ASSERT_TRUE(isolin && melt);
    for (tq_mod_gen* module : {static_cast<tq_mod_gen*>(isolin), static_cast<tq_mod_gen*>(melt)}) {
        // A reference to the module's own strings, not a copy, so the checks below see whatever
        // the failed runs did to them.
        tq_melt_strings& strings = module == isolin ? isolin->strings : melt->strings;
        strings.is_auto = false;
        strings.user_ids = {"North", "South"};
        strings.user_names = {"Up", ""};
        EXPECT_FALSE(run_ok(module));
        ASSERT_NE(module->details, nullptr);
        // The message is sought inside the details, which may hold other text around it.
        EXPECT_NE(module->details->to_utf8().find(kel_message_utf8("fully_connected")), std::string::npos);
        // The second way into a run: with no earlier result it must fail like the first, and must
        // not trim or clear the lists although no classes are known.
        module->run_after_parameter_change();
        EXPECT_FALSE(module->is_done());
        EXPECT_EQ(strings.user_ids, (std::vector<std::string>{"North", "South"}));
        EXPECT_EQ(strings.user_names, (std::vector<std::string>{"Up", ""}));
        kel_owned<kel_data_tree> tree(module->save_parameters());
        ASSERT_TRUE(tree);
        // The typed identifiers must also reach the saved parameters, otherwise saving an
        // unconnected module would lose them.
        EXPECT_EQ(tq_read_text_list(tree.get(), "user_ids_list"), strings.user_ids);
    }
}

}  // namespace isolin_cases_test

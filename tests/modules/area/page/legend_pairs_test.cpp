// A legend that comes onto a page lands on no other, whatever the families
// and wherever the first legend stands: for pairs of legend-bearing
// families over the North Carolina counties (a filling, without its frame,
// of the births a thousand times over, whose class labels are long;
// symbols of values from -10 to 100; the flows between touching counties;
// proportional pies, whose two legends stack), the second linked to the
// page after the first, with the first's legend at its default place,
// dragged against the right edge of the page or dragged by hand elsewhere,
// in a full map pane and in a small one. Under a long title, the second's
// legends keep clear of the first's and of the title after the
// composition, in the PNG export of the page setup's first size, on every
// export from 400 to 1600 pixels wide (their texts laid out at the
// export's scale, as the export draws them), and after a composition in a
// window of another size; the first's stay where they were, and the new
// ones are in the pane's sight.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "geometry/objects/vtext.h"
#include "mapfiles/export/export_support.h"
#include "mapfiles/export/page_export.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/page/page_support.h"
#include "modules/charts/flow/mod_flow.h"
#include "modules/charts/pie/mod_pie.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/symbols/mod_symb.h"
#include "tests/modules/area/page/page_test_support.h"
#include "tests/support/kept_renders.h"
#include "tests/support/scratch_folder.h"

using namespace page_test;

namespace legend_pairs_test {

namespace {

// A county indicator mapped linearly onto [low, high], its extreme objects
// named as a data module names them.
class scaled_indicator : public county_indicator {
public:
    scaled_indicator(dg_mod_group* group, const std::string& column, double low, double high)
        : county_indicator(group, column), low_(low), high_(high) {}
    bool compute() override {
        if (!county_indicator::compute() || value_count == 0) return false;
        double lo = HUGE_VAL, hi = -HUGE_VAL;
        for (std::uint32_t i = 0; i < value_count; ++i) {
            if (output_unavailable[i]) continue;
            lo = std::min(lo, output_values[i]);
            hi = std::max(hi, output_values[i]);
        }
        if (!(hi > lo)) return false;
        for (std::uint32_t i = 0; i < value_count; ++i) {
            if (output_unavailable[i]) continue;
            if (output_values[i] == lo) minimum_index = static_cast<std::int32_t>(i + 1);
            if (output_values[i] == hi) maximum_index = static_cast<std::int32_t>(i + 1);
            output_values[i] = low_ + (high_ - low_) * (output_values[i] - lo) / (hi - lo);
        }
        return true;
    }

private:
    double low_, high_;
};

enum class family { filling, symbols, flow, pies };
enum class first_place { by_default, right_edge, by_hand };

const char* name_of(family f) {
    switch (f) {
        case family::filling:
            return "filling";
        case family::symbols:
            return "symbols";
        case family::flow:
            return "flow";
        case family::pies:
            return "pies";
    }
    return "";
}
const char* name_of(first_place p) {
    switch (p) {
        case first_place::by_default:
            return "default";
        case first_place::right_edge:
            return "right_edge";
        case first_place::by_hand:
            return "by_hand";
    }
    return "";
}

// The four representations over the counties, computed once.
struct county_families {
    owned_group g;
    county_map* counties = make_in<county_map>(g.get());
    tq_mod_fill* fill = make_in<tq_mod_fill>(g.get());
    tq_mod_symb* symb = make_in<tq_mod_symb>(g.get());
    tq_mod_flow* flow = make_in<tq_mod_flow>(g.get());
    tq_mod_pie* pie = make_in<tq_mod_pie>(g.get());
    bool ready = false;

    county_families() {
        auto* births = make_in<scaled_indicator>(g.get(), "BIR74", 248e3, 21588e3);
        auto* quant = make_in<tq_mod_quant>(g.get());
        auto* values = make_in<scaled_indicator>(g.get(), "SID74", -10, 100);
        auto* flows = make_in<tq_mod_dat>(g.get());
        kel_owned<kel_path> table = kel_make<kel_path>();
        if (!counties || !fill || !symb || !flow || !pie || !births || !quant || !values || !flows || !table ||
            !table->set_native_text(ostrel_test::fixture_file("modules/charts/nc_flows.txt").c_str()))
            return;
        quant->set_quant_type(tq_quant_method::jenks);
        quant->set_class_nb(5);
        flows->set_output_type(dg_data_type::numeric_matrix);
        flows->set_file_path(table.get(), true, nullptr);
        flows->link_to_file(true);
        flows->has_header = true;
        flows->column_nb = 1;
        pie->proportionnal = true;
        fill->back_square = false;  // its labels the rightmost ink of its legend
        bool linked = counties->link_child(births) && births->link_child(quant) && quant->link_child(fill) &&
                      counties->link_child(values) && values->link_child(symb) && counties->link_child(flows) &&
                      flows->link_child(flow);
        for (const char* column : {"BIR74", "SID74", "NWBIR74"}) {
            auto* data = make_in<county_indicator>(g.get(), column);
            const kel_string name(column);
            linked = linked && data && data->set_name(&name) && counties->link_child(data) && data->link_child(pie);
        }
        if (!linked) return;
        for (tq_mod_prj* m : {static_cast<tq_mod_prj*>(fill), static_cast<tq_mod_prj*>(symb),
                              static_cast<tq_mod_prj*>(flow), static_cast<tq_mod_prj*>(pie)}) {
            m->run();
            if (!m->is_done() || !m->legend_tree() || m->legend_tree()->child_count() == 0) return;
        }
        ready = true;
    }
    tq_mod_prj* of(family f) const {
        switch (f) {
            case family::filling:
                return fill;
            case family::symbols:
                return symb;
            case family::flow:
                return flow;
            case family::pies:
                return pie;
        }
        return nullptr;
    }
};

// The legend groups of a module on the page.
std::vector<kel_vgroup*> legends_of(tq_mod_export& page, const tq_mod_gen* module) {
    std::vector<kel_vgroup*> out;
    const tq_layer* record = page.find_record(module);
    kel_vlayer* l = record ? layer(*page.view(), record->item_layer) : nullptr;
    if (!l || !l->objects) return out;
    for (kel_vect_object* o : *l->objects)
        if (auto* legend = dynamic_cast<kel_vgroup*>(o)) out.push_back(legend);
    return out;
}

// Every group that must stand apart: each legend, named after its module,
// and the title.
struct named_group {
    std::string name;
    kel_vgroup* group = nullptr;
};
std::vector<named_group> page_groups(tq_mod_export& page) {
    std::vector<named_group> out;
    for (const auto& record : page.layer_records())
        for (kel_vgroup* legend : legends_of(page, record->module)) out.push_back({utf8(&record->name), legend});
    if (kel_vgroup* title = group_of(*page.view(), page.page_item(tq_page_item::title).item_layer))
        out.push_back({"title", title});
    return out;
}

// The union of the members' boxes, nested groups' members included, each
// text laid out again at the view's present scale when `lay_out`; the
// smallest text height met, in device units.
void measure(kel_vgroup& group, const kel_view_model& view, bool lay_out, bool& first, kel_bounds& box,
             double& smallest_px) {
    for (kel_vect_object* o : static_cast<kel_vect_list&>(group)) {
        if (auto* nested = dynamic_cast<kel_vgroup*>(o)) {
            measure(*nested, view, lay_out, first, box, smallest_px);
            continue;
        }
        if (auto* text = dynamic_cast<kel_vtext*>(o)) {
            if (lay_out) text->layout();
            smallest_px = std::min(smallest_px, view.world_to_device_length(text->get_size()));
        }
        if (first)
            box = o->bounds;
        else
            box.extend_to_bounds(o->bounds);
        first = false;
    }
}

bool overlap(const kel_bounds& a, const kel_bounds& b) {
    return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

std::string describe(const kel_bounds& b) {
    return "(" + std::to_string(b.min.x) + ", " + std::to_string(b.min.y) + ")-(" + std::to_string(b.max.x) + ", " +
           std::to_string(b.max.y) + ")";
}

// No legend of the newcomer meets another group of the page (the first's
// legends and the title stand where the user left them), their texts as
// laid out now (or again at the view's present scale); `where` names the
// moment. False when a text stands below the smallest drawn size (nothing
// checked).
bool expect_apart(tq_mod_export& page, const tq_mod_gen* newcomer, bool lay_out, const std::string& where) {
    const std::string new_name = utf8(newcomer->get_name());
    const std::vector<named_group> groups = page_groups(page);
    std::vector<kel_bounds> boxes;
    double smallest_px = HUGE_VAL;
    for (const named_group& g : groups) {
        bool first = true;
        kel_bounds box;
        measure(*g.group, *page.view(), lay_out, first, box, smallest_px);
        boxes.push_back(box);
    }
    if (smallest_px < tq_page::smallest_drawn_text) return false;
    for (std::size_t i = 0; i < groups.size(); ++i)
        for (std::size_t j = i + 1; j < groups.size(); ++j)
            if (groups[i].name == new_name || groups[j].name == new_name)
                EXPECT_FALSE(overlap(boxes[i], boxes[j]))
                    << where << ": " << groups[i].name << " " << describe(boxes[i]) << " meets " << groups[j].name
                    << " " << describe(boxes[j]);
    return true;
}

// The map pane the page is composed in: its texts are measured at the
// scale of the page fitted into it.
struct pane_size {
    const char* name;
    double width, height;
};
constexpr pane_size small_pane{"small_pane", 420, 252}, full_pane{"full_pane", 1000, 600};

struct pair_case {
    family first, second;
    first_place place;
    pane_size pane;
};

// The representations are computed once for the suite.
class LegendPairs : public ::testing::TestWithParam<pair_case> {
protected:
    static void SetUpTestSuite() { made_ = new county_families(); }
    static void TearDownTestSuite() {
        delete made_;
        made_ = nullptr;
    }
    static county_families& families() { return *made_; }

private:
    static inline county_families* made_ = nullptr;
};

TEST_P(LegendPairs, TheSecondLegendLandsOnNoOther) {
    county_families& f = families();
    ASSERT_TRUE(f.ready);
    const pair_case c = GetParam();
    tq_mod_prj* first = f.of(c.first);
    tq_mod_prj* second = f.of(c.second);
    page_view page;
    page.view.set_device_area(kel_bounds({0, 0, 0}, {c.pane.width, c.pane.height, 0}));
    tq_mod_export* m = make_in<tq_mod_export>(f.g.get());
    ASSERT_TRUE(m && first->link_child(m));
    m->set_view(&page.view);
    // The page's view goes back before it goes; the representations leave
    // the page.
    struct unlend {
        tq_mod_export* m;
        tq_mod_prj* first;
        tq_mod_prj* second;
        ~unlend() {
            m->set_view(nullptr);
            first->unlink_child(m);
            second->unlink_child(m);
        }
    } lent{m, first, second};
    (void)m->title_text.set_utf8("Births, sudden infant deaths and the flows between the counties of North Carolina");
    m->run();
    ASSERT_TRUE(m->is_done());

    // The first legend where the case puts it, as the user drags it.
    std::vector<kel_vgroup*> firsts = legends_of(*m, first);
    ASSERT_FALSE(firsts.empty());
    kel_bounds first_box = firsts[0]->kel_vect_object::bounds;
    for (kel_vgroup* g : firsts) first_box.extend_to_bounds(g->kel_vect_object::bounds);
    const kel_bounds map = *first->drawing_bounds();
    const double u = tq_page::layout_unit(map);
    kel_vector moved(0, 0, 0);
    if (c.place == first_place::right_edge)
        moved = {tq_mod_export::page_extent(map).max.x - first_box.max.x, 0, 0};
    else if (c.place == first_place::by_hand)
        moved = {3 * u, map.max.y - first_box.max.y - 4 * u, 0};
    for (kel_vgroup* g : firsts) g->translate(moved);
    std::vector<kel_bounds> kept;
    for (kel_vgroup* g : firsts) kept.push_back(g->kel_vect_object::bounds);

    ASSERT_TRUE(second->link_child(m));
    m->run();
    ASSERT_TRUE(m->is_done());
    ASSERT_FALSE(legends_of(*m, second).empty());
    // The user's place stands.
    firsts = legends_of(*m, first);
    ASSERT_EQ(firsts.size(), kept.size());
    for (std::size_t k = 0; k < kept.size(); ++k)
        EXPECT_TRUE(near(firsts[k]->kel_vect_object::bounds.min, kept[k].min, 1e-6 * u))
            << "the first legend stays: " << describe(firsts[k]->kel_vect_object::bounds) << " was "
            << describe(kept[k]);
    expect_apart(*m, second, false, "after the composition");
    // The new legends are in sight.
    for (kel_vgroup* g : legends_of(*m, second)) {
        const kel_bounds& b = g->kel_vect_object::bounds;
        const kel_bounds& v = page.view.visible_rect;
        EXPECT_TRUE(b.min.x >= v.min.x && b.max.x <= v.max.x && b.min.y >= v.min.y && b.max.y <= v.max.y)
            << describe(b) << " outside the view's " << describe(v);
    }

    // Exported as the page setup exports the whole page: as a PNG of its
    // first size, 600 x 400, whose texts keep the boxes they were drawn in;
    // then laid out at the scale of every export from 400 to 1600 pixels
    // wide.
    kel_bounds whole;
    page.view.get_full_extent(whole);
    whole.inflate_2d(0.02 * std::max(whole.width(), whole.height()));
    page.view.set_page_bounds(whole);
    int checked = 0;
    {
        kel_layers_lock lock(page.view);
        scratch_folder folder;
        const std::string png = folder.file(std::string("pair_") + name_of(c.first) + "_" + name_of(c.second) + "_" +
                                            name_of(c.place) + "_" + c.pane.name + ".png");
        kel_path path;
        ASSERT_TRUE(path.set_native_text(png.c_str()));
        ASSERT_TRUE(export_view_as_png(page.view, 600, 400, path, page.view.get_layers()));
        ostrel_test::keep_render(png);
        {
            // The view at the export's scale, the texts as they were drawn.
            kel_export_detail::view_borrow borrow(page.view);
            borrow.fit(600, 400, true);
            EXPECT_TRUE(expect_apart(*m, second, false, "in the PNG export"));
        }
        for (std::uint32_t width = 400; width <= 1600; width += 40) {
            const auto height = static_cast<std::uint32_t>(width * whole.height() / whole.width() + 0.5);
            kel_export_detail::view_borrow borrow(page.view);
            borrow.fit(width, height, true);
            if (expect_apart(*m, second, true, "exported " + std::to_string(width) + " pixels wide")) ++checked;
        }
    }
    EXPECT_GT(checked, 20);

    // Composed again in a larger window: the texts measured at another
    // scale, every legend kept where it stood.
    page.view.set_device_area(kel_bounds({0, 0, 0}, {1430, 870, 0}));
    m->run();
    ASSERT_TRUE(m->is_done());
    expect_apart(*m, second, false, "composed again in a larger window");
}

std::vector<pair_case> cases() {
    const std::pair<family, family> pairs[] = {{family::filling, family::symbols},
                                               {family::symbols, family::flow},
                                               {family::flow, family::pies},
                                               {family::pies, family::filling},
                                               {family::filling, family::pies}};
    std::vector<pair_case> out;
    // Each first place in the full pane; the default one in the small pane
    // too, whose texts are measured at a few device units.
    for (const auto& [a, b] : pairs) {
        for (first_place p : {first_place::by_default, first_place::right_edge, first_place::by_hand})
            out.push_back({a, b, p, full_pane});
        out.push_back({a, b, first_place::by_default, small_pane});
    }
    return out;
}

INSTANTIATE_TEST_SUITE_P(Families, LegendPairs, ::testing::ValuesIn(cases()), [](const auto& info) {
    return std::string(name_of(info.param.first)) + "_then_" + name_of(info.param.second) + "_" +
           name_of(info.param.place) + "_" + info.param.pane.name;
});

}  // namespace

}  // namespace legend_pairs_test

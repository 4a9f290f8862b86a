// No legend lands on another, on a page item or on a drawing of the page,
// whatever the user did to the page before. On the North Carolina counties
// (the births filled in five classes, symbols of the sudden deaths,
// proportional pies of three columns, clouds of the non-white births, the
// flows between touching counties, a contiguous cartogram of the births
// drawn right of the map), sequences of the user's actions drawn at random
// from fixed seeds (link a representation to the page, unlink it, delete
// it, add it again under its name, drag a legend to a free place of the
// page, recompute the diagram): after each, no legend meets another
// legend, the title or a drawing in the pane, nor on any export of the
// whole page from 400 to 1600 pixels wide (its texts laid out at the
// export's scale); a legend the user dragged stays where the user put it
// unless a page item, a drawing or another legend the user placed covers
// that place. Then the two paths a user met as fixed cases, and a legend
// whose box clears its neighbour's while its texts, drawn at another
// scale, would meet it.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "geometry/algorithms/scatter_hull.h"
#include "mapfiles/export/page_export.h"
#include "modules/area/cartog/mod_cartog.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/charts/flow/mod_flow.h"
#include "modules/charts/pie/mod_pie.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/labels/cloud/mod_cloud.h"
#include "modules/symbols/mod_symb.h"
#include "tests/modules/area/page/page_meetings.h"
#include "tests/modules/area/page/page_test_support.h"
#include "tests/modules/labels/cloud/cloud_counties.h"
#include "tests/support/kept_renders.h"
#include "tests/support/scratch_folder.h"

using namespace page_test;

namespace legend_sequences_test {

namespace {

enum class kind : std::uint8_t { filling, symbols, pies, clouds, flow, cartogram };
constexpr std::array<kind, 6> kinds{kind::filling, kind::symbols, kind::pies,
                                    kind::clouds,  kind::flow,    kind::cartogram};

const char* module_name(kind k) {
    constexpr const char* names[] = {"Filling", "Symbols", "Pies", "Clouds", "Flow", "Cartogram"};
    return names[static_cast<std::size_t>(k)];
}

// The counties, the data every representation reads and the page in a
// headless view of 1000 x 600 pixels; each representation made by the
// user under its name, linked to the page or not, deleted and made again.
struct county_page {
    page_view page;
    owned_group g;
    county_map* counties = make_in<county_map>(g.get());
    county_indicator* births = make_in<county_indicator>(g.get(), "BIR74");
    scaled_indicator* deaths = make_in<scaled_indicator>(g.get(), "SID74", 1, 100);
    cloud_test::county_hundredths* nonwhite = make_in<cloud_test::county_hundredths>(g.get(), "NWBIR74");
    tq_mod_quant* quant = make_in<tq_mod_quant>(g.get());
    tq_mod_dat* flows = county_flows(g.get());
    tq_mod_export* m = make_in<tq_mod_export>(g.get());
    std::array<tq_mod_prj*, kinds.size()> made{};  // null: none (never made, or deleted)
    bool ready = false;

    county_page() {
        if (!counties || !births || !deaths || !nonwhite || !quant || !flows || !m) return;
        quant->set_quant_type(tq_quant_method::jenks);
        quant->set_class_nb(5);
        ready = counties->link_child(births) && counties->link_child(deaths) && counties->link_child(nonwhite) &&
                counties->link_child(flows) && births->link_child(quant);
        // The data are read once; the representations read them.
        for (dg_mod_gen* data :
             {static_cast<dg_mod_gen*>(counties), static_cast<dg_mod_gen*>(births), static_cast<dg_mod_gen*>(deaths),
              static_cast<dg_mod_gen*>(nonwhite), static_cast<dg_mod_gen*>(flows), static_cast<dg_mod_gen*>(quant)}) {
            data->run();
            ready = ready && data->is_done();
        }
        m->set_view(&page.view);
        (void)m->title_text.set_utf8("Births and deaths of the North Carolina counties");
    }
    ~county_page() {
        if (m) m->set_view(nullptr);
    }
    county_page(const county_page&) = delete;
    county_page& operator=(const county_page&) = delete;

    tq_mod_prj*& of(kind k) { return made[static_cast<std::size_t>(k)]; }
    bool on_page(kind k) {
        tq_mod_prj* p = of(k);
        if (!p) return false;
        for (dg_mod_gen* parent : m->parent_modules())
            if (parent == p) return true;
        return false;
    }

    // A new representation of that kind, under its name, on its data.
    [[nodiscard]] bool make(kind k) {
        tq_mod_prj* made_now = nullptr;
        bool linked = false;
        switch (k) {
            case kind::filling: {
                auto* fill = make_in<tq_mod_fill>(g.get());
                linked = fill && quant->link_child(fill);
                made_now = fill;
                break;
            }
            case kind::symbols: {
                auto* symb = make_in<tq_mod_symb>(g.get());
                linked = symb && deaths->link_child(symb);
                made_now = symb;
                break;
            }
            case kind::pies: {
                auto* pie = make_in<tq_mod_pie>(g.get());
                if (pie) pie->proportionnal = true;
                linked = pie && births->link_child(pie) && deaths->link_child(pie) && nonwhite->link_child(pie);
                made_now = pie;
                break;
            }
            case kind::clouds: {
                auto* cloud = make_in<tq_mod_cloud>(g.get());
                linked = cloud && nonwhite->link_child(cloud);
                made_now = cloud;
                break;
            }
            case kind::flow: {
                auto* flow = make_in<tq_mod_flow>(g.get());
                linked = flow && flows->link_child(flow);
                made_now = flow;
                break;
            }
            case kind::cartogram: {
                auto* cartog = make_in<tq_mod_cartog>(g.get());
                if (cartog) cartog->iter_max = 3;
                linked = cartog && births->link_child(cartog);
                made_now = cartog;
                break;
            }
        }
        if (!made_now) return false;
        of(k) = made_now;
        return linked && made_now->set_name(text_of(module_name(k)).get());
    }
    // The user's actions; each but the drag ends with the page composed,
    // as the diagram composes it after a change of its parents.
    [[nodiscard]] bool link(kind k) { return (of(k) || make(k)) && of(k)->link_child(m) && compose(); }
    [[nodiscard]] bool unlink(kind k) {
        of(k)->unlink_child(m);
        return compose();
    }
    [[nodiscard]] bool erase(kind k) {
        tq_mod_prj* p = of(k);
        while (!p->parent_modules().empty()) (*p->parent_modules().begin())->unlink_child(p);
        p->unlink_child(m);
        kel_object::discard(p);
        of(k) = nullptr;
        return compose();
    }
    // Composes the page; a page without parents fails and stays empty.
    [[nodiscard]] bool compose() {
        m->run();
        return m->is_done() || m->parent_modules().empty();
    }
    [[nodiscard]] bool recompute() {
        g->run_all();
        return m->is_done() || m->parent_modules().empty();
    }
    // What the page and its representations said, for a failure.
    std::string report() const {
        std::string out = "page: " + utf8(m->details) + (m->is_done() ? " done" : m->has_failed() ? " failed" : "");
        for (tq_mod_prj* p : made)
            if (p)
                out += "; " + utf8(p->get_name()) + ": " + utf8(p->details) +
                       (p->is_done()      ? " done"
                        : p->has_failed() ? " failed"
                                          : "");
        return out;
    }
};

// A legend of the page by name; null when it is not there.
kel_vgroup* legend_named(tq_mod_export& page, const std::string& name) {
    for (const page_part& p : page_legends(page))
        if (p.name == name) return p.group;
    return nullptr;
}

// The legends the user dragged: where each was put, by name.
using hand_places = std::map<std::string, kel_vector>;

// The union of the maps the page's parents drew.
kel_bounds map_bounds_of(tq_mod_export& page) {
    kel_bounds out;
    bool first = true;
    for (dg_mod_gen* parent : page.parent_modules()) {
        const auto* drawing = dynamic_cast<tq_mod_prj*>(parent);
        const kel_bounds* b = drawing ? drawing->drawing_bounds() : nullptr;
        if (!b || b->is_degenerate()) continue;
        if (first)
            out = *b;
        else
            out.extend_to_bounds(*b);
        first = false;
    }
    return out;
}

// Each legend the user dragged stays where the user put it, unless that
// place meets a page item, a drawing or another legend the user dragged,
// or lies so far from the maps that the page takes no place there (out of
// the map bounds grown by half their width and height).
void expect_hand_places_kept(tq_mod_export& page, const hand_places& hands, const std::string& where) {
    const kel_bounds zone = tq_page::accepting_zone(map_bounds_of(page));
    std::vector<kel_vgroup*> others;
    for (const auto& [name, corner] : hands)
        if (kel_vgroup* g = legend_named(page, name)) others.push_back(g);
    for (const auto& [name, corner] : hands) {
        kel_vgroup* legend = legend_named(page, name);
        if (!legend) continue;
        const kel_bounds now = legend->kel_vect_object::bounds;
        if (near(now.min, corner, 1e-6 * std::max(now.width(), now.height())) || !tq_page::inside_2d(corner, zone))
            continue;
        kel_bounds there = now;
        there.translate(corner - now.min);
        std::vector<kel_vgroup*> rest;
        for (kel_vgroup* g : others)
            if (g != legend) rest.push_back(g);
        EXPECT_TRUE(meets_any(page, grown(there), rest, 0))
            << where << ": " << name << " left the free place the user put it at " << describe(there) << " for "
            << describe(now);
    }
}

// Where each legend of the page last stood, by name: the places the page
// remembers of the legends that left it.
using last_places = std::map<std::string, kel_bounds>;
void note_places(tq_mod_export& page, last_places& places) {
    for (const page_part& p : page_legends(page)) places[p.name] = p.group->kel_vect_object::bounds;
}

// Drags a legend drawn at random to a free place: clear of every other
// legend, page item and drawing by a ninth of its sides and a hundredth of
// the page. Half the time the place is where a legend that left the page
// last stood (as a user fills the gap it left), when one of them is free;
// else, or when none is, a place drawn at random. False when no free place
// was found.
bool drag_to_free_place(tq_mod_export& page, std::mt19937& random, const last_places& places, hand_places& hands,
                        std::string& told) {
    const std::vector<page_part> legends = page_legends(page);
    if (legends.empty()) return false;
    const page_part& chosen = legends[std::uniform_int_distribution<std::size_t>(0, legends.size() - 1)(random)];
    std::vector<kel_vgroup*> others;
    for (const page_part& p : legends)
        if (p.group != chosen.group) others.push_back(p.group);
    kel_bounds whole;
    page.view()->get_full_extent(whole);
    const double margin = 0.01 * std::max(whole.width(), whole.height());
    whole.inflate_2d(0.2 * std::max(whole.width(), whole.height()));
    const kel_bounds box = chosen.group->kel_vect_object::bounds;
    const auto free_at = [&](const kel_vector& corner) {
        kel_bounds there = box;
        there.translate(corner - box.min);
        kel_bounds wide = grown(there);
        wide.inflate_2d(margin);
        return !meets_any(page, wide, others, margin);
    };
    std::vector<kel_vector> left;  // where legends that left the page stood
    for (const auto& [name, place] : places)
        if (!legend_named(page, name) && free_at(place.min)) left.push_back(place.min);
    std::optional<kel_vector> target;
    if (!left.empty() && std::bernoulli_distribution(0.5)(random))
        target = left[std::uniform_int_distribution<std::size_t>(0, left.size() - 1)(random)];
    std::uniform_real_distribution<double> x(whole.min.x, whole.max.x - box.width());
    std::uniform_real_distribution<double> y(whole.min.y, whole.max.y - box.height());
    for (int attempt = 0; attempt < 400 && !target; ++attempt)
        if (const kel_vector corner(x(random), y(random), 0); free_at(corner)) target = corner;
    if (!target) return false;
    chosen.group->translate(*target - box.min);
    hands[chosen.name] = chosen.group->kel_vect_object::bounds.min;
    told = "drag " + chosen.name + " to " + describe(chosen.group->kel_vect_object::bounds);
    return true;
}

// The clouds scatter their symbols from a fixed seed while it lives.
struct fixed_scatter {
    explicit fixed_scatter(std::uint32_t seed) { scatter_set_seed(seed); }
    ~fixed_scatter() { scatter_set_seed(0); }
    fixed_scatter(const fixed_scatter&) = delete;
    fixed_scatter& operator=(const fixed_scatter&) = delete;
};

class LegendSequences : public ::testing::TestWithParam<std::uint32_t> {};

TEST_P(LegendSequences, NoLegendMeetsAnotherAfterAnyAction) {
    county_page s;
    ASSERT_TRUE(s.ready);
    std::mt19937 random(GetParam());
    const fixed_scatter scatter(GetParam());
    hand_places hands;
    std::string history;  // the actions so far, told on a failure
    last_places places;
    enum class action : std::uint8_t { link, unlink, erase, drag, recompute };
    // Links (and representations added again) and drags more often than
    // the others, so that legends meet remembered places.
    std::discrete_distribution<int> draw_action({3, 1, 1.5, 2.5, 1});
    int actions = 0;
    for (int draw = 0; actions < 14 && draw < 400; ++draw) {
        const auto a = static_cast<action>(draw_action(random));
        const kind k = kinds[std::uniform_int_distribution<std::size_t>(0, kinds.size() - 1)(random)];
        const std::string name = module_name(k);
        bool ok = true;
        std::string told;
        if (a == action::link && !s.on_page(k)) {
            told = (s.of(k) ? "link " : "add and link ") + name;
            ok = s.link(k);
        } else if (a == action::unlink && s.on_page(k)) {
            told = "unlink " + name;
            ok = s.unlink(k);
        } else if (a == action::erase && s.of(k)) {
            told = "delete " + name;
            ok = s.erase(k);
        } else if (a == action::drag && drag_to_free_place(*s.m, random, places, hands, told)) {
        } else if (a == action::recompute) {
            told = "recompute";
            ok = s.recompute();
        } else {
            continue;  // not an action the page allows now
        }
        ++actions;
        history += (history.empty() ? "" : "; ") + told;
        ASSERT_TRUE(ok) << history << "\n" << s.report();
        for (const std::string& met : meetings_in_pane_and_exports(*s.m, "after " + history)) ADD_FAILURE() << met;
        expect_hand_places_kept(*s.m, hands, "after " + history);
        note_places(*s.m, places);
    }
    EXPECT_EQ(actions, 14);
}

// The page exported as PNG and PDF, 1000 pixels wide, as the page setup
// exports the whole page (kept with OSTREL_KEEP_RENDERS); the pairs that
// meet at that scale, the texts laid out as the export draws them.
std::vector<std::string> meetings_in_png_and_pdf(tq_mod_export& page, const std::string& name) {
    constexpr std::uint32_t width = 1000;
    kel_view_model& view = *page.view();
    kel_bounds whole;
    view.get_full_extent(whole);
    whole.inflate_2d(0.02 * std::max(whole.width(), whole.height()));
    view.set_page_bounds(whole);
    const auto height = static_cast<std::uint32_t>(width * whole.height() / whole.width() + 0.5);
    scratch_folder folder;
    const std::string png_file = folder.file(name + ".png"), pdf_file = folder.file(name + ".pdf");
    kel_path png, pdf;
    std::vector<std::string> out;
    {
        kel_layers_lock lock(view);
        if (!png.set_native_text(png_file.c_str()) || !pdf.set_native_text(pdf_file.c_str()) ||
            !export_view_as_png(view, width, height, png, view.get_layers()) ||
            !export_view_as_pdf(view, width, height, pdf, view.get_layers()))
            return {"the exports of " + name + " failed"};
    }
    ostrel_test::keep_render(png_file);
    ostrel_test::keep_render(pdf_file);
    for (std::string& met : meetings_in_pane_and_exports(page, name, {width})) out.push_back(std::move(met));
    return out;
}

// Filling and Symbols on the page, Symbols' legend right of Filling's.
// Symbols deleted, Filling's legend dragged onto the place Symbols' had,
// Symbols added again under its name and linked: its legend comes back to
// a remembered place that is now taken, and is placed as a new one. The
// dragged legend stays where the user put it.
TEST(LegendPaths, ALegendBackAtATakenPlaceIsPlacedAsANewOne) {
    county_page s;
    ASSERT_TRUE(s.ready);
    ASSERT_TRUE(s.link(kind::filling) && s.link(kind::symbols)) << s.report();
    kel_vgroup* filling = legend_named(*s.m, "Filling:quant");
    kel_vgroup* symbols = legend_named(*s.m, "Symbols:prop");
    ASSERT_TRUE(filling && symbols);
    const kel_bounds symbols_place = symbols->kel_vect_object::bounds;
    ASSERT_GT(symbols_place.min.x, filling->kel_vect_object::bounds.max.x) << "right of Filling's";

    ASSERT_TRUE(s.erase(kind::symbols)) << s.report();
    filling = legend_named(*s.m, "Filling:quant");
    ASSERT_NE(filling, nullptr);
    filling->translate(symbols_place.min - filling->kel_vect_object::bounds.min);
    const kel_vector dragged = filling->kel_vect_object::bounds.min;
    ASSERT_TRUE(s.link(kind::symbols)) << s.report();
    for (const std::string moment : {"Symbols added again", "Recompute"}) {
        if (moment == "Recompute") ASSERT_TRUE(s.recompute()) << s.report();
        filling = legend_named(*s.m, "Filling:quant");
        ASSERT_TRUE(filling && legend_named(*s.m, "Symbols:prop")) << moment;
        EXPECT_TRUE(near(filling->kel_vect_object::bounds.min, dragged, 1e-9 * symbols_place.width()))
            << moment << ": Filling's legend stays where the user put it";
        for (const std::string& met : meetings_in_pane_and_exports(*s.m, moment)) ADD_FAILURE() << met;
    }
    for (const std::string& met : meetings_in_png_and_pdf(*s.m, "taken_place")) ADD_FAILURE() << met;
}

// Clouds, Filling and Symbols on the page, then a contiguous cartogram:
// drawn right of the map, it covers the places their legends had; the
// legends make room for it, after the link, after Recompute and in the
// exports.
TEST(LegendPaths, LegendsMakeRoomForACartogramLinkedAfterThem) {
    county_page s;
    ASSERT_TRUE(s.ready);
    const fixed_scatter scatter(5);
    ASSERT_TRUE(s.link(kind::clouds) && s.link(kind::filling) && s.link(kind::symbols)) << s.report();
    std::vector<kel_bounds> before;
    for (const page_part& p : page_legends(*s.m)) before.push_back(p.group->kel_vect_object::bounds);
    ASSERT_EQ(before.size(), 3u);

    ASSERT_TRUE(s.link(kind::cartogram)) << s.report();
    // The cartogram stands where the legends stood.
    const tq_layer* cartogram = s.m->find_record(s.of(kind::cartogram));
    kel_vlayer* drawn = cartogram ? layer(s.page.view, cartogram->map_layer) : nullptr;
    ASSERT_TRUE(drawn && drawn->objects);
    const auto covered = [&](const kel_bounds& place) {
        for (kel_vect_object* o : *drawn->objects)
            if (o && overlap(place, o->bounds)) return true;
        return false;
    };
    EXPECT_TRUE(std::any_of(before.begin(), before.end(), covered)) << "the legends' places are the cartogram's";
    for (const std::string& met : meetings_in_pane_and_exports(*s.m, "the cartogram linked")) ADD_FAILURE() << met;
    ASSERT_TRUE(s.recompute()) << s.report();
    for (const std::string& met : meetings_in_pane_and_exports(*s.m, "Recompute")) ADD_FAILURE() << met;
    for (const std::string& met : meetings_in_png_and_pdf(*s.m, "cartogram")) ADD_FAILURE() << met;
}

INSTANTIATE_TEST_SUITE_P(Seeds, LegendSequences, ::testing::Values(11u, 23u, 37u, 41u, 53u, 67u, 71u, 89u));

}  // namespace

}  // namespace legend_sequences_test

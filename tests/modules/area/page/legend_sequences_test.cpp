// No legend lands on another, on a page item or on a drawing of the page,
// whatever the user did to the page before, but where the user dropped it
// over the maps. On the North Carolina counties (the births filled in five
// classes, symbols of the sudden deaths, proportional pies of three
// columns, clouds of the non-white births, the flows between touching
// counties, a contiguous cartogram of the births drawn right of the map),
// with the map frame or without, sequences of the user's actions drawn at
// random from fixed seeds (link a representation to the page, unlink it,
// delete it, add it again under its name, drag a legend to a free place of
// the page or onto the maps, recompute the diagram): after each, no legend
// meets another legend, the title or a drawing in the pane, nor on any
// export of the whole page from 400 to 1600 pixels wide (its texts laid
// out at the export's scale), but a dragged legend over the drawings the
// page showed when it was dropped; a legend the user dragged stays where
// the user put it unless a page item, a drawing that came since or
// another legend the user placed covers that place. Then the paths a user
// met as fixed cases, the document saved and opened again among them.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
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
    // Recompute as the diagram's command runs it: only what needs it.
    [[nodiscard]] bool recompute_needed() {
        g->run_needed();
        return m->is_done() || m->parent_modules().empty();
    }
    // A legend dropped by hand, as the map pane ends the drag: the page is
    // composed again when a legend moved.
    [[nodiscard]] bool drop(kel_vgroup& legend, const kel_vector& corner) {
        legend.translate(corner - legend.kel_vect_object::bounds.min);
        return !m->legend_moved_by_user() || compose();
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

// The document saved and opened again: the page's parameters (its
// places with them) through the document's text form, changed by `edit`
// when given, loaded into a new page of a new diagram, whose
// representations are made again under their names and linked to the page
// in its parents' order; then the diagram runs, as after opening. Null
// when a step fails.
std::unique_ptr<county_page> saved_and_opened(county_page& s,
                                              const std::function<void(kel_data_tree&)>& edit = nullptr) {
    kel_owned<kel_data_tree> saved(s.m->save_parameters());
    kel_owned<kel_data_tree> read(saved ? through_text(saved.get()) : nullptr);
    auto opened = std::make_unique<county_page>();
    if (!read || !opened->ready) return nullptr;
    if (edit) edit(*read);
    if (!opened->m->load_parameters(read.get())) return nullptr;
    for (dg_mod_gen* parent : s.m->parent_modules())
        for (const kind k : kinds)
            if (s.of(k) == parent && !((opened->of(k) || opened->make(k)) && opened->of(k)->link_child(opened->m)))
                return nullptr;
    if (!opened->recompute()) return nullptr;
    return opened;
}

// The saved place of a legend (as "Filling:quant" names it) in a page's
// parameters; null when there is none.
kel_data_tree* saved_place(kel_data_tree& page, const std::string& legend) {
    kel_data_tree* positions = page.find_child_named("drw_element_positions");
    kel_data_tree* legends = positions ? positions->find_child_named("drw_cap_positions") : nullptr;
    for (std::uint32_t i = 1; legends && i <= legends->child_count(); ++i) {
        kel_data_tree* place = legends->child_at(i);
        if (const kel_string* name = place->get_child_string("name"); name && utf8(name) == legend)
            return place->find_child_named("pos");
    }
    return nullptr;
}

// A legend of the page by name; null when it is not there.
kel_vgroup* legend_named(tq_mod_export& page, const std::string& name) {
    for (const page_part& p : page_legends(page))
        if (p.name == name) return p.group;
    return nullptr;
}

// The legends the user dragged, by name: where each was put, and the
// drawings the page showed then.
struct hand_place {
    kel_vector corner;
    drawn_names over;
};
using hand_places = std::map<std::string, hand_place>;

// The drawings each dragged legend may stand over.
dropped_over accepted_of(const hand_places& hands) {
    dropped_over out;
    for (const auto& [name, hand] : hands) out[name] = hand.over;
    return out;
}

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
// place meets a page item, another legend the user dragged or a drawing
// the page did not show when the legend was dropped, or lies so far from
// the maps that the page takes no place there (out of the map bounds
// grown by half their width and height). One that left its place counts
// as dragged no more.
void expect_hand_places_kept(tq_mod_export& page, hand_places& hands, const std::string& where) {
    const kel_bounds zone = tq_page::accepting_zone(map_bounds_of(page));
    std::vector<kel_vgroup*> others;
    for (const auto& [name, hand] : hands)
        if (kel_vgroup* g = legend_named(page, name)) others.push_back(g);
    for (auto it = hands.begin(); it != hands.end();) {
        const auto& [name, hand] = *it;
        kel_vgroup* legend = legend_named(page, name);
        const kel_bounds now = legend ? legend->kel_vect_object::bounds : kel_bounds();
        if (!legend || near(now.min, hand.corner, 1e-6 * std::max(now.width(), now.height()))) {
            ++it;
            continue;
        }
        kel_bounds there = now;
        there.translate(hand.corner - now.min);
        std::vector<kel_vgroup*> rest;
        for (kel_vgroup* g : others)
            if (g != legend) rest.push_back(g);
        EXPECT_TRUE(!tq_page::inside_2d(hand.corner, zone) || meets_any(page, grown(there), rest, 0, hand.over))
            << where << ": " << name << " left the place the user put it at " << describe(there) << " for "
            << describe(now);
        it = hands.erase(it);
    }
}

// Where each legend of the page last stood, by name: the places the page
// remembers of the legends that left it.
using last_places = std::map<std::string, kel_bounds>;
void note_places(tq_mod_export& page, last_places& places) {
    for (const page_part& p : page_legends(page)) places[p.name] = p.group->kel_vect_object::bounds;
}

// Drags a legend drawn at random to a free place: clear of every other
// legend and page item by a ninth of its sides and a hundredth of the
// page, and of every drawing too unless `onto_maps`, else over one at
// least. Half the time a free place is where a legend that left the page
// last stood (as a user fills the gap it left), when one of them is free;
// else, or when none is, a place drawn at random. False when no such place
// was found.
bool drag_legend(tq_mod_export& page, std::mt19937& random, const last_places& places, bool onto_maps,
                 hand_places& hands, std::string& told) {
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
        if (meets_items_or_legends(page, wide, others)) return false;
        return onto_maps ? meets_drawings(page, there, 0) : !meets_drawings(page, wide, margin);
    };
    std::vector<kel_vector> left;  // where legends that left the page stood
    for (const auto& [name, place] : places)
        if (!legend_named(page, name) && free_at(place.min)) left.push_back(place.min);
    std::optional<kel_vector> target;
    if (!onto_maps && !left.empty() && std::bernoulli_distribution(0.5)(random))
        target = left[std::uniform_int_distribution<std::size_t>(0, left.size() - 1)(random)];
    std::uniform_real_distribution<double> x(whole.min.x, whole.max.x - box.width());
    std::uniform_real_distribution<double> y(whole.min.y, whole.max.y - box.height());
    for (int attempt = 0; attempt < 400 && !target; ++attempt)
        if (const kel_vector corner(x(random), y(random), 0); free_at(corner)) target = corner;
    if (!target) return false;
    chosen.group->translate(*target - box.min);
    hands[chosen.name] = {chosen.group->kel_vect_object::bounds.min, shown_drawings(page)};
    told = "drag " + chosen.name + (onto_maps ? " onto the maps at " : " to ") +
           describe(chosen.group->kel_vect_object::bounds);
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
    s.m->map_back_square = GetParam() % 4 == 1;  // half the seeds
    std::mt19937 random(GetParam());
    const fixed_scatter scatter(GetParam());
    hand_places hands;
    std::string history;  // the actions so far, told on a failure
    last_places places;
    enum class action : std::uint8_t { link, unlink, erase, drag, recompute, drag_onto_maps };
    // Links (and representations added again) and drags more often than
    // the others, so that legends meet remembered places.
    std::discrete_distribution<int> draw_action({3, 1, 1.5, 2.5, 1, 1.5});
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
        } else if ((a == action::drag || a == action::drag_onto_maps) &&
                   drag_legend(*s.m, random, places, a == action::drag_onto_maps, hands, told)) {
        } else if (a == action::recompute) {
            told = "recompute";
            ok = s.recompute();
        } else {
            continue;  // not an action the page allows now
        }
        ++actions;
        history += (history.empty() ? "" : "; ") + told;
        ASSERT_TRUE(ok) << history << "\n" << s.report();
        expect_hand_places_kept(*s.m, hands, "after " + history);
        for (const std::string& met :
             meetings_in_pane_and_exports(*s.m, "after " + history, every_export_width(), nullptr, accepted_of(hands)))
            ADD_FAILURE() << met;
        note_places(*s.m, places);
    }
    EXPECT_EQ(actions, 14);
}

// The page exported as PNG and PDF, 1000 pixels wide, as the page setup
// exports the whole page (kept with OSTREL_KEEP_RENDERS); the pairs that
// meet at that scale, the texts laid out as the export draws them (a
// legend over a drawing it was dropped over is none).
std::vector<std::string> meetings_in_png_and_pdf(tq_mod_export& page, const std::string& name,
                                                 const dropped_over& accepted = {}) {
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
    for (std::string& met : meetings_in_pane_and_exports(page, name, {width}, nullptr, accepted))
        out.push_back(std::move(met));
    return out;
}

// Filling and Symbols on the page, Symbols' legend right of Filling's.
// Symbols deleted, its legend's place taken (Filling's legend dragged onto
// it; or, in a document without a title saved and opened again, a
// contiguous cartogram linked, drawn right of the map, and Filling's
// legend dragged below the maps), Symbols added again under its name and
// linked: its legend comes back to a remembered place that is now taken,
// and is placed as a new one. The dragged legend stays where the user put
// it.
TEST(LegendPaths, ALegendBackAtATakenPlaceIsPlacedAsANewOne) {
    struct taken_case {
        const char* name;
        bool opened_first;  // the document saved and opened again first
        bool by_cartogram;  // else by Filling's legend, dragged there
    };
    const taken_case cases[] = {{"taken_place", false, false}, {"opened_taken_place", true, true}};
    for (const taken_case& c : cases) {
        auto s = std::make_unique<county_page>();
        ASSERT_TRUE(s->ready);
        s->m->display_title = !c.by_cartogram;  // the cartogram alone takes the place
        ASSERT_TRUE(s->link(kind::filling) && s->link(kind::symbols)) << c.name << ": " << s->report();
        if (c.opened_first) {
            s = saved_and_opened(*s);
            ASSERT_NE(s, nullptr) << c.name;
        }
        kel_vgroup* filling = legend_named(*s->m, "Filling:quant");
        kel_vgroup* symbols = legend_named(*s->m, "Symbols:prop");
        ASSERT_TRUE(filling && symbols) << c.name;
        const kel_bounds symbols_place = symbols->kel_vect_object::bounds;
        const kel_vector symbols_anchor = reference_in(symbols)->get_anchor_point();
        ASSERT_GT(symbols_place.min.x, filling->kel_vect_object::bounds.max.x) << c.name << ": right of Filling's";

        ASSERT_TRUE(s->erase(kind::symbols)) << c.name << ": " << s->report();
        if (c.by_cartogram) {
            ASSERT_TRUE(s->link(kind::cartogram)) << c.name << ": " << s->report();
            ASSERT_TRUE(meets_drawings(*s->m, symbols_place, 0, {"Filling", "frame"}))
                << c.name << ": the cartogram stands where Symbols' legend stood";
        }
        filling = legend_named(*s->m, "Filling:quant");
        ASSERT_NE(filling, nullptr);
        const kel_bounds box = filling->kel_vect_object::bounds;
        const kel_bounds maps = map_bounds_of(*s->m);
        const kel_vector below_the_maps(maps.min.x, maps.min.y - 0.1 * maps.height() - box.height(), 0);
        filling->translate((c.by_cartogram ? below_the_maps : symbols_place.min) - box.min);
        const kel_vector dragged = filling->kel_vect_object::bounds.min;
        ASSERT_TRUE(s->link(kind::symbols)) << c.name << ": " << s->report();
        for (const std::string moment : {"Symbols added again", "Recompute"}) {
            if (moment == "Recompute") ASSERT_TRUE(s->recompute()) << s->report();
            const std::string where = std::string(c.name) + ", " + moment;
            filling = legend_named(*s->m, "Filling:quant");
            symbols = legend_named(*s->m, "Symbols:prop");
            ASSERT_TRUE(filling && symbols) << where;
            EXPECT_FALSE(near(reference_in(symbols)->get_anchor_point(), symbols_anchor, 1e-9 * symbols_place.width()))
                << where << ": Symbols' legend is placed as a new one";
            EXPECT_TRUE(near(filling->kel_vect_object::bounds.min, dragged, 1e-9 * symbols_place.width()))
                << where << ": Filling's legend stays where the user put it";
            for (const std::string& met : meetings_in_pane_and_exports(*s->m, where)) ADD_FAILURE() << met;
        }
        for (const std::string& met : meetings_in_png_and_pdf(*s->m, c.name)) ADD_FAILURE() << met;
    }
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

// Filling and Symbols on the page within the map frame; the user drops a
// legend over the maps: Symbols' inside the frame, over the counties, or
// Filling's across the frame's south-east corner, over the counties and
// where a contiguous cartogram of the births will be drawn beside them.
// The legend keeps that place at the compositions that follow (the maps
// redrawn by Recompute; Symbols deleted right after the drop and added
// again under its name; the document saved and opened again, and so on
// after that) and in the exports. The cartogram linked afterwards, a
// drawing that was not on the page at the drop, pushes the legend off:
// placed as a new one, even when the cartogram came right after the drop,
// with no composition between, or after the document was opened.
// A document whose saved places put the other legend on the dropped one
// opens with the dropped one where it was and the other placed anew.
TEST(LegendPaths, ALegendDroppedOverTheMapsStaysUntilANewDrawingMeetsIt) {
    enum class step { recompute, symbols_again, cartogram, reopen, reopen_under_the_other };
    struct drop_case {
        const char* name;
        const char* legend;
        bool across_the_corner;  // else inside the frame
        std::vector<step> after;
    };
    const drop_case cases[] = {
        {"inside_the_frame", "Symbols:prop", false, {step::recompute}},
        {"inside_the_frame_its_module_again", "Symbols:prop", false, {step::symbols_again, step::recompute}},
        {"across_the_corner", "Filling:quant", true, {step::recompute, step::cartogram}},
        {"across_the_corner_then_the_cartogram", "Filling:quant", true, {step::cartogram}},
        {"inside_the_frame_saved_and_opened",
         "Symbols:prop",
         false,
         {step::reopen, step::symbols_again, step::recompute}},
        {"across_the_corner_saved_and_opened", "Filling:quant", true, {step::reopen, step::recompute, step::cartogram}},
        {"across_the_corner_opened_under_the_other",
         "Filling:quant",
         true,
         {step::reopen_under_the_other, step::recompute}}};
    for (const drop_case& c : cases) {
        auto s = std::make_unique<county_page>();
        ASSERT_TRUE(s->ready);
        s->m->map_back_square = true;
        ASSERT_TRUE(s->link(kind::filling) && s->link(kind::symbols)) << c.name << ": " << s->report();
        // Where the cartogram will stand: made and computed, not linked yet.
        ASSERT_TRUE(s->make(kind::cartogram));
        s->of(kind::cartogram)->run();
        ASSERT_TRUE(s->of(kind::cartogram)->is_done()) << s->report();
        const kel_bounds cartogram = *s->of(kind::cartogram)->drawing_bounds();
        const kel_bounds map = map_bounds_of(*s->m);
        ASSERT_GT(cartogram.min.x, map.max.x);

        kel_vgroup* legend = legend_named(*s->m, c.legend);
        ASSERT_NE(legend, nullptr) << c.name;
        const kel_bounds box = legend->kel_vect_object::bounds;
        const kel_vector corner =
            c.across_the_corner
                ? kel_vector((map.max.x + cartogram.min.x - box.width()) / 2, map.min.y - box.height() / 2, 0)
                : kel_vector((map.min.x + map.max.x - box.width()) / 2, map.min.y + 0.05 * map.height(), 0);
        legend->translate(corner - box.min);
        const kel_bounds dropped = legend->kel_vect_object::bounds;
        // Over the counties; within the frame or across two of its sides.
        ASSERT_TRUE(meets_drawings(*s->m, dropped, 0, {"frame"})) << c.name;
        ASSERT_EQ(meets_drawings(*s->m, dropped, 0, {"Filling", "Symbols"}), c.across_the_corner) << c.name;
        const dropped_over over{{c.legend, shown_drawings(*s->m)}};
        const std::string other = std::string(c.legend) == "Filling:quant" ? "Symbols:prop" : "Filling:quant";

        std::string moment = c.name;
        for (const step next : c.after) {
            switch (next) {
                case step::recompute:
                    moment += ", Recompute";
                    ASSERT_TRUE(s->recompute()) << moment << "\n" << s->report();
                    break;
                case step::symbols_again:
                    moment += ", Symbols deleted and added again";
                    ASSERT_TRUE(s->erase(kind::symbols) && s->link(kind::symbols)) << moment << "\n" << s->report();
                    break;
                case step::cartogram:
                    moment += ", the cartogram linked";
                    ASSERT_TRUE(s->link(kind::cartogram)) << moment << "\n" << s->report();
                    break;
                case step::reopen:
                    moment += ", saved and opened again";
                    s = saved_and_opened(*s);
                    ASSERT_NE(s, nullptr) << moment;
                    break;
                case step::reopen_under_the_other: {
                    moment += ", saved with " + other + " on it and opened again";
                    bool edited = false;
                    s = saved_and_opened(*s, [&](kel_data_tree& page) {
                        kel_data_tree* mine = saved_place(page, c.legend);
                        kel_data_tree* theirs = saved_place(page, other);
                        edited = mine && theirs && mine->vector_value() && theirs->set_vector(*mine->vector_value());
                    });
                    ASSERT_TRUE(s && edited) << moment;
                    kel_vgroup* moved = legend_named(*s->m, other);
                    ASSERT_NE(moved, nullptr) << moment;
                    EXPECT_FALSE(overlap(moved->kel_vect_object::bounds, dropped)) << moment << ": placed anew";
                    break;
                }
            }
            kel_vgroup* now = legend_named(*s->m, c.legend);
            ASSERT_NE(now, nullptr) << moment;
            const bool stayed = near(now->kel_vect_object::bounds.min, dropped.min, 1e-9 * dropped.width());
            if (next == step::cartogram) {
                // The cartogram covers the place: that is why it is left.
                EXPECT_TRUE(meets_drawings(*s->m, dropped, 0, {"Filling", "Symbols", "frame"})) << moment;
                EXPECT_FALSE(stayed) << moment << ": placed as a new one";
                for (const std::string& met : meetings_in_pane_and_exports(*s->m, moment)) ADD_FAILURE() << met;
                continue;
            }
            EXPECT_TRUE(stayed) << moment << ": the legend stays where the user dropped it, " << describe(dropped)
                                << ", not " << describe(now->kel_vect_object::bounds);
            for (const std::string& met :
                 meetings_in_pane_and_exports(*s->m, moment, every_export_width(), nullptr, over))
                ADD_FAILURE() << met;
        }
        if (c.after.back() != step::cartogram) {
            for (const std::string& met : meetings_in_png_and_pdf(*s->m, std::string("dropped_") + c.name, over))
                ADD_FAILURE() << met;
            kel_vgroup* now = legend_named(*s->m, c.legend);
            EXPECT_TRUE(now && near(now->kel_vect_object::bounds.min, dropped.min, 1e-9 * dropped.width()))
                << c.name << ": the legend stays in the exports";
        }
    }
}

// Filling and Symbols on the page, side by side; the user drags one legend
// straight onto the other. The dropped one stays where the user put it
// and the one it landed on is placed as a new one: at the drop, after a
// Recompute that has nothing to compute, and in the PNG and PDF exports.
TEST(LegendPaths, ALegendDroppedOnAnotherStaysAndTheOtherIsPlacedAnew) {
    struct onto_case {
        const char* dropped;
        const char* met;
    };
    const onto_case cases[] = {{"Symbols:prop", "Filling:quant"}, {"Filling:quant", "Symbols:prop"}};
    for (const onto_case& c : cases) {
        const std::string name = std::string(c.dropped) + " onto " + c.met;
        county_page s;
        ASSERT_TRUE(s.ready);
        ASSERT_TRUE(s.link(kind::filling) && s.link(kind::symbols)) << s.report();
        EXPECT_FALSE(s.m->legend_moved_by_user()) << name << ": nothing moved yet";
        kel_vgroup* dropped = legend_named(*s.m, c.dropped);
        kel_vgroup* met = legend_named(*s.m, c.met);
        ASSERT_TRUE(dropped && met) << name;
        const kel_vector corner = met->kel_vect_object::bounds.min;
        ASSERT_TRUE(s.drop(*dropped, corner)) << name << "\n" << s.report();
        for (const std::string moment : {"the drop", "Recompute"}) {
            const std::string where = name + ", " + moment;
            if (moment == "Recompute") ASSERT_TRUE(s.recompute_needed()) << where << "\n" << s.report();
            dropped = legend_named(*s.m, c.dropped);
            ASSERT_NE(dropped, nullptr) << where;
            EXPECT_TRUE(
                near(dropped->kel_vect_object::bounds.min, corner, 1e-9 * dropped->kel_vect_object::bounds.width()))
                << where << ": the dropped legend stays where the user put it, not at "
                << describe(dropped->kel_vect_object::bounds);
            EXPECT_FALSE(s.m->legend_moved_by_user()) << where << ": settled, nothing left to compose";
            for (const std::string& met_pair : meetings_in_pane_and_exports(*s.m, where)) ADD_FAILURE() << met_pair;
        }
        for (const std::string& met_pair : meetings_in_png_and_pdf(*s.m, std::string("onto_") + c.met))
            ADD_FAILURE() << met_pair;
        dropped = legend_named(*s.m, c.dropped);
        EXPECT_TRUE(dropped &&
                    near(dropped->kel_vect_object::bounds.min, corner, 1e-9 * dropped->kel_vect_object::bounds.width()))
            << name << ": the dropped legend stays in the exports";
    }
}

INSTANTIATE_TEST_SUITE_P(Seeds, LegendSequences, ::testing::Values(11u, 23u, 37u, 41u, 53u, 67u, 71u, 89u));

}  // namespace

}  // namespace legend_sequences_test

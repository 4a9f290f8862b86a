// A map of territories: the world's countries (tests/fixtures/world110)
// coloured so that neighbours differ, filled by the colouring's classes,
// composed by the Displaying module on its worker and exported to PDF, PNG
// and EPS. Every two countries the colouring links get two fill colours on
// the page, and poppler's picture of the PDF agrees with the PNG. With
// OSTREL_KEEP_RENDERS naming a folder the page is kept to be looked at.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/group/diagram_thread.h"
#include "geometry/algorithms/zone_pairs.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/page/mod_export.h"
#include "modules/input/map/mod_map.h"
#include "modules/operations/color/mod_color.h"
#include "tests/engine/group/worker_support.h"
#include "tests/modules/area/page/page_renders.h"
#include "tests/modules/area/page/page_test_support.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/fixtures.h"
#include "tests/support/kel_values.h"

namespace color_page_test {

using ostrel_test::native_path;

// Runs the chain once for the test to inspect. A constructor cannot use ASSERT, so each early
// return leaves ready false and the test asserts it. Members are destroyed in reverse order, so
// page, declared before w, outlives the worker.
struct world_colouring {
    page_test::page_view page;
    engine_test::owned_worker w;
    tq_mod_color* color = nullptr;
    tq_mod_fill* fill = nullptr;
    tq_mod_export* composer = nullptr;
    bool ready = false;

    world_colouring() {
        if (!w.thread || !w.thread->launch()) return;
        dg_mod_group* g = w.thread->group();
        auto* map = make_in<tq_mod_map>(g);
        color = make_in<tq_mod_color>(g);
        fill = make_in<tq_mod_fill>(g);
        composer = make_in<tq_mod_export>(g);
        if (!map || !color || !fill || !composer) return;
        map->set_path(native_path(ostrel_test::fixture_file("world110/world110.shp")).get(), true, nullptr);
        (void)fill->title()->set_utf8("Colours");
        (void)composer->title_text.set_utf8("Countries, neighbours apart");
        composer->map_back_square = true;
        // The three links make one chain, map to color to fill to composer, and must stand before
        // the run, which starts from the root.
        if (!map->link_child(color) || !color->link_child(fill) || !fill->link_child(composer)) return;
        // The view is attached before the run, so the composer has it while computing; the test
        // exports this same view afterwards.
        composer->set_view(&page.view);
        (void)engine_test::run_to_end(*w.thread, "ALLFROMROOT");
        // The result of the run is dropped above; success is judged by the last module of the
        // chain alone.
        ready = composer->is_done();
    }
    // Detaches the composer from page.view while both still exist. The composer is null when the
    // worker did not launch.
    ~world_colouring() {
        if (composer) composer->set_view(nullptr);
    }
};

// A fill colour as text, so that colours compare by value and not by pointer: red 10, green 20,
// blue 30 gives "10,20,30".
std::string colour_key(const kel_vect_object* o) {
    const kel_gfill_color* f = o->get_fill_color();
    if (!f || !f->color) return "none";
    return std::to_string(f->color->red) + "," + std::to_string(f->color->green) + "," + std::to_string(f->color->blue);
}

TEST(ColouringPage, NeighbouringCountriesDifferOnThePage) {
    world_colouring d;
    ASSERT_TRUE(d.ready) << ::testing::PrintToString(messages_of(*d.color))
                         << ::testing::PrintToString(messages_of(*d.composer));
    // Read after the run, when it holds the number of colours used, which may be above the number
    // asked for.
    const std::int32_t k = d.color->colour_number();
    EXPECT_GE(k, 4);

    // The fill colour of each country on the page, by identifier.
    std::map<std::string, std::set<std::string>> fills;
    std::set<std::string> used;
    for (const kel_vect_object* o : *d.fill->map_drawing()) {
        ASSERT_NE(o->get_id(), nullptr);
        // Parts of one country share an identifier and so a set; a second entry in it means that
        // its parts differ in colour.
        fills[utf8(o->get_id()->text)].insert(colour_key(o));
        used.insert(colour_key(o));
    }
    // Fewer keys than k would mean an unused class or two classes filled alike. "none" counts as a
    // key too, so the next line rules it out.
    EXPECT_EQ(used.size(), static_cast<std::size_t>(k)) << ::testing::PrintToString(used);
    EXPECT_EQ(used.count("none"), 0u);
    for (const auto& [id, colours] : fills) EXPECT_EQ(colours.size(), 1u) << id << " has parts of several colours";

    // The countries the colouring links, through its own zones.
    kel_vect_list* map = d.color->get_output_map();
    ASSERT_NE(map, nullptr);
    std::vector<std::uint32_t> entities;
    for (const tq_entity e : d.color->results().entities()) entities.push_back(e.position.number());
    tq_color_zones zones;
    ASSERT_TRUE(tq_color_find_zones(*map, entities, zones));
    kel_zone_pairs pairs;
    // Every pair counts here whatever its weight, even a single common point, because the module
    // keeps its default one_point of true.
    ASSERT_TRUE(find_zone_pairs(zones.polygons, zones.zones, zones.scale, false, pairs));
    std::vector<std::string> id_of_zone(static_cast<std::size_t>(zones.zone_count));
    for (std::size_t i = 0; i < zones.polygons.size(); ++i)
        if (zones.zones[i] >= 0 && zones.polygons[i]->get_id())
            id_of_zone[std::size_t(zones.zones[i])] = utf8(zones.polygons[i]->get_id()->text);
    std::size_t borders = 0;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const std::string& a = id_of_zone[std::size_t(pairs.zone_a[i])];
        const std::string& b = id_of_zone[std::size_t(pairs.zone_b[i])];
        // Stops before the sets are dereferenced: an identifier that was not drawn would get an
        // empty set from fills[], which has no first element.
        ASSERT_TRUE(fills.count(a) && fills.count(b)) << a << " " << b;
        EXPECT_NE(*fills[a].begin(), *fills[b].begin()) << a << " and " << b << " share a colour";
        ++borders;
    }
    // Without a floor on the number of pairs, the loop above would pass when no pair was found.
    EXPECT_GT(borders, 250u);
    std::printf("world110: %zu linked pairs, %d colours\n", borders, k);

    scratch_folder folder;
    page_test::page_renders renders;
    ASSERT_NO_FATAL_FAILURE(page_test::export_and_render(d.page.view, folder, "world_colouring", 1200, renders));
    EXPECT_NE(renders.text.find("Countries, neighbours apart"), std::string::npos) << renders.text;
    expect_rasters_close(renders.picture, renders.from_pdf, "PNG against PDF", 0.02, 0.08);
}

}  // namespace color_page_test

// The drawings of the North Carolina counties (a filling, the outlines and
// the page composition's copies of both) hold the points of the counties'
// map rather than copies of them: they keep those points when the map is
// read again or its module deleted, so a drawing measured and a page
// exported afterwards read the points they had (the sanitizers watch the
// reads); and an edit of one drawing's polygon, as the map view makes it,
// changes that polygon alone.
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/export/page_export.h"
#include "modules/area/dress/mod_dress.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/page/mod_export.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/area/page/page_test_support.h"
#include "tests/support/scratch_folder.h"

namespace shared_drawings_test {

namespace {

// World points, area and box of a polygon, as text.
std::string outline_of(const kel_vpoly& p) {
    std::string out = std::to_string(p.count()) + ":";
    for (std::uint32_t i = 0; i < p.count(); ++i) {
        const kel_vector v = p.get_point(i);
        out += " " + std::to_string(v.x) + "," + std::to_string(v.y);
    }
    out += " area " + std::to_string(p.compute_surface()) + " box " + std::to_string(p.bounds.min.x) + " " +
           std::to_string(p.bounds.max.y);
    return out;
}

std::vector<kel_vpoly*> polygons_of(const kel_vect_list* list) {
    std::vector<kel_vpoly*> out;
    for (kel_vect_object* o : *list)
        if (auto* p = dynamic_cast<kel_vpoly*>(o)) out.push_back(p);
    return out;
}

std::vector<std::string> outlines_of(const std::vector<kel_vpoly*>& polygons) {
    std::vector<std::string> out;
    for (const kel_vpoly* p : polygons) out.push_back(outline_of(*p));
    return out;
}

// counties -> births of 1974 -> five Jenks classes -> filling, and
// counties -> outlines, composed on one page.
struct county_page {
    page_test::page_view page;
    owned_group g;
    county_map* counties = nullptr;
    tq_mod_fill* fill = nullptr;
    tq_mod_dress* dress = nullptr;
    tq_mod_export* composer = nullptr;

    county_page() {
        auto* quant = county_births_in_jenks_classes(g.get(), &counties);
        fill = make_in<tq_mod_fill>(g.get());
        dress = make_in<tq_mod_dress>(g.get());
        composer = make_in<tq_mod_export>(g.get());
        EXPECT_TRUE(quant && fill && dress && composer && quant->link_child(fill) && fill->link_child(composer) &&
                    counties->link_child(dress) && dress->link_child(composer));
        dress->stroke()->color = kel_color_red;
        dress->size = 0.01;
        composer->set_view(&page.view);
    }

    // The composition's copy of a module's drawing (its map layer).
    kel_vect_list* page_copy(const tq_mod_gen* module) const {
        const tq_layer* record = composer->find_record(module);
        kel_vlayer* layer = record ? page_test::layer(page.view, record->map_layer) : nullptr;
        return layer ? layer->objects : nullptr;
    }

    // Every drawing: the filling's, the outlines', and the page's copies.
    std::vector<std::vector<kel_vpoly*>> drawings() const {
        return {polygons_of(fill->map_drawing()), polygons_of(dress->map_drawing()), polygons_of(page_copy(fill)),
                polygons_of(page_copy(dress))};
    }

    // The page as a PNG file's bytes.
    std::string png(const scratch_folder& folder, const std::string& name) {
        kel_bounds whole;
        page.view.get_full_extent(whole);
        page.view.set_page_bounds(whole);
        const std::string file = folder.file(name + ".png");
        kel_path path;
        EXPECT_TRUE(path.set_native_text(file.c_str()));
        kel_layers_lock lock(page.view);
        EXPECT_TRUE(export_view_as_png(page.view, 400, 300, path, page.view.get_layers()));
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
};

constexpr const char* drawing_names[] = {"filling", "outlines", "page's filling", "page's outlines"};

}  // namespace

// Each drawing's polygons hold runs of the map's polygons. The map read
// again, then its module deleted, every drawing keeps its outlines and the
// page exports the same picture.
TEST(SharedDrawings, DrawingsOutliveTheMapTheyShare) {
    county_page d;
    d.g->run_all();
    ASSERT_TRUE(d.composer->is_done()) << ::testing::PrintToString(messages_of(*d.composer));
    const std::vector<kel_vpoly*> map = polygons_of(d.counties->get_output_map());
    ASSERT_EQ(map.size(), 108u);
    std::vector<const kel_vector*> map_runs;
    for (const kel_vpoly* p : map) map_runs.push_back(p->points());
    std::vector<std::vector<std::string>> before;
    const auto drawings = d.drawings();
    for (std::size_t k = 0; k < drawings.size(); ++k) {
        ASSERT_EQ(drawings[k].size(), map.size()) << drawing_names[k];
        for (std::size_t i = 0; i < map.size(); ++i)
            EXPECT_EQ(drawings[k][i]->points(), map_runs[i]) << drawing_names[k] << " polygon " << i;
        before.push_back(outlines_of(drawings[k]));
    }
    scratch_folder folder;
    const std::string picture = d.png(folder, "before");
    ASSERT_FALSE(picture.empty());

    // The map read again alone: the old map's objects are gone.
    d.counties->run();
    ASSERT_TRUE(d.counties->is_done());
    for (std::size_t k = 0; k < drawings.size(); ++k)
        EXPECT_EQ(outlines_of(drawings[k]), before[k]) << drawing_names[k] << " after the map was read again";
    EXPECT_EQ(d.png(folder, "read_again"), picture);

    // The map's module deleted with its map.
    kel_object::discard(d.counties);
    d.counties = nullptr;
    for (std::size_t k = 0; k < drawings.size(); ++k)
        EXPECT_EQ(outlines_of(drawings[k]), before[k]) << drawing_names[k] << " after the map went";
    EXPECT_EQ(d.png(folder, "map_gone"), picture);
}

// An edit of a polygon on the page, as the map view makes it, changes that
// polygon: the map's, the filling's, the outlines' and the other polygons
// of the page stay as they were.
TEST(SharedDrawings, AnEditOfOneDrawingLeavesTheOthers) {
    struct edit {
        const char* name;
        std::function<void(kel_vpoly&)> apply;
    };
    const std::vector<edit> edits = {
        {"move a vertex", [](kel_vpoly& p) { p.move_handle(2, 0.05, 0.05); }},
        {"delete a vertex", [](kel_vpoly& p) { p.delete_vertex(2); }},
        {"insert a vertex",
         [](kel_vpoly& p) {
             kel_vector device;
             p.get_view()->world_to_device_point(p.get_point(0).plus(p.get_point(1)) / 2.0, device);
             p.insert_vertex(device);
         }},
        {"move the polygon",
         [](kel_vpoly& p) {
             p.translate({0.1, -0.1, 0});
         }},
    };
    for (const edit& e : edits) {
        county_page d;
        d.g->run_all();
        ASSERT_TRUE(d.composer->is_done()) << ::testing::PrintToString(messages_of(*d.composer));
        const std::vector<kel_vpoly*> map = polygons_of(d.counties->get_output_map());
        const std::vector<std::string> map_before = outlines_of(map);
        const auto drawings = d.drawings();
        std::vector<std::vector<std::string>> before;
        for (const auto& drawing : drawings) before.push_back(outlines_of(drawing));

        // The fifth county of the page's filling, edited in the view.
        kel_vpoly* edited = drawings[2][4];
        ASSERT_NE(edited->get_view(), nullptr);
        {
            kel_layers_lock lock(d.page.view);
            e.apply(*edited);
        }
        EXPECT_NE(outline_of(*edited), before[2][4]) << e.name;
        EXPECT_EQ(outlines_of(map), map_before) << e.name;
        for (std::size_t k = 0; k < drawings.size(); ++k) {
            std::vector<std::string> now = outlines_of(drawings[k]);
            if (k == 2) now[4] = before[2][4];
            EXPECT_EQ(now, before[k]) << e.name << ": " << drawing_names[k];
        }
        EXPECT_NE(edited->points(), map[4]->points()) << e.name;
        EXPECT_EQ(drawings[3][4]->points(), map[4]->points()) << e.name;
    }
}

}  // namespace shared_drawings_test

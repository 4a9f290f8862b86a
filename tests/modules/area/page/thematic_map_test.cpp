// The first complete thematic map, headless and end to end: a diagram of
// the North Carolina counties (a VXF map) -> their births of 1974 (a text
// table of the 100 counties, made from the counties' own attribute table by
// tests/fixtures/modules/area/make_nc_births.sh) -> Jenks classes ->
// filling -> Displaying, saved as a module tree,
// loaded into a diagram, run with "ALLFROMROOT" on its worker, and its
// page exported to PDF, PNG and EPS. The files are read by other tools:
// qpdf checks the PDF, pdftotext finds the title, the legend labels and the
// scale text in it, and the pictures of poppler (PDF) and Ghostscript
// (EPS) agree with the PNG.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "base/containers/table.h"
#include "base/graphics/image.h"
#include "base/io/path.h"
#include "engine/factory/module_factory.h"
#include "engine/group/diagram_thread.h"
#include "mapfiles/export/page_export.h"
#include "mapfiles/export/vxf_export.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/map/mod_map.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/engine/group/worker_support.h"
#include "tests/engine/owned_group.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/object_description.h"
#include "tests/modules/area/page/page_renders.h"
#include "tests/modules/area/page/page_test_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/kel_values.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_environment.h"

namespace thematic_map_test {

using namespace page_test;

namespace {

using ostrel_test::native_path;

// The counties as a VXF map: one polygon per ring, the FIPS code as
// identifier and the county's name; with `turn`, each ring starts that
// many vertices further on (the same boxes, other points).
std::string write_counties(const scratch_folder& folder, const std::string& name = "nc.vxf", std::size_t turn = 0) {
    const auto records = shp_test::read_polygon_rings(ostrel_test::fixture_file("geometry/polygons/nc.shp"));
    const auto& fips = nc_table().at("FIPS");
    const auto& names = nc_table().at("NAME");
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    for (std::size_t r = 0; r < records.size() && r < fips.size(); ++r)
        for (shp_test::ring ring : records[r]) {
            if (turn > 0 && ring.x.size() > turn + 1) {
                // The closing vertex dropped, the ring turned, closed again.
                for (std::vector<double>* v : {&ring.x, &ring.y}) {
                    v->pop_back();
                    std::rotate(v->begin(), v->begin() + static_cast<std::ptrdiff_t>(turn), v->end());
                    v->push_back(v->front());
                }
            }
            kel_vpoly* p = kel_create<kel_vpoly>();
            if (!p->add_points_xy_arrays(ring.x.data(), ring.y.data(), static_cast<std::uint32_t>(ring.x.size())))
                std::abort();
            p->set_id(text_of(fips[r]).get());
            p->set_name(text_of(names[r]).get());
            list->append_object(p);
        }
    const std::string file = folder.file(name);
    kel_owned<kel_path> path = native_path(file);
    const bool written = export_vect_list_as_vxf(list.get(), path.get());
    list->delete_all();
    return written ? file : std::string();
}

// The diagram as a document holds it: the "module_group" tree of its
// modules, through the text form.
kel_data_tree* diagram_tree(tq_mod_builder& builder, const std::string& map_file) {
    owned_group g;
    g.get()->set_builder(&builder);
    auto* map =
        dynamic_cast<tq_mod_map*>(builder.create_module(dg_family::map, dg_module_type::none, g.get(), nullptr));
    auto* dat =
        dynamic_cast<tq_mod_dat*>(builder.create_module(dg_family::data, dg_module_type::none, g.get(), nullptr));
    auto* quant = dynamic_cast<tq_mod_quant*>(
        builder.create_module(dg_family::processing, dg_module_type::quantization, g.get(), nullptr));
    auto* fill = dynamic_cast<tq_mod_fill*>(
        builder.create_module(dg_family::representation, dg_module_type::fill, g.get(), nullptr));
    auto* page =
        dynamic_cast<tq_mod_export*>(builder.create_module(dg_family::page, dg_module_type::none, g.get(), nullptr));
    if (!map || !dat || !quant || !fill || !page) return nullptr;
    map->set_path(native_path(map_file).get(), true, nullptr);
    dat->set_output_type(dg_data_type::numeric);
    dat->set_file_path(native_path(ostrel_test::fixture_file("modules/area/nc_births.txt")).get(), true, nullptr);
    dat->link_to_file(true);
    dat->has_header = true;
    dat->column_nb = 2;  // BIR74
    quant->set_quant_type(tq_quant_method::jenks);
    quant->set_class_nb(5);
    (void)fill->title()->assign(text_of("Births 1974").get());
    (void)page->title_text.assign(text_of("Births in North Carolina").get());
    (void)page->comment1_text.assign(text_of("Counties, Jenks classes").get());
    (void)page->scale_unit.assign(text_of("degree").get());
    page->scale_after = 1;
    page->scale_form = tq_scale_form::blocks;
    page->display_comment1 = page->display_scale = page->display_orientation = page->map_back_square = true;
    const bool linked = map->can_feed(dat) && map->link_child(dat) && dat->can_feed(quant) && dat->link_child(quant) &&
                        quant->can_feed(fill) && quant->link_child(fill) && fill->can_feed(page) &&
                        fill->link_child(page);
    if (!linked) return nullptr;
    kel_owned<kel_data_tree> tree(g.get()->to_tree());
    return through_text(tree.get());
}

// The counties written to a scratch folder and the diagram over them, made
// by the test environment's factory; tree stays null when any of it fails.
struct county_diagram {
    scratch_folder folder;
    tq_mod_builder& builder = ostrel_test::factory();
    kel_owned<kel_data_tree> tree;

    county_diagram() {
        const std::string map_file = write_counties(folder);
        if (map_file.empty()) return;
        tree.reset(diagram_tree(builder, map_file));
    }
};

void expect_close(const kel_image& a, const kel_image& b, const char* what) {
    expect_rasters_close(a, b, what, 0.02, 0.05);
}

TEST(ThematicMap, FromTheDiagramToThePage) {
    county_diagram counties;
    ASSERT_NE(counties.tree, nullptr);
    scratch_folder& folder = counties.folder;
    tq_mod_builder& builder = counties.builder;
    kel_owned<kel_data_tree>& tree = counties.tree;

    page_view page;  // the result pane's view, headless
    engine_test::owned_worker diagram;
    dg_thread* thread = diagram.thread.get();
    ASSERT_TRUE(thread && thread->launch());
    dg_mod_group* g = thread->group();
    g->set_builder(&builder);
    ASSERT_TRUE(g->from_tree(tree.get()));
    ASSERT_EQ(g->count(), 5u);
    for (std::uint32_t i = 1; i <= g->count(); ++i) {
        dg_mod_gen* m = g->module_at(i);
        for (const std::uint16_t* p = m->parent_positions(); *p != 0 && *p <= g->count(); ++p)
            ASSERT_TRUE(g->module_at(*p)->can_feed(m) && g->module_at(*p)->link_child(m));
    }
    auto* composer = dynamic_cast<tq_mod_export*>(g->module_at(5));
    auto* fill = dynamic_cast<tq_mod_fill*>(g->module_at(4));
    ASSERT_TRUE(composer && fill);
    composer->set_view(&page.view);

    ASSERT_NE(engine_test::run_to_end(*thread, "ALLFROMROOT"), 0);
    ASSERT_TRUE(composer->is_done()) << utf8(kel_owned<kel_string>(g->error_report_html()).get());

    // The page: the map, its legend, the frame and four page items.
    EXPECT_EQ(layer_names(page.view), (std::vector<std::string>{"Filling", "Filling (Caption)", "", "Scale",
                                                                "Comment 1", "Orientation", "Title"}));
    EXPECT_EQ(layer(page.view, composer->find_record(fill)->map_layer)->objects->count(), fill->map_drawing()->count());
    std::vector<std::string> labels;
    kel_data_tree* strings = fill->legend_tree()->child_at(1)->find_child_named("strings");
    for (std::uint32_t i = 1; i <= strings->child_count(); ++i)
        labels.push_back(utf8(strings->child_at(i)->get_string()));
    ASSERT_EQ(labels.size(), 5u);
    // Every county has its births, so every county is filled; the lowest
    // class starts at the fewest births (Tyrrell's 248).
    auto* births = dynamic_cast<tq_mod_dat*>(g->module_at(2));
    ASSERT_TRUE(births);
    ASSERT_EQ(births->unavailable_count, 108u);  // one flag per ring of the 100 counties
    const std::uint8_t* missing = births->get_output_unavailable();
    EXPECT_EQ(std::count(missing, missing + births->unavailable_count, 0), 108);
    EXPECT_EQ(labels.back().rfind("[ 248 ;", 0), 0u) << labels.back();

    // The exports, on the whole page.
    page_renders renders;
    ASSERT_NO_FATAL_FAILURE(export_and_render(page.view, folder, "page", 900, renders));
    const std::string& text = renders.text;
    for (const std::string& wanted : {std::string("Births in North Carolina"), std::string("Counties, Jenks classes"),
                                      std::string("Births 1974"), std::string("1.0 degree"), std::string("N")})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted << " in: " << text;
    for (const std::string& label : labels) EXPECT_NE(text.find(squeeze(label)), std::string::npos) << label;
    expect_close(renders.picture, renders.from_pdf, "PNG against PDF");
    expect_close(renders.picture, renders.from_eps, "PNG against EPS");
}

}  // namespace

namespace {

// The diagram of the counties loaded from its tree, on a worker of its
// own, its page in a headless view.
struct county_page {
    page_view page;
    kel_owned<dg_thread> thread = kel_make<dg_thread>();
    dg_mod_group* g = nullptr;
    tq_mod_quant* quant = nullptr;
    tq_mod_fill* fill = nullptr;
    tq_mod_export* composer = nullptr;

    county_page(tq_mod_builder& builder, kel_data_tree* tree) {
        EXPECT_TRUE(thread && thread->launch());
        g = thread->group();
        g->set_builder(&builder);
        EXPECT_TRUE(g->from_tree(tree));
        for (std::uint32_t i = 1; i <= g->count(); ++i) {
            dg_mod_gen* m = g->module_at(i);
            for (const std::uint16_t* p = m->parent_positions(); *p != 0 && *p <= g->count(); ++p)
                EXPECT_TRUE(g->module_at(*p)->can_feed(m) && g->module_at(*p)->link_child(m));
        }
        quant = dynamic_cast<tq_mod_quant*>(g->module_at(3));
        fill = dynamic_cast<tq_mod_fill*>(g->module_at(4));
        composer = dynamic_cast<tq_mod_export*>(g->module_at(5));
        EXPECT_TRUE(quant && fill && composer);
        composer->set_view(&page.view);
    }
    ~county_page() {
        thread->request_stop(false);
        thread->wait_for_end();
    }
    void run(const char* command, dg_mod_gen* module = nullptr) {
        kel_table* table = nullptr;
        if (module) {
            table = kel_create<kel_table>(false);
            (void)table->append(module);
        }
        const std::int32_t id = thread->post_command_text(command, kel_charset_win, table, 2, false);
        ASSERT_NE(id, 0);
        while (thread->is_pending(id)) kel_sleep_ms(1);
        ASSERT_TRUE(composer->is_done()) << utf8(kel_owned<kel_string>(g->error_report_html()).get());
    }
    std::vector<std::string> map_layer() {
        std::vector<std::string> out;
        kel_layers_lock lock(page.view);
        for (kel_vect_object* o : *layer(page.view, composer->find_record(fill)->map_layer)->objects)
            out.push_back(everything_of(*o));
        return out;
    }
    std::uint64_t map_layer_id() {
        kel_layers_lock lock(page.view);
        return layer(page.view, composer->find_record(fill)->map_layer)->layer_id;
    }
    // Every layer of the page, its name, then its objects (a group's members
    // after the group) as everything_of gives them, the texts laid out at one
    // scale whatever the view showed or last drew; their places and the
    // groups' boxes are what the composition measured.
    std::vector<std::string> whole_page() {
        std::vector<std::string> out;
        kel_layers_lock lock(page.view);
        const kel_bounds world({-90, 30, 0}, {-70, 42, 0});
        page.view.set_mapping(kel_bounds({0, 0, 0}, {1000, 600, 0}), world, world, 1.0);
        page.view.update_point_and_text_bounds();
        for (kel_list_node* n = page.view.get_layers().first_node(); n; n = page.view.get_layers().next_node(n)) {
            const kel_vlayer* l = kel_view_model::layer_of(n);
            const kel_gname* name = l->get_name();
            out.push_back(name && name->text ? utf8(name->text) : std::string());
            if (!l->objects) continue;
            for (kel_vect_object* o : *l->objects) {
                out.push_back(everything_of(*o));
                if (auto* group = dynamic_cast<kel_vgroup*>(o))
                    for (kel_vect_object* member : static_cast<kel_vect_list&>(*group)) {
                        if (member->is_text() || member->is_point()) member->update_scale_dependent_bounds();
                        out.push_back(everything_of(*member));
                    }
            }
        }
        return out;
    }
    // The bytes of the whole page, or of the map layer alone (on its own
    // box), exported to PDF in the folder.
    std::string pdf_bytes(const scratch_folder& folder, const std::string& name, bool map_alone = false) {
        const std::string file = folder.file(name + ".pdf");
        kel_path path;
        EXPECT_TRUE(path.set_native_text(file.c_str()));
        {
            kel_layers_lock lock(page.view);
            kel_list alone;
            kel_vlayer* map = layer(page.view, composer->find_record(fill)->map_layer);
            kel_bounds whole;
            if (map_alone) {
                EXPECT_TRUE(map && alone.append(map) && map->objects->members_box(whole));
            } else {
                page.view.get_full_extent(whole);
            }
            page.view.set_page_bounds(whole);
            EXPECT_TRUE(export_view_as_pdf(page.view, 600, 400, path, map_alone ? alone : page.view.get_layers()));
        }
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // The copies of the map layer taken out of their list and put back:
    // the next composition no longer knows them as its own.
    void stir_map_layer() {
        kel_layers_lock lock(page.view);
        kel_vect_list* objects = layer(page.view, composer->find_record(fill)->map_layer)->objects;
        ASSERT_NE(objects->append_node(objects->take_first_node()), nullptr);
    }
};

}  // namespace

// A diagram recomputed after its classes change (count, then method) draws
// and composes what a fresh diagram computed with those classes draws and
// composes: the filling's copies are made in the objects of its last
// drawing and the page's in those of its last map layer, and none of that
// shows.
TEST(ThematicMap, RecomputesAsAFreshDiagram) {
    county_diagram counties;
    ASSERT_NE(counties.tree, nullptr);
    tq_mod_builder& builder = counties.builder;
    kel_owned<kel_data_tree>& tree = counties.tree;

    county_page kept(builder, tree.get());
    kept.run("ALLFROMROOT");
    const std::pair<std::uint16_t, std::uint16_t> steps[] = {{807, 6}, {807, 3}, {802, 3}, {807, 9}};
    for (const auto& [method, classes] : steps) {
        SCOPED_TRACE(std::to_string(method) + " in " + std::to_string(classes));
        kept.quant->set_quant_type(tq_quant_method{method});
        kept.quant->set_class_nb(classes);
        kept.run("NEWPARAM", kept.quant);

        county_page fresh(builder, tree.get());
        fresh.quant->set_quant_type(tq_quant_method{method});
        fresh.quant->set_class_nb(classes);
        fresh.run("ALLFROMROOT");
        EXPECT_EQ(described(*kept.fill->map_drawing()), described(*fresh.fill->map_drawing()));
        EXPECT_EQ(kept.map_layer(), fresh.map_layer());
        EXPECT_EQ(layer_names(kept.page.view), layer_names(fresh.page.view));
    }

    // Then the filling's own parameters: a dashed outline (the clones are
    // made again), a hatch on a fill (the clones restyled, the page's
    // copies repainted, their dashes kept), the hatch gone again (the map
    // objects' own hatch, none, coming back). The hatch goes on the last
    // fill, which the automatic palette keeps as it is while the first has
    // none.
    const auto last_fill = [](tq_mod_fill& fill) {
        return static_cast<kel_gfill*>(fill.fill_list()->last_node()->data);
    };
    const auto hatch_last = [&](tq_mod_fill& fill) {
        kel_gfill* last = last_fill(fill);
        last->set_angles(30, 120);
        last->add_line1(2.0f);
        last->add_line1(1.0f);
        last->set_has_hatch(1);
    };
    const std::pair<const char*, std::function<void(tq_mod_fill&)>> changes[] = {
        {"an outline",
         [](tq_mod_fill& fill) {
             fill.has_stroke = true;
             fill.thickness = 0.25;
             fill.stroke()->add_length(0.02f);
             fill.stroke()->add_length(0.01f);
             fill.stroke()->set_has_dash(1);
         }},
        {"a hatched fill", hatch_last},
        {"the hatch off", [&](tq_mod_fill& fill) { last_fill(fill)->set_has_hatch(0); }}};
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        change(*kept.fill);
        kept.run("NEWPARAM", kept.fill);
        county_page fresh(builder, tree.get());
        fresh.quant->set_quant_type(tq_quant_method::jenks);
        fresh.quant->set_class_nb(9);
        fresh.run("ALLFROMROOT");
        // The same parameters, given the same way.
        fresh.fill->has_stroke = kept.fill->has_stroke;
        fresh.fill->thickness = kept.fill->thickness;
        ASSERT_TRUE(fresh.fill->stroke()->assign(static_cast<const kel_gdash*>(kept.fill->stroke())));
        if (std::string(name) != "an outline") hatch_last(*fresh.fill);
        if (std::string(name) == "the hatch off") last_fill(*fresh.fill)->set_has_hatch(0);
        fresh.run("NEWPARAM", fresh.fill);
        EXPECT_EQ(described(*kept.fill->map_drawing()), described(*fresh.fill->map_drawing()));
        EXPECT_EQ(kept.map_layer(), fresh.map_layer());
        std::size_t hatched = 0;
        for (kel_vect_object* o : *kept.fill->map_drawing()) hatched += o->get_hatch() != nullptr;
        EXPECT_EQ(hatched > 0, std::string(name) == "a hatched fill");
    }
}

// A page recomputed after another class count repaints its copies of the
// filling where they stand (its map layer stays): the page's PDF is, byte
// for byte, the one of a recompute that copies the drawing again, and the
// map layer's the one of a fresh diagram with that count. The whole page is
// the fresh diagram's too, its items and PDF bytes: the legend's and the
// page items' texts are measured at the scale a fresh composition measures
// them at, not at the zoom the last composition's fit left. A new map whose
// rings have the old boxes (each ring starting at another vertex) is copied
// anew: the page shows the new rings and places its texts as a fresh
// diagram on that map does.
TEST(ThematicMap, ARecomputedPageExportsTheBytesOfAFreshOne) {
    county_diagram counties;
    ASSERT_NE(counties.tree, nullptr);
    tq_mod_builder& builder = counties.builder;
    const scratch_folder& folder = counties.folder;

    county_page kept(builder, counties.tree.get()), copied(builder, counties.tree.get());
    kept.run("ALLFROMROOT");
    copied.run("ALLFROMROOT");
    const std::uint64_t first_layer = kept.map_layer_id();
    const std::uint64_t copied_layer = copied.map_layer_id();
    const std::vector<std::string> five = kept.map_layer();
    copied.stir_map_layer();
    for (county_page* p : {&kept, &copied}) {
        p->quant->set_class_nb(7);
        p->run("NEWPARAM", p->quant);
    }
    EXPECT_EQ(kept.map_layer_id(), first_layer);
    EXPECT_NE(copied.map_layer_id(), copied_layer);
    EXPECT_FALSE(kept.map_layer() == five);
    EXPECT_TRUE(kept.map_layer() == copied.map_layer());
    const std::string kept_pdf = kept.pdf_bytes(folder, "kept");
    EXPECT_GT(kept_pdf.size(), 10000u);
    EXPECT_TRUE(kept_pdf == copied.pdf_bytes(folder, "copied")) << "the PDF files differ";

    county_page fresh(builder, counties.tree.get());
    fresh.quant->set_class_nb(7);
    fresh.run("ALLFROMROOT");
    EXPECT_TRUE(kept.map_layer() == fresh.map_layer());
    EXPECT_TRUE(kept.pdf_bytes(folder, "kept_map", true) == fresh.pdf_bytes(folder, "fresh_map", true))
        << "the PDF files differ";
    // The legend's and the page items' texts are measured as the fresh
    // diagram's are, not at the zoom the first composition's fit left.
    EXPECT_TRUE(kept.whole_page() == fresh.whole_page()) << "the page items lie elsewhere";
    EXPECT_TRUE(kept.pdf_bytes(folder, "kept_page") == fresh.pdf_bytes(folder, "fresh_page")) << "the pages differ";

    const std::string turned = write_counties(folder, "nc_turned.vxf", 3);
    ASSERT_FALSE(turned.empty());
    auto* map = dynamic_cast<tq_mod_map*>(kept.g->module_at(1));
    ASSERT_NE(map, nullptr);
    map->set_path(native_path(turned).get(), true, nullptr);
    kept.run("NEWPARAM", map);
    EXPECT_NE(kept.map_layer_id(), first_layer);
    county_page on_turned(builder, counties.tree.get());
    auto* its_map = dynamic_cast<tq_mod_map*>(on_turned.g->module_at(1));
    ASSERT_NE(its_map, nullptr);
    its_map->set_path(native_path(turned).get(), true, nullptr);
    on_turned.quant->set_class_nb(7);
    on_turned.run("ALLFROMROOT");
    EXPECT_TRUE(kept.map_layer() == on_turned.map_layer()) << "the page shows the old rings";
    EXPECT_FALSE(kept.map_layer() == fresh.map_layer());
    EXPECT_TRUE(kept.pdf_bytes(folder, "kept_turned", true) == on_turned.pdf_bytes(folder, "turned", true))
        << "the PDF files differ";
    EXPECT_TRUE(kept.whole_page() == on_turned.whole_page()) << "the page items lie elsewhere";
    EXPECT_TRUE(kept.pdf_bytes(folder, "kept_turned_page") == on_turned.pdf_bytes(folder, "turned_page"))
        << "the pages differ";
}

}  // namespace thematic_map_test

// The vector arrows in a web-map package: the pair file holds every cell
// naming two counties (the diagonal keys included), as the fixture;
// the module's tree and the package name it; a pair file that cannot be
// written fails the export and leaves nothing; a package without
// "dataCollection" is refused. The whole package, written by the
// program's writer over a shapefile of the points, passes xmllint.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/webmap/webmap_package.h"
#include "base/io/path.h"
#include "base/tree/data_tree.h"
#include "engine/factory/module_factory.h"
#include "engine/group/diagram_thread.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/area/page/mod_export.h"
#include "modules/input/map/mod_map.h"
#include "tests/engine/group/worker_support.h"
#include "tests/modules/area/web_package.h"
#include "tests/modules/labels/vector/vect_test_support.h"
#include "tests/support/command_output.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_environment.h"

namespace vect_web_test {

namespace fs = std::filesystem;
using namespace vect_test;
using ostrel_test::command_output;

// Vector arrows that have already run, with the trees an export writes into. The constructor runs
// the module and then saves its tree; run() exports into that tree and the package, so a test can
// call it again over the same state.
struct exported {
    county_vectors d;
    web_package package;
    test_parent* view = nullptr;
    kel_owned<kel_data_tree> module_tree;
    kel_string base{"doc"};

    exported() {
        EXPECT_TRUE(d.run());
        view = make_in<test_parent>(d.g.get());
        kel_string view_name("Displaying 1");
        EXPECT_TRUE(view->set_name(&view_name));
        module_tree.reset(d.vect->save_parameters());
    }
    // The pair file's name is built from base, the word data and the number: doc and 2 give
    // docdata2.txt, in the package's data folder.
    bool run() {
        return d.vect->export_web_map(view, module_tree.get(), package.tree.get(), &package.maps,
                                      package.folder_path.get(), 2, &base);
    }
};

TEST(VectorWeb, PairFileHoldsEveryCellOfTwoCounties) {
    exported e;
    ASSERT_TRUE(e.run());
    // Compared byte for byte, so the order of the rows and the number format count as well.
    EXPECT_EQ(e.package.file_text("data/docdata2.txt"), ostrel_test::fixture_bytes(fixture("vect_web.txt")));
    // The export writes this key into the tree the caller passed; the path is relative to the
    // package folder.
    EXPECT_EQ(string_child(e.module_tree.get(), "xml_datapath"), "data/docdata2.txt");
    kel_data_tree* structure = e.module_tree->find_child_named("xml_datastruct");
    ASSERT_TRUE(structure && structure->is_type(kel_dt_string_list));
    // A single type entry is expected. Children count from 1, so child_at(1) below is the first.
    ASSERT_EQ(structure->child_count(), 1u);
    EXPECT_EQ(text_of(structure->child_at(1)->get_string()), "double");
    const auto entries = web_package::children_named(e.package.tree->find_child_named("dataCollection"), "data");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(string_child(entries[0], "name"), "docdata2.txt");
    EXPECT_EQ(string_child(entries[0], "src"), "data/docdata2.txt");
    // The layer's keys and one plain representation, even when exported twice.
    kel_data_tree* layer = e.package.view_entry()->find_child_named("layer");
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->find_child_named("showLegend")->get_boolean(), 1);
    EXPECT_EQ(layer->find_child_named("mouseOver")->get_boolean(), 1);
    EXPECT_EQ(string_child(layer, "label"), "Vectors");
    // The second run works on the trees the first one filled, so a representation appended without
    // regard to the existing one would give two here.
    ASSERT_TRUE(e.run());
    const auto representations =
        web_package::children_named(e.package.tree->find_child_named("representations"), "representation");
    ASSERT_EQ(representations.size(), 1u);
    EXPECT_EQ(string_child(representations[0], "type"), "stroke");
}

TEST(VectorWeb, FailedWriteOrMissingCollectionFailsTheExport) {
    exported e;
    const std::string blocker = e.package.scratch / "data/docdata2.txt";
    // Writing a file below this path makes docdata2.txt a folder, so the export can't open a file
    // of that name.
    e.package.scratch.write("data/docdata2.txt/kept", "x");
    EXPECT_FALSE(e.run());
    // The blocking folder is the one entry allowed; a temporary or partial file left beside it
    // would make this 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(e.package.scratch / "data"), fs::directory_iterator()), 1);
    EXPECT_EQ(web_package::children_named(e.package.tree->find_child_named("dataCollection"), "data").size(), 0u);
    // Frees the path again, so that the next failure comes from the collection deleted below and
    // not from the write.
    fs::remove_all(blocker);

    kel_data_tree* collection = e.package.tree->find_child_named("dataCollection");
    ASSERT_NE(collection, nullptr);
    (void)e.package.tree->delete_child(collection);
    EXPECT_FALSE(e.run());
}

// The program's own writer: counties (a shapefile of points) -> data
// module -> vectors -> Displaying; its XML files pass xmllint.
TEST(VectorWeb, WholePackagePassesXmllint) {
    scratch_folder dir;
    engine_test::owned_worker w;
    ASSERT_TRUE(w.thread && w.thread->launch());
    tq_mod_builder& builder = ostrel_test::factory();
    w.thread->group()->set_builder(&builder);
    // A shapefile is a set of files with one base name, so the geometry, index and attribute parts
    // are copied together.
    for (const char* ext : {".shp", ".shx", ".dbf"})
        fs::copy_file(surch_test::fixture(std::string("nc_points") + ext), dir / (std::string("nc_points") + ext));
    fs::copy_file(fixture("vect_matrix.txt"), dir / "matrix.txt");
    auto make = [&](dg_family family, dg_module_type type) {
        return builder.create_module(family, type, w.thread->group(), nullptr);
    };
    // The factory returns a general module pointer; a module of another type becomes null in the
    // cast and stops the test at the assertion below.
    auto* map = dynamic_cast<tq_mod_map*>(make(dg_family::map, dg_module_type::none));
    auto* dat = dynamic_cast<tq_mod_dat*>(make(dg_family::data, dg_module_type::none));
    auto* vect = dynamic_cast<tq_mod_vect*>(make(dg_family::representation, dg_module_type::vectors));
    auto* page = dynamic_cast<tq_mod_export*>(make(dg_family::page, dg_module_type::none));
    ASSERT_TRUE(map && dat && vect && page);
    // The matrix type is set before the links below, since vect takes its input from dat as a
    // numeric matrix.
    dat->set_output_type(dg_data_type::numeric_matrix);
    dat->set_file_path(surch_test::native_path(dir / "matrix.txt").get(), true, nullptr);
    dat->link_to_file(true);
    dat->has_header = true;
    dat->column_nb = 1;
    ASSERT_TRUE(map->link_child(dat) && dat->link_child(vect) && vect->link_child(page));
    map->set_path(surch_test::native_path(dir / "nc_points.shp").get(), true, nullptr);
    map->id_column = 1;
    map->name_column = 2;
    // view is declared after the worker and so is destroyed before it. The page is therefore
    // detached with set_view(nullptr) once the package is written, or at once when the run fails,
    // since a failed ASSERT_TRUE returns from the test.
    kel_view_model view;
    view.set_device_area(kel_bounds({0, 0, 0}, {800, 600, 0}));
    page->set_view(&view);
    (void)engine_test::run_to_end(*w.thread, "ALLFROMROOT");
    const bool done = vect->is_done() && page->is_done();
    if (!done) page->set_view(nullptr);
    ASSERT_TRUE(done) << ::testing::PrintToString(messages_of(*vect)) << ::testing::PrintToString(messages_of(*dat))
                      << ::testing::PrintToString(messages_of(*map));

    kel_owned<kel_path> folder = tq_webmap_folder(surch_test::native_path(dir / "flows.tq").get());
    ASSERT_TRUE(folder && folder->create_directories());
    const tq_webmap_page pages[] = {{page, &view}};
    // flows.tq gives the folder flows.tqweb and the base name flows; the pair file, numbered from
    // 0 here, becomes flows_data0.txt.
    const tq_webmap_result r =
        write_webmap_package(folder.get(), pages, w.thread->group(), tq_webmap_base_name(folder.get()), nullptr);
    page->set_view(nullptr);
    ASSERT_TRUE(r.written);
    const std::string package = dir / "flows.tqweb";
    EXPECT_EQ(read_bytes(package + "/data/flows_data0.txt"), ostrel_test::fixture_bytes(fixture("vect_web.txt")));
    // xmllint --noout prints nothing for well-formed files. Its errors go to stderr, hence the
    // 2>&1: without it a broken file would also give empty output.
    EXPECT_EQ(command_output("xmllint --noout " + package + "/params_tq.xml " + package + "/params_tqweb.xml 2>&1"),
              "");
    // The package must list the pair file exactly once; the newline ends the printed count.
    EXPECT_EQ(command_output("xmllint --xpath 'count(//dataCollection/data[@src=\"data/flows_data0.txt\"])' " +
                             package + "/params_tqweb.xml"),
              "1\n");
}

}  // namespace vect_web_test

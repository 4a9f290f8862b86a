// The elevation module's part of a web-map package: a prism scene writes
// nothing; a peak scene writes its identified cells as a VXF map (read back
// through the map reader), its layer and "stroke" representation, and with
// a quantization the data file (identifier, class, classified value) and the
// thresholds file; the package tree passes xmllint.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/error.h"
#include "mapfiles/export/vxf_export.h"
#include "mapfiles/vxf/vxf_file.h"
#include "tests/geometry/device_harness.h"
#include "tests/modules/area/web_package.h"
#include "tests/modules/labels/elevation/elevation_test_support.h"
#include "tests/support/fixtures.h"

namespace elevation_web_test {

using elevation_test::scene_setup;

// Everything one export needs: the package with its trees and scratch folder, a tree for the
// module's own keys and a view named "Displaying 1". The view is created in the caller's group and
// kept as a plain pointer, so this setup is declared after the scene_setup whose group it borrows.
struct package_setup {
    web_package package;
    test_parent* view;
    kel_string base{"doc"};
    kel_owned<kel_data_tree> module_tree = kel_make<kel_data_tree>();

    explicit package_setup(dg_mod_group* g) : view(make_in<test_parent>(g)) {
        kel_string view_name("Displaying 1");
        EXPECT_TRUE(view && view->set_name(&view_name));
        EXPECT_TRUE(module_tree->set_list_type(kel_dt_untyped_list));
        package.maps.write_map = [](const kel_vect_list& list, kel_path& file) {
            // The exporter takes a non-const list while the callback is handed a const one, hence
            // the cast. Its result goes back to the module as the callback's own.
            return export_vect_list_as_vxf(const_cast<kel_vect_list*>(&list), &file);
        };
    }
    bool export_now(tq_mod_3d& m) {
        // The 3 and the base name "doc" end up in the file names: docmap3.vxf for the map,
        // docdata3.txt and docdata3_th.txt for the data.
        return m.export_web_map(view, module_tree.get(), package.tree.get(), &package.maps, package.folder_path.get(),
                                3, &base);
    }
    // Counts files at any depth. Folders are not counted, so a package that holds only empty
    // sub-folders gives 0.
    std::size_t files() const {
        std::size_t n = 0;
        for (const auto& e : std::filesystem::recursive_directory_iterator(package.scratch.path()))
            n += e.is_regular_file();
        return n;
    }
};

TEST(ElevationWeb, PrismSceneWritesNothing) {
    scene_setup s(false, true);
    s.numeric->objects = {{0, 0, 1, "a"}, {2, 0, 1, "b"}};
    s.numeric->values = {1, 2};
    s.classes->thresholds = {0, 1.5, 3};
    s.classes->classes = {1, 2};
    ASSERT_TRUE(s.run());
    package_setup p(s.g.get());
    // False although the scene ran: having nothing to write gives the same result as the failed
    // write in the last test. The two checks below show that neither a file nor a layer was left
    // behind.
    EXPECT_FALSE(p.export_now(*s.m));
    EXPECT_EQ(p.files(), 0u);
    EXPECT_TRUE(web_package::children_named(p.package.view_entry(), "layer").empty());
}

// A 4 x 3 grid under a quantization of the same values, one cell without
// value (its class row "----", its source value "----").
TEST(ElevationWeb, PeakSceneMapDataAndThresholds) {
    scene_setup s(true, true, true);
    // The cells are numbered c1 to c12 in the order of the values, so cell k holds the value k,
    // except c12 with 12.5.
    elevation_test::lay_grid(*s.numeric, 4, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12.5});
    // The sixth flag takes the value away from c6. The list may stop there: c7 to c12 are still
    // expected with their values.
    s.numeric->flags = {0, 0, 0, 0, 0, 1};
    // Three bounds make two classes. The value 5 lies on the middle bound and is given to class 2,
    // the class that starts there.
    s.classes->thresholds = {1, 5, 12.5};
    s.classes->classes = {1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 2};  // one short: the last cell has none
    (void)s.m->title_string()->set_utf8("Relief");
    ASSERT_TRUE(s.run()) << ::testing::PrintToString(messages_of(*s.m));
    package_setup p(s.g.get());
    ASSERT_TRUE(p.export_now(*s.m));

    // The map: the eleven cells with a value, identified.
    const std::string file = p.package.scratch.path() + "/maps/docmap3.vxf";
    kel_owned<kel_vxf_file> reader = kel_make<kel_vxf_file>();
    kel_owned<kel_bstore> store = kel_make<kel_bstore>();
    ASSERT_TRUE(store->open_read_file(file.c_str())) << file;
    tq_object_list read(reader->read_map(store.get()));
    (void)store->close();
    // The store is closed before this check, so a failed read does not leave it open when the
    // assertion returns.
    ASSERT_TRUE(read);
    // A set makes the comparison independent of drawing order; two polygons with the same
    // identifier would count once.
    std::set<std::string> ids;
    for (const kel_vect_object* o : *read) {
        ASSERT_TRUE(o->is_poly());
        // A cell of four corners, closed on its first one, has five points.
        EXPECT_EQ(static_cast<const kel_vpoly*>(o)->count(), 5u);
        if (o->get_id()) ids.insert(utf8(o->get_id()->text));
    }
    EXPECT_EQ(ids, (std::set<std::string>{"c1", "c2", "c3", "c4", "c5", "c7", "c8", "c9", "c10", "c11", "c12"}));
    // The drawn polygons have lost their identifiers.
    for (const kel_vect_object* o : *s.m->map_drawing()) EXPECT_EQ(o->get_id(), nullptr);

    // All twelve cells have a row, even c6, which has no polygon in the map. It loses its class as
    // well as its value, although the class list gives it 2, while c12 lacks only the class.
    EXPECT_EQ(p.package.file_text("data/docdata3.txt"),
              "c1\t1\t1\r\nc2\t1\t2\r\nc3\t1\t3\r\nc4\t1\t4\r\nc5\t2\t5\r\nc6\t----\t----\r\nc7\t2\t7\r\n"
              "c8\t2\t8\r\nc9\t2\t9\r\nc10\t2\t10\r\nc11\t2\t11\r\nc12\t----\t12.5\r\n");
    EXPECT_EQ(p.package.file_text("data/docdata3_th.txt"), "1\r\n5\r\n12.5\r\n");

    kel_data_tree* module_tree = p.module_tree.get();
    // The three paths are relative to the package folder, whereas the layer's "basemap" below is
    // the bare file name.
    EXPECT_EQ(string_child(module_tree, "xml_mappath"), "maps/docmap3.vxf");
    EXPECT_EQ(string_child(module_tree, "xml_datapath"), "data/docdata3.txt");
    EXPECT_EQ(string_child(module_tree, "xml_thresholds"), "data/docdata3_th.txt");
    EXPECT_EQ(elevation_test::child_texts(module_tree->find_child_named("xml_datastruct")),
              (std::vector<std::string>{"integer"}));

    const auto layers = web_package::children_named(p.package.view_entry(), "layer");
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_EQ(string_child(layers[0], "name"), "L1");
    EXPECT_EQ(boolean_child(layers[0], "zoomTarget"), 1);
    EXPECT_EQ(string_child(layers[0], "representation"), "Elevation");
    EXPECT_EQ(string_child(layers[0], "basemap"), "docmap3.vxf");
    EXPECT_EQ(boolean_child(layers[0], "showLegend"), 1);
    EXPECT_EQ(string_child(layers[0], "label"), "Relief");
    const auto representations =
        web_package::children_named(p.package.tree->find_child_named("representations"), "representation");
    ASSERT_EQ(representations.size(), 1u);
    EXPECT_EQ(string_child(representations[0], "type"), "stroke");
    EXPECT_EQ(string_child(representations[0]->find_child_named("stroke"), "color"), "000000");
    EXPECT_EQ(string_child(representations[0]->find_child_named("fill"), "color"), "FFFFFF");
    const auto data = web_package::children_named(p.package.tree->find_child_named("dataCollection"), "data");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(string_child(data[0], "src"), "data/docdata3.txt");

    // The two trees use different writers: plain XML for the package, typed XML for the module's
    // tree. Both files go to the root of the scratch folder.
    for (const auto& [t, name, typed] :
         {std::tuple{p.package.tree.get(), "/package.xml", false}, std::tuple{module_tree, "/module.xml", true}}) {
        kel_path path;
        const std::string xml = p.package.scratch.path() + name;
        ASSERT_TRUE(path.set_native_text(xml.c_str()));
        kel_error errors;
        ASSERT_TRUE(typed ? t->write_xml_typed_file(&path, &errors) : t->write_xml_file(&path, &errors)) << xml;
        std::string lint;
        // Exit status 0 means the file parsed. With --noout the document itself is not printed, so
        // the captured text is the parser's messages, shown when the check fails.
        EXPECT_EQ(run_command("xmllint --noout '" + xml + "'", &lint), 0) << lint;
    }
}

// A data file that cannot be written fails the export.
TEST(ElevationWeb, UnwritableDataFileFails) {
    scene_setup s(true, true);
    elevation_test::lay_grid(*s.numeric, 2, 2, {1, 2, 3, 4});
    s.classes->thresholds = {1, 2, 4};
    s.classes->classes = {1, 1, 2, 2};
    ASSERT_TRUE(s.run());
    package_setup p(s.g.get());
    // The folder goes after the setup and before the export. The scene itself is valid, so the
    // missing folder is what makes the export return false.
    std::filesystem::remove_all(p.package.scratch.path() + "/data");
    EXPECT_FALSE(p.export_now(*s.m));
}

}  // namespace elevation_web_test

// The cartogram's part of a web-map package: its map written as a VXF file
// that reads back with every polygon, its layer's keys, the "stroke"
// representation once, and the package as XML that xmllint accepts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/error.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/export/vxf_export.h"
#include "mapfiles/vxf/vxf_file.h"
#include "modules/area/cartog/mod_cartog.h"
#include "tests/engine/owned_group.h"
#include "tests/geometry/device_harness.h"
#include "tests/modules/area/area_parents.h"
#include "tests/modules/area/web_package.h"

namespace cartog_web_test {

TEST(CartogramWebMap, CountiesMapReadsBackAndThePackageIsWellFormed) {
    owned_group g;
    auto* map = make_in<county_map>(g.get());
    auto* births = make_in<county_indicator>(g.get(), "BIR74");
    auto* cartog = make_in<tq_mod_cartog>(g.get());
    auto* view = make_in<test_parent>(g.get());
    // The view is not linked into the chain; it is only handed to the export, which needs a parent
    // to write for.
    ASSERT_TRUE(map && births && cartog && view && map->link_child(births) && births->link_child(cartog));
    kel_string view_name("Displaying 1");
    ASSERT_TRUE(view->set_name(&view_name));

    web_package package;
    // The package's writer of map files.
    package.maps.write_map = [](const kel_vect_list& list, kel_path& file) {
        // The exporter takes a pointer to a non-const list while the package passes a const one,
        // hence the cast.
        return export_vect_list_as_vxf(const_cast<kel_vect_list*>(&list), &file);
    };
    kel_string base("doc");
    kel_owned<kel_data_tree> module_tree = kel_make<kel_data_tree>();
    ASSERT_TRUE(module_tree->set_list_type(kel_dt_untyped_list));

    // Nothing before a run.
    EXPECT_FALSE(cartog->export_web_map(view, module_tree.get(), package.tree.get(), &package.maps,
                                        package.folder_path.get(), 2, &base));
    // Two passes are enough, because the file is compared with whatever map this run produced, not
    // with a finished cartogram.
    cartog->iter_max = 2;
    cartog->run();
    ASSERT_TRUE(cartog->is_done());
    // Exporting twice into the same package shows that a repeat succeeds and reuses the shared
    // representation instead of adding another.
    for (int twice = 0; twice < 2; ++twice)
        ASSERT_TRUE(cartog->export_web_map(view, module_tree.get(), package.tree.get(), &package.maps,
                                           package.folder_path.get(), 2, &base));

    // The name joins the base "doc", "map" and the number 2 passed to the export, and is relative
    // to the package folder.
    EXPECT_EQ(string_child(module_tree.get(), "xml_mappath"), "maps/docmap2.vxf");
    const auto layers = web_package::children_named(package.view_entry(), "layer");
    ASSERT_GE(layers.size(), 1u);
    EXPECT_EQ(boolean_child(layers[0], "showLegend"), 0);
    EXPECT_EQ(boolean_child(layers[0], "mouseOver"), 1);
    EXPECT_EQ(string_child(layers[0], "representation"), "Cartogram");
    const auto representations =
        web_package::children_named(package.tree->find_child_named("representations"), "representation");
    // Exactly one after two exports; a second entry would mean that the existing "stroke" was not
    // recognised.
    ASSERT_EQ(representations.size(), 1u);
    EXPECT_EQ(string_child(representations[0], "type"), "stroke");
    EXPECT_EQ(string_child(representations[0]->find_child_named("stroke"), "color"), "000000");
    EXPECT_EQ(string_child(representations[0]->find_child_named("fill"), "color"), "FFFFFF");

    // The map file reads back with the cartogram's polygons where they stand.
    const std::string file = package.scratch.path() + "/maps/docmap2.vxf";
    kel_owned<kel_vxf_file> reader = kel_make<kel_vxf_file>();
    kel_owned<kel_bstore> store = kel_make<kel_bstore>();
    ASSERT_TRUE(store->open_read_file(file.c_str())) << file;
    // The list takes ownership of what the reader returns, and the store is closed before the
    // result is checked, so a failed read closes it too.
    tq_object_list read(reader->read_map(store.get()));
    (void)store->close();
    ASSERT_TRUE(read);
    // The counts must agree before the loop, which advances the drawn map's iterator without
    // testing for its end.
    ASSERT_EQ(read->count(), cartog->map_drawing()->count());
    auto drawn = cartog->map_drawing()->begin();
    for (kel_vect_object* object : *read) {
        // Checked before the static cast below, which would not notice an object of another kind.
        ASSERT_TRUE(object->is_poly());
        const auto* a = static_cast<const kel_vpoly*>(object);
        const auto* b = static_cast<const kel_vpoly*>(*drawn++);
        ASSERT_EQ(a->count(), b->count());
        // Objects are compared in drawing order, so the file must keep that order too. With equal
        // point counts, one vertex per polygon is enough to reveal a map that was shifted or
        // scaled on the way.
        EXPECT_NEAR(a->get_point(1).x, b->get_point(1).x, 1e-9);
        EXPECT_NEAR(a->get_point(1).y, b->get_point(1).y, 1e-9);
    }

    kel_path xml;
    ASSERT_TRUE(xml.set_native_text((package.scratch.path() + "/params.xml").c_str()));
    kel_error errors;
    ASSERT_TRUE(package.tree->write_xml_file(&xml, &errors));
    std::string lint;
    // The quotes keep a folder name with spaces in one argument. xmllint returns 0 for well-formed
    // XML; no schema is given, so the keys are covered only by the checks above. Its messages are
    // shown if the check fails.
    EXPECT_EQ(run_command("xmllint --noout '" + package.scratch.path() + "/params.xml'", &lint), 0) << lint;
}

}  // namespace cartog_web_test

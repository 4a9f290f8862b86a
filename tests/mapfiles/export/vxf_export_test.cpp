// Saving an object list as a VXF file on disk.
#include <gtest/gtest.h>

#include "base/io/path.h"
#include "mapfiles/export/vxf_export.h"
#include "tests/mapfiles/mapfiles_support.h"
#include "tests/mapfiles/vxf/vxf_decoder.h"
#include "tests/support/scratch_folder.h"

using namespace mapfiles_test;

// Exports object lists straight to a path, without a dialog, and checks the bytes with the tests'
// own decoder instead of the program's reader. The path is both input and output: the export
// changes its extension, so a caller reads the real file name from it afterwards. The second test
// covers the failures, where the result is false and a file already on disk keeps its content.
TEST(VxfExport, ForcesTheExtensionAndWritesEveryObjectWithLayerValueOne) {
    scratch_folder folder;
    owned_list list = new_list();
    list->append_object(new_layer("L"));
    list->append_object(new_poly({{0, 0}, {1, 2}}, "P"));
    kel_path path;
    ASSERT_TRUE(path.set_native_text(folder.file("regions.map").c_str()));
    ASSERT_TRUE(export_vect_list_as_vxf(list.get(), &path));
    EXPECT_EQ(std::string(path.get_native_text()), folder.file("regions.vxf"));
    EXPECT_EQ(folder.listing(), "regions.vxf;");
    const vxf_test::decoded d = vxf_test::decode(read_bytes(folder.file("regions.vxf")));
    ASSERT_TRUE(d.ok) << d.error;
    EXPECT_EQ(d.layer_value, 1);
    ASSERT_EQ(d.entities.size(), 2u);
    EXPECT_EQ(d.entities[0].kind, 0x1502);

    // An empty list: a valid file with its header and the end record.
    owned_list empty = new_list();
    kel_path second;
    ASSERT_TRUE(second.set_native_text(folder.file("empty").c_str()));
    ASSERT_TRUE(export_vect_list_as_vxf(empty.get(), &second));
    const vxf_test::decoded e = vxf_test::decode(read_bytes(folder.file("empty.vxf")));
    ASSERT_TRUE(e.ok) << e.error;
    // With no objects only the records 1, 2 and 3 and the closing -1 remain, so a record added to
    // every file would show up here.
    EXPECT_EQ(e.record_kinds, (std::vector<std::int16_t>{1, 2, 3, -1}));
}

TEST(VxfExport, AFailedWriteLeavesTheOldFileAndNothingElse) {
    scratch_folder folder;
    const std::string target = folder.write("map.vxf", "the old map");
    owned_list list = new_list();
    // A valid polygon comes before the spoiled one, so the list fails because of its second
    // object, not its first.
    list->append_object(new_poly({{0, 0}, {1, 2}}, "P"));
    kel_vect_object* spoiled = new_poly({{0, 0}, {1, 0}});
    set_data(spoiled, std::vector<std::string>(1001, "v"));
    list->append_object(spoiled);
    kel_path path;
    ASSERT_TRUE(path.set_native_text(target.c_str()));
    EXPECT_FALSE(export_vect_list_as_vxf(list.get(), &path));
    EXPECT_EQ(read_bytes(target), "the old map");
    EXPECT_EQ(folder.listing(), "map.vxf;");

    // No path, no folder to write in.
    kel_path none;
    EXPECT_FALSE(export_vect_list_as_vxf(list.get(), &none));
    kel_path nowhere;
    ASSERT_TRUE(nowhere.set_native_text(folder.file("missing/dir/map.vxf").c_str()));
    // A fresh list with only a valid polygon, so that the missing folder is the one reason left
    // for the failure.
    owned_list small = new_list();
    small->append_object(new_poly({{0, 0}, {1, 2}}));
    EXPECT_FALSE(export_vect_list_as_vxf(small.get(), &nowhere));
}

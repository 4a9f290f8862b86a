// The symbol clouds' part of a web-map package prepared by hand
// (tests/modules/area/web_package.h): the data file against its committed
// fixture, the layer's keys, the plain representation once, the module's
// records, the package tree read back by xmllint, and what makes the
// export fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "base/tree/data_tree.h"
#include "modules/labels/cloud/mod_cloud.h"
#include "tests/modules/area/web_package.h"
#include "tests/modules/labels/cloud/cloud_test_support.h"
#include "tests/support/command_output.h"
#include "tests/support/fixtures.h"

namespace cloud_web_test {

namespace {

using namespace cloud_test;

// Holds a module under two inputs and a package to export into. The constructor only prepares
// them, so a test calls s.run() before export_now(). The member s stays declared before view,
// whose initialiser takes its group from s.
struct cloud_package {
    cloud_setup s;
    web_package package;
    test_parent* view = make_in<test_parent>(s.g.get());
    kel_string base{"doc"};
    kel_owned<kel_data_tree> tree;

    // The view's name ties it to its entry in the package: with another name the export finds no
    // layer and fails.
    cloud_package() {
        kel_string name("Displaying 1");
        EXPECT_TRUE(view->set_name(&name));
        // "c" unavailable in the second input, the fourth without
        // identifier; "t x\r\ny" has a tab and a line end in its identifier.
        auto* p = s.add({2, 3, 4, 5, 1});
        s.add({1.5, 0.25, 2, 3, 7}, {0, 0, 1, 0, 0});
        // Only the first parent gets shapes, because the second takes over the first one's map.
        // Values and flags follow the order of these boxes, so the flag 1 at index 2 marks "c".
        p->shapes = {box("a", 0, 0, 1, 1), box("b", 2, 0, 3, 1), box("c", 4, 0, 5, 1), box("", 6, 0, 7, 1),
                     box("t\tx\r\ny", 8, 0, 9, 1)};
        const kel_string title("Deaths");
        EXPECT_TRUE(s.cloud->prj_title_string()->assign(&title));
    }
    // Saves the parameters afresh on each call, and the export then adds its records to that tree.
    // The reset frees the previous tree, so pointers taken from it end with the next call. A null
    // tree also gives false.
    bool export_now() {
        tree.reset(s.cloud->save_parameters());
        // The number 3 and the base "doc" come back in the file name, data/docdata3.txt.
        return tree && s.cloud->export_web_map(view, tree.get(), package.tree.get(), &package.maps,
                                               package.folder_path.get(), 3, &base);
    }
    kel_data_tree* layer() const { return package.view_entry()->find_child_named("layer"); }
};

}  // namespace

TEST(CloudWeb, DataFileLayerAndTrees) {
    cloud_package p;
    ASSERT_TRUE(p.s.run());
    ASSERT_TRUE(p.export_now());
    EXPECT_EQ(p.package.file_text("data/docdata3.txt"),
              ostrel_test::fixture_bytes(ostrel_test::fixture_file("modules/labels/cloud/web_data.txt")));
    kel_data_tree* layer = p.layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(layer->find_child_named("showLegend")->get_boolean(), 1);
    EXPECT_EQ(layer->find_child_named("mouseOver")->get_boolean(), 1);
    EXPECT_EQ(utf8(layer->find_child_named("label")->get_string()), "Deaths");
    EXPECT_EQ(utf8(p.tree->find_child_named("xml_datapath")->get_string()), "data/docdata3.txt");
    kel_data_tree* structure = p.tree->find_child_named("xml_datastruct");
    ASSERT_NE(structure, nullptr);
    // One entry for each of the two inputs; child_at counts from 1, so child_at(2) is the last.
    ASSERT_EQ(structure->child_count(), 2u);
    EXPECT_EQ(utf8(structure->child_at(2)->get_string()), "double");
    kel_data_tree* data = p.package.tree->find_child_named("dataCollection")->find_child_named("data");
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(utf8(data->find_child_named("name")->get_string()), "docdata3.txt");
    EXPECT_EQ(utf8(data->find_child_named("src")->get_string()), "data/docdata3.txt");

    // The representation is added once per package.
    ASSERT_TRUE(p.export_now());
    // This second export went into the same package tree, so a representation added without
    // looking for an existing one would make two here.
    const auto representations =
        web_package::children_named(p.package.tree->find_child_named("representations"), "representation");
    ASSERT_EQ(representations.size(), 1u);
    EXPECT_EQ(utf8(representations[0]->find_child_named("type")->get_string()), "stroke");
    EXPECT_EQ(representations[0]->find_child_named("fill")->find_child_named("active")->get_boolean(), 0);

    // The package tree as XML is well formed for another reader.
    const std::string xml = p.package.scratch.path() + "/package.xml";
    kel_path file;
    ASSERT_TRUE(file.set_native_text(xml.c_str()));
    ASSERT_TRUE(p.package.tree->write_xml_file(&file, nullptr));
    // With --noout xmllint prints nothing for a well-formed file; 2>&1 brings its error messages
    // into the compared text.
    EXPECT_EQ(ostrel_test::command_output("xmllint --noout " + xml + " 2>&1"), "");
    EXPECT_EQ(ostrel_test::command_output("xmllint --xpath 'count(//representation)' " + xml), "1\n");
}

// Each block builds its own package, so one failure cannot cause the next.
TEST(CloudWeb, FailuresWriteNoHalfFile) {
    {
        SCOPED_TRACE("no layer for the module");
        cloud_package p;
        ASSERT_TRUE(p.s.run());
        // Renamed after a successful run, so the name is all that differs from an export that
        // works.
        kel_string other("Another view");
        EXPECT_TRUE(p.view->set_name(&other));
        EXPECT_FALSE(p.export_now());
    }
    {
        SCOPED_TRACE("the data folder cannot be written");
        cloud_package p;
        ASSERT_TRUE(p.s.run());
        std::filesystem::remove_all(p.package.scratch.path() + "/data");
        EXPECT_FALSE(p.export_now());
        EXPECT_FALSE(std::filesystem::exists(p.package.scratch.path() + "/data/docdata3.txt"));
    }
    {
        SCOPED_TRACE("the module failed");
        cloud_package p;
        // Set before the run because the parents copy their values when they compute. With zeros
        // in both inputs the module does not finish, and the export must then refuse.
        for (cloud_parent* parent : p.s.parents) parent->values = {0, 0, 0, 0, 0};
        EXPECT_FALSE(p.s.run());
        EXPECT_FALSE(p.export_now());
    }
}

}  // namespace cloud_web_test

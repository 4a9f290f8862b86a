// The pie modules' part of a web-map package prepared by hand
// (tests/modules/area/web_package.h): the layer's keys, the plain
// representation once, the data file's rows and its record in the trees,
// and what makes the export fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "base/tree/data_tree.h"
#include "modules/charts/pie/mod_pie.h"
#include "tests/modules/area/web_package.h"
#include "tests/modules/charts/pie/pie_test_support.h"

namespace pie_web_test {

namespace {

struct pie_package {
    pie_setup<tq_mod_pie> s;
    web_package package;
    test_parent* view = make_in<test_parent>(s.g.get());
    kel_string base{"doc"};
    kel_owned<kel_data_tree> tree;

    pie_package() {
        kel_string name("Displaying 1");
        EXPECT_TRUE(view->set_name(&name));
        // "c" has no value in the second input, "d" no identifier, "e" mixed
        // signs; "t" has a tab and a line end in its identifier.
        s.add({1.5, 2, 3, 4, 5, 6}, {0, 0, 0, 0, 0, 0});
        s.add({0.25, 1e-5, 1, 1, -1, 7}, {0, 0, 1, 0, 0, 0});
        s.add({10, 20, 30, 40, 50, 1e12}, {0, 0, 0, 0, 0, 0});
        s.squares(6);
        s.parents[0]->shapes[3].id = "";
        s.parents[0]->shapes[5].id = "t\tx\r\ny";
        const kel_string title("Births");
        EXPECT_TRUE(s.pie->prj_title_string()->assign(&title));
    }
    bool export_now() {
        tree.reset(s.pie->save_parameters());
        return tree && s.pie->export_web_map(view, tree.get(), package.tree.get(), &package.maps,
                                             package.folder_path.get(), 3, &base);
    }
    kel_data_tree* layer() const { return package.view_entry()->find_child_named("layer"); }
    std::vector<kel_data_tree*> representations() const {
        return web_package::children_named(package.tree->find_child_named("representations"), "representation");
    }
};

}  // namespace

TEST(PieWeb, DataFileLayerAndTrees) {
    pie_package p;
    ASSERT_TRUE(p.s.run());
    ASSERT_TRUE(p.export_now());
    EXPECT_EQ(p.package.file_text("data/docdata3.txt"),
              "a\t1.5\t0.25\t10\r\n"
              "b\t2\t1e-05\t20\r\n"
              "t x  y\t6\t7\t1e+12\r\n");
    kel_data_tree* layer = p.layer();
    ASSERT_NE(layer, nullptr);
    EXPECT_EQ(boolean_child(layer, "showLegend"), 1);
    EXPECT_EQ(boolean_child(layer, "mouseOver"), 1);
    EXPECT_EQ(string_child(layer, "label"), "Births");
    EXPECT_EQ(string_child(layer, "data"), "docdata3.txt");
    EXPECT_EQ(string_child(layer, "cols"), "1,2,3");
    EXPECT_EQ(string_child(p.tree.get(), "xml_datapath"), "data/docdata3.txt");
    kel_data_tree* structure = p.tree->find_child_named("xml_datastruct");
    ASSERT_TRUE(structure && structure->is_type(kel_dt_string_list));
    ASSERT_EQ(structure->child_count(), 3u);
    for (std::uint32_t i = 1; i <= 3; ++i) EXPECT_EQ(utf8(structure->child_at(i)->get_string()), "double");
    const auto data = web_package::children_named(p.package.tree->find_child_named("dataCollection"), "data");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(string_child(data[0], "name"), "docdata3.txt");
    EXPECT_EQ(string_child(data[0], "src"), "data/docdata3.txt");
    ASSERT_EQ(p.representations().size(), 1u);
    kel_data_tree* r = p.representations()[0];
    EXPECT_EQ(string_child(r, "name"), "Pie slices");
    EXPECT_EQ(string_child(r, "type"), "stroke");
    for (const char* style : {"stroke", "fill"}) {
        kel_data_tree* node = r->find_child_named(style);
        ASSERT_NE(node, nullptr) << style;
        EXPECT_EQ(boolean_child(node, "active"), 0);
        EXPECT_EQ(node->find_child_named("alpha")->get_integer(), 0);
    }

    // A second export finds the representation and adds none.
    ASSERT_TRUE(p.export_now());
    EXPECT_EQ(p.representations().size(), 1u);
}

TEST(PieWeb, WhatMakesTheExportFail) {
    // A module whose last run failed contributes nothing.
    {
        pie_package p;
        p.s.parents[0]->values = {0, 0, 0, 0, 0, 0};
        p.s.parents[1]->values = {0, 0, 0, 0, 0, 0};
        p.s.parents[2]->values = {0, 0, 0, 0, 0, 0};
        EXPECT_FALSE(p.s.run());
        EXPECT_FALSE(p.export_now());
        EXPECT_FALSE(std::filesystem::exists(p.package.scratch.path() + "/data/docdata3.txt"));
    }
    // A data folder that cannot take the file: false, no record of it.
    {
        pie_package p;
        ASSERT_TRUE(p.s.run());
        std::filesystem::remove_all(p.package.scratch.path() + "/data");
        std::ofstream(p.package.scratch.path() + "/data") << "a file";
        EXPECT_FALSE(p.export_now());
        EXPECT_EQ(p.tree->find_child_named("xml_datapath"), nullptr);
        EXPECT_TRUE(web_package::children_named(p.package.tree->find_child_named("dataCollection"), "data").empty());
    }
    // A package without the module's layer.
    {
        pie_package p;
        ASSERT_TRUE(p.s.run());
        kel_string other("Displaying 2");
        ASSERT_TRUE(p.view->set_name(&other));
        EXPECT_FALSE(p.export_now());
    }
}

}  // namespace pie_web_test

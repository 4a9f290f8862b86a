// The outlines module's part of a web-map package: the layer's keys, the
// "stroke" representation once per package, and the package and module
// trees as XML that xmllint accepts.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "base/text/error.h"
#include "modules/area/dress/mod_dress.h"
#include "tests/geometry/device_harness.h"
#include "tests/modules/area/dress/dress_test_support.h"
#include "tests/modules/area/web_package.h"

namespace {

using texts = std::vector<std::string>;

// An outlines module over a map of three boxes, and the view it is drawn
// in.
struct dress_package {
    dress_setup s;
    web_package package;
    test_parent* view = make_in<test_parent>(s.g.get());
    kel_string base{"doc"};

    dress_package() {
        kel_string view_name("Displaying 1");
        EXPECT_TRUE(view->set_name(&view_name));
        s.maps[0]->count = 3;
    }
    bool export_now(kel_data_tree* module_tree, std::uint16_t number = 1) {
        return s.dress->export_web_map(view, module_tree, package.tree.get(), &package.maps, package.folder_path.get(),
                                       number, &base);
    }
    kel_data_tree* layer() const { return web_package::children_named(package.view_entry(), "layer").front(); }
    std::vector<kel_data_tree*> representations() const {
        return web_package::children_named(package.tree->find_child_named("representations"), "representation");
    }
};

int integer_child(kel_data_tree* node, const char* key) {
    kel_data_tree* c = node ? node->find_child_named(key) : nullptr;
    return c && c->is_type(kel_dt_integer) ? c->get_integer() : -1;
}

// Written to a file as XML and checked by xmllint.
void expect_well_formed(kel_data_tree* tree, const std::string& file, bool typed) {
    kel_path path;
    ASSERT_TRUE(path.set_native_text(file.c_str()));
    kel_error errors;
    ASSERT_TRUE(typed ? tree->write_xml_typed_file(&path, &errors) : tree->write_xml_file(&path, &errors)) << file;
    std::string lint;
    EXPECT_EQ(run_command("xmllint --noout '" + file + "'", &lint), 0) << lint;
}

// Two exports of the same module in one package: one "stroke"
// representation with the outline and the flat fill, colours as six
// upper-case hexadecimal digits; both trees are well-formed XML.
TEST(DressWeb, OneStrokeRepresentationPerPackage) {
    dress_package d;
    d.s.dress->stroke()->color = kel_color_pool_get_rgb(0xC8, 0x0A, 0x1E);
    d.s.dress->size = 0.75;
    d.s.dress->has_fill = true;
    d.s.dress->fill()->color = kel_color_pool_get_rgb(0xF4, 0xEE, 0x0B);
    ASSERT_TRUE(d.s.run());
    kel_owned<kel_data_tree> tree(d.s.dress->save_parameters());
    ASSERT_TRUE(d.export_now(tree.get()));
    ASSERT_TRUE(d.export_now(tree.get()));
    EXPECT_EQ(string_child(tree.get(), "xml_mappath"), "maps/docmap1.vxf");
    EXPECT_EQ(d.package.written.size(), 2u);

    const auto representations = d.representations();
    ASSERT_EQ(representations.size(), 1u);
    kel_data_tree* style = representations[0];
    EXPECT_EQ(child_names(style), (texts{"name", "type", "stroke", "fill"}));
    EXPECT_EQ(string_child(style, "name"), "Outlines");
    EXPECT_EQ(string_child(style, "type"), "stroke");
    kel_data_tree* stroke = style->find_child_named("stroke");
    EXPECT_EQ(child_names(stroke), (texts{"active", "alpha", "weight", "unit", "color"}));
    EXPECT_EQ(boolean_child(stroke, "active"), 1);
    EXPECT_EQ(integer_child(stroke, "alpha"), 100);
    EXPECT_EQ(stroke->find_child_named("weight")->get_double(), 0.75);
    EXPECT_EQ(string_child(stroke, "unit"), "mapunit");
    EXPECT_EQ(string_child(stroke, "color"), "C80A1E");
    kel_data_tree* fill = style->find_child_named("fill");
    EXPECT_EQ(child_names(fill), (texts{"active", "flat", "flat"}));
    EXPECT_EQ(boolean_child(fill, "active"), 1);
    EXPECT_EQ(boolean_child(fill, "flat"), 1);
    kel_data_tree* flat = fill->child_at(3);
    EXPECT_TRUE(flat->is_type(kel_dt_untyped_list));
    EXPECT_EQ(child_names(flat), (texts{"color", "alpha"}));
    EXPECT_EQ(string_child(flat, "color"), "F4EE0B");
    EXPECT_EQ(integer_child(flat, "alpha"), 100);
    const std::regex hex("^[0-9A-F]{6}$");
    for (const std::string& colour : {string_child(stroke, "color"), string_child(flat, "color")})
        EXPECT_TRUE(std::regex_match(colour, hex)) << colour;

    expect_well_formed(d.package.tree.get(), d.package.scratch.file("package.xml"), false);
    expect_well_formed(tree.get(), d.package.scratch.file("params_tq1.xml"), true);
}

// Switched off, the outline and the fill are inactive and transparent; the
// colours still travel.
TEST(DressWeb, SwitchedOffStylesAreTransparent) {
    dress_package d;
    d.s.dress->has_stroke = false;
    d.s.dress->size = 2;
    ASSERT_TRUE(d.s.run());
    kel_owned<kel_data_tree> tree(d.s.dress->save_parameters());
    ASSERT_TRUE(d.export_now(tree.get()));
    kel_data_tree* stroke = d.representations().at(0)->find_child_named("stroke");
    EXPECT_EQ(boolean_child(stroke, "active"), 0);
    EXPECT_EQ(integer_child(stroke, "alpha"), 0);
    EXPECT_EQ(stroke->find_child_named("weight")->get_double(), 2.0);
    EXPECT_EQ(string_child(stroke, "color"), "000000");
    kel_data_tree* fill = d.representations().at(0)->find_child_named("fill");
    EXPECT_EQ(boolean_child(fill, "active"), 0);
    EXPECT_EQ(boolean_child(fill, "flat"), 1);
    EXPECT_EQ(string_child(fill->child_at(3), "color"), "FFFFFF");
    EXPECT_EQ(integer_child(fill->child_at(3), "alpha"), 0);
}

// The layer: the legend switch, the mouse-over, and with the legend shown
// the title as label, else the legend text, else the base's label.
TEST(DressWeb, LayerLabel) {
    struct label_case {
        const char* name;
        bool shown;
        const char* title;
        const char* text;
        const char* label;
    };
    const std::vector<label_case> cases = {
        {"title", true, "Borders", "Counties", "Borders"},
        {"no title", true, "", "Counties", "Counties"},
        {"neither", true, "", "", "Outlines"},
        {"legend hidden", false, "Borders", "Counties", "Outlines"},
    };
    for (const label_case& c : cases) {
        SCOPED_TRACE(c.name);
        dress_package d;
        d.s.dress->show_caption = c.shown;
        (void)d.s.dress->title()->set_utf8(c.title);
        (void)d.s.dress->user_text()->set_utf8(c.text);
        ASSERT_TRUE(d.s.run());
        kel_owned<kel_data_tree> tree(d.s.dress->save_parameters());
        ASSERT_TRUE(d.export_now(tree.get()));
        EXPECT_EQ(boolean_child(d.layer(), "showLegend"), c.shown ? 1 : 0);
        EXPECT_EQ(boolean_child(d.layer(), "mouseOver"), 1);
        EXPECT_EQ(string_child(d.layer(), "label"), c.label);
        // The second export finds the layer by the module's name; the
        // label set from the title stays.
        ASSERT_TRUE(d.export_now(tree.get()));
        EXPECT_EQ(string_child(d.layer(), "label"), c.label);
        EXPECT_EQ(d.representations().size(), 1u);
    }
}

// Without the module's layer or the representations the export fails;
// so does a module whose map cannot be written.
TEST(DressWeb, MissingPartsOfThePackage) {
    {
        dress_package d;
        ASSERT_NE(d.package.tree->delete_child(d.package.tree->find_child_named("representations")), nullptr);
        kel_owned<kel_data_tree> tree(d.s.dress->save_parameters());
        EXPECT_FALSE(d.export_now(tree.get()));
    }
    {
        dress_package d;
        ASSERT_NE(d.package.tree->delete_child(d.package.tree->find_child_named("layerCollection")), nullptr);
        kel_owned<kel_data_tree> tree(d.s.dress->save_parameters());
        EXPECT_FALSE(d.export_now(tree.get()));
        EXPECT_TRUE(d.representations().empty());
    }
    {
        dress_package d;
        d.package.maps.write_map = nullptr;
        kel_owned<kel_data_tree> tree(d.s.dress->save_parameters());
        EXPECT_FALSE(d.export_now(tree.get()));
        EXPECT_TRUE(d.representations().empty());
    }
}

}  // namespace

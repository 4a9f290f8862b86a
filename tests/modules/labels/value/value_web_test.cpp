// The value labels module's part of a web-map package: the data file by
// label kind and input type (tabs and line ends in the texts as blanks),
// the classified value after a quantization's class, the layer's and the
// module's keys, the "value" representation once per package, and the
// trees as XML that xmllint accepts.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/text/error.h"
#include "modules/labels/value/mod_value.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/geometry/device_harness.h"
#include "tests/modules/area/web_package.h"
#include "tests/modules/labels/value/value_test_support.h"
#include "tests/support/fixtures.h"

namespace value_web_test {

using value_test::label_parent;
using value_test::map_object;
using texts = std::vector<std::string>;

// A value labels module under a parent of that type, and the view it is
// drawn in.
struct value_package {
    owned_group g;
    web_package package;
    label_parent* parent;
    tq_mod_value* labels = make_in<tq_mod_value>(g.get());
    test_parent* view = make_in<test_parent>(g.get());
    kel_string base{"doc"};

    explicit value_package(dg_data_type kind) : parent(make_in<label_parent>(g.get(), kind)) {
        kel_string view_name("Displaying 1");
        EXPECT_TRUE(view->set_name(&view_name));
        EXPECT_TRUE(parent && labels && parent->link_child(labels));
    }
    bool run() {
        labels->run();
        return labels->is_done();
    }
    bool export_now(kel_data_tree* module_tree, std::uint16_t number = 2) {
        return labels->export_web_map(view, module_tree, package.tree.get(), &package.maps, package.folder_path.get(),
                                      number, &base);
    }
    kel_data_tree* layer() const { return web_package::children_named(package.view_entry(), "layer").front(); }
    std::vector<kel_data_tree*> representations() const {
        return web_package::children_named(package.tree->find_child_named("representations"), "representation");
    }
};

std::string structure_of(kel_data_tree* tree) {
    kel_data_tree* s = tree->find_child_named("xml_datastruct");
    if (!s || !s->is_type(kel_dt_string_list) || s->child_count() != 1) return "<none>";
    return utf8(s->child_at(1)->get_string());
}

// The data file by label kind and input type: the value alone (short form,
// no fixed text), the name, the identifier; "----" for what is missing;
// tabs, carriage returns and line feeds inside identifiers, names and texts
// written as blanks; CR LF ends each row and nothing else.
TEST(ValueWeb, DataFileByKindAndType) {
    struct file_case {
        const char* what;
        dg_data_type kind;
        bool name, id;
        const char* expected;
        const char* structure;
    };
    const file_case cases[] = {
        {"numbers", dg_data_type::numeric, false, false, "a\t1234.5\r\nb c\t----\r\nd\t1.2e-05\r\n", "double"},
        {"texts", dg_data_type::text, false, false, "a\tx y\r\nb c\t----\r\nd\t z \r\n", "string"},
        {"class names", dg_data_type::qualitative, false, false, "a\tlow\r\nb c\t----\r\nd\tl m\r\n", "string"},
        {"names", dg_data_type::numeric, true, false, "a\tAl pha\r\nb c\tB\r\nd\t----\r\n", "string"},
        {"identifiers", dg_data_type::numeric, false, true, "a\ta\r\nb c\tb c\r\nd\td\r\n", "string"},
    };
    for (const file_case& c : cases) {
        SCOPED_TRACE(c.what);
        value_package d(c.kind);
        // An object without identifier is left out of the file.
        d.parent->objects = {{0, 0, "a", "Al\tpha"}, {1, 0, "b\tc", "B"}, {2, 0, ""}, {3, 0, "d"}};
        d.parent->values = {1234.5, 7, 8, 0.000012};
        d.parent->flags = {0, 1, 0, 0};
        d.parent->texts = c.kind == dg_data_type::text ? texts{"x\ry", "q", "r", " z "} : texts{"low", "l\nm"};
        d.parent->classes = {1, 2, 1, 2};
        d.labels->val_data = !c.name && !c.id;
        d.labels->val_name = c.name;
        d.labels->val_id = c.id;
        ASSERT_TRUE(d.labels->add_text()->set_utf8("units"));
        ASSERT_TRUE(d.run());
        kel_owned<kel_data_tree> tree(d.labels->save_parameters());
        ASSERT_TRUE(d.export_now(tree.get()));
        EXPECT_EQ(d.package.file_text("data/docdata2.txt"), c.expected);
        EXPECT_EQ(structure_of(tree.get()), c.structure);
    }
}

// Labels on a quantization's classes: the class, then the value it
// classified (short form, "----" when missing); read against the counties'
// births as GDAL wrote them, each class holding a run of the values.
TEST(ValueWeb, QuantizationParentWritesTheClassifiedValue) {
    owned_group g;
    web_package package;
    label_parent* data = make_in<label_parent>(g.get(), dg_data_type::numeric);
    tq_mod_quant* quant = make_in<tq_mod_quant>(g.get());
    tq_mod_value* labels = make_in<tq_mod_value>(g.get());
    test_parent* view = make_in<test_parent>(g.get());
    kel_string view_name("Displaying 1");
    ASSERT_TRUE(view->set_name(&view_name));
    std::vector<std::pair<std::string, std::string>> expected;  // code, births
    std::istringstream in(ostrel_test::fixture_bytes(ostrel_test::fixture_file("modules/labels/nc_labels.txt")));
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> f;
        std::istringstream fields(line);
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        if (f.size() != 10 || line[0] == '#') continue;
        data->objects.push_back({std::stod(f[2]), std::stod(f[3]), f[0], f[1]});
        data->values.push_back(std::stod(f[4]));
        expected.emplace_back(f[0], f[4]);
    }
    ASSERT_EQ(expected.size(), 100u);
    // The first county has no value.
    data->flags.assign(100, 0);
    data->flags[0] = 1;
    quant->set_quant_type(tq_quant_method::equal_widths);
    quant->set_class_nb(4);
    ASSERT_TRUE(data->link_child(quant) && quant->link_child(labels));
    labels->run();
    ASSERT_TRUE(labels->is_done());
    EXPECT_EQ(labels->input_kind(), tq_value_input::quantified);
    kel_owned<kel_data_tree> tree(labels->save_parameters());
    kel_string base("nc");
    ASSERT_TRUE(labels->export_web_map(view, tree.get(), package.tree.get(), &package.maps, package.folder_path.get(),
                                       1, &base));
    const std::string file = package.file_text("data/ncdata1.txt");
    std::vector<std::vector<std::string>> rows;
    std::size_t start = 0;
    for (std::size_t end; (end = file.find("\r\n", start)) != std::string::npos; start = end + 2) {
        std::vector<std::string> f;
        std::istringstream fields(file.substr(start, end - start));
        for (std::string field; std::getline(fields, field, '\t');) f.push_back(field);
        rows.push_back(f);
    }
    EXPECT_EQ(start, file.size());
    ASSERT_EQ(rows.size(), 100u);
    EXPECT_EQ(rows[0], (texts{expected[0].first, "----", "----"}));
    std::vector<std::pair<double, int>> classed;
    for (std::size_t k = 1; k < rows.size(); ++k) {
        ASSERT_EQ(rows[k].size(), 3u);
        EXPECT_EQ(rows[k][0], expected[k].first);
        EXPECT_EQ(rows[k][2], expected[k].second);
        classed.emplace_back(std::stod(rows[k][2]), std::stoi(rows[k][1]));
    }
    // Classes 1 to 4, in the order of the values.
    std::sort(classed.begin(), classed.end());
    EXPECT_EQ(classed.front().second, 1);
    EXPECT_EQ(classed.back().second, 4);
    for (std::size_t k = 1; k < classed.size(); ++k) EXPECT_LE(classed[k - 1].second, classed[k].second);
    EXPECT_EQ(structure_of(tree.get()), "integer");
    kel_data_tree* layer = web_package::children_named(package.view_entry(), "layer").front();
    kel_data_tree* cols = layer->find_child_named("cols");
    ASSERT_TRUE(cols && cols->is_type(kel_dt_integer));
    EXPECT_EQ(cols->get_integer(), 1);
}

// The module's and the layer's keys, one "value" representation per
// package with its elements, filter and font; both trees well-formed XML.
TEST(ValueWeb, KeysAndRepresentation) {
    value_package d(dg_data_type::numeric);
    d.parent->objects = {{0, 0, "a"}, {4, 3, "b"}};
    d.parent->values = {1, 2};
    d.labels->prj_show_caption = true;
    ASSERT_TRUE(d.labels->prj_title_string()->set_utf8("Births"));
    d.labels->is_transparant = false;
    d.labels->back_color()->color = kel_color_pool_get_rgb(0xF4, 0xEE, 0x0B);
    d.labels->stroke()->color = kel_color_pool_get_rgb(0xC8, 0x0A, 0x1E);
    ASSERT_TRUE(d.labels->val_font()->set_utf8("family:Liberation Serif-face:Bold-size:12"));
    ASSERT_TRUE(d.run());
    kel_owned<kel_data_tree> tree(d.labels->save_parameters());
    ASSERT_TRUE(d.export_now(tree.get()));
    EXPECT_EQ(string_child(tree.get(), "xml_mappath"), "maps/docmap2.vxf");
    EXPECT_EQ(string_child(tree.get(), "xml_datapath"), "data/docdata2.txt");
    const auto data = web_package::children_named(d.package.tree->find_child_named("dataCollection"), "data");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(string_child(data[0], "name"), "docdata2.txt");
    EXPECT_EQ(string_child(data[0], "src"), "data/docdata2.txt");
    kel_data_tree* layer = d.layer();
    EXPECT_EQ(boolean_child(layer, "showLegend"), 1);
    EXPECT_EQ(string_child(layer, "label"), "Births");
    EXPECT_EQ(string_child(layer, "data"), "docdata2.txt");
    EXPECT_EQ(string_child(layer, "representation"), "Values");

    auto representations = d.representations();
    ASSERT_EQ(representations.size(), 1u);
    kel_data_tree* r = representations[0];
    EXPECT_EQ(child_names(r), (texts{"name", "type", "elements", "filter", "font"}));
    EXPECT_EQ(string_child(r, "type"), "value");
    kel_data_tree* elements = r->find_child_named("elements");
    EXPECT_EQ(child_names(elements), (texts{"showID", "showName", "showData", "showBackground"}));
    EXPECT_EQ(boolean_child(elements, "showData"), 1);
    EXPECT_EQ(boolean_child(elements, "showName"), 0);
    EXPECT_EQ(boolean_child(elements, "showBackground"), 1);
    kel_data_tree* filter = r->find_child_named("filter");
    EXPECT_EQ(boolean_child(filter, "active"), 1);
    EXPECT_EQ(string_child(filter, "color"), "000000");
    kel_data_tree* font = r->find_child_named("font");
    EXPECT_EQ(child_names(font),
              (texts{"backgroundColor", "textColor", "size", "unit", "family", "alpha", "autosize"}));
    EXPECT_EQ(string_child(font, "backgroundColor"), "F4EE0B");
    EXPECT_EQ(string_child(font, "textColor"), "C80A1E");
    EXPECT_DOUBLE_EQ(value_test::double_of(font, "size"), d.labels->val_size);
    EXPECT_EQ(string_child(font, "unit"), "mapunit");
    EXPECT_EQ(string_child(font, "family"), "Liberation Serif");
    EXPECT_EQ(string_child(font, "alpha"), "100");
    EXPECT_EQ(string_child(font, "autosize"), "Y");

    // A second export: its data, no second representation; the hidden
    // legend leaves the layer's label to the module's name.
    d.labels->prj_show_caption = false;
    kel_owned<kel_data_tree> again(d.labels->save_parameters());
    ASSERT_TRUE(d.export_now(again.get(), 3));
    EXPECT_EQ(d.representations().size(), 1u);
    const auto layers = web_package::children_named(d.package.view_entry(), "layer");
    ASSERT_EQ(layers.size(), 2u);
    EXPECT_EQ(boolean_child(layers[1], "showLegend"), 0);
    EXPECT_EQ(string_child(layers[1], "label"), "Values");

    for (const auto& [t, name, typed] :
         {std::tuple{d.package.tree.get(), "/package.xml", false}, std::tuple{tree.get(), "/module.xml", true}}) {
        kel_path path;
        const std::string file = d.package.scratch.path() + name;
        ASSERT_TRUE(path.set_native_text(file.c_str()));
        kel_error errors;
        ASSERT_TRUE(typed ? t->write_xml_typed_file(&path, &errors) : t->write_xml_file(&path, &errors)) << file;
        std::string lint;
        EXPECT_EQ(run_command("xmllint --noout '" + file + "'", &lint), 0) << lint;
    }
}

// Without the package's collections, or when the data file cannot be
// written, the export fails and adds no data entry nor representation.
TEST(ValueWeb, FailuresAnswerFalse) {
    for (const char* missing : {"dataCollection", "representations"}) {
        SCOPED_TRACE(missing);
        value_package d(dg_data_type::numeric);
        d.parent->objects = {{0, 0, "a"}};
        d.parent->values = {1};
        ASSERT_TRUE(d.run());
        ASSERT_NE(d.package.tree->delete_child(d.package.tree->find_child_named(missing)), nullptr);
        kel_owned<kel_data_tree> tree(d.labels->save_parameters());
        EXPECT_FALSE(d.export_now(tree.get()));
        EXPECT_FALSE(std::filesystem::exists(d.package.scratch.path() + "/data/docdata2.txt"));
    }
    for (const bool folder_is_file : {false, true}) {
        SCOPED_TRACE(folder_is_file ? "data is a file" : "no data folder");
        value_package d(dg_data_type::numeric);
        d.parent->objects = {{0, 0, "a"}};
        d.parent->values = {1};
        ASSERT_TRUE(d.run());
        std::filesystem::remove_all(d.package.scratch.path() + "/data");
        if (folder_is_file) std::ofstream(d.package.scratch.path() + "/data") << "x";
        kel_owned<kel_data_tree> tree(d.labels->save_parameters());
        EXPECT_FALSE(d.export_now(tree.get()));
        EXPECT_EQ(string_child(tree.get(), "xml_datapath"), "<none>");
        EXPECT_EQ(d.representations().size(), 0u);
        EXPECT_EQ(d.package.tree->find_child_named("dataCollection")->child_count(), 0u);
    }
}

}  // namespace value_web_test

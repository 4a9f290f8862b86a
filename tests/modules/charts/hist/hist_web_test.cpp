// The histogram's part of a web-map package: the data file (against the
// file R writes from the county table), the nodes that describe it, the
// plain representation once, and the package as XML that xmllint accepts.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "base/text/error.h"
#include "modules/charts/hist/mod_hist.h"
#include "tests/geometry/device_harness.h"
#include "tests/modules/area/web_package.h"
#include "tests/modules/charts/hist/hist_test_support.h"

namespace hist_web_test {

using hist_test::hist_setup;
using texts = std::vector<std::string>;

// Extends the map, inputs and histogram of hist_setup with a package to export into and a second
// map module that serves as the exported view. The view lives in the same group but is not linked
// to the histogram. The base class is built first, so the group exists when the view is made in
// it.
struct web_setup : hist_setup {
    web_package package;
    hist_test::chart_map* view = make_in<hist_test::chart_map>(g.get());
    kel_string base{"doc"};

    web_setup() {
        kel_string name("Displaying 1");
        EXPECT_TRUE(view->set_name(&name));
    }
    // The number goes into the name of the data file: with the base "doc", 2 gives
    // data/docdata2.txt and 4 gives data/docdata4.txt. A test that exports twice passes a new
    // number so that the first file stays as it was.
    bool export_now(kel_data_tree* module_tree, std::uint16_t number = 2) {
        return hist->export_web_map(view, module_tree, package.tree.get(), &package.maps, package.folder_path.get(),
                                    number, &base);
    }
    // Takes the first layer of the view's entry, so an export that adds one has to come first:
    // front() needs a non-empty list.
    kel_data_tree* layer() const { return web_package::children_named(package.view_entry(), "layer").front(); }
    std::vector<kel_data_tree*> representations() const {
        return web_package::children_named(package.tree->find_child_named("representations"), "representation");
    }
};

// Binary mode keeps the line ends as stored, so the comparison is byte for byte. A file that
// cannot be read gives an empty string, which the caller has to rule out.
std::string fixture_text(const char* name) {
    std::ifstream in(ostrel_test::fixture_file(name), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(HistogramWeb, CountyDataFileEqualsTheReferenceAndThePackageIsWellFormed) {
    web_setup s;
    for (const char* column : {"BIR74", "SID74", "NWBIR74"}) s.add_column(column);
    ASSERT_TRUE(s.run()) << s.error();
    // The caller owns the saved tree. The export adds the path and the column types of the data
    // file to it, so it is saved before the export and read after it.
    kel_owned<kel_data_tree> tree(s.hist->save_parameters());
    ASSERT_TRUE(s.export_now(tree.get()));
    const std::string expected = fixture_text("modules/charts/nc_histogram_web.txt");
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(s.package.file_text("data/docdata2.txt"), expected);

    EXPECT_EQ(string_child(tree.get(), "xml_datapath"), "data/docdata2.txt");
    kel_data_tree* structure = tree->find_child_named("xml_datastruct");
    ASSERT_TRUE(structure && structure->is_type(kel_dt_string_list));
    ASSERT_EQ(structure->child_count(), 3u);
    // One type per input column; the identifier that starts each line of the data file has no
    // entry. Children count from 1.
    for (std::uint32_t i = 1; i <= 3; ++i) EXPECT_EQ(utf8(structure->child_at(i)->get_string()), "double");
    const auto data = web_package::children_named(s.package.tree->find_child_named("dataCollection"), "data");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(string_child(data[0], "name"), "docdata2.txt");
    EXPECT_EQ(string_child(data[0], "src"), "data/docdata2.txt");
    kel_data_tree* layer = s.layer();
    EXPECT_EQ(boolean_child(layer, "showLegend"), 1);
    EXPECT_EQ(boolean_child(layer, "mouseOver"), 1);
    EXPECT_EQ(string_child(layer, "label"), "Histograms");
    EXPECT_EQ(string_child(layer, "data"), "docdata2.txt");
    // Columns are numbered from 1 in the order of the inputs, and the identifier is not listed.
    EXPECT_EQ(string_child(layer, "cols"), "1,2,3");

    auto representations = s.representations();
    ASSERT_EQ(representations.size(), 1u);
    EXPECT_EQ(child_names(representations[0]), (texts{"name", "type", "stroke", "fill"}));
    EXPECT_EQ(string_child(representations[0], "type"), "stroke");
    for (const char* part : {"stroke", "fill"}) {
        kel_data_tree* node = representations[0]->find_child_named(part);
        EXPECT_EQ(child_names(node), (texts{"active", "alpha"}));
        EXPECT_EQ(boolean_child(node, "active"), 0);
    }

    // A second export: its own data, no second representation.
    kel_owned<kel_data_tree> again(s.hist->save_parameters());
    ASSERT_TRUE(s.export_now(again.get(), 3));
    EXPECT_EQ(s.representations().size(), 1u);

    // Both trees as XML, checked by xmllint.
    for (auto [node, name] : {std::pair{s.package.tree.get(), "package.xml"}, std::pair{tree.get(), "module.xml"}}) {
        // The scratch folder belongs to the package, so it is there as long as the setup lives.
        const std::string file = s.package.scratch.path() + "/" + name;
        kel_path path;
        ASSERT_TRUE(path.set_native_text(file.c_str()));
        kel_error errors;
        ASSERT_TRUE(node->write_xml_file(&path, &errors)) << file;
        std::string lint;
        EXPECT_EQ(run_command("xmllint --noout '" + file + "'", &lint), 0) << lint;
    }
}

// Numbers in the short form; a flagged entity, one without identifier and
// one whose value is not finite have no line; tabs and line ends in an
// identifier become blanks; without the legend shown the layer is still
// labelled.
TEST(HistogramWeb, ShortNumbersSkippedEntitiesAndFlatIdentifiers) {
    web_setup s;
    // The fourth box has an empty identifier, which chart_map does not set at all.
    s.map->boxes = {{"a"}, {"b\tc\r\nd"}, {"e"}, {""}, {"f"}};
    auto* one = s.add_input("one");
    // Value by value: "a" is written as 5e-05, the second box as 12.5, "e" is flagged, the fourth
    // has no identifier and "f" is not a number, so two lines remain. In the second identifier the
    // tab, the carriage return and the line feed each become a blank of their own, hence two
    // blanks before "d".
    one->list = {0.00005, 12.5, 1, 2, std::nan("")};
    one->flag_list = {0, 0, 1, 0, 0};
    s.hist->show_caption = false;
    ASSERT_TRUE(s.run()) << s.error();
    kel_owned<kel_data_tree> tree(s.hist->save_parameters());
    ASSERT_TRUE(s.export_now(tree.get()));
    EXPECT_EQ(s.package.file_text("data/docdata2.txt"), "a\t5e-05\r\nb c  d\t12.5\r\n");
    EXPECT_EQ(string_child(s.layer(), "cols"), "1");
    EXPECT_EQ(boolean_child(s.layer(), "showLegend"), 0);
    EXPECT_EQ(string_child(s.layer(), "label"), "Histograms");

    // Now "e" carries no flag and "f" has a finite value, so both get a line; the value 2 still
    // has none, as its box has no identifier. run() clears the map and the inputs first, which
    // makes the new lists count.
    s.inputs[0]->list = {3, 12.5, 1, 2, 4};
    s.inputs[0]->flag_list = {};
    ASSERT_TRUE(s.run()) << s.error();
    kel_owned<kel_data_tree> again(s.hist->save_parameters());
    ASSERT_TRUE(s.export_now(again.get(), 4));
    EXPECT_EQ(s.package.file_text("data/docdata4.txt"), "a\t3\r\nb c  d\t12.5\r\ne\t1\r\nf\t4\r\n");
}

// A data file that cannot be written answers false and adds no data entry.
TEST(HistogramWeb, UnwritableDataFileFails) {
    web_setup s;
    s.map->boxes = {{"a"}};
    s.add_input("one")->list = {1};
    ASSERT_TRUE(s.run()) << s.error();
    // With a plain file in place of the folder, no file can be opened below that path, whatever
    // rights the user running the test has.
    std::filesystem::remove_all(s.package.scratch.path() + "/data");
    std::ofstream(s.package.scratch.path() + "/data") << "a file where the folder was";
    kel_owned<kel_data_tree> tree(s.hist->save_parameters());
    EXPECT_FALSE(s.export_now(tree.get()));
    EXPECT_EQ(web_package::children_named(s.package.tree->find_child_named("dataCollection"), "data").size(), 0u);
    EXPECT_EQ(string_child(tree.get(), "xml_datapath"), "<none>");
}

}  // namespace hist_web_test

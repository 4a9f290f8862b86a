/*
 * Exports a filling into a scratch web package and checks what lands there: the tab-separated data
 * file, the thresholds file, the keys put into the module's parameter tree, and the layers, data
 * entries and representations of the package tree. A test links its modules, saves the filling's
 * parameters to a tree, then hands that tree to export_web_map, which records the relative paths
 * of its files in it. Data files are also parsed again with kel_txt_file, so that they stay
 * readable by that reader. Each filling set up here exports into a package of its own, because an
 * export changes both the folder and the package tree.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "data/sources/txt_file.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/modules/area/fill/fill_test_support.h"
#include "tests/modules/area/web_package.h"

namespace {

using texts = std::vector<std::string>;

// A column of a data file as the text reader of statistical tables reads
// it: the ids, then the values ("NA" when missing).
std::pair<texts, texts> read_back(const std::string& file, std::int16_t column, std::int16_t kind) {
    // The EXPECT checks do not leave the function, so the loop below tests reader->ids before
    // using it; without identifiers the result is a pair of empty lists. Columns count from 0 at
    // the identifier: in the quantified file 1 is the class and 2 the value.
    kel_owned<kel_txt_file> reader = kel_make<kel_txt_file>();
    EXPECT_TRUE(reader->open_read_file(file.c_str()));
    EXPECT_TRUE(reader->read_data(false, column, kind, false)) << ::testing::PrintToString(messages_of(*reader));
    texts ids;
    texts values;
    // The reader's lists count from 1, hence the start at 1 and the inclusive upper limit.
    for (std::uint32_t i = 1; reader->ids && i <= reader->ids->count(); ++i) {
        ids.push_back(utf8(reader->ids->get_string(i)));
        // In its default format a stream writes the real 5.0 as 5, which is why the expected reals
        // are written without decimals.
        std::ostringstream s;
        // The missing flag is looked at before the value, so a field exported as ---- reads as NA
        // whatever kind was asked for.
        if (reader->missing->get_char(i) == 1)
            s << "NA";
        else if (kind == kel_value_integer)
            s << reader->integers->get_int(i);
        else if (kind == kel_value_real)
            s << reader->reals->get_double(i);
        else
            s << utf8(reader->texts->get_string(i));
        values.push_back(s.str());
    }
    (void)reader->close();
    return {ids, values};
}

// data module -> quantization -> filling, and the view the filling is
// drawn in.
struct quantified_diagram {
    // The group stands first because the initialisers of the module pointers call g.get(), and
    // members are built in the order of their declaration.
    owned_group g;
    web_package package;
    test_parent* data = make_in<test_parent>(g.get());
    tq_mod_quant* quant = make_in<tq_mod_quant>(g.get());
    tq_mod_fill* fill = make_in<tq_mod_fill>(g.get());
    test_parent* view = make_in<test_parent>(g.get());
    kel_string base{"doc"};

    quantified_diagram() {
        kel_string view_name("Displaying 1");
        EXPECT_TRUE(view->set_name(&view_name));
        // Entity "a" has two parts; "c" is the third entity but the fourth
        // map object; "d" has no value.
        data->ids = {"a", "b", "a", "c", "d", ""};
        // Equal widths from 1 to 9 in two classes give a step of (9 - 1) / 2 = 4, so the
        // thresholds are 1, 5 and 9. The 5 of "b" lies on the middle threshold and belongs to
        // class 2. The 3 of "d" is flagged and must come out as missing.
        data->values = {1, 5, 1, 9, 3, 4};
        data->flags = {0, 0, 0, 0, 1, 0};
        quant->set_quant_type(tq_quant_method::equal_widths);
        quant->set_class_nb(2);
        EXPECT_TRUE(data->link_child(quant) && quant->link_child(fill));
        // The data module's boxes stand for zones.
        data->run();
        // The loop edits the objects of the output map, so it has to follow the run of the data
        // module. The cast relies on each of them being a test_box. Closed shapes are needed
        // because a filling whose map has no surface fails.
        for (kel_vect_object* o : *data->get_output_map())
            static_cast<test_box*>(o)->shape = test_box::kind::closed_poly;
    }
    // The base name and the number make up the file names: "doc" with 2 gives docmap2.vxf,
    // docdata2.txt and docdata2_th.txt. Two exports into one package therefore need different
    // numbers to keep their files apart.
    bool export_now(kel_data_tree* module_tree, std::uint16_t number = 2) {
        return fill->export_web_map(view, module_tree, package.tree.get(), &package.maps, package.folder_path.get(),
                                    number, &base);
    }
    // The filling's layer is the first one of the view; an outline layer comes after it. Call this
    // after a successful export, since front() on an empty vector is undefined.
    kel_data_tree* layer() const { return web_package::children_named(package.view_entry(), "layer").front(); }
};

// Identifier, class and classified value per entity with an identifier,
// read at the entity's map position; "----" for what is missing; CR LF
// lines; the thresholds file; both read back by the text reader.
TEST(FillWeb, QuantifiedDataAndThresholdsFiles) {
    // Nothing here runs the quantization or the filling by hand, so their results have to be there
    // by the time the export writes its files.
    quantified_diagram d;
    kel_owned<kel_data_tree> tree(d.fill->save_parameters());
    ASSERT_TRUE(d.export_now(tree.get())) << ::testing::PrintToString(messages_of(*d.fill));
    // Both parts of "a" share one row. "c" is read at map position 4, which gives class 2 and
    // value 9; reading it at 3, its rank among the entities, would give the class 1 and value 1 of
    // the second part of "a".
    EXPECT_EQ(d.package.file_text("data/docdata2.txt"), "a\t1\t1\r\nb\t2\t5\r\nc\t2\t9\r\nd\t----\t----\r\n");
    EXPECT_EQ(d.package.file_text("data/docdata2_th.txt"), "1\r\n5\r\n9\r\n");

    const std::string file = d.package.scratch.path() + "/data/docdata2.txt";
    EXPECT_EQ(read_back(file, 1, kel_value_integer),
              (std::pair<texts, texts>{{"a", "b", "c", "d"}, {"1", "2", "2", "NA"}}));
    EXPECT_EQ(read_back(file, 2, kel_value_real).second, (texts{"1", "5", "9", "NA"}));

    // The module's keys, the data entry, the layer.
    EXPECT_EQ(string_child(tree.get(), "xml_mappath"), "maps/docmap2.vxf");
    EXPECT_EQ(string_child(tree.get(), "xml_datapath"), "data/docdata2.txt");
    EXPECT_EQ(string_child(tree.get(), "xml_thresholds"), "data/docdata2_th.txt");
    // The structure has one entry although the file has two columns after the identifier. It is
    // "integer" for class numbers and "string" for class names, as the qualitative test shows.
    kel_data_tree* structure = tree->find_child_named("xml_datastruct");
    ASSERT_TRUE(structure && structure->is_type(kel_dt_string_list));
    ASSERT_EQ(structure->child_count(), 1u);
    EXPECT_EQ(utf8(structure->child_at(1)->get_string()), "integer");
    const auto data = web_package::children_named(d.package.tree->find_child_named("dataCollection"), "data");
    ASSERT_EQ(data.size(), 1u);
    EXPECT_EQ(string_child(data[0], "name"), "docdata2.txt");
    EXPECT_EQ(string_child(data[0], "src"), "data/docdata2.txt");
    kel_data_tree* layer = d.layer();
    // The names are compared as a list, so a child that is added, dropped or moved fails here too.
    EXPECT_EQ(child_names(layer), (texts{"name", "basemap", "zoomTarget", "label", "representation", "showLegend",
                                         "mouseOver", "data", "classcols", "cols"}));
    EXPECT_EQ(boolean_child(layer, "showLegend"), 1);
    EXPECT_EQ(boolean_child(layer, "mouseOver"), 1);
    EXPECT_EQ(string_child(layer, "label"), "Filling");
    EXPECT_EQ(string_child(layer, "data"), "docdata2.txt");
    // These are column numbers of the data file counted from the identifier at 0, the same ones
    // read_back was given above: 1 for the class, 2 for the value.
    EXPECT_EQ(layer->get_child_integer("classcols"), 1);
    EXPECT_EQ(layer->get_child_integer("cols"), 2);

    // The representation: the fill colours, upper-case hexadecimal.
    const auto representations =
        web_package::children_named(d.package.tree->find_child_named("representations"), "representation");
    ASSERT_EQ(representations.size(), 1u);
    EXPECT_EQ(string_child(representations[0], "name"), "Filling");
    EXPECT_EQ(string_child(representations[0], "type"), "fill");
    kel_data_tree* fill = representations[0]->find_child_named("fill");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(child_names(fill), (texts{"active", "alpha", "hatch", "colors"}));
    EXPECT_EQ(fill->get_child_integer("alpha"), 100);
    std::string colours;
    // The expected text is built from the module's own fill list, so this checks the order and the
    // format of the colours, not which colours the palette gives.
    for (const kel_gfill* item : kel_list_view<kel_gfill>(d.fill->fill_list())) {
        char hex[7];
        item->color->hex_text(hex);
        colours += (colours.empty() ? "" : ",") + std::string(hex);
    }
    EXPECT_EQ(string_child(fill, "colors"), colours);
    // Two classes make two colours of six digits and one comma: 2 * 6 + 1 = 13.
    EXPECT_EQ(colours.size(), 13u);

    // A second export adds its data but no second representation.
    kel_owned<kel_data_tree> again(d.fill->save_parameters());
    // The second export gets a freshly saved tree, because the first one already holds the paths
    // of export 2.
    ASSERT_TRUE(d.export_now(again.get(), 3));
    EXPECT_EQ(web_package::children_named(d.package.tree->find_child_named("representations"), "representation").size(),
              1u);
    EXPECT_EQ(web_package::children_named(d.package.tree->find_child_named("dataCollection"), "data").size(), 2u);
}

// Without a quantization fed by a module of its own there is no value
// column; a hidden legend leaves the layer's label to the title anyway.
TEST(FillWeb, ClassesWithoutValues) {
    // class_parent hands over class numbers directly, so the filling has no original values to
    // export beside them.
    fill_setup s;
    web_package package;
    test_parent* view = make_in<test_parent>(s.g.get());
    kel_string view_name("Displaying 1");
    ASSERT_TRUE(view->set_name(&view_name));
    s.parent->ids = {"x", "y"};
    s.parent->classes = {2, 1};
    s.parent->flags = {0, 1};
    s.parent->thresholds = {0, 0.25, 1e12};
    s.fill->show_caption = false;
    kel_string base;
    kel_owned<kel_data_tree> tree(s.fill->save_parameters());
    ASSERT_TRUE(s.fill->export_web_map(view, tree.get(), package.tree.get(), &package.maps, package.folder_path.get(),
                                       1, &base));
    // "y" has class 1 but is flagged unavailable, and the flag wins: its field is written as ----.
    EXPECT_EQ(package.file_text("data/data1.txt"), "x\t2\r\ny\t----\r\n");
    // Thresholds are written in a short form: no trailing zeros, and an exponent for the large
    // one.
    EXPECT_EQ(package.file_text("data/data1_th.txt"), "0\r\n0.25\r\n1e+12\r\n");
    kel_data_tree* layer = web_package::children_named(package.view_entry(), "layer").front();
    EXPECT_EQ(boolean_child(layer, "showLegend"), 0);
    // With no value column the "cols" child is left out altogether, while "classcols" still points
    // at column 1.
    EXPECT_EQ(layer->find_child_named("cols"), nullptr);
    EXPECT_EQ(layer->get_child_integer("classcols"), 1);
}

// Qualitative classes: names in the data file and in "qualities" with
// their commas escaped, so that the list splits back into whole names;
// legend labels with points for commas.
TEST(FillWeb, QualitativeNamesWithCommas) {
    fill_setup s(true);
    web_package package;
    test_parent* view = make_in<test_parent>(s.g.get());
    kel_string view_name("Displaying 1");
    ASSERT_TRUE(view->set_name(&view_name));
    s.parent->ids = {"n", "s", "p", "q"};
    s.parent->classes = {1, 2, 3, 1};
    s.parent->flags = {0, 0, 0, 1};
    // The three names cover the characters that need care: the comma separates the "qualities"
    // list, the double quote is escaped in the data file, and the percent sign introduces an
    // escape.
    s.parent->names = {"North, coast", "South \"inland\"", "50%"};
    kel_string base("w");
    kel_owned<kel_data_tree> tree(s.fill->save_parameters());
    ASSERT_TRUE(s.fill->export_web_map(view, tree.get(), package.tree.get(), &package.maps, package.folder_path.get(),
                                       7, &base));
    // The percent sign is itself escaped, to %25. Otherwise a name that really contains "%2C"
    // could not be told from an escaped comma.
    EXPECT_EQ(package.file_text("data/wdata7.txt"),
              "n\tNorth%2C coast\r\ns\tSouth %22inland%22\r\np\t50%25\r\nq\t----\r\n");
    // The reader hands the escapes back as they stand, so the names it returns match the entries
    // of "qualities" and not the names as the parent gave them.
    EXPECT_EQ(read_back(package.scratch.path() + "/data/wdata7.txt", 1, kel_value_text).second,
              (texts{"North%2C coast", "South %22inland%22", "50%25", "NA"}));
    // Named classes have no limits, so no thresholds file is written and the key keeps its marker
    // for an absent path.
    EXPECT_FALSE(std::filesystem::exists(package.scratch.path() + "/data/wdata7_th.txt"));
    EXPECT_EQ(string_child(tree.get(), "xml_thresholds"), "<none>");
    EXPECT_EQ(utf8(tree->find_child_named("xml_datastruct")->child_at(1)->get_string()), "string");
    kel_data_tree* layer = web_package::children_named(package.view_entry(), "layer").front();
    // The class names are the only data column and are announced through "cols"; "classcols" is
    // kept for class numbers.
    EXPECT_EQ(layer->get_child_integer("cols"), 1);
    EXPECT_EQ(layer->find_child_named("classcols"), nullptr);

    kel_data_tree* representation =
        web_package::children_named(package.tree->find_child_named("representations"), "representation").front();
    EXPECT_EQ(string_child(representation, "type"), "qualfill");
    kel_data_tree* fill = representation->find_child_named("fill");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(child_names(fill), (texts{"colors", "qualities", "legendLabels", "active", "alpha", "hatch"}));
    // These are the first three default class colours in hexadecimal: 235,0,0 then 0,216,195 then
    // 255,183,0.
    EXPECT_EQ(string_child(fill, "colors"), "EB0000,00D8C3,FFB700");
    EXPECT_EQ(string_child(fill, "qualities"), "North%2C coast,South %22inland%22,50%25");
    // The package tree keeps no double quote.
    EXPECT_EQ(string_child(fill, "legendLabels"), "North. coast,South 'inland',50%");

    // The user's labels when they are not automatic.
    fill_setup u(true);
    // A new package is needed here, because a package that already has the "Filling"
    // representation does not receive a second one and would still show the first labels.
    web_package other;
    test_parent* other_view = make_in<test_parent>(u.g.get());
    ASSERT_TRUE(other_view->set_name(&view_name));
    u.parent->ids = {"n", "s"};
    u.parent->classes = {1, 2};
    u.parent->names = {"N", "S"};
    u.fill->auto_strings = false;
    u.fill->user_labels().push_back(kel_make<kel_string>("Up, north"));
    u.fill->user_labels().push_back(kel_make<kel_string>("Down"));
    kel_owned<kel_data_tree> tree2(u.fill->save_parameters());
    ASSERT_TRUE(u.fill->export_web_map(other_view, tree2.get(), other.tree.get(), &other.maps, other.folder_path.get(),
                                       1, &base));
    kel_data_tree* fill2 =
        web_package::children_named(other.tree->find_child_named("representations"), "representation")
            .front()
            ->find_child_named("fill");
    // Labels typed by the user go through the same replacement as automatic ones: the comma of
    // "Up, north" becomes a point, so the list still splits into two labels.
    EXPECT_EQ(string_child(fill2, "legendLabels"), "Up. north,Down");
}

// Outlines add a layer of their own and a "stroke" representation.
TEST(FillWeb, OutlineLayerAndStroke) {
    quantified_diagram d;
    d.fill->has_stroke = true;
    d.fill->thickness = 0.75;
    // The last component, 0x0F, is below 16 on purpose: the exported text must keep its leading
    // zero and read 12AB0F.
    d.fill->stroke()->color = kel_color_pool_get_rgb(0x12, 0xAB, 0x0F);
    kel_owned<kel_data_tree> tree(d.fill->save_parameters());
    ASSERT_TRUE(d.export_now(tree.get(), 5));
    const auto layers = web_package::children_named(d.package.view_entry(), "layer");
    ASSERT_EQ(layers.size(), 2u);
    // The outline layer follows the filling's, so layer() would still return the filling. It
    // shares the base map file of this export, docmap5.vxf, but has its own representation, named
    // after the filling's title with " stroke" added.
    kel_data_tree* outline = layers[1];
    EXPECT_EQ(child_names(outline), (texts{"basemap", "name", "zoomTarget", "label", "representation", "showLegend"}));
    EXPECT_EQ(string_child(outline, "basemap"), "docmap5.vxf");
    EXPECT_EQ(string_child(outline, "name"), "L2");
    EXPECT_EQ(boolean_child(outline, "zoomTarget"), 0);
    EXPECT_EQ(string_child(outline, "label"), "Outlines");
    EXPECT_EQ(string_child(outline, "representation"), "Filling stroke");
    EXPECT_EQ(boolean_child(outline, "showLegend"), 0);

    const auto representations =
        web_package::children_named(d.package.tree->find_child_named("representations"), "representation");
    ASSERT_EQ(representations.size(), 2u);
    EXPECT_EQ(string_child(representations[1], "name"), "Filling stroke");
    EXPECT_EQ(string_child(representations[1], "type"), "stroke");
    kel_data_tree* stroke = representations[1]->find_child_named("stroke");
    ASSERT_NE(stroke, nullptr);
    EXPECT_EQ(child_names(stroke), (texts{"active", "alpha", "weight", "unit", "color"}));
    EXPECT_EQ(stroke->find_child_named("weight")->get_double(), 0.75);
    EXPECT_EQ(string_child(stroke, "unit"), "mapunit");
    EXPECT_EQ(string_child(stroke, "color"), "12AB0F");
    kel_data_tree* inside = representations[1]->find_child_named("fill");
    // The stroke representation still carries a fill, but an inactive one with alpha 0, so the
    // outline layer does not cover the colours of the filling.
    EXPECT_EQ(boolean_child(inside, "active"), 0);
    EXPECT_EQ(inside->get_child_integer("alpha"), 0);
    EXPECT_EQ(string_child(inside, "color"), "FFFFFF");
    // The filling's own representation comes first and keeps its fill.
    EXPECT_NE(representations[0]->find_child_named("fill"), nullptr);
}

// A package without its collections takes nothing more than the base
// part; a data folder that cannot be written fails the export.
TEST(FillWeb, MissingCollectionsAndFolders) {
    {
        // Each block builds a new diagram, since the first damages the package tree and the second
        // the package folder.
        quantified_diagram d;
        ASSERT_NE(d.package.tree->delete_child(d.package.tree->find_child_named("dataCollection")), nullptr);
        kel_owned<kel_data_tree> tree(d.fill->save_parameters());
        // Without the data collection the export still succeeds and records its map, but it writes
        // no data file and the data path keeps its marker for an absent path.
        EXPECT_TRUE(d.export_now(tree.get()));
        EXPECT_FALSE(std::filesystem::exists(d.package.scratch.path() + "/data/docdata2.txt"));
        EXPECT_EQ(string_child(tree.get(), "xml_datapath"), "<none>");
        EXPECT_EQ(string_child(tree.get(), "xml_mappath"), "maps/docmap2.vxf");
    }
    {
        quantified_diagram d;
        std::filesystem::remove_all(d.package.scratch.path() + "/data");
        kel_owned<kel_data_tree> tree(d.fill->save_parameters());
        // Here the collections exist, so the data file is attempted and its failure fails the
        // export. The empty "representations" node shows that nothing was added there before the
        // failure.
        EXPECT_FALSE(d.export_now(tree.get()));
        EXPECT_EQ(string_child(tree.get(), "xml_datapath"), "<none>");
        EXPECT_EQ(d.package.tree->find_child_named("representations")->child_count(), 0u);
    }
}

}  // namespace

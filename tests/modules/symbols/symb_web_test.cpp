// The proportional-symbol module's part of a web-map package, read back by
// other programs: a module shown in two views of a package written as the
// user writes it (xmllint on both XML files, one representation, the data
// files' rows, pngcheck on the symbol picture), and the class names and
// labels of a qualitative input through a package prepared by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/webmap/webmap_package.h"
#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "engine/factory/module_factory.h"
#include "engine/group/diagram_thread.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/area/page/mod_export.h"
#include "modules/operations/quant/mod_quant.h"
#include "modules/symbols/mod_symb.h"
#include "tests/engine/group/worker_support.h"
#include "tests/modules/area/web_package.h"
#include "tests/modules/symbols/symb_inputs.h"
#include "tests/support/command_output.h"
#include "tests/support/fixtures.h"
#include "tests/support/kel_values.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_environment.h"

namespace symb_web_test {

namespace fs = std::filesystem;
using ostrel_test::command_output;
using ostrel_test::native_path;
using texts = std::vector<std::string>;

std::string xpath(const std::string& file, const std::string& expression) {
    std::string out = command_output("xmllint --xpath '" + expression + "' '" + file + "'");
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The lines of a data file, split at CR LF; `bare` counts the CR and LF
// found elsewhere.
texts crlf_lines(const std::string& bytes, int& bare) {
    texts lines;
    bare = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
            lines.push_back(bytes.substr(start, i - start));
            start = ++i + 1;
        } else if (bytes[i] == '\r' || bytes[i] == '\n') {
            ++bare;
        }
    }
    if (start < bytes.size()) ++bare;  // an unended last line
    return lines;
}

// Numbers -> quantization (2 equal widths) -> symbols (a PNG picture), the
// numbers feeding the symbols too; the symbols shown in two Displaying
// modules with a view each. Run once on the worker.
struct two_views {
    scratch_folder dir;
    engine_test::owned_worker w;
    tq_mod_builder& builder = ostrel_test::factory();
    kel_view_model views[2];
    tq_mod_export* pages[2] = {};
    symb_input* numbers = nullptr;
    tq_mod_symb* symb = nullptr;
    bool ready = false;

    two_views() {
        if (!w.thread || !w.thread->launch()) return;
        dg_mod_group* g = w.thread->group();
        g->set_builder(&builder);
        numbers = make_in<symb_input>(g, dg_data_type::numeric);
        auto* quant = dynamic_cast<tq_mod_quant*>(
            builder.create_module(dg_family::processing, dg_module_type::quantization, g, nullptr));
        symb = dynamic_cast<tq_mod_symb*>(
            builder.create_module(dg_family::representation, dg_module_type::symbols, g, nullptr));
        if (!numbers || !quant || !symb) return;
        // A tab and a line end inside identifiers; "d" has no value.
        numbers->ids = {"a", "t\tab", "c", "d", "x\r\ny"};
        numbers->values = {10, 20, 40, 5, 30};
        numbers->flags = {0, 0, 0, 1, 0};
        quant->set_quant_type(tq_quant_method::equal_widths);
        quant->set_class_nb(2);
        if (!numbers->link_child(symb) || !numbers->link_child(quant) || !quant->link_child(symb)) return;

        // The picture symbol, as a document gives it.
        const std::string picture = dir / "pin.png";
        fs::copy_file(ostrel_test::fixture_file("svg/holes.rsvg.png"), picture);
        kel_owned<kel_data_tree> tree(symb->save_parameters());
        if (!tree || !tree->set_child_integer("symbol_nb", -3) ||
            !tree->set_child_path("path_symbol", native_path(picture).get()) || !symb->load_parameters(tree.get()))
            return;

        for (int i = 0; i < 2; ++i) {
            pages[i] =
                dynamic_cast<tq_mod_export*>(builder.create_module(dg_family::page, dg_module_type::none, g, nullptr));
            if (!pages[i] || !symb->link_child(pages[i])) return;
            views[i].set_device_area(kel_bounds({0, 0, 0}, {800, 600, 0}));
            pages[i]->set_view(&views[i]);
        }
        kel_string second("Displaying 2");
        if (!pages[1]->set_name(&second)) return;
        (void)engine_test::run_to_end(*w.thread, "ALLFROMROOT");
        ready = symb->is_done() && pages[0]->is_done() && pages[1]->is_done();
    }
    ~two_views() {
        for (tq_mod_export* p : pages)
            if (p) p->set_view(nullptr);
    }
    tq_webmap_result write(kel_path* folder) {
        const tq_webmap_page list[] = {{pages[0], &views[0]}, {pages[1], &views[1]}};
        return write_webmap_package(folder, list, w.thread->group(), tq_webmap_base_name(folder), nullptr);
    }
};

TEST(SymbWeb, TwoViewsOfOneModule) {
    two_views d;
    ASSERT_TRUE(d.ready) << ::testing::PrintToString(messages_of(*d.symb));
    kel_owned<kel_path> folder = tq_webmap_folder(native_path(d.dir / "world.tq").get());
    ASSERT_TRUE(folder && folder->create_directories());
    ASSERT_TRUE(d.write(folder.get()).written);
    const std::string root = d.dir / "world.tqweb";
    const std::string tq = root + "/params_tq.xml";
    const std::string web = root + "/params_tqweb.xml";
    EXPECT_EQ(command_output("xmllint --noout '" + tq + "'"), "");
    EXPECT_EQ(command_output("xmllint --noout '" + web + "'"), "");

    // One representation for the module, whatever the views; its symbol is
    // the picture; one class entry per fill.
    const std::uint32_t fills = d.symb->fill_list()->count();
    ASSERT_EQ(fills, 2u);
    EXPECT_EQ(xpath(web, "count(/votrecarte/representations/representation)"), "1");
    EXPECT_EQ(xpath(web, "string(/votrecarte/representations/representation/@type)"), "symbol");
    EXPECT_EQ(xpath(web, "string(/votrecarte/representations/representation/symbol/@type)"), "image");
    EXPECT_EQ(xpath(web, "string(/votrecarte/representations/representation/symbol/@src)"), "img/symbol0.png");
    EXPECT_EQ(xpath(web, "count(/votrecarte/representations/representation/symbol/symbol)"), std::to_string(fills));
    EXPECT_EQ(xpath(web, "string(/votrecarte/representations/representation/symbol/symbol[2]/@quality)"), "2");
    EXPECT_EQ(xpath(web, "count(/votrecarte/dataCollection/data)"), "2");
    for (int view = 1; view <= 2; ++view) {
        const std::string layer = "/votrecarte/layerCollection/layers[" + std::to_string(view) + "]/layer";
        EXPECT_EQ(xpath(web, "count(" + layer + ")"), "1") << view;
        EXPECT_EQ(xpath(web, "string(" + layer + "/@cols)"), "2") << view;
        EXPECT_EQ(xpath(web, "string(" + layer + "/@data)"), "world_data" + std::to_string(view - 1) + ".txt");
    }

    // The data files: CR LF lines only, one row per entity with an
    // identifier, every row with as many fields (class, value, classified
    // value); a tab or a line end in an identifier is a blank.
    for (const char* name : {"data/world_data0.txt", "data/world_data1.txt"}) {
        int bare = 0;
        const texts rows = crlf_lines(read_bytes(root + "/" + name), bare);
        EXPECT_EQ(bare, 0) << name;
        EXPECT_EQ(rows,
                  (texts{"a\t1\t10\t10", "t ab\t1\t20\t20", "c\t2\t40\t40", "d\t----\t----\t----", "x  y\t2\t30\t30"}))
            << name;
        EXPECT_EQ(command_output("awk -F'\\t' '{print NF}' '" + root + "/" + name + "' | sort -u"), "4\n") << name;
    }
    EXPECT_EQ(read_bytes(root + "/data/world_data0_th.txt"), "10\r\n25\r\n40\r\n");
    // The picture, as pngcheck reads it.
    for (const char* name : {"img/symbol0.png", "img/symbol1.png"}) {
        const std::string check = command_output("pngcheck '" + root + "/" + name + "'");
        EXPECT_EQ(check.rfind("OK:", 0), 0u) << check;
    }
}

// A package prepared by hand: numbers beside qualities.
struct quality_package {
    paired_setup s{dg_data_type::numeric, dg_data_type::qualitative};
    web_package package;
    test_parent* view = make_in<test_parent>(s.g.get());
    kel_string base{"w"};

    quality_package() {
        kel_string name("Displaying 1");
        EXPECT_TRUE(view->set_name(&name));
        s.first->ids = {"n", "s", "q"};
        s.first->values = {4, 9, 1};
        s.first->flags = {0, 0, 1};
        s.second->classes = {1, 2, 1};
        s.second->names = {"North\tcoast", "South, \"inland\""};
    }
    bool export_now(kel_data_tree* tree, std::uint16_t number = 3) {
        return s.symb->export_web_map(view, tree, package.tree.get(), &package.maps, package.folder_path.get(), number,
                                      &base);
    }
    kel_data_tree* representation() const {
        return web_package::children_named(package.tree->find_child_named("representations"), "representation").front();
    }
};

// Class names travel the same in the data file and the "quality" nodes;
// tabs and line ends never reach a node or a row.
TEST(SymbWeb, QualitiesBesideNumbers) {
    quality_package p;
    ASSERT_TRUE(p.s.run()) << ::testing::PrintToString(messages_of(*p.s.symb));
    p.s.symb->prj_is_auto_strings = false;
    p.s.symb->prj_user_string.clear();
    p.s.symb->prj_user_string.push_back(kel_make<kel_string>("Up\r\nnorth"));
    kel_owned<kel_data_tree> tree(p.s.symb->save_parameters());
    ASSERT_TRUE(p.export_now(tree.get()));
    EXPECT_EQ(p.package.file_text("data/wdata3.txt"),
              "n\tNorth coast\t4\r\ns\tSouth%2C %22inland%22\t9\r\nq\t----\t----\r\n");
    kel_data_tree* structure = tree->find_child_named("xml_datastruct");
    ASSERT_TRUE(structure && structure->is_type(kel_dt_string_list));
    ASSERT_EQ(structure->child_count(), 2u);
    EXPECT_EQ(utf8(structure->child_at(1)->get_string()), "string");
    EXPECT_EQ(utf8(structure->child_at(2)->get_string()), "double");
    EXPECT_EQ(string_child(tree.get(), "xml_thresholds"), "<none>");
    EXPECT_EQ(string_child(tree.get(), "xml_symbol"), "<none>");
    kel_data_tree* layer = web_package::children_named(p.package.view_entry(), "layer").front();
    EXPECT_EQ(layer->get_child_integer("cols"), 2);
    EXPECT_EQ(string_child(layer, "label"), "Symbols");

    kel_data_tree* representation = p.representation();
    EXPECT_EQ(string_child(representation, "type"), "symbol");
    kel_data_tree* symbol = representation->find_child_named("symbol");
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(child_names(symbol),
              (texts{"autosize", "offsetX", "offsetY", "unit", "type", "stroke", "fill", "symbol", "symbol"}));
    EXPECT_EQ(string_child(symbol, "type"), "circle");
    const auto entries = web_package::children_named(symbol, "symbol");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(child_names(entries[0]), (texts{"type", "stroke", "fill", "quality", "legend"}));
    EXPECT_EQ(string_child(entries[0], "quality"), "North coast");
    EXPECT_EQ(string_child(entries[1], "quality"), "South%2C %22inland%22");
    EXPECT_EQ(string_child(entries[0], "legend"), "Up  north");
    EXPECT_EQ(string_child(entries[1], "legend"), "?");
    kel_data_tree* fill = entries[1]->find_child_named("fill");
    ASSERT_NE(fill, nullptr);
    EXPECT_EQ(child_names(fill), (texts{"active", "alpha", "flat", "flat"}));
    char hex[7];
    p.s.symb->fill_at(2)->color->hex_text(hex);
    EXPECT_EQ(string_child(web_package::children_named(fill, "flat").back(), "color"), hex);
}

// Qualities whose list no longer matches the fills get no class entry; a
// data file that cannot be written, or a package without the view's
// layer, fails the contribution.
TEST(SymbWeb, NoClassEntriesAndMissingLayer) {
    quality_package p;
    ASSERT_TRUE(p.s.run());
    p.s.symb->user_qual.push_back(kel_make<kel_string>("East"));
    kel_owned<kel_data_tree> tree(p.s.symb->save_parameters());
    ASSERT_TRUE(p.export_now(tree.get()));
    EXPECT_TRUE(web_package::children_named(p.representation()->find_child_named("symbol"), "symbol").empty());

    // A data folder that cannot take the file: the contribution fails and
    // leaves no file behind.
    quality_package unwritable;
    ASSERT_TRUE(unwritable.s.run());
    const std::string data_folder = unwritable.package.scratch.path() + "/data";
    fs::remove_all(data_folder);
    {
        std::ofstream blocker(data_folder);  // a file where the folder was
    }
    kel_owned<kel_data_tree> tree3(unwritable.s.symb->save_parameters());
    EXPECT_FALSE(unwritable.export_now(tree3.get()));
    EXPECT_EQ(string_child(tree3.get(), "xml_datapath"), "<none>");
    EXPECT_TRUE(fs::is_regular_file(data_folder));

    quality_package other;
    ASSERT_TRUE(other.s.run());
    kel_string name("Another view");
    ASSERT_TRUE(other.view->set_name(&name));
    kel_owned<kel_data_tree> tree2(other.s.symb->save_parameters());
    EXPECT_FALSE(other.export_now(tree2.get()));
}

}  // namespace symb_web_test

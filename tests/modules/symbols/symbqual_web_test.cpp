// The qualitative-symbol module's part of a web-map package, read back by
// other programs: library pictures on qualities written as the user
// writes a package (xmllint on both XML files, the representation and the
// picture list; pngcheck and ImageMagick's compare on the class pictures),
// and the rows, classes and styles through packages prepared by hand.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/webmap/webmap_package.h"
#include "base/io/path.h"
#include "engine/factory/module_factory.h"
#include "engine/group/diagram_thread.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/area/page/mod_export.h"
#include "modules/symbols/mod_symbqual.h"
#include "tests/engine/group/worker_support.h"
#include "tests/modules/area/web_package.h"
#include "tests/modules/symbols/symb_inputs.h"
#include "tests/modules/symbols/symbqual_support.h"
#include "tests/support/command_output.h"
#include "tests/support/fixtures.h"
#include "tests/support/kel_values.h"
#include "tests/support/test_environment.h"

namespace symbqual_web_test {

namespace {

namespace fs = std::filesystem;
using ostrel_test::command_output;
using texts = std::vector<std::string>;

// The expression and the file name each go to the shell inside single quotes, so neither may
// contain one; literals within an expression would need double quotes. The one line end xmllint
// prints after its result is dropped, so callers compare with plain text, and empty output stays
// empty.
std::string xpath(const std::string& file, const std::string& expression) {
    std::string out = command_output("xmllint --xpath '" + expression + "' '" + file + "'");
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// Qualities on five boxes -> qualitative symbols (the library's three
// pictures, a triangle, a picture file that is missing) -> a Displaying
// module with its view; run on the worker.
struct library_package {
    symbqual_library library;
    scratch_folder dir;
    engine_test::owned_worker w;
    tq_mod_builder& builder = ostrel_test::factory();
    kel_view_model view;
    tq_mod_export* page = nullptr;
    symb_input* qualities = nullptr;
    tq_mod_symbqual* symb = nullptr;
    // Stays false on every early return of the constructor, so a test has to check it before using
    // the pointers, some of which may still be null.
    bool ready = false;

    // Builds the chain input, symbols, page, and leaves at the first step that fails. A
    // constructor can't use gtest's ASSERT macros, which return from the function, so failure is
    // reported through `ready`.
    library_package() {
        library.fill();
        if (!w.thread || !w.thread->launch()) return;
        dg_mod_group* g = w.thread->group();
        g->set_builder(&builder);
        qualities = make_in<symb_input>(g, dg_data_type::qualitative);
        symb = dynamic_cast<tq_mod_symbqual*>(
            builder.create_module(dg_family::representation, dg_module_type::qualitative_symbols, g, nullptr));
        if (!qualities || !symb || !qualities->link_child(symb)) return;
        // The lists run in parallel, one entry per box, while the names are per class: box "d" has
        // class 4 and so the quality names[3], "tri".
        qualities->ids = {"a", "b", "c", "d", "e"};
        qualities->classes = {1, 2, 3, 4, 5};
        qualities->names = {"red", "green", "yellow", "tri", "none"};
        qualities->flags = {0, 0, 0, 0, 0};
        // The symbols are set by saving the parameters, editing the tree and loading it again, so
        // the pictures come in through the module's own loading code.
        kel_owned<kel_data_tree> tree(symb->save_parameters());
        if (!tree) return;
        // Both lists are indexed by class, starting at class 1. A class with a picture has -1 here
        // and its file name in the next list; class 4 has a code and an empty name. Class 5 names
        // a file meant to be absent, to reach the fallback.
        put_integers(*tree, "symbols", {-1, -1, -1, 6, -1});
        put_texts(*tree, "name_symbols", {"a.png", "B.JPG", "c.gif", "", "gone.png"});
        if (!symb->load_parameters(tree.get())) return;
        page = dynamic_cast<tq_mod_export*>(builder.create_module(dg_family::page, dg_module_type::none, g, nullptr));
        if (!page || !symb->link_child(page)) return;
        view.set_device_area(kel_bounds({0, 0, 0}, {800, 600, 0}));
        page->set_view(&view);
        (void)engine_test::run_to_end(*w.thread, "ALLFROMROOT");
        ready = symb->is_done() && page->is_done();
    }
    // The view is declared after the worker, so it is destroyed first. The page is detached from
    // it here, while both still exist, so that the page doesn't keep a pointer to a dead view.
    ~library_package() {
        if (page) page->set_view(nullptr);
    }
    // Writes a package with a single page, the export module paired with its view. The base name
    // is derived from the folder, which the caller must have created.
    tq_webmap_result write(kel_path* folder) {
        const tq_webmap_page list[] = {{page, &view}};
        return write_webmap_package(folder, list, w.thread->group(), tq_webmap_base_name(folder), nullptr);
    }
};

// A package prepared by hand around a module under one stand-in parent.
struct hand_package {
    // Must stay the first member: the initializer of `view` uses this setup's group, and members
    // are initialized in the order of declaration.
    symbqual_setup s;
    web_package package;
    test_parent* view = make_in<test_parent>(s.g.get());
    kel_string base{"w"};

    explicit hand_package(dg_data_type type) : s(type) {
        kel_string name("Displaying 1");
        EXPECT_TRUE(view->set_name(&name));
    }
    // The number becomes part of the data file's name: with the base "w", 3 gives data/wdata3.txt.
    // The export also writes into `tree`, where the tests read the entries whose names begin with
    // xml_.
    bool export_now(kel_data_tree* tree, std::uint16_t number = 3) {
        return s.m->export_web_map(view, tree, package.tree.get(), &package.maps, package.folder_path.get(), number,
                                   &base);
    }
    // Looks in the first representation only, which is enough as these packages hold one; null
    // when there is none.
    kel_data_tree* symbols_node() const {
        const auto all =
            web_package::children_named(package.tree->find_child_named("representations"), "representation");
        return all.empty() ? nullptr : all.front()->find_child_named("symbols");
    }
};

}  // namespace

TEST(QualSymbolsWeb, LibraryPicturesInAWrittenPackage) {
    library_package d;
    ASSERT_TRUE(d.ready) << ::testing::PrintToString(messages_of(*d.symb));
    kel_owned<kel_path> folder = tq_webmap_folder(ostrel_test::native_path(d.dir / "world.tq").get());
    ASSERT_TRUE(folder && folder->create_directories());
    ASSERT_TRUE(d.write(folder.get()).written);
    const std::string root = d.dir / "world.tqweb";
    const std::string tq = root + "/params_tq.xml";
    const std::string web = root + "/params_tqweb.xml";
    EXPECT_EQ(command_output("xmllint --noout '" + tq + "'"), "");
    EXPECT_EQ(command_output("xmllint --noout '" + web + "'"), "");

    const std::string rep = "/votrecarte/representations/representation";
    EXPECT_EQ(xpath(web, "count(" + rep + ")"), "1");
    EXPECT_EQ(xpath(web, "string(" + rep + "/@type)"), "qualsymb");
    EXPECT_EQ(xpath(web, "string(" + rep + "/@name)"), "Qualitative symbols");
    EXPECT_EQ(xpath(web, "count(" + rep + "/symbols/symbol)"), "5");
    // Class 4 gets its shape from code 6. Class 5 asked for a picture that can't be found and
    // falls back to a circle.
    const texts types = {"image", "image", "image", "triangleup", "circle"};
    // File names count classes from 0, so class 1 is symbol0_0.png, and the JPEG and GIF sources
    // are written as PNG too. The empty texts stand for no picture, as string() of a missing
    // attribute is also empty.
    const texts sources = {"img/symbol0_0.png", "img/symbol0_1.png", "img/symbol0_2.png", "", ""};
    const texts qualities = {"red", "green", "yellow", "tri", "none"};
    // XPath positions start at 1 and the vectors at 0, hence the i - 1 below.
    for (int i = 1; i <= 5; ++i) {
        const std::string s = rep + "/symbols/symbol[" + std::to_string(i) + "]";
        EXPECT_EQ(xpath(web, "string(" + s + "/@type)"), types[i - 1]) << i;
        EXPECT_EQ(xpath(web, "string(" + s + "/@src)"), sources[i - 1]) << i;
        EXPECT_EQ(xpath(web, "string(" + s + "/@quality)"), qualities[i - 1]) << i;
        EXPECT_EQ(xpath(web, "string(" + s + "/@legend)"), qualities[i - 1]) << i;
    }
    // The module's picture list, one entry per class, empty without picture.
    EXPECT_EQ(xpath(tq, "count(//module/xml_symbol_list/item)"), "5");
    for (int i = 1; i <= 5; ++i)
        EXPECT_EQ(xpath(tq, "string(//module/xml_symbol_list/item[" + std::to_string(i) + "]/@value)"), sources[i - 1])
            << i;

    // Each picture is a sound PNG of its source's pixels.
    const char* originals[] = {"a.png", "B.JPG", "c.gif"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(originals[i]);
        const std::string png = root + "/" + sources[i];
        const std::string check = command_output("pngcheck '" + png + "'");
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(check.rfind("OK:", 0), 0u) << check;
        const std::string source = d.library.symbols() + "/" + originals[i];
        // ImageMagick prints the metric on the error stream, hence the redirection. AE counts the
        // pixels that differ, so "0" means identical pictures; null: discards the difference
        // image.
        EXPECT_EQ(command_output("compare -metric AE '" + png + "' '" + source + "' null: 2>&1"), "0");
    }
    EXPECT_FALSE(fs::exists(root + "/img/symbol0_3.png"));
    EXPECT_FALSE(fs::exists(root + "/img/symbol0_4.png"));
}

// The rows: the identifier and the class name, "----" where unavailable;
// tabs and line ends inside identifiers and names are blanks, so each
// entity stays one CR LF row of two fields; entities without identifier
// have no row.
TEST(QualSymbolsWeb, RowsKeepTheirShape) {
    hand_package p(dg_data_type::qualitative);
    p.s.parent->shapes = {{test_box::kind::closed_poly, 0, 0, 1, 1, "t\tab"},
                          {test_box::kind::closed_poly, 2, 0, 3, 1, "x\r\ny"},
                          {test_box::kind::closed_poly, 4, 0, 5, 1, "u"},
                          {test_box::kind::closed_poly, 6, 0, 7, 1, ""}};
    p.s.parent->names = {"North\tcoast", "South\nside"};
    p.s.parent->classes = {1, 2, 1, 2};
    // The flag marks the third entity as unavailable, so "u" shows "----" although its class is 1.
    p.s.parent->flags = {0, 0, 1, 0};
    ASSERT_TRUE(p.s.run()) << ::testing::PrintToString(messages_of(*p.s.m));
    kel_owned<kel_data_tree> tree(p.s.m->save_parameters());
    ASSERT_TRUE(p.export_now(tree.get()));
    // Each control character becomes one blank, so CR LF inside "x\r\ny" leaves two. The fourth
    // entity has an empty identifier and gives no row.
    EXPECT_EQ(p.package.file_text("data/wdata3.txt"), "t ab\tNorth coast\r\nx  y\tSouth side\r\nu\t----\r\n");
    kel_data_tree* structure = tree->find_child_named("xml_datastruct");
    ASSERT_TRUE(structure && structure->child_count() == 1);
    EXPECT_EQ(utf8(structure->child_at(1)->get_string()), "string");
    kel_data_tree* layer = web_package::children_named(p.package.view_entry(), "layer").front();
    // Counts the value columns only; the identifier in front isn't included.
    EXPECT_EQ(layer->get_child_integer("cols"), 1);
    EXPECT_EQ(string_child(layer, "label"), "Qualitative symbols");
    const auto entries = web_package::children_named(p.symbols_node(), "symbol");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(string_child(entries[0], "quality"), "North coast");
    EXPECT_EQ(string_child(entries[1], "legend"), "South side");
    EXPECT_EQ(child_names(entries[0]), (texts{"quality", "legend", "type", "stroke", "fill"}));
    EXPECT_EQ(child_names(web_package::children_named(entries[0]->find_child_named("fill"), "flat").back()),
              texts{"color"});

    // A data folder that cannot take the file fails the contribution.
    hand_package blocked(dg_data_type::qualitative);
    blocked.s.parent->shapes = p.s.parent->shapes;
    blocked.s.parent->names = {"A", "B"};
    blocked.s.parent->classes = {1, 2, 1, 2};
    ASSERT_TRUE(blocked.s.run());
    // An ordinary file takes the place of the data folder, so no file can be created beneath that
    // path. The inner block closes the stream before the export runs.
    const std::string data_folder = blocked.package.scratch.path() + "/data";
    fs::remove_all(data_folder);
    { std::ofstream blocker(data_folder); }
    kel_owned<kel_data_tree> tree2(blocked.s.m->save_parameters());
    EXPECT_FALSE(blocked.export_now(tree2.get()));
    EXPECT_EQ(string_child(tree2.get(), "xml_datapath"), "<none>");
}

// Quantified classes: class numbers in the rows, the thresholds file, one
// entry per class up to the largest class met, the user's labels where
// given; a class beyond the per-class lists is a circle without fill. A
// base map: "map" rows and one entry named after the input.
TEST(QualSymbolsWeb, ClassesThresholdsAndTheBaseMap) {
    hand_package p(dg_data_type::quantified);
    p.s.parent->shapes = {{test_box::kind::closed_poly, 0, 0, 1, 1, "a"},
                          {test_box::kind::closed_poly, 2, 0, 3, 1, "b"},
                          {test_box::kind::closed_poly, 4, 0, 5, 1, "c"}};
    // Four bounds for three classes: 0 to 10, 10 to 20 and 20 to 30.
    p.s.parent->thresholds = {0, 10, 20, 30};
    p.s.parent->classes = {1, 3, 2};
    ASSERT_TRUE(p.s.run()) << ::testing::PrintToString(messages_of(*p.s.m));
    // Done after the run and before saving and exporting: with two symbols left, class 3 lies past
    // the end of the list, and with a single label only class 1 has a text of its own.
    p.s.m->symbols.resize(2);
    p.s.m->prj_user_string.clear();
    p.s.m->prj_user_string.push_back(kel_make<kel_string>("low"));
    kel_owned<kel_data_tree> tree(p.s.m->save_parameters());
    ASSERT_TRUE(p.export_now(tree.get()));
    EXPECT_EQ(p.package.file_text("data/wdata3.txt"), "a\t1\r\nb\t3\r\nc\t2\r\n");
    EXPECT_EQ(p.package.file_text("data/wdata3_th.txt"), "0\r\n10\r\n20\r\n30\r\n");
    EXPECT_EQ(string_child(tree.get(), "xml_thresholds"), "data/wdata3_th.txt");
    const auto entries = web_package::children_named(p.symbols_node(), "symbol");
    // Three entries although only two symbols remain, since entity "b" has class 3.
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(string_child(entries[0], "quality"), "1");
    EXPECT_EQ(string_child(entries[0], "legend"), "low");
    // Without a user label the legend is the class number.
    EXPECT_EQ(string_child(entries[2], "legend"), "3");
    EXPECT_EQ(string_child(entries[1], "type"), "circle");  // code 1
    EXPECT_EQ(string_child(entries[2], "type"), "circle");
    EXPECT_NE(entries[1]->find_child_named("fill"), nullptr);
    // The missing fill tells the fallback circle of class 3 from the real circle of class 2.
    EXPECT_EQ(entries[2]->find_child_named("fill"), nullptr);
    kel_data_tree* symbols = p.symbols_node();
    EXPECT_EQ(child_names(symbols),
              (texts{"autosize", "size", "unit", "offsetX", "offsetY", "symbol", "symbol", "symbol"}));

    hand_package m(dg_data_type::map);
    ASSERT_TRUE(m.s.parent->set_name(kel_make<kel_string>("Towns").get()));
    m.s.parent->shapes = {{test_box::kind::point, 0, 0, 0, 0, "p"}, {test_box::kind::point, 1, 1, 1, 1, "q"}};
    ASSERT_TRUE(m.s.run()) << ::testing::PrintToString(messages_of(*m.s.m));
    kel_owned<kel_data_tree> tree2(m.s.m->save_parameters());
    ASSERT_TRUE(m.export_now(tree2.get()));
    EXPECT_EQ(m.package.file_text("data/wdata3.txt"), "p\tmap\r\nq\tmap\r\n");
    // The rows say "map", yet no data column is described for a base map.
    EXPECT_EQ(tree2->find_child_named("xml_datastruct")->child_count(), 0u);
    const auto one = web_package::children_named(m.symbols_node(), "symbol");
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(string_child(one[0], "quality"), "map");
    EXPECT_EQ(string_child(one[0], "legend"), "Towns");
    EXPECT_EQ(string_child(one[0], "type"), "circle");

    // The same module in a second view: its data again, no second
    // representation.
    kel_owned<kel_data_tree> tree3(m.s.m->save_parameters());
    // The package is the one already written to, with a fresh parameter tree and number 4 in place
    // of 3, as for another view.
    ASSERT_TRUE(m.export_now(tree3.get(), 4));
    EXPECT_EQ(web_package::children_named(m.package.tree->find_child_named("representations"), "representation").size(),
              1u);
}

}  // namespace symbqual_web_test

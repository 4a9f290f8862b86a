// The multi-map batch on real diagrams, headless: base map -> outlines ->
// Displaying fed with three maps (a shapefile and two VXF maps written by
// our writer) in every format, the files opened by other programs
// (ImageMagick, qpdf, poppler, Ghostscript, emf2svg, xmllint); a data
// batch whose titles follow the header of the chosen column; a device that
// fails on the second of five files; a file the base map cannot read; the
// title's place on a batch of two base maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "app/multimap/multimap_batch.h"
#include "app/multimap/multimap_settings.h"
#include "base/io/path.h"
#include "base/tree/data_tree.h"
#include "engine/factory/module_factory.h"
#include "engine/group/diagram_thread.h"
#include "engine/group/mod_group.h"
#include "geometry/objects/vpoly.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/area/dress/mod_dress.h"
#include "modules/area/fill/mod_fill.h"
#include "modules/area/page/mod_export.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/map/mod_map.h"
#include "modules/operations/quant/mod_quant.h"
#include "tests/engine/group/worker_support.h"
#include "tests/mapfiles/export/shapefile_vxf.h"
#include "tests/support/command_output.h"
#include "tests/support/fixtures.h"
#include "tests/support/kel_values.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_environment.h"

namespace {

namespace fs = std::filesystem;

using ostrel_test::command_output;
using ostrel_test::native_path;
using ostrel_test::utf8_text;

// Both stems come without an extension: from_stem is relative to the fixtures, to_stem is a full
// path. The three files travel together because a shapefile keeps its shapes, their index and
// their attributes apart.
void copy_shapefile(const std::string& from_stem, const std::string& to_stem) {
    for (const char* ext : {".shp", ".shx", ".dbf"})
        fs::copy_file(ostrel_test::fixture_file(from_stem + ext), to_stem + ext,
                      fs::copy_options::overwrite_existing | fs::copy_options::recursive);
}

// A diagram on its worker, its modules made by the application's factory.
struct diagram {
    // Declared first, so the worker exists before the other members and is destroyed after them;
    // group() and make() both go through it.
    engine_test::owned_worker w;
    tq_mod_builder& builder = ostrel_test::factory();
    std::vector<std::string> titles;  // the page title after each recompute
    // While this is null, recompute() still runs the diagram but records no title, so a test must
    // set it before counting titles.
    tq_mod_export* page = nullptr;

    // The factory is handed to the group only once the thread has launched. Derived diagrams
    // create modules in their member initialisers, which run after this constructor.
    diagram() {
        if (w.thread && w.thread->launch()) group()->set_builder(&builder);
    }
    dg_mod_group* group() const { return w.thread->group(); }
    // Gives null when the factory makes nothing or makes a module of another class, so callers
    // test the pointer before linking.
    template <class T>
    T* make(dg_family family, dg_module_type type) {
        return dynamic_cast<T*>(builder.create_module(family, type, group(), nullptr));
    }
    // Runs the whole diagram to its end and drops the result, since some tests feed a map that
    // cannot be read. The title is noted even then, so the size of titles is the number of
    // recomputations.
    void recompute() {
        (void)engine_test::run_to_end(*w.thread, "ALLFROMROOT");
        if (page) titles.push_back(page->title_text.to_utf8());
    }
    // Keeps the group's own order. ChecksTheDiagramFirst relies on it: the map module comes first
    // and the page last.
    std::vector<tq_multimap_icon> modules() const {
        std::vector<tq_multimap_icon> out;
        for (dg_mod_gen* m : group()->modules()) out.push_back({m, m->get_name()->to_utf8()});
        return out;
    }
    // The lambda holds this diagram's address, so the diagram must outlive the batch. Tests may
    // still replace recompute and single devices before calling run().
    tq_multimap_batch batch(const tq_multimap_settings& s) {
        tq_multimap_batch b(s, modules());
        b.recompute = [this] { recompute(); };
        return b;
    }
};

// base map -> outlines -> Displaying, the page titled "Map of".
struct outline_diagram : diagram {
    // The modules are created in the order map, outlines, page, which is also the order in which
    // modules() lists them.
    tq_mod_map* map = make<tq_mod_map>(dg_family::map, dg_module_type::none);
    tq_mod_dress* dress = make<tq_mod_dress>(dg_family::representation, dg_module_type::outlines);
    outline_diagram(const std::string& first_map) {
        page = make<tq_mod_export>(dg_family::page, dg_module_type::none);
        if (!map || !dress || !page) return;
        map->set_path(native_path(first_map).get(), true, nullptr);
        (void)page->title_text.assign(utf8_text("Map of").get());
        page->display_title = true;
        // A refused link clears page, so the check for a null page at the start of each test stops
        // it before an unlinked diagram is used.
        if (!(map->link_child(dress) && dress->link_child(page))) page = nullptr;
    }
    std::string map_path() const {
        kel_owned<kel_data_tree> t(map->save_parameters());
        kel_data_tree* p = t ? t->find_child_named("path") : nullptr;
        return p && p->path_value() ? p->path_value()->get_native_text() : "<none>";
    }
};

// A directory iterator promises no order, so the names are sorted to compare with a fixed list.
std::vector<std::string> names_in(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
}

}  // namespace

// The batch's files are judged by outside programs, so an output that only our own code could read
// would not pass. Maps a and b hold the same counties in two file formats; c is the world.
TEST(MultimapBatch, ThreeMapsInEveryFormat) {
    scratch_folder dir;
    copy_shapefile("shapefile/nc", dir / "a");
    ASSERT_TRUE(mapfiles_test::write_shapefile_as_vxf(ostrel_test::fixture_file("shapefile/nc.shp"), dir / "b.vxf"));
    ASSERT_TRUE(mapfiles_test::write_shapefile_as_vxf(ostrel_test::fixture_file("geometry/polygons/world50.shp"),
                                                      dir / "c.vxf"));
    fs::create_directories(dir / "out");
    // The folder "start" is never made, so the diagram begins on a map that does not exist. The
    // batch must return to this path all the same.
    outline_diagram d(dir / "start/none.vxf");
    ASSERT_NE(d.page, nullptr);
    const std::string former_path = d.map_path();

    tq_multimap_settings s;
    // The target is found by type and name together; type_code keeps its default here, which
    // selects the base map.
    s.module_name = d.map->get_name()->to_utf8();
    // The order of adding is the order of export, as the list of titles below shows.
    for (const char* f : {"a.shp", "b.vxf", "c.vxf"}) ASSERT_TRUE(s.add_file(native_path(dir / f).get()));
    s.formats.fill(true);
    s.width = 800;
    s.height = 600;
    s.output_folder = native_path(dir / "out");
    tq_multimap_batch batch = d.batch(s);
    const tq_multimap_outcome out = batch.run();
    EXPECT_EQ(out.messages, (std::vector<std::string>{"tqdoc_multimap_export_over"}));
    EXPECT_TRUE(out.failed_files.empty());
    // Three maps in eight formats give 3 x 8 = 24. Companion files, such as the .pgw beside a PNG
    // in the next test, are not counted.
    ASSERT_EQ(out.written.size(), 24u);
    // The titles while the files were exported, then the former one.
    EXPECT_EQ(d.titles, (std::vector<std::string>{"Map of a", "Map of b", "Map of c", "Map of"}));

    for (const char* stem : {"a", "b", "c"}) {
        const std::string base = dir / "out/multimap_" + stem;
        // These are the formats measured in pixels, so the size asked for, 800 by 600, must come
        // back exactly.
        for (const char* ext : {".png", ".jpeg", ".gif"})
            EXPECT_EQ(command_output("identify -format '%w %h' " + base + ext), "800 600") << base << ext;
        EXPECT_NE(command_output("qpdf --check " + base + ".pdf").find("No syntax or stream encoding errors"),
                  std::string::npos)
            << base;
        // The title must be found as text in the PDF, and it must be the one for this map: "Map of
        // b" in multimap_b.pdf.
        EXPECT_NE(command_output("pdftotext " + base + ".pdf -").find(std::string("Map of ") + stem),
                  std::string::npos);
        // "&& echo ok" turns the exit status into output: a program that fails, or prints
        // something else as well, does not give exactly "ok" and a newline.
        EXPECT_EQ(command_output("pdftoppm -r 36 -png " + base + ".pdf " + base + "_pdf && echo ok"), "ok\n");
        // The nullpage device makes Ghostscript interpret the page without drawing it anywhere.
        EXPECT_EQ(command_output("gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=nullpage " + base + ".eps && echo ok"),
                  "ok\n");
        EXPECT_EQ(command_output("emf2svg-conv -i " + base + ".emf -o " + base + "_emf.svg && echo ok"), "ok\n");
        // The parser's remarks on stderr are discarded; its exit status alone decides.
        EXPECT_EQ(command_output("xmllint --html --noout " + base + ".html 2>/dev/null && echo ok"), "ok\n");
        // No program opens the SWF here; the test only asks that it holds more than 100 bytes.
        EXPECT_TRUE(fs::file_size(base + ".swf") > 100) << base;
    }
    // Setting MM_KEEP to a folder keeps the results for a look by eye. The copy comes after the
    // conversions, so it includes the rendered PDF pages and the converted EMF too.
    if (std::getenv("MM_KEEP"))
        fs::copy(dir / "out", std::getenv("MM_KEEP"),
                 fs::copy_options::overwrite_existing | fs::copy_options::recursive);
    // The modules hold their former trees again, recomputed.
    EXPECT_EQ(d.map_path(), former_path);
    EXPECT_EQ(d.page->title_text.to_utf8(), "Map of");
    // The former map file does not exist, so a failed page is as good as a finished one; what
    // counts is that the last recomputation reached an end.
    EXPECT_TRUE(d.page->is_done() || d.page->has_failed());
}

// The second of five files meets a PDF device that fails: the first file
// has its three formats, the second only the PNG written before the PDF;
// nothing after; the map module gets its file back.
TEST(MultimapBatch, ADeviceFailingStopsTheRun) {
    scratch_folder dir;
    ASSERT_TRUE(mapfiles_test::write_shapefile_as_vxf(ostrel_test::fixture_file("shapefile/nc.shp"), dir / "f1.vxf"));
    for (const char* f : {"f2.vxf", "f3.vxf", "f4.vxf", "f5.vxf"}) fs::copy_file(dir / "f1.vxf", dir / f);
    fs::create_directories(dir / "out");
    outline_diagram d(dir / "f1.vxf");
    ASSERT_NE(d.page, nullptr);
    tq_multimap_settings s;
    s.module_name = d.map->get_name()->to_utf8();
    for (const char* f : {"f1.vxf", "f2.vxf", "f3.vxf", "f4.vxf", "f5.vxf"})
        ASSERT_TRUE(s.add_file(native_path(dir / f).get()));
    // Places 0, 3 and 5 are PNG, PDF and EPS, written in that order. PDF in the middle lets the
    // test see what comes before and after the failure.
    s.formats = {true, false, false, true, false, true, false, false};
    s.output_folder = native_path(dir / "out");
    tq_multimap_batch batch = d.batch(s);
    int pdf_calls = 0;
    // A copy of the real device, taken before its slot is replaced; reading the slot from inside
    // the wrapper would make the wrapper call itself.
    const tq_multimap_device pdf = batch.devices[3];
    batch.devices[3] = [&](kel_view_model& v, std::uint32_t w, std::uint32_t h, kel_path& p, const kel_list& l) {
        // Call 1 goes to the real device. Call 2 gives false without reaching it, so no
        // multimap_f2.pdf appears. A third call would work again, so the absence of f3 shows that
        // the run stopped.
        return ++pdf_calls != 2 && pdf(v, w, h, p, l);
    };
    const tq_multimap_outcome out = batch.run();
    EXPECT_EQ(out.messages, (std::vector<std::string>{"tqdoc_multimap_export_fail"}));
    // Each exported page has a companion file: .pgw for PNG, .pfw for PDF, .psw for EPS. The
    // second map has its PNG pair and nothing later.
    EXPECT_EQ(names_in(dir / "out"),
              (std::vector<std::string>{"multimap_f1.eps", "multimap_f1.pdf", "multimap_f1.pfw", "multimap_f1.pgw",
                                        "multimap_f1.png", "multimap_f1.psw", "multimap_f2.pgw", "multimap_f2.png"}));
    // The run broke off while f2 was the map, so finding f1 here means the path was put back after
    // the failure too.
    EXPECT_EQ(d.map_path(), dir / "f1.vxf");
}

// A file the base map cannot read fails the map module: that file gives
// no page (no stale page of the previous file), the others do, and the
// final message names it.
TEST(MultimapBatch, AFailedModuleSkipsItsFileAndIsReported) {
    scratch_folder dir;
    ASSERT_TRUE(mapfiles_test::write_shapefile_as_vxf(ostrel_test::fixture_file("shapefile/nc.shp"), dir / "good.vxf"));
    dir.write("broken.vxf", "not a map\n");
    fs::copy_file(dir / "good.vxf", dir / "later.vxf");
    fs::create_directories(dir / "out");
    outline_diagram d(dir / "good.vxf");
    ASSERT_NE(d.page, nullptr);
    tq_multimap_settings s;
    s.module_name = d.map->get_name()->to_utf8();
    // The broken file stands between two good ones: a stale page would appear under its name, and
    // a run that stopped would leave out later.vxf.
    for (const char* f : {"good.vxf", "broken.vxf", "later.vxf"}) ASSERT_TRUE(s.add_file(native_path(dir / f).get()));
    s.output_folder = native_path(dir / "out");
    const tq_multimap_outcome out = d.batch(s).run();
    // The report holds bare file names, not paths.
    EXPECT_EQ(out.failed_files, (std::vector<std::string>{"broken.vxf"}));
    // One skipped file is enough for the failure message, although the two other maps were
    // written.
    EXPECT_EQ(out.messages, (std::vector<std::string>{"tqdoc_multimap_export_fail"}));
    EXPECT_EQ(names_in(dir / "out"), (std::vector<std::string>{"multimap_good.pgw", "multimap_good.png",
                                                               "multimap_later.pgw", "multimap_later.png"}));
}

// No module of the chosen type and name: nothing runs, nothing changes.
TEST(MultimapBatch, AnUnknownTargetExportsNothing) {
    scratch_folder dir;
    outline_diagram d(dir / "x.vxf");
    ASSERT_NE(d.page, nullptr);
    tq_multimap_settings s;
    // The name is right and only the type matches no module, so the refusal comes from the type.
    // The file x.vxf is never created, and add_file accepts it anyway.
    s.type_code = 7;
    s.module_name = d.map->get_name()->to_utf8();
    ASSERT_TRUE(s.add_file(native_path(dir / "x.vxf").get()));
    s.output_folder = native_path(dir.path());
    const tq_multimap_outcome out = d.batch(s).run();
    // The reason comes first, then the general failure message.
    EXPECT_EQ(out.messages,
              (std::vector<std::string>{"tqdoc_multimap_unknown_target_module", "tqdoc_multimap_export_fail"}));
    EXPECT_TRUE(d.titles.empty()) << "nothing recomputed";
    EXPECT_EQ(d.map_path(), dir / "x.vxf");
}

// The check gives null when the batch may run, and otherwise the key of the message to show. It
// needs a saved document, exactly one page module, and a map or data module.
TEST(MultimapBatch, ChecksTheDiagramFirst) {
    scratch_folder dir;
    outline_diagram d(dir / "x.vxf");
    ASSERT_NE(d.page, nullptr);
    EXPECT_STREQ(tq_multimap_check(false, d.modules()), "tqdoc_multimap_nosave_fail");
    EXPECT_EQ(tq_multimap_check(true, d.modules()), nullptr);
    // The last icon is the page, so repeating it makes a diagram with two pages; dropping it
    // further down makes one with none. Both give the same message.
    std::vector<tq_multimap_icon> two_pages = d.modules();
    two_pages.push_back(two_pages.back());
    EXPECT_STREQ(tq_multimap_check(true, two_pages), "tqdoc_multimap_adraw_fail");
    const std::vector<tq_multimap_icon> all = d.modules();
    const std::vector<tq_multimap_icon> no_page(all.begin(), all.end() - 1);
    EXPECT_STREQ(tq_multimap_check(true, no_page), "tqdoc_multimap_adraw_fail");
    // Without its first icon the diagram has neither a base map nor data, so nothing is left for
    // the batch to feed.
    const std::vector<tq_multimap_icon> no_input(all.begin() + 1, all.end());
    EXPECT_STREQ(tq_multimap_check(true, no_input), "tqdoc_multimap_amap_adat_fail");
}

TEST(MultimapBatch, ReadsTheHeadersOfDataFiles) {
    scratch_folder dir;
    const std::string txt = dir.write("births.txt", "id\tname\tBIR74\n1\ta\t3\n");
    // The first header of a text file comes back empty but keeps its place, so a column number
    // still serves as an index: 2 is "BIR74". The workbook and the dbf below do return their first
    // header.
    EXPECT_EQ(tq_multimap_read_header(native_path(txt).get(), ""), (std::vector<std::string>{"", "name", "BIR74"}));
    const std::string xls = ostrel_test::fixture_file("modules/input/nc_two_sheets.xls");
    EXPECT_EQ(tq_multimap_read_header(native_path(xls).get(), "births"),
              (std::vector<std::string>{"id", "BIR74", "BIR79"}));
    // For this workbook an empty sheet name finds no header, and neither does a sheet that does
    // not exist.
    EXPECT_TRUE(tq_multimap_read_header(native_path(xls).get(), "").empty());
    EXPECT_TRUE(tq_multimap_read_header(native_path(xls).get(), "nothing").empty());
    const std::vector<std::string> dbf =
        tq_multimap_read_header(native_path(ostrel_test::fixture_file("modules/input/nc_indicators.dbf")).get(), "");
    ASSERT_GE(dbf.size(), 3u);
    EXPECT_EQ(dbf[0], "id");
    // This file was never written: the answer is an empty list.
    EXPECT_TRUE(tq_multimap_read_header(native_path(dir / "births.csv").get(), "").empty());
}

// The counties' births as data: the title follows the header name of
// "column_nb" (2 gives BIR74; 0 and 4 leave the title), and is shown.
TEST(MultimapBatch, DataTitlesFollowTheChosenColumn) {
    scratch_folder dir;
    copy_shapefile("shapefile/nc", dir / "nc");
    // The second dot matters: the page is written as multimap_births.png, the name being cut at
    // its first dot.
    fs::copy_file(ostrel_test::fixture_file("modules/area/nc_births.txt"), dir / "births.1974.txt");
    fs::create_directories(dir / "out");
    diagram d;
    auto* map = d.make<tq_mod_map>(dg_family::map, dg_module_type::none);
    auto* dat = d.make<tq_mod_dat>(dg_family::data, dg_module_type::none);
    auto* quant = d.make<tq_mod_quant>(dg_family::processing, dg_module_type::quantization);
    auto* fill = d.make<tq_mod_fill>(dg_family::representation, dg_module_type::fill);
    // Stored in the diagram itself, so that recompute() records this page's titles.
    d.page = d.make<tq_mod_export>(dg_family::page, dg_module_type::none);
    ASSERT_TRUE(map && dat && quant && fill && d.page);
    map->set_path(native_path(dir / "nc.shp").get(), true, nullptr);
    map->id_column = 6;
    map->name_column = 5;
    dat->set_output_type(dg_data_type::numeric);
    dat->set_file_path(native_path(ostrel_test::fixture_file("modules/area/nc_births.txt")).get(), true, nullptr);
    dat->link_to_file(true);
    dat->has_header = true;
    (void)d.page->title_text.assign(utf8_text("Births").get());
    // Starting with the title hidden lets the test tell the two states apart: shown during the
    // export, hidden again afterwards.
    d.page->display_title = false;
    ASSERT_TRUE(map->link_child(dat) && dat->link_child(quant) && quant->link_child(fill) && fill->link_child(d.page));

    tq_multimap_settings s;
    s.type_code = tq_multimap_data_type;
    s.module_name = dat->get_name()->to_utf8();
    ASSERT_TRUE(s.add_file(native_path(dir / "births.1974.txt").get()));
    s.output_folder = native_path(dir / "out");
    for (const auto& [column, title] : {std::pair<int, const char*>{2, "Births BIR74"}, {0, "Births"}, {4, "Births"}}) {
        dat->column_nb = static_cast<std::int16_t>(column);
        s.module_name = dat->get_name()->to_utf8();  // named after its column
        // Cleared for each column, so that titles.at(0) belongs to this round's export.
        d.titles.clear();
        bool shown = false;
        tq_multimap_batch batch = d.batch(s);
        // The first recomputation is the one made for the exported file, so display_title is read
        // there; by the end of run() the former value is back and it would be too late.
        batch.recompute = [&] {
            d.recompute();
            if (d.titles.size() == 1) shown = d.page->display_title;
        };
        const tq_multimap_outcome out = batch.run();
        ASSERT_FALSE(d.titles.empty()) << ::testing::PrintToString(out.messages);
        EXPECT_EQ(d.titles.at(0), title) << "column_nb " << column;
        EXPECT_TRUE(shown) << "column_nb " << column;
        EXPECT_FALSE(d.page->display_title) << "restored";
        if (column == 2) {
            EXPECT_EQ(out.messages, (std::vector<std::string>{"tqdoc_multimap_export_over"}));
            EXPECT_TRUE(fs::exists(dir / "out/multimap_births.png"));
        }
    }

    // A workbook: the header of its sheet "births" (id, BIR74, BIR79) at
    // "xls_col_data" 2; the module then reads the workbook, not the text.
    fs::copy_file(ostrel_test::fixture_file("modules/input/nc_two_sheets.xls"), dir / "two.xls");
    dat->xls_sheet_name = "births";
    // Counted from 0 in the sheet's header (id, BIR74, BIR79), 2 is BIR79. With column_nb at 0,
    // which leaves the title alone, the BIR79 in the title can only come from this field.
    dat->xls_col_data = 2;
    dat->xls_has_header = true;
    dat->column_nb = 0;
    tq_multimap_settings x;
    x.type_code = tq_multimap_data_type;
    x.module_name = dat->get_name()->to_utf8();
    ASSERT_TRUE(x.add_file(native_path(dir / "two.xls").get()));
    x.output_folder = native_path(dir / "out");
    d.titles.clear();
    tq_multimap_batch batch = d.batch(x);
    std::string xls_path = "<none>";
    batch.recompute = [&] {
        d.recompute();
        // The path is read during the first recomputation, while the module holds the batch's
        // workbook.
        if (d.titles.size() == 1) {
            kel_owned<kel_data_tree> t(dat->save_parameters());
            kel_data_tree* p = t ? t->find_child_named("xls_path") : nullptr;
            if (p && p->path_value()) xls_path = p->path_value()->get_native_text();
        }
    };
    (void)batch.run();
    ASSERT_FALSE(d.titles.empty());
    EXPECT_EQ(d.titles.at(0), "Births BIR79");
    EXPECT_EQ(xls_path, dir / "two.xls");
}

namespace {

// Where the page module's title stands now (its layer's reference point).
std::optional<kel_vector> title_place(tq_mod_export* page) {
    kel_view_model* view = page->view();
    const std::int32_t layer = page->page_item(tq_page_item::title).item_layer;
    kel_vect_object* ref = nullptr;
    // An item without a layer has -1 here. The range is tested before the cast to 16 bits, which
    // would turn -1 into 65535 and 65537 into 1, the number of another layer.
    if (!view || layer <= 0 || layer > 0xFFFF ||
        !view->find_reference_point(static_cast<std::uint16_t>(layer), nullptr, ref))
        return std::nullopt;
    return ref->get_anchor_point();
}

}  // namespace

// Each base map is a page of its own: the world's title stands where a
// batch of the world alone puts it, not where the counties' title stood
// (inside the world's page, over North America). The document's page gets
// the place the user gave its title back afterwards.
TEST(MultimapBatch, EachBaseMapPlacesItsItemsAfresh) {
    scratch_folder dir;
    copy_shapefile("shapefile/nc", dir / "a");
    ASSERT_TRUE(mapfiles_test::write_shapefile_as_vxf(ostrel_test::fixture_file("geometry/polygons/world50.shp"),
                                                      dir / "c.vxf"));
    fs::create_directories(dir / "out");
    const kel_vector user_place{-79.5, 33.25, 0};

    // The title's place on each exported page, with the document's page
    // showing the counties, its title dragged to user_place.
    const auto places = [&](const std::vector<const char*>& files, std::optional<kel_vector>& after) {
        // Each call builds its own diagram, so the two batches share no kept positions.
        outline_diagram d(dir / "a.shp");
        EXPECT_NE(d.page, nullptr);
        // ASSERT_NE returns without a value and cannot be used in a lambda that returns a vector,
        // hence the check followed by a plain return.
        if (!d.page) return std::vector<kel_vector>{};
        // Declared after the diagram, this view is destroyed before it, so the page is detached
        // from it before the lambda returns.
        kel_view_model view;
        view.set_device_area(kel_bounds({0, 0, 0}, {800, 600, 0}));
        EXPECT_TRUE(d.page->set_page_view(&view, nullptr));
        d.recompute();
        // The first run's results are cleared before the position is entered: an item that has no
        // layer yet takes its place from this table, so the next recomputation puts the title at
        // user_place.
        d.page->clear_results();
        d.page->legend_positions()["!title"] = tq_kept_position{false, user_place};
        d.recompute();
        EXPECT_TRUE(title_place(d.page).has_value());

        tq_multimap_settings s;
        s.module_name = d.map->get_name()->to_utf8();
        for (const char* f : files) EXPECT_TRUE(s.add_file(native_path(dir / f).get()));
        s.formats = {true, false, false, false, false, false, false, false};
        s.width = 800;
        s.height = 600;
        s.output_folder = native_path(dir / "out");
        tq_multimap_batch batch = d.batch(s);
        batch.page_view = &view;
        std::vector<kel_vector> out;
        // Stands in for the PNG device and notes where the title is at the moment of export. A
        // page without a title makes the device fail, which the message check below then catches.
        batch.devices[0] = [&](kel_view_model&, std::uint32_t, std::uint32_t, kel_path&, const kel_list&) {
            const std::optional<kel_vector> place = title_place(d.page);
            if (place) out.push_back(*place);
            return place.has_value();
        };
        EXPECT_EQ(batch.run().messages, (std::vector<std::string>{"tqdoc_multimap_export_over"}));
        // Read before the page is detached, since title_place() finds nothing without a view.
        after = title_place(d.page);
        (void)d.page->set_page_view(nullptr, nullptr);
        return out;
    };
    std::optional<kel_vector> after_alone, after_both;
    const std::vector<kel_vector> alone = places({"c.vxf"}, after_alone);
    const std::vector<kel_vector> both = places({"a.shp", "c.vxf"}, after_both);
    // The sizes are asserted first because the lines below index into both vectors; both[1] is the
    // world, exported after the counties.
    ASSERT_EQ(alone.size(), 1u);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_NEAR(both[1].x, alone[0].x, 1e-9);
    EXPECT_NEAR(both[1].y, alone[0].y, 1e-9);
    // Without this the comparison above would prove little: it would also hold if the title never
    // moved from one map to the next.
    EXPECT_GT(std::fabs(both[1].x - both[0].x) + std::fabs(both[1].y - both[0].y), 1.0)
        << "the counties' title and the world's apart";
    EXPECT_GT(std::fabs(alone[0].x - user_place.x) + std::fabs(alone[0].y - user_place.y), 1.0)
        << "not where the user put the counties' title";
    // Whichever maps were exported, the document's own page ends with its title where the user
    // left it.
    for (const std::optional<kel_vector>& after : {after_alone, after_both}) {
        ASSERT_TRUE(after.has_value());
        EXPECT_NEAR(after->x, user_place.x, 1e-9);
        EXPECT_NEAR(after->y, user_place.y, 1e-9);
    }
}

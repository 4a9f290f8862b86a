// The web-map package of a document with two Displaying modules, written
// headless and read by other programs: both XML files by xmllint (well
// formed, XPath counts), the zip by unzip -t, the preview by ImageMagick
// (its size, the drawing whole inside it). The package keeps a name
// holding & < > " ', leaves the ODBC password out, refuses a viewer
// archive whose entry climbs out of the folder, and names its maps after
// the document.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "app/webmap/webmap_package.h"
#include "base/io/path.h"
#include "base/tree/data_tree.h"
#include "engine/factory/module_factory.h"
#include "engine/group/diagram_thread.h"
#include "engine/group/mod_group.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/area/dress/mod_dress.h"
#include "modules/area/page/mod_export.h"
#include "modules/input/dat/mod_dat.h"
#include "modules/input/map/mod_map.h"
#include "tests/engine/group/worker_support.h"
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

// The value xmllint finds, without its line end.
std::string xpath(const std::string& file, const std::string& expression) {
    std::string out = command_output("xmllint --xpath '" + expression + "' " + file);
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The counties (a shapefile) -> two outlines modules -> two Displaying
// modules, each composing into a view of its own; a data module on an
// ODBC source with a password beside them. Run once on its worker.
struct two_views {
    scratch_folder dir;
    engine_test::owned_worker w;
    tq_mod_builder& builder = ostrel_test::factory();
    kel_view_model views[2];
    tq_mod_export* pages[2] = {};
    bool ready = false;

    template <class T>
    T* make(dg_family family, dg_module_type type) {
        return dynamic_cast<T*>(builder.create_module(family, type, w.thread->group(), nullptr));
    }

    explicit two_views(const std::string& second_name) {
        for (const char* ext : {".shp", ".shx", ".dbf"})
            fs::copy_file(ostrel_test::fixture_file(std::string("shapefile/nc") + ext),
                          dir / (std::string("nc") + ext));
        if (!w.thread || !w.thread->launch()) return;
        w.thread->group()->set_builder(&builder);
        auto* map = make<tq_mod_map>(dg_family::map, dg_module_type::none);
        auto* odbc = make<tq_mod_dat>(dg_family::data, dg_module_type::none);
        auto* text_data = make<tq_mod_dat>(dg_family::data, dg_module_type::none);
        if (!map || !odbc || !text_data) return;
        map->set_path(native_path(dir / "nc.shp").get(), true, nullptr);
        map->id_column = 6;
        map->name_column = 5;
        odbc->link_to_odbc(true);
        odbc->src_name = utf8_text("births_dsn");
        odbc->src_login = utf8_text("reader");
        odbc->src_psswd = utf8_text("s3cret-Pa55");
        odbc->request = utf8_text("SELECT id, BIR74 FROM births");
        text_data->set_file_path(native_path(ostrel_test::fixture_file("modules/area/nc_births.txt")).get(), true,
                                 nullptr);
        text_data->link_to_file(true);
        for (int i = 0; i < 2; ++i) {
            auto* dress = make<tq_mod_dress>(dg_family::representation, dg_module_type::outlines);
            pages[i] = make<tq_mod_export>(dg_family::page, dg_module_type::none);
            if (!dress || !pages[i] || !map->link_child(dress) || !dress->link_child(pages[i])) return;
            views[i].set_device_area(kel_bounds({0, 0, 0}, {800, 600, 0}));
            pages[i]->set_view(&views[i]);
            (void)pages[i]->title_text.assign(utf8_text(i == 0 ? "Counties" : "Counties again").get());
        }
        if (!pages[1]->set_name(utf8_text(second_name).get())) return;
        (void)engine_test::run_to_end(*w.thread, "ALLFROMROOT");
        ready = pages[0]->is_done() && pages[1]->is_done();
    }
    ~two_views() {
        for (tq_mod_export* p : pages)
            if (p) p->set_view(nullptr);
    }
    tq_webmap_result write(kel_path* folder, kel_path* viewer = nullptr, bool second_view = true) {
        const tq_webmap_page list[] = {{pages[0], &views[0]}, {pages[1], second_view ? &views[1] : nullptr}};
        return write_webmap_package(folder, list, w.thread->group(), tq_webmap_base_name(folder), viewer);
    }
};

}  // namespace

TEST(WebmapPackage, TwoViewsMakeAValidPackage) {
    const std::string odd_name = "Births & <deaths> \"NC\" 'x'";
    two_views d(odd_name);
    ASSERT_TRUE(d.ready);
    kel_owned<kel_path> folder = tq_webmap_folder(native_path(d.dir / "world.tq").get());
    ASSERT_NE(folder, nullptr);
    EXPECT_EQ(std::string(folder->get_native_text()), d.dir / "world.tqweb");
    ASSERT_TRUE(folder->create_directories());
    const tq_webmap_result r = d.write(folder.get());
    ASSERT_TRUE(r.written);
    EXPECT_FALSE(r.preview_missing);

    const std::string tq = d.dir / "world.tqweb/params_tq.xml";
    const std::string web = d.dir / "world.tqweb/params_tqweb.xml";
    EXPECT_EQ(command_output("xmllint --noout " + tq), "");
    EXPECT_EQ(command_output("xmllint --noout " + web), "");
    EXPECT_EQ(command_output("iconv -f UTF-8 -t UTF-8 " + web + " > /dev/null"), "");
    EXPECT_EQ(read_bytes(web).rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u);
    EXPECT_EQ(xpath(web, "count(/votrecarte/indicatorCollection/indicators/indicator)"), "2");
    EXPECT_EQ(xpath(web, "string(/votrecarte/indicatorCollection/indicators/indicator[1]/@name)"), "I1");
    EXPECT_EQ(xpath(web, "string(/votrecarte/indicatorCollection/indicators/indicator[2]/@name)"), "I2");
    EXPECT_EQ(xpath(web, "count(//@showOnStart)"), "1");
    EXPECT_EQ(xpath(web, "string(/votrecarte/indicatorCollection/indicators/indicator[1]/@showOnStart)"), "Y");
    EXPECT_EQ(xpath(web, "string(/votrecarte/indicatorCollection/indicators/indicator[1]/@label)"), "Counties");
    EXPECT_EQ(xpath(web, "count(/votrecarte/layerCollection/layers)"), "2");
    // The data tree keeps a double quote as a single one, as in every file.
    EXPECT_EQ(xpath(web, "string(/votrecarte/layerCollection/layers[2]/@name)"), "Births & <deaths> 'NC' 'x'");
    EXPECT_EQ(xpath(web, "count(/votrecarte/layerCollection/layers[2]/layer)"), "1") << "found by its stored name";
    EXPECT_EQ(xpath(web, "count(/votrecarte/comments/comment)"), "2");
    EXPECT_EQ(xpath(web, "count(/votrecarte/odbcrequests/odbcrequest)"), "1");
    EXPECT_EQ(xpath(web, "string(/votrecarte/odbcrequests/odbcrequest/@src_login)"), "reader");
    EXPECT_EQ(xpath(web, "count(/votrecarte/basemaps/basemap)"), "1") << "one map, written once";
    for (const std::string& file : {tq, web}) {
        EXPECT_EQ(read_bytes(file).find("s3cret"), std::string::npos) << file;
        EXPECT_EQ(read_bytes(file).find("src_psswd"), std::string::npos) << file;
    }
    EXPECT_EQ(xpath(tq, "count(//modules)"), "2");

    EXPECT_EQ(command_output("identify -format '%w %h' " + d.dir / "world.tqweb/preview.png"), "800 800");
    // The drawing lies whole inside the picture: a white band on every side
    // (the extent alone put the coast's outline on the last column).
    std::istringstream drawn(
        command_output("convert " + d.dir / "world.tqweb/preview.png" + " -trim -format '%w %h %X %Y' info:"));
    int w = 0, h = 0, x = -1, y = -1;
    ASSERT_TRUE(drawn >> w >> h >> x >> y);
    EXPECT_GE(x, 1);
    EXPECT_GE(y, 1);
    EXPECT_LE(x + w, 799) << "drawn up to column " << x + w - 1;
    EXPECT_LE(y + h, 799) << "drawn down to row " << y + h - 1;
    EXPECT_GT(std::max(w, h), 760) << "the drawing still fills the picture";
    EXPECT_TRUE(fs::exists(d.dir / "world.tqweb/maps/world_map0.vxf")) << command_output("ls -R " + d.dir.path());
    const std::string test = command_output("unzip -t " + d.dir / "world.zip");
    EXPECT_NE(test.find("No errors detected"), std::string::npos) << test;
    EXPECT_NE(command_output("unzip -l " + d.dir / "world.zip").find("params_tqweb.xml"), std::string::npos);
}

// Without an open map for the first page the package has no preview, and
// says so; the trees are still written.
TEST(WebmapPackage, APageWithoutAMapGivesNoPreview) {
    two_views d("Second");
    ASSERT_TRUE(d.ready);
    kel_owned<kel_path> folder = tq_webmap_folder(native_path(d.dir / "doc.tq").get());
    ASSERT_TRUE(folder && folder->create_directories());
    const tq_webmap_page list[] = {{d.pages[1], nullptr}, {d.pages[0], &d.views[0]}};
    const tq_webmap_result r = write_webmap_package(folder.get(), list, d.w.thread->group(), "doc_", nullptr);
    EXPECT_TRUE(r.written);
    EXPECT_TRUE(r.preview_missing);
    EXPECT_FALSE(fs::exists(d.dir / "doc.tqweb/preview.png"));
    EXPECT_TRUE(fs::exists(d.dir / "doc.zip"));
}

// A viewer archive with an entry "../x" is refused as a whole: nothing
// lands beside the package, and the package itself is still made.
TEST(WebmapPackage, AViewerArchiveCannotWriteOutsideThePackage) {
    two_views d("Second");
    ASSERT_TRUE(d.ready);
    kel_owned<kel_path> folder = tq_webmap_folder(native_path(d.dir / "doc.tq").get());
    ASSERT_TRUE(folder && folder->create_directories());
    kel_owned<kel_path> viewer = native_path(ostrel_test::fixture_file("app/webmap/slip.zip"));
    EXPECT_TRUE(d.write(folder.get(), viewer.get()).written);
    EXPECT_FALSE(fs::exists(d.dir / "x"));
    EXPECT_FALSE(fs::exists(d.dir / "doc.tqweb/viewer.html"));
    EXPECT_TRUE(fs::exists(d.dir / "doc.zip"));
}

TEST(WebmapPackage, NamesFollowTheDocument) {
    const std::pair<const char*, const char*> cases[] = {
        {"/d/Mon \xc3\xa9t\xc3\xa9 & co.tqweb", "Mon_ete___co_"},
        {"/d/ world .tqweb", "world_"},
        {"/d/a.tqweb.tqweb", "a_"},
    };
    for (const auto& [folder, base] : cases) EXPECT_EQ(tq_webmap_base_name(native_path(folder).get()), base) << folder;
    EXPECT_EQ(std::string(tq_webmap_zip(native_path("/d/world.tqweb").get())->get_native_text()), "/d/world.zip");
    EXPECT_EQ(tq_webmap_folder(nullptr), nullptr);
}

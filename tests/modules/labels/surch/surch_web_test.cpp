// The sea urchins in a web-map package written headless: the county
// points (a shapefile) -> sea urchins over the link table -> Displaying.
// The pair file equals SQLite's join of the links with the points (rows
// naming one county twice included), the package's XML files pass
// xmllint, and no file of the package holds the table's password, which
// the document keeps. A pair file that cannot be written fails the
// module's export and leaves no file.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "app/webmap/webmap_package.h"
#include "base/io/path.h"
#include "base/tree/data_tree.h"
#include "data/sources/data_import.h"
#include "engine/factory/module_factory.h"
#include "engine/group/diagram_thread.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/area/page/mod_export.h"
#include "modules/input/map/mod_map.h"
#include "modules/labels/surch/mod_surch.h"
#include "tests/engine/group/worker_support.h"
#include "tests/modules/area/web_package.h"
#include "tests/modules/labels/surch/surch_test_support.h"
#include "tests/support/command_output.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_environment.h"

namespace surch_web_test {

namespace fs = std::filesystem;
using ostrel_test::command_output;

const char* const secret = "Secr3t-Pa55";

// The value xmllint finds, without its line end.
std::string xpath(const std::string& file, const std::string& expression) {
    std::string out = command_output("xmllint --xpath '" + expression + "' " + file + " 2>&1");
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

// The diagram, run once on its worker.
struct urchin_page {
    scratch_folder dir;
    engine_test::owned_worker w;
    tq_mod_builder& builder = ostrel_test::factory();
    kel_view_model view;
    tq_mod_surch* surch = nullptr;
    tq_mod_export* page = nullptr;
    bool ready = false;

    template <class T>
    T* make(dg_family family, dg_module_type type) {
        return dynamic_cast<T*>(builder.create_module(family, type, w.thread->group(), nullptr));
    }

    urchin_page() {
        for (const char* ext : {".shp", ".shx", ".dbf"})
            fs::copy_file(surch_test::fixture(std::string("nc_points") + ext), dir / (std::string("nc_points") + ext));
        if (!w.thread || !w.thread->launch()) return;
        w.thread->group()->set_builder(&builder);
        auto* map = make<tq_mod_map>(dg_family::map, dg_module_type::none);
        surch = make<tq_mod_surch>(dg_family::representation, dg_module_type::sea_urchins);
        page = make<tq_mod_export>(dg_family::page, dg_module_type::none);
        if (!map || !surch || !page || !map->link_child(surch) || !surch->link_child(page)) return;
        map->set_path(surch_test::native_path(dir / "nc_points.shp").get(), true, nullptr);
        map->id_column = 1;
        map->name_column = 2;
        kel_data_import& links = *surch->link_source();
        surch_test::describe_links(links, surch_test::source_kind::text);
        // A password the description keeps whatever its kind.
        EXPECT_TRUE(links.set_login(surch_test::text_of("reader").get()));
        EXPECT_TRUE(links.set_password(surch_test::text_of(secret).get()));
        surch->show_caption = true;
        view.set_device_area(kel_bounds({0, 0, 0}, {800, 600, 0}));
        page->set_view(&view);
        (void)engine_test::run_to_end(*w.thread, "ALLFROMROOT");
        ready = page->is_done() && surch->is_done();
    }
    ~urchin_page() {
        if (page) page->set_view(nullptr);
    }
};

TEST(SeaUrchinsWeb, PairFileIsTheJoinAndNoPasswordLeaves) {
    urchin_page d;
    ASSERT_TRUE(d.ready);
    kel_owned<kel_path> folder = tq_webmap_folder(surch_test::native_path(d.dir / "links.tq").get());
    ASSERT_NE(folder, nullptr);
    ASSERT_TRUE(folder->create_directories());
    const tq_webmap_page pages[] = {{d.page, &d.view}};
    const tq_webmap_result r =
        write_webmap_package(folder.get(), pages, d.w.thread->group(), tq_webmap_base_name(folder.get()), nullptr);
    ASSERT_TRUE(r.written);
    const std::string package = d.dir / "links.tqweb";

    // The pair file: the join's pairs, tab-separated, CR LF.
    std::string want;
    for (const auto& row : surch_test::tsv_rows(surch_test::fixture("expected_pairs.tsv")))
        want += row.at(0) + "\t" + row.at(1) + "\r\n";
    EXPECT_EQ(read_bytes(package + "/data/links_data0.txt"), want);

    const std::string tq = package + "/params_tq.xml";
    const std::string web = package + "/params_tqweb.xml";
    EXPECT_EQ(command_output("xmllint --noout " + tq + " " + web + " 2>&1"), "");
    EXPECT_EQ(xpath(web, "count(//dataCollection/data[@src=\"data/links_data0.txt\"])"), "1");
    EXPECT_EQ(xpath(web, "count(//representations/representation[@name=\"Sea urchins\"][@type=\"stroke\"])"), "1");
    EXPECT_EQ(xpath(web, "string(//layer[@representation=\"Sea urchins\"]/@showLegend)"), "Y");
    // Neither the key nor the password anywhere in the package; the
    // login stays.
    EXPECT_EQ(command_output("grep -r -l -i passwd " + package + " || true"), "");
    EXPECT_EQ(command_output("grep -r -l -F " + std::string(secret) + " " + package + " || true"), "");
    EXPECT_NE(command_output("grep -r -l -F reader " + package), "");
    // The document keeps it.
    kel_owned<kel_data_tree> saved(d.surch->save_parameters());
    kel_data_tree* source = saved->find_child_named("data_import");
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(utf8(source->find_child_named("passwd")->get_string()), secret);
}

// A pair file that cannot be put in place (a folder of its name is in
// the way) fails the module's export and leaves nothing of it behind;
// once the way is clear the export succeeds.
TEST(SeaUrchinsWeb, FailedWriteFailsTheExport) {
    surch_test::surch_setup s;
    surch_test::describe_links(*s.surch->link_source(), surch_test::source_kind::text);
    ASSERT_TRUE(s.run());
    web_package package;
    test_parent* view = make_in<test_parent>(s.g.get());
    kel_string view_name("Displaying 1");
    ASSERT_TRUE(view->set_name(&view_name));
    kel_owned<kel_data_tree> module_tree(s.surch->save_parameters());
    kel_string base("doc");
    const std::string blocker = package.scratch / "data/docdata3.txt";
    package.scratch.write("data/docdata3.txt/kept", "x");
    EXPECT_FALSE(s.surch->export_web_map(view, module_tree.get(), package.tree.get(), &package.maps,
                                         package.folder_path.get(), 3, &base));
    EXPECT_EQ(fs::directory_iterator(package.scratch / "data")->path().filename(), "docdata3.txt");
    EXPECT_EQ(std::distance(fs::directory_iterator(package.scratch / "data"), fs::directory_iterator()), 1);
    EXPECT_EQ(web_package::children_named(package.tree->find_child_named("dataCollection"), "data").size(), 0u);
    fs::remove_all(blocker);
    EXPECT_TRUE(s.surch->export_web_map(view, module_tree.get(), package.tree.get(), &package.maps,
                                        package.folder_path.get(), 3, &base));
    EXPECT_FALSE(package.file_text("data/docdata3.txt").empty());
    // The module's tree names the file and its structure, the package
    // lists it once.
    EXPECT_EQ(string_child(module_tree.get(), "xml_datapath"), "data/docdata3.txt");
    kel_data_tree* structure = module_tree->find_child_named("xml_datastruct");
    ASSERT_TRUE(structure && structure->is_type(kel_dt_string_list));
    ASSERT_EQ(structure->child_count(), 1u);
    EXPECT_EQ(utf8(structure->child_at(1)->get_string()), "string");
    const auto entries = web_package::children_named(package.tree->find_child_named("dataCollection"), "data");
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(string_child(entries[0], "src"), "data/docdata3.txt");
}

}  // namespace surch_web_test

// The document pane's export commands in a frame of the application, with
// the application's modules: a VXF map opened as a document (map -> data,
// map -> outlines -> Displaying), the multi-map command refused before the
// document has a file, then run twice (its ".multimap" file of another
// root ignored, written back, read again), and the web-map package of the
// saved document.
#include "tests/widgets/gui_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "app/document/doc_pane.h"
#include "app/frame/controller.h"
#include "app/multimap/multimap_wiz.h"
#include "base/tree/data_tree.h"
#include "tests/app/frame/frame_test_support.h"
#include "tests/mapfiles/export/shapefile_vxf.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_environment.h"

namespace {

namespace fs = std::filesystem;
using frame_test::path_of;

}  // namespace

TEST(MultimapDocument, BatchAndPackageFromTheDocumentPane) {
    frame_test::app_context_for_test context;
    tq_app().builder = &ostrel_test::factory();
    const scratch_folder& dir = context.folder;
    for (const char* name : {"c.vxf", "d.vxf"})
        ASSERT_TRUE(mapfiles_test::write_shapefile_as_vxf(ostrel_test::fixture_file("shapefile/nc.shp"), dir / name));
    fs::create_directories(dir / "out");
    tq_auimain_handler controller;
    frame_test::shown_frame f(controller, wxSize(1000, 700));
    ASSERT_NE(f.frame, nullptr);
    tq_doc* doc = f.doc();
    ASSERT_TRUE(doc->open_path(path_of(dir / "c.vxf").get()));
    widgets_test::settle(200);

    // No file yet: refused before any wizard.
    int wizards = 0;
    doc->run_wizard = [&](tq_multimap_wiz*) {
        ++wizards;
        return false;
    };
    {
        widgets_test::message_answerer boxes(wxID_OK);
        doc->run_multimap();
        EXPECT_EQ(boxes.messages,
                  (std::vector<std::string>{"The diagram must have been saved before using this tool"}));
        EXPECT_EQ(wizards, 0);
    }

    // A settings file of another root is ignored; the choices made are
    // written back and the batch runs.
    doc->set_path(path_of(dir / "study.tq").get());
    const std::string settings_file = dir / "study.tq.multimap";
    {
        kel_owned<kel_data_tree> other(tq_multimap_settings().make_settings());
        ASSERT_NE(other, nullptr);
        other->set_name("diagram");
        ASSERT_TRUE(
            other->find_child_named("export")->find_child_named("dimension")->set_child_integer("map_width", 999));
        kel_error error;
        ASSERT_TRUE(other->write_file(path_of(settings_file).get(), &error, 3));
    }
    doc->run_wizard = [&](tq_multimap_wiz* wizard) {
        ++wizards;
        tq_multimap_settings& s = wizard->settings;
        EXPECT_EQ(s.width, 500u) << "another root is not read";
        EXPECT_EQ(wizard->map_count, 1u);
        s.module_name = wizard->labels_of(tq_multimap_map_type).at(0);
        EXPECT_TRUE(s.add_file(path_of(dir / "c.vxf").get()) && s.add_file(path_of(dir / "d.vxf").get()));
        s.formats = {true, false, false, true, false, false, false, false};
        s.width = 800;
        s.height = 600;
        s.output_folder = path_of(dir / "out");
        return true;
    };
    {
        widgets_test::message_answerer boxes(wxID_OK);
        doc->run_multimap();
        EXPECT_EQ(boxes.messages, (std::vector<std::string>{"The creation of the maps is over"}));
    }
    EXPECT_EQ(wizards, 1);
    for (const char* name : {"multimap_c.png", "multimap_c.pdf", "multimap_d.png", "multimap_d.pdf"})
        EXPECT_TRUE(fs::exists(dir / (std::string("out/") + name))) << name;
    const std::string written = read_bytes(settings_file);
    EXPECT_EQ(written.rfind("0  multimap untyped_list \"\"\r\n1    charset string \"win\"\r\n", 0), 0u) << written;

    // Read back next time; cancelling writes nothing and says nothing.
    doc->run_wizard = [&](tq_multimap_wiz* wizard) {
        ++wizards;
        EXPECT_EQ(wizard->settings.files.size(), 2u);
        EXPECT_EQ(wizard->settings.width, 800u);
        EXPECT_TRUE(wizard->settings.formats[3]);
        wizard->settings.width = 1234;
        return false;
    };
    {
        widgets_test::message_answerer boxes(wxID_OK);
        doc->run_multimap();
        EXPECT_TRUE(boxes.messages.empty());
    }
    EXPECT_EQ(wizards, 2);
    EXPECT_EQ(read_bytes(settings_file), written);

    // The web-map package of the saved document.
    wxString opened;
    doc->open_folder = [&](const wxString& url) { opened = url; };
    {
        widgets_test::message_answerer boxes(wxID_OK);
        doc->handler()->set_modified(true);
        doc->export_webmap();
        EXPECT_EQ(boxes.messages, (std::vector<std::string>{"To make this export, your diagram must be saved"}));
        boxes.messages.clear();
        doc->save();
        doc->export_webmap();
        ASSERT_FALSE(boxes.messages.empty());
        EXPECT_EQ(boxes.messages.back().rfind("Folder built successfully (" + dir / "study.tqweb" + ")", 0), 0u)
            << boxes.messages.back();
    }
    EXPECT_EQ(opened.utf8_string(), "file://" + dir / "study.tqweb");
    EXPECT_TRUE(fs::exists(dir / "study.tqweb/params_tq.xml"));
    EXPECT_TRUE(fs::exists(dir / "study.tqweb/params_tqweb.xml"));
    EXPECT_TRUE(fs::exists(dir / "study.zip"));
}

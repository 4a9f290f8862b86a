// The document of a pane on screen: opening a document (its backup
// question, version warnings, failures), saving and saving as, opening a
// map file on the default diagram with the column wizard, and files
// dropped on the diagram.
#include <gtest/gtest.h>
#include <wx/html/htmlwin.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/document/document_file.h"
#include "base/text/error.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/wx_text.h"
#include "tests/app/frame/frame_test_support.h"

using namespace frame_test;

namespace {

std::string read_all(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A document of three modules (map → relay → Displaying) saved from a
// frame of its own; its version text replaced when asked.
std::string make_document(tq_auimain_handler& controller, const std::string& name, const char* version = nullptr) {
    shown_frame f(controller);
    tq_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 50);
    tq_diagicon* relay = f.add(dg_family::processing, dg_module_type::calculator, 40, 150);
    tq_diagicon* page = f.add(dg_family::page, dg_module_type::none, 160, 250);
    EXPECT_TRUE(map && relay && page && map->link_to(relay) && relay->link_to(page));
    f.doc()->set_path(path_of(name).get());
    f.doc()->save();
    EXPECT_FALSE(f.handler()->modified);
    if (version) {
        std::string text = read_all(name);
        const std::string stored = "\"5.6\"";
        const auto at = text.find(stored);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos) text.replace(at, stored.size(), version);
        std::ofstream(name, std::ios::binary) << text;
    }
    return name;
}

// The file chooser answers the one path.
struct chooser_answering {
    explicit chooser_answering(std::string answer) {
        previous = kel_set_file_chooser([answer](const kel_file_request& request) {
            kel_file_answer a;
            a.chosen = true;
            a.path = wxString::FromUTF8(answer);
            a.filter_index = 0;
            (void)request;
            return a;
        });
    }
    ~chooser_answering() { kel_set_file_chooser(previous); }
    kel_file_chooser previous;
};

}  // namespace

TEST(Document, SavedAsAndOpenedAgainGivesTheSameModulesLinksAndPlaces) {
    app_context_for_test context;
    tq_auimain_handler controller;
    std::string saved_modules;
    {
        shown_frame f(controller);
        tq_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 50);
        tq_diagicon* relay = f.add(dg_family::processing, dg_module_type::calculator, 40, 150);
        ASSERT_TRUE(map && relay && map->link_to(relay));
        // The layout goes with the document: the data notebook on top.
        f.frame->aui.GetPane(tq_pane_sheet_book).Top();
        f.frame->aui.Update();
        chooser_answering chooser(context.folder / "world.doc");
        f.doc()->save();  // no path yet: save as
        EXPECT_FALSE(f.handler()->modified);
        EXPECT_FALSE(f.doc()->FindWindow(tq_doc_save)->IsEnabled());
        ASSERT_NE(f.doc()->path(), nullptr);
        kel_path saved_path;
        ASSERT_TRUE(saved_path.assign(f.doc()->path()));
        EXPECT_STREQ(saved_path.get_native_text(), (context.folder / "world.tq").c_str());
        EXPECT_TRUE(std::filesystem::exists(context.folder / "world.tq"));
        EXPECT_FALSE(std::filesystem::exists(context.folder / "world.doc"));
        const std::string folder = std::filesystem::path(context.folder.path()).filename().string();
        EXPECT_EQ(f.frame->GetTitle().utf8_string(), catalogue("tq_title") + " : .... " + folder + "/world.tq");
        EXPECT_EQ(f.frame->aui.GetPane(tq_pane_doc).caption.utf8_string(), ".... " + folder + "/world.tq");
        saved_modules = f.modules();
        EXPECT_TRUE(controller.is_document_open(path_of(context.folder / "world.tq").get()));
    }
    EXPECT_EQ(saved_modules, "Map@40,50 Relay@40,150[1]");

    shown_frame g(controller);
    scripted_boxes boxes;
    ASSERT_TRUE(g.doc()->open_path(path_of(context.folder / "world.tq").get()));
    EXPECT_EQ(g.modules(), saved_modules);
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_FALSE(g.handler()->modified);  // recomputed on opening, not modified
    EXPECT_EQ(g.frame->aui.GetPane(tq_pane_sheet_book).dock_direction, wxAUI_DOCK_TOP);
    EXPECT_EQ(static_cast<test_module*>(g.icon(2)->module())->value(), 2.0);
}

TEST(Document, OldVersionsWarnBeforeTheModulesAreShown) {
    app_context_for_test context;
    tq_auimain_handler controller;
    struct row {
        const char* version;
        std::vector<std::string> boxes;
        const char* places;
    };
    const row rows[] = {
        {nullptr, {}, "Map@40,50 Relay@40,150[1] Displaying@160,250[2]"},
        {"\"4.1\"", {catalogue("warning_v40_v50")}, "Map@70,270 Relay@70,150[1] Displaying@190,30[2]"},
        {"\"3\"",
         {catalogue("warning_v37_v40"), catalogue("warning_v40_v50")},
         "Map@70,270 Relay@70,150[1] Displaying@190,30[2]"},
    };
    int n = 0;
    for (const row& r : rows) {
        SCOPED_TRACE(r.version ? r.version : "5.6");
        const std::string name =
            make_document(controller, context.folder / ("v" + std::to_string(n++) + ".tq"), r.version);
        shown_frame f(controller);
        scripted_boxes boxes;
        ASSERT_TRUE(f.doc()->open_path(path_of(name).get()));
        EXPECT_EQ(boxes.shown, r.boxes);
        EXPECT_EQ(f.modules(), r.places);
    }
}

TEST(Document, TheBackupIsOfferedAndTheAnswerDecides) {
    app_context_for_test context;
    tq_auimain_handler controller;
    const std::string document = make_document(controller, context.folder / "world.tq");
    const std::string backup = context.folder / "world_backup.tq";
    const std::string document_bytes = read_all(document);
    // The backup holds the document with its first module moved.
    {
        kel_owned<kel_error> error = kel_make<kel_error>();
        kel_owned<kel_data_tree> root(tq_read_document_file(path_of(document).get(), error.get()));
        ASSERT_NE(root, nullptr);
        kel_data_tree* pairs = root->find_child_named("icon_positions");
        ASSERT_TRUE(pairs && pairs->child_at(1) && pairs->child_at(1)->set_integer(77));
        ASSERT_TRUE(tq_write_document_file(root.get(), path_of(backup).get(), error.get()));
    }
    const std::string backup_bytes = read_all(backup);
    ASSERT_NE(backup_bytes, document_bytes);

    struct row {
        const char* answer_name;
        int answer;
        bool opened;
        const char* first_place;
        bool document_is_backup;
        bool backup_stays;
    };
    const row rows[] = {
        {"yes", wxID_YES, true, "Map@77,50", true, false},
        {"no", wxID_NO, true, "Map@40,50", false, true},
        {"cancel", wxID_CANCEL, false, "", false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.answer_name);
        std::ofstream(document, std::ios::binary) << document_bytes;
        std::ofstream(backup, std::ios::binary) << backup_bytes;
        shown_frame f(controller);
        scripted_boxes boxes;
        boxes.answers = {r.answer};
        EXPECT_EQ(f.doc()->open_path(path_of(document).get()), r.opened);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0], catalogue("tq_has_backup"));
        EXPECT_EQ(f.modules().substr(0, std::string(r.first_place).size()), r.first_place);
        EXPECT_EQ(read_all(document), r.document_is_backup ? backup_bytes : document_bytes);
        EXPECT_EQ(std::filesystem::exists(backup), r.backup_stays);
        if (!r.opened) {
            EXPECT_EQ(f.doc()->path(), nullptr);
        }
    }
}

TEST(Document, AFailedOpenOffersItsDetailsAndAFailedSaveSaysWhy) {
    app_context_for_test context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    const std::string not_a_document = context.folder.write("notes.tq", "0  notes untyped_list \"\"\r\n");
    {
        scripted_boxes boxes;
        boxes.answers = {wxID_YES};
        EXPECT_FALSE(f.doc()->open_path(path_of(not_a_document).get()));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0],
                  "Error while opening the diagram '" + not_a_document + "'. Do you want to see the error details?");
        EXPECT_EQ(f.handler()->icons.count(), 0u);
        // Yes shows the details in a window of their own, over the frame.
        wxDialog* details = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShown()) details = d;
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(details->GetParent(), f.frame);
        auto* page = dynamic_cast<wxHtmlWindow*>(details->FindWindow(wxID_ANY));
        for (wxWindow* child : details->GetChildren())
            if (!page) page = dynamic_cast<wxHtmlWindow*>(child);
        ASSERT_NE(page, nullptr);
        EXPECT_NE(page->ToText().Find(kel_wx_catalogue_text("not_diagram_file")), wxNOT_FOUND) << page->ToText();
        details->Destroy();
        settle(20);
    }
    // A save into a folder that does not exist: the document stays
    // modified, the old file untouched, and the user is told.
    ASSERT_NE(f.add(dg_family::map, dg_module_type::none, 40, 40), nullptr);
    f.doc()->set_path(path_of(context.folder.file("missing/world.tq")).get());
    scripted_boxes boxes;
    f.doc()->save();
    EXPECT_TRUE(f.handler()->modified);
    ASSERT_EQ(boxes.shown.size(), 1u);
    // The file as the system names it: "/" between folders, the leading
    // "/" kept.
    EXPECT_EQ(boxes.shown[0], "Cannot open '" + context.folder.file("missing/world.tq") + "' for writing");
    EXPECT_FALSE(std::filesystem::exists(context.folder / "missing"));
}

// A document whose base map names a file that is not there: it opens,
// and its first run's failures are said once in one box naming the
// document, with the map and its file below (not the modules that failed
// only for want of the map's results); Yes shows the whole report over the
// frame that asked. With the file present nothing is said (a module not
// yet linked to its input is no failure to tell). Either way the
// document stays open, unmodified, with its modules and links.
TEST(Document, ModulesThatFailInTheFirstRunAreSaidOnceAndTheDocumentStaysOpen) {
    app_context_for_test context;
    tq_auimain_handler controller;
    const std::string needed = context.folder.file("counties.shp");
    const std::string document = context.folder.file("counties.tq");
    {
        shown_frame f(controller);
        tq_diagicon* map = f.add(dg_family::map, dg_module_type::none, 40, 50);
        tq_diagicon* relay = f.add(dg_family::processing, dg_module_type::calculator, 40, 150);
        tq_diagicon* page = f.add(dg_family::page, dg_module_type::none, 160, 250);
        ASSERT_TRUE(map && relay && page && map->link_to(relay) && relay->link_to(page));
        // Not linked yet: a diagram being built, not computed and not said.
        ASSERT_NE(f.add(dg_family::processing, dg_module_type::calculator, 260, 50), nullptr);
        static_cast<map_module*>(map->module())->needed_file = needed;
        f.doc()->set_path(path_of(document).get());
        f.doc()->save();
        ASSERT_FALSE(f.handler()->modified);
    }
    struct row {
        const char* what;
        bool file_present;
        int answer;
        std::size_t boxes;
        bool report;
    };
    const row rows[] = {
        {"file missing, report wanted", false, wxID_YES, 1, true},
        {"file missing, report declined", false, wxID_NO, 1, false},
        {"file present", true, wxID_YES, 0, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        if (r.file_present) (void)context.folder.write("counties.shp", "");
        shown_frame asker(controller);
        ASSERT_NE(asker.add(dg_family::map, dg_module_type::none, 40, 40), nullptr);  // not untouched
        scripted_boxes boxes;
        boxes.answers = {r.answer};
        tq_auimain* opened = controller.open_document(path_of(document).get(), asker.frame);
        ASSERT_NE(opened, nullptr);
        // Said once the opening is over, and only once.
        EXPECT_TRUE(boxes.shown.empty());
        settle_until([&] { return boxes.shown.size() >= r.boxes; });
        settle(100);
        ASSERT_EQ(boxes.shown.size(), r.boxes);
        if (r.boxes > 0) {
            EXPECT_EQ(boxes.shown[0], "Some modules of the diagram '" + document +
                                          "' could not be computed. Do you want to see the error report?");
            EXPECT_EQ(boxes.extended[0],
                      "Map\nCannot open '" + needed + "' for reading\n" + catalogue("err_map_file_not_openable"));
            EXPECT_EQ(boxes.parents[0], asker.frame);
        }
        wxDialog* details = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShown()) details = d;
        EXPECT_EQ(details != nullptr, r.report);
        if (details) {
            EXPECT_EQ(details->GetParent(), asker.frame);
            wxHtmlWindow* page = nullptr;
            for (wxWindow* child : details->GetChildren())
                if (!page) page = dynamic_cast<wxHtmlWindow*>(child);
            ASSERT_NE(page, nullptr);
            const std::string text = page->ToText().utf8_string();
            for (const std::string& said : {needed, std::string("An error occurred in module 'Relay'"),
                                            std::string("An error occurred in module 'Displaying'")})
                EXPECT_NE(text.find(said), std::string::npos) << said << " in " << text;
            details->Destroy();
            settle(20);
        }
        // Open as read, whatever the run gave: its modules, links, path.
        EXPECT_NE(opened, asker.frame);
        EXPECT_TRUE(controller.is_document_open(path_of(document).get()));
        EXPECT_EQ(opened->doc->handler()->icons.count(), 4u);
        EXPECT_FALSE(opened->doc->handler()->modified);
        EXPECT_TRUE(opened->doc->FindWindow(tq_doc_error)->IsEnabled());
        EXPECT_EQ(opened->doc->handler()->group()->failure_sources().size(), r.file_present ? 0u : 1u);
        opened->Destroy();
        settle(30);
        std::filesystem::remove(needed);
    }
}

// An empty or garbage document opened from one frame while another,
// untouched, takes it: the box names the file and shows over the frame that
// asked, its details one message a line under the file's name; the
// untouched document keeps its path, title and modules.
TEST(Document, ADocumentThatCannotBeReadIsNamedOverTheFrameThatAsked) {
    app_context_for_test context;
    tq_auimain_handler controller;
    shown_frame asker(controller);
    ASSERT_NE(asker.add(dg_family::map, dg_module_type::none, 40, 40), nullptr);
    ASSERT_TRUE(asker.handler()->modified);
    shown_frame untouched(controller);
    ASSERT_NE(untouched.add(dg_family::map, dg_module_type::none, 40, 40), nullptr);
    untouched.handler()->mark_saved();
    const wxString title = untouched.frame->GetTitle();
    struct row {
        const char* name;
        const char* bytes;
        std::vector<std::string> lines;
    };
    const row rows[] = {
        {"empty.tq", "", {catalogue("dtt_no_data_found"), catalogue("dtt_err_load")}},
        {"garbage.tq", "\x01\x02 binary\x7f garbage", {catalogue("dtt_err_load")}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.name);
        const std::string file = context.folder.write(r.name, r.bytes);
        scripted_boxes boxes;
        boxes.answers = {wxID_YES};
        EXPECT_EQ(controller.open_document(path_of(file).get(), asker.frame), nullptr);
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0],
                  "Error while opening the diagram '" + file + "'. Do you want to see the error details?");
        EXPECT_EQ(boxes.parents[0], asker.frame);
        wxDialog* details = nullptr;
        for (wxWindow* w : wxTopLevelWindows)
            if (auto* d = dynamic_cast<wxDialog*>(w); d && d->IsShown()) details = d;
        ASSERT_NE(details, nullptr);
        EXPECT_EQ(details->GetParent(), asker.frame);
        wxHtmlWindow* page = nullptr;
        for (wxWindow* child : details->GetChildren())
            if (!page) page = dynamic_cast<wxHtmlWindow*>(child);
        ASSERT_NE(page, nullptr);
        const std::string text = page->ToText().utf8_string();
        EXPECT_NE(text.find(file), std::string::npos) << text;
        std::string lines;
        for (const std::string& line : r.lines) lines += (lines.empty() ? "" : "\n") + line;
        EXPECT_NE(text.find(lines), std::string::npos) << text;
        details->Destroy();
        settle(20);
        // The untouched document is as it was, and still takes the next
        // opening.
        EXPECT_EQ(untouched.doc()->path(), nullptr);
        EXPECT_EQ(untouched.frame->GetTitle(), title);
        EXPECT_EQ(untouched.handler()->icons.count(), 1u);
        EXPECT_TRUE(untouched.handler()->untouched);
        EXPECT_EQ(controller.frames().size(), 2u);
    }
}

// A save as into a folder that cannot take the file (the process file
// system takes no file, whoever runs the test): the user reads the file in
// native form, and the document keeps its path, title and captions.
TEST(Document, AFailedSaveAsLeavesThePathTitleAndCaptions) {
    app_context_for_test context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    ASSERT_NE(f.add(dg_family::map, dg_module_type::none, 40, 40), nullptr);
    const wxString title = f.frame->GetTitle();
    const wxString caption = f.frame->aui.GetPane(tq_pane_doc).caption;
    const std::string target = "/proc/cells.tq";
    chooser_answering chooser(target);
    scripted_boxes boxes;
    f.doc()->save_as();
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], "Cannot open '" + target + "' for writing");
    EXPECT_EQ(f.doc()->path(), nullptr);
    EXPECT_EQ(f.frame->GetTitle(), title);
    EXPECT_EQ(f.frame->aui.GetPane(tq_pane_doc).caption, caption);
    EXPECT_TRUE(f.handler()->modified);
    EXPECT_FALSE(controller.is_document_open(path_of(target).get()));
    // Saved where it can be, it takes that name.
    const std::string good = context.folder.file("cells.tq");
    chooser_answering other(good);
    f.doc()->save_as();
    ASSERT_NE(f.doc()->path(), nullptr);
    EXPECT_TRUE(controller.is_document_open(path_of(good).get()));
    EXPECT_NE(f.frame->GetTitle(), title);
    EXPECT_FALSE(f.handler()->modified);
}

TEST(Document, AMapFileOpensOnTheDefaultDiagramWithTheColumnWizard) {
    app_context_for_test context;
    tq_auimain_handler controller;
    struct row {
        const char* file;
        bool in_working_folder;
        bool wizard;
    };
    for (const row& r :
         {row{"roads.shp", false, true}, row{"roads.vxf", false, false}, row{"sub/roads.tab", true, true}}) {
        SCOPED_TRACE(r.file);
        kel_path folder;
        ASSERT_TRUE(folder.set_native_text(context.folder.path().c_str()));
        if (r.in_working_folder)
            ASSERT_TRUE(context.prefs->set_path("tq_prefpath", &folder));
        else
            ASSERT_TRUE(context.prefs->remove("tq_prefpath"));
        // Files the readers' check lets through: a VXF signature, a
        // shapefile with its companions, a MapInfo table by its name.
        const std::string file = context.folder.write(r.file, std::string(r.file).ends_with(".vxf") ? "VXF" : "");
        if (std::string(r.file).ends_with(".shp"))
            for (const char* companion : {"roads.shx", "roads.dbf"}) (void)context.folder.write(companion, "");
        shown_frame f(controller);
        scripted_boxes boxes;  // the wizard is cancelled
        ASSERT_TRUE(f.doc()->open_path(path_of(file).get()));
        EXPECT_EQ(f.modules(), "Map@30,30 Outlines@30,180[1] Displaying@30,330[2] Datas@90,90[1]");
        EXPECT_EQ(boxes.shown.size(), r.wizard ? 1u : 0u);
        auto* map = static_cast<map_module*>(f.icon(1)->module());
        EXPECT_EQ(map->file, r.in_working_folder ? std::string(r.file) : file);
        EXPECT_EQ(map->absolute, !r.in_working_folder);
        EXPECT_EQ(map->base_given, r.in_working_folder ? context.folder.path() : "");
        EXPECT_EQ(map->id_column, 1);  // a cancelled wizard leaves the columns
        EXPECT_EQ(f.doc()->path(), nullptr);
        EXPECT_FALSE(controller.is_document_open(path_of(file).get()));
        // A new document made of the default modules: not saved yet.
        EXPECT_TRUE(f.handler()->modified);
    }
    // Not a map file: nothing.
    shown_frame f(controller);
    EXPECT_FALSE(f.doc()->open_path(path_of(context.folder / "table.csv").get()));
    EXPECT_EQ(f.handler()->icons.count(), 0u);
}

TEST(Document, DroppedFilesOpenInPlaceBecomeMapModulesOrAreRefused) {
    app_context_for_test context;
    tq_auimain_handler controller;
    const std::string document = make_document(controller, context.folder / "world.tq");
    const std::string a = context.folder.write("a.vxf", "VXF"), b = context.folder.write("b.vxf", "VXF"),
                      c = context.folder.write("c.vxf", "VXF");

    // On an untouched document, a document opens in place.
    {
        shown_frame f(controller);
        wxArrayString files;
        files.Add(wxString::FromUTF8(document));
        EXPECT_TRUE(f.handler()->on_drop_files(files, 100, 100));
        EXPECT_EQ(f.modules(), "Map@40,50 Relay@40,150[1] Displaying@160,250[2]");
        EXPECT_EQ(controller.frames().size(), 1u);
        // Dropped again, with three maps: the document is open already
        // (one box), the maps join under the outlines module.
        tq_diagicon* outlines = f.add(dg_family::representation, dg_module_type::outlines, 300, 300);
        ASSERT_NE(outlines, nullptr);
        wxArrayString more;
        for (const std::string& name : {document, a, b, c}) more.Add(wxString::FromUTF8(name));
        scripted_boxes boxes;
        EXPECT_TRUE(f.handler()->on_drop_files(more, 100, 60));
        ASSERT_EQ(boxes.shown.size(), 1u);
        EXPECT_EQ(boxes.shown[0], catalogue("err_doc_already_opened"));
        EXPECT_EQ(f.modules(),
                  "Map@40,50 Relay@40,150[1] Displaying@160,250[2] Outlines@300,300[5,6,7] "
                  "Map 2@138,48 Map 3@188,48 Map 4@238,48");
        EXPECT_EQ(diagram_test::text_of(f.icon(5)->label.get()), "Map 2");

        // On a document the user changed, another document opens in a
        // frame of its own.
        const std::string other = make_document(controller, context.folder / "other.tq");
        wxArrayString one;
        one.Add(wxString::FromUTF8(other));
        EXPECT_TRUE(f.handler()->on_drop_files(one, 10, 10));
        ASSERT_EQ(controller.frames().size(), 2u);
        tq_auimain* opened = controller.frames()[1];
        EXPECT_TRUE(opened->IsShown());
        EXPECT_TRUE(controller.is_document_open(path_of(other).get()));
        EXPECT_EQ(opened->doc->handler()->icons.count(), 3u);
        opened->Destroy();
        settle(30);
    }
    // A module library's diagram takes no file.
    shown_frame g(controller);
    g.handler()->is_library = true;
    wxArrayString files;
    files.Add(wxString::FromUTF8(a));
    EXPECT_FALSE(g.handler()->on_drop_files(files, 10, 10));
    EXPECT_EQ(g.handler()->icons.count(), 0u);
}

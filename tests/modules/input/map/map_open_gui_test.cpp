// Map files that cannot be read, opened as a user opens them (File > Open,
// a drop) in frames of the application with the program's own modules: the
// user is told which file and why, in the words of the reader that
// recognised it, over the frame that asked; no column wizard comes up for a
// file no reader may read, and no frame is left with a document to save.
#include <gtest/gtest.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/wizard.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/diagram/diagram.h"
#include "app/document/doc_pane.h"
#include "app/frame/app_context.h"
#include "app/frame/controller.h"
#include "app/frame/main_frame.h"
#include "base/storage/prefs.h"
#include "base/storage/record_store.h"
#include "engine/factory/module_factory.h"
#include "tests/engine/gui/diagram_test_support.h"
#include "tests/modules/input/input_support.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_environment.h"

namespace {

// Notes every modal dialog shown meanwhile (a message box's text and
// parent, any other dialog's class) and cancels it, Cancel answering a
// wizard and No or OK a box.
class noted_dialogs : public wxModalDialogHook {
public:
    noted_dialogs() { Register(); }
    ~noted_dialogs() override { Unregister(); }

    struct shown_dialog {
        std::string text;  // a box's message, else "<class>"
        wxWindow* parent = nullptr;
    };

    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog))
            shown.push_back({box->GetMessage().utf8_string(), dialog->GetParent()});
        else
            shown.push_back(
                {"<" + wxString(dialog->GetClassInfo()->GetClassName()).utf8_string() + ">", dialog->GetParent()});
        return dynamic_cast<wxMessageDialog*>(dialog) ? wxID_NO : wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}

    std::size_t wizards() const {
        std::size_t n = 0;
        for (const shown_dialog& d : shown) n += d.text == "<wxWizard>" ? 1 : 0;
        return n;
    }
    std::vector<shown_dialog> boxes() const {
        std::vector<shown_dialog> out;
        for (const shown_dialog& d : shown)
            if (d.text.empty() || d.text.front() != '<') out.push_back(d);
        return out;
    }

    std::vector<shown_dialog> shown;
};

// The application context over the program's module factory and a fresh
// preferences store; the previous one comes back afterwards.
struct program_context {
    program_context() : saved(tq_app()) {
        db = kel_make<kel_db>();
        if (db && db->open_file((folder / "prefdb").c_str(), 1)) prefs = kel_make<kel_prefman>(db.get());
        tq_app().builder = &ostrel_test::factory();
        tq_app().prefs = prefs.get();
        tq_app().help_topics = nullptr;
    }
    ~program_context() { tq_app() = saved; }

    tq_app_context saved;
    scratch_folder folder;
    kel_owned<kel_db> db;
    kel_owned<kel_prefman> prefs;
};

// The three files of the trouble: an empty shapefile, a text under a
// shapefile's name, and the counties' shapefile cut to half (its ".shx" and
// ".dbf" whole).
struct bad_maps {
    explicit bad_maps(const scratch_folder& folder) {
        empty = folder.write("empty.shp", "");
        text = folder.write("notes.shp", "These are notes, not a map.\nSecond line.\n");
        const std::filesystem::path half_folder = folder / "half";
        std::filesystem::create_directories(half_folder);
        for (const char* ext : {".shp", ".shx", ".dbf"})
            std::filesystem::copy_file(ostrel_test::fixture_file(std::string("shapefile/nc") + ext),
                                       half_folder / (std::string("nc") + ext));
        half = (half_folder / "nc.shp").string();
        std::filesystem::resize_file(half, std::filesystem::file_size(half) / 2);
    }
    std::string empty, text, half;
};

// A shown frame of the controller; made for a new document when asked,
// else for opening (empty).
tq_auimain* shown_frame(tq_auimain_handler& controller, tq_auimain_handler::purpose purpose) {
    tq_auimain* frame = controller.new_frame(purpose);
    if (!frame) return nullptr;
    frame->SetSize(wxSize(900, 640));
    frame->Show();
    diagram_test::settle_until([&] { return frame->IsShownOnScreen(); });
    diagram_test::settle(30);
    return frame;
}

std::string shown_title(tq_auimain* frame) { return frame->GetTitle().utf8_string(); }

struct MapOpen : ::testing::Test {
    void TearDown() override {
        for (tq_auimain* frame : std::vector<tq_auimain*>(controller.frames())) controller.close_frame(frame);
        diagram_test::settle(30);
    }
    program_context context;
    tq_auimain_handler controller;
    bad_maps maps{context.folder};
};

}  // namespace

// File > Open from a frame whose document the user changed: each bad map
// is said in one box over that frame, naming the file, with the message of
// the shapefile reader alone (no other reader's refusal); no wizard comes
// for the two files no reader may read; no frame stays behind.
TEST_F(MapOpen, AMapNoReaderReadsIsSaidOverTheAskingFrameAndLeavesNoFrame) {
    tq_auimain* asker = shown_frame(controller, tq_auimain_handler::purpose::new_document);
    ASSERT_NE(asker, nullptr);
    asker->doc->handler()->set_modified(true);
    struct row {
        std::string file;
        std::vector<std::string> said;
        std::size_t wizards;
    };
    const std::vector<row> rows = {
        {maps.empty,
         {"This is not a recognized shapefile (ArcView)", "The associated dbf or shx file is not present"},
         0},
        {maps.text,
         {"This is not a recognized shapefile (ArcView)", "The associated dbf or shx file is not present"},
         0},
        // The table beside it reads: its columns are asked, then the read
        // fails at the shape cut in two.
        {maps.half, {"This is not a recognized shapefile (ArcView)", "cannot be read: the file is damaged"}, 1},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.file);
        noted_dialogs dialogs;
        EXPECT_EQ(controller.open_document(input_test::native_path(r.file).get(), asker), nullptr);
        diagram_test::settle(20);
        EXPECT_EQ(dialogs.wizards(), r.wizards);
        const auto boxes = dialogs.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        const std::string& text = boxes[0].text;
        EXPECT_EQ(boxes[0].parent, asker);
        EXPECT_EQ(text.rfind("The map file '" + r.file + "' cannot be read.\n\nArcView maps (*.shp): ", 0), 0u) << text;
        for (const std::string& part : r.said) EXPECT_NE(text.find(part), std::string::npos) << text;
        // The other readers recognised nothing: their refusals are left out.
        for (const char* other : {"Text maps", "Maps (*.vxf)", "BNA", "MapInfo", "SVG"})
            EXPECT_EQ(text.find(other), std::string::npos) << text;
        ASSERT_EQ(controller.frames().size(), 1u);
        EXPECT_EQ(controller.frames()[0], asker);
    }
}

// From an untouched new document, five failed opens (File > Open and a
// drop) keep it an untouched new document: no path, its title and default
// modules as before, nothing to save, so quitting asks nothing.
TEST_F(MapOpen, FailedOpensLeaveTheUntouchedDocumentAsItWasAndQuitAsksNothing) {
    tq_auimain* frame = shown_frame(controller, tq_auimain_handler::purpose::new_document);
    ASSERT_NE(frame, nullptr);
    const std::string title = shown_title(frame);
    const std::uint32_t icons = frame->doc->handler()->icons.count();
    ASSERT_EQ(icons, 4u);
    {
        noted_dialogs dialogs;
        for (const std::string& file : {maps.empty, maps.text, maps.half, maps.empty})
            EXPECT_EQ(controller.open_document(input_test::native_path(file).get(), frame), nullptr);
        wxArrayString dropped;
        dropped.Add(wxString::FromUTF8(maps.text));
        (void)frame->doc->handler()->on_drop_files(dropped, 40, 40);
        diagram_test::settle(20);
        EXPECT_EQ(dialogs.boxes().size(), 5u);
        for (const auto& box : dialogs.boxes()) EXPECT_EQ(box.parent, frame);
        ASSERT_EQ(controller.frames().size(), 1u);
        EXPECT_EQ(controller.frames()[0], frame);
        EXPECT_EQ(frame->doc->path(), nullptr);
        EXPECT_EQ(shown_title(frame), title);
        EXPECT_EQ(frame->doc->handler()->icons.count(), icons);
        EXPECT_FALSE(frame->doc->handler()->modified);
        EXPECT_TRUE(frame->doc->handler()->untouched);
    }
    noted_dialogs on_quit;
    EXPECT_TRUE(controller.quit());
    EXPECT_TRUE(on_quit.shown.empty());
}

// A bad map dropped on a document the user changed becomes no module: the
// drop is said, and the diagram keeps what it had.
TEST_F(MapOpen, ABadMapDroppedOnADocumentBecomesNoModule) {
    tq_auimain* frame = shown_frame(controller, tq_auimain_handler::purpose::new_document);
    ASSERT_NE(frame, nullptr);
    tq_diagram_handler* h = frame->doc->handler();
    h->set_modified(true);
    const std::uint32_t icons = h->icons.count();
    for (const std::string& file : {maps.empty, maps.half}) {
        SCOPED_TRACE(file);
        noted_dialogs dialogs;
        wxArrayString dropped;
        dropped.Add(wxString::FromUTF8(file));
        (void)h->on_drop_files(dropped, 300, 60);
        diagram_test::settle(20);
        const auto boxes = dialogs.boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].text.rfind("The map file '" + file + "' cannot be read.", 0), 0u) << boxes[0].text;
        EXPECT_EQ(boxes[0].parent, frame);
        EXPECT_EQ(h->icons.count(), icons);
    }
}

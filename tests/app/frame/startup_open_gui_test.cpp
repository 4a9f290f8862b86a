// The documents a start opens: the one of the command line (said so when
// already open, its frame closed when it fails) and those of the last
// session, in order, each once.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <iterator>
#include <string>

#include "app/frame/doc_manager.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "geometry/screen/wx_text.h"
#include "tests/app/frame/frame_test_support.h"

using namespace frame_test;

namespace {

// A saved empty document at the path.
void write_document(tq_auimain_handler& controller, const std::string& file) {
    // The frame lives only as long as this function: shown_frame's destructor destroys it, and wx
    // deletes a destroyed top-level window later, from the event loop. Callers therefore settle
    // again before they count frames.
    shown_frame f(controller);
    // The name has to be set before the save, as no dialog script is active yet that could answer
    // a save-as dialog.
    f.doc()->set_path(path_of(file).get());
    f.doc()->save();
    // A failing ASSERT leaves only this helper, not the test that called it, so the message names
    // the file.
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
}

TEST(StartupDocuments, CommandLineDocumentOpensOnceAndAFailureLeavesNoFrame) {
    // Declared before the controller and so destroyed after it: the controller goes while tq_app()
    // still points at the test's factory and preferences.
    app_context_for_test context;
    tq_auimain_handler controller;
    const std::string world = context.folder / "world.tq";
    write_document(controller, world);
    settle(30);
    ASSERT_TRUE(controller.frames().empty());

    // From here on the hook notes each modal dialog. With no answers set a dialog is cancelled at
    // once, so an unexpected one shows up in boxes.shown instead of stopping the test.
    scripted_boxes boxes;
    tq_auimain* frame = controller.open_command_line_document(world.c_str());
    ASSERT_NE(frame, nullptr);
    settle(30);
    EXPECT_TRUE(frame->IsShown());
    EXPECT_TRUE(controller.is_document_open(path_of(world).get()));
    EXPECT_TRUE(boxes.shown.empty());

    // Null here does not mean that the document is closed: it says that this call opened no frame.
    // The one already open stays, and a single message is noted.
    EXPECT_EQ(controller.open_command_line_document(world.c_str()), nullptr);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], kel_wx_catalogue_text("err_doc_already_opened").utf8_string());
    EXPECT_EQ(controller.frames().size(), 1u);

    const std::string broken = context.folder.write("broken.tq", "not a document\n");
    boxes.answers = {wxID_NO};  // no details
    EXPECT_EQ(controller.open_command_line_document(broken.c_str()), nullptr);
    // The failing document's frame is deleted from the event loop, so the count is right only
    // after settling. The one left is the frame of world.tq.
    settle(50);
    EXPECT_EQ(controller.frames().size(), 1u) << "the failing document's frame is closed";
    EXPECT_EQ(controller.open_command_line_document(""), nullptr);
    // No shown_frame owns this frame, so the test destroys it itself and lets the deletion happen
    // while the controller still exists.
    frame->Destroy();
    settle(30);
}

// CreateDocument returns null in every call here, whether a document opened or not. The outcome
// has to be read from the controller's frames and from the noted boxes.
TEST(DocumentManager, CreateDocumentRunsTheOpenProcedureAndMakesNoToolkitDocument) {
    app_context_for_test context;
    tq_auimain_handler controller;
    const std::string world = context.folder / "world.tq";
    write_document(controller, world);
    settle(30);
    tq_docmanager manager;
    scripted_boxes boxes;

    // No controller yet, or no text: nothing opens.
    EXPECT_EQ(manager.CreateDocument(wxString::FromUTF8(world)), nullptr);
    manager.controller = &controller;
    EXPECT_EQ(manager.CreateDocument(wxString()), nullptr);
    EXPECT_TRUE(controller.frames().empty());

    // An untouched frame is reused for the document; asked again, the
    // document is said to be open already.
    shown_frame untouched(controller);
    // The count stays at one because the document goes into the frame of "untouched" instead of a
    // second one.
    EXPECT_EQ(manager.CreateDocument(wxString::FromUTF8(world)), nullptr);
    settle(30);
    ASSERT_EQ(controller.frames().size(), 1u);
    EXPECT_TRUE(controller.is_document_open(path_of(world).get()));
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_EQ(manager.CreateDocument(wxString::FromUTF8(world)), nullptr);
    // The whole list is compared, so this is the only message of the test: the earlier calls
    // without a controller or a text were silent.
    EXPECT_EQ(boxes.shown, std::vector<std::string>{kel_wx_catalogue_text("err_doc_already_opened").utf8_string()});
    // The toolkit's own list stays empty, as the open documents are kept by the controller's
    // frames.
    EXPECT_EQ(manager.GetDocumentsVector().size(), 0u);
}

TEST(StartupDocuments, TheLastSessionsDocumentsOpenInOrderEachOnce) {
    app_context_for_test context;
    tq_auimain_handler controller;
    const std::string a = context.folder / "a.tq";
    const std::string b = context.folder / "b.tq";
    write_document(controller, a);
    write_document(controller, b);
    settle(30);

    kel_owned<kel_string> list = kel_make<kel_string>();
    // Each path ends with ";". Of the four entries a, missing.tq, b and a, the absent file and the
    // repeated one give no frame, which leaves two. The "/" binds tighter than "+", so each path
    // is joined before the text is put together.
    const std::string text = a + ";" + context.folder / "missing.tq" + ";" + b + ";" + a + ";";
    ASSERT_TRUE(list->set_text(text.c_str(), kel_charset_win));
    ASSERT_TRUE(context.prefs->set_string("tq_startupdocuments", list.get()));

    // The result is the frame opened last, here that of b, although another entry follows it. No
    // dialog script is active, so a message about the missing file would wait for an answer.
    tq_auimain* last = controller.open_startup_documents(context.prefs.get());
    settle(30);
    ASSERT_EQ(controller.frames().size(), 2u);
    EXPECT_EQ(last, controller.frames()[1]);
    EXPECT_TRUE(controller.is_document_open(path_of(a).get()));
    EXPECT_TRUE(controller.is_document_open(path_of(b).get()));
    // Destroyed frames leave the controller's list, so the loop walks a copy of it.
    for (tq_auimain* f : std::vector<tq_auimain*>(controller.frames())) f->Destroy();
    settle(30);

    // An empty list gives null and no frame, which tells the caller that nothing was opened.
    ASSERT_TRUE(list->set_text("", kel_charset_win));
    ASSERT_TRUE(context.prefs->set_string("tq_startupdocuments", list.get()));
    EXPECT_EQ(controller.open_startup_documents(context.prefs.get()), nullptr);
    EXPECT_TRUE(controller.frames().empty());
}

}  // namespace

namespace {

TEST(StartupDocuments, ANewDocumentHoldsTheDefaultModulesUnlessNewDocumentsStartEmpty) {
    app_context_for_test context;
    tq_auimain_handler controller;
    struct row {
        const char* what;
        tq_auimain_handler::purpose purpose;
        bool start_empty;
        std::size_t modules;
    };
    // The purpose outranks the preference: a frame made to receive a document gets no modules even
    // where new documents do not start empty.
    const row rows[] = {
        {"new document", tq_auimain_handler::purpose::new_document, false, 4},
        {"new documents start empty", tq_auimain_handler::purpose::new_document, true, 0},
        {"a document opens in it", tq_auimain_handler::purpose::open_document, false, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Set before new_frame, because the document is filled while its frame is made; the frame
        // is never shown here.
        ASSERT_TRUE(context.prefs->set_bool("tq_diagnewempty", r.start_empty));
        tq_auimain* frame = controller.new_frame(r.purpose);
        ASSERT_NE(frame, nullptr);
        const auto modules = frame->doc->handler()->group()->modules();
        EXPECT_EQ(static_cast<std::size_t>(std::distance(modules.begin(), modules.end())), r.modules);
        // Filling in the default modules must not mark the document as changed, or closing an
        // untouched one would ask about saving.
        EXPECT_FALSE(frame->doc->handler()->modified) << "the new document counts as saved";
        frame->Destroy();
        settle(30);
    }
}

}  // namespace

namespace {

TEST(FrameMenus, MenusAreTranslatedAndKeysRunTheirCommands) {
    app_context_for_test context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    wxMenuBar* bar = f.frame->GetMenuBar();
    ASSERT_NE(bar, nullptr);
    ASSERT_EQ(bar->GetMenuCount(), 5u);
    EXPECT_EQ(bar->GetMenuLabelText(0), kel_wx_catalogue_text("menu_file"));
    // Compared by pointer: the fourth menu of the bar must be the very object the frame keeps,
    // since the list of frames is read through window_menu elsewhere.
    EXPECT_EQ(bar->GetMenu(3), f.frame->window_menu);
    // FindItem on the bar searches all its menus. A label that still starts with "menu_" is a
    // catalogue key that was never replaced by its text.
    for (int id : {20001, 20002, 20003, 20004, 20005, 20006, 20007, 20008, 5006, 5014, 5022, 20015, 20016}) {
        wxMenuItem* item = bar->FindItem(id);
        ASSERT_NE(item, nullptr) << id;
        EXPECT_FALSE(item->GetItemLabelText().StartsWith("menu_")) << id;
    }

    // Ctrl+N: a new frame with a new document; Ctrl+W closes it.
    wxCommandEvent make(wxEVT_MENU, tq_auimain_handler::cmd_new);
    // ProcessEvent runs the handler before it returns. This tests the command itself, not the key
    // that triggers it.
    f.frame->GetEventHandler()->ProcessEvent(make);
    settle(50);
    ASSERT_EQ(controller.frames().size(), 2u);
    tq_auimain* second = controller.frames()[1];
    EXPECT_TRUE(second->IsShown());
    wxCommandEvent close(wxEVT_MENU, tq_auimain_handler::cmd_close);
    // Sent to the second frame, so that one closes. Its document counts as saved and another frame
    // remains, so neither question of a close comes up.
    second->GetEventHandler()->ProcessEvent(close);
    settle(50);
    EXPECT_EQ(controller.frames().size(), 1u);
}

}  // namespace

namespace {

TEST(FrameGeometry, TheStoredGeometryIsRestoredAndAResizeIsStored) {
    app_context_for_test context;
    tq_auimain_handler controller;
    kel_owned<kel_string> text = kel_make<kel_string>();
    // The text must be stored before new_frame, which applies it while making the frame: size and
    // position are checked before Show.
    ASSERT_TRUE(text->set_text("posx=50,posy=60,width=700,height=500,max=0", kel_charset_win));
    ASSERT_TRUE(context.prefs->set_string("tq_mainwin_pos", text.get()));
    tq_auimain* frame = controller.new_frame();
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetSize(), wxSize(700, 500));
    EXPECT_EQ(frame->GetPosition(), wxPoint(50, 60));

    frame->Show();
    settle(50);
    // The store follows from the resize event, which the settling lets arrive.
    frame->SetSize(640, 480);
    settle(50);
    kel_string* stored = context.prefs->get_string("tq_mainwin_pos");
    // "found" tells about the latest get, so it is checked before another key is read.
    ASSERT_TRUE(context.prefs->found);
    // Only the end of the text is compared. The position in front of it can depend on where the
    // window manager puts a shown window.
    EXPECT_NE(std::string(stored->get_text()).find("width=640,height=480,max=0"), std::string::npos)
        << stored->get_text();
    frame->Destroy();
    settle(30);
}

}  // namespace

namespace {

// Positions count from 1; "-" stands for the null path returned past the end of the list.
std::string recent_text(kel_prefman* prefs, int n) {
    kel_owned<kel_path> path = tq_auimain_handler::get_recent(prefs, n);
    return path ? std::string(path->get_native_text()) : std::string("-");
}

TEST(RecentDocuments, SeventhMovesToTheFrontAndTheFiftyFirstIsDropped) {
    app_context_for_test context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    // Each addition goes to the front, so adding from 50 down to 1 leaves document i at position
    // i.
    for (int i = 50; i >= 1; --i) controller.add_recent(path_of("/d/doc" + std::to_string(i) + ".tq").get());
    EXPECT_EQ(recent_text(context.prefs.get(), 1), "/d/doc1.tq");
    EXPECT_EQ(recent_text(context.prefs.get(), 50), "/d/doc50.tq");

    // Taking 7 out and putting it first moves documents 1 to 6 down by one, so 6 stands at
    // position 7. From 8 on nothing moves, and the length stays 50.
    controller.add_recent(path_of("/d/doc7.tq").get());
    EXPECT_EQ(recent_text(context.prefs.get(), 1), "/d/doc7.tq");
    EXPECT_EQ(recent_text(context.prefs.get(), 2), "/d/doc1.tq");
    EXPECT_EQ(recent_text(context.prefs.get(), 7), "/d/doc6.tq");
    EXPECT_EQ(recent_text(context.prefs.get(), 8), "/d/doc8.tq");
    EXPECT_EQ(recent_text(context.prefs.get(), 50), "/d/doc50.tq");

    // A path not yet in the list moves all the others down: document 49 goes from position 49 to
    // 50, and document 50 would be the 51st.
    controller.add_recent(path_of("/d/new.tq").get());
    EXPECT_EQ(recent_text(context.prefs.get(), 1), "/d/new.tq");
    EXPECT_EQ(recent_text(context.prefs.get(), 50), "/d/doc49.tq") << "the former 50th is dropped";
    EXPECT_EQ(recent_text(context.prefs.get(), 51), "-");

    // The menu holds the first twenty.
    wxMenu* menu = f.frame->GetMenuBar()->FindItem(tq_auimain_handler::cmd_recent)->GetSubMenu();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->GetMenuItemCount(), 20u);
    // Id 501 is position 1 of the list. The frame was made while the list was still empty, so its
    // menu has to follow later additions.
    EXPECT_EQ(menu->FindItem(501)->GetItemLabelText(), "/d/new.tq");
}

TEST(RecentDocuments, LongPathsShowTheirLastThirtyOneCharacters) {
    // 35 characters is the longest text shown whole. With 36, four dots and the last 31 characters
    // make 35 again, and the leading "b" is cut off.
    const wxString thirty_five(35, 'a');
    const wxString thirty_six = "b" + thirty_five;
    EXPECT_EQ(tq_auimain_handler::recent_label(thirty_five), thirty_five);
    EXPECT_EQ(tq_auimain_handler::recent_label(thirty_six), "...." + wxString(31, 'a'));
}

}  // namespace

namespace {

TEST(WindowsMenu, EveryFrameNamesTheFramesAndAnItemRaisesOne) {
    app_context_for_test context;
    tq_auimain_handler controller;
    shown_frame first(controller);
    shown_frame second(controller);
    // Both frames are checked, because opening the second must also update the menu of the first.
    // Id 701 is the first frame in either menu.
    for (tq_auimain* frame : controller.frames()) {
        ASSERT_NE(frame->window_menu, nullptr);
        EXPECT_EQ(frame->window_menu->GetMenuItemCount(), 2u);
        EXPECT_EQ(frame->window_menu->FindItem(701)->GetItemLabelText(), first.frame->GetTitle());
    }
    // The result tells whether the id was known: 701 raises the first frame on behalf of the
    // second, 12345 belongs to no command.
    EXPECT_TRUE(controller.run_command(second.frame, 701));
    EXPECT_FALSE(controller.run_command(second.frame, 12345));
    second.frame->Destroy();
    // Cleared so that the destructor of "second" does not destroy the frame again.
    second.frame = nullptr;
    settle(50);
    EXPECT_EQ(first.frame->window_menu->GetMenuItemCount(), 1u);
}

}  // namespace

namespace {

TEST(StartupDocuments, TheDocumentsOpenAtQuitAreStoredForTheNextStart) {
    app_context_for_test context;
    tq_auimain_handler controller;
    const std::string a = context.folder / "a.tq";
    write_document(controller, a);
    settle(30);
    tq_auimain* named = controller.open_command_line_document(a.c_str());
    ASSERT_NE(named, nullptr);
    shown_frame unnamed(controller);
    unnamed.frame = nullptr;  // the quit closes it
    EXPECT_TRUE(controller.quit());
    settle(50);
    EXPECT_TRUE(controller.frames().empty());
    kel_string* stored = context.prefs->get_string("tq_startupdocuments");
    ASSERT_TRUE(context.prefs->found);
    // Only the document with a path is stored; the unnamed one leaves no entry. The form is the
    // one open_startup_documents reads, as the next call shows.
    EXPECT_EQ(std::string(stored->get_text()), a + ";");

    tq_auimain* again = controller.open_startup_documents(context.prefs.get());
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(controller.is_document_open(path_of(a).get()));
    again->Destroy();
    settle(30);
}

}  // namespace

namespace {

TEST(CloseAndQuit, ChangedDocumentsAreAskedAboutAndACancelKeepsOnlyThatFrame) {
    struct row {
        const char* what;
        std::deque<int> answers;
        std::size_t left;
        bool all_closed;
    };
    // "left" counts the frames still open after the quit. A cancel does not end the round: the
    // other frame is still asked, and its No closes it.
    const row rows[] = {
        {"No to both", {wxID_NO, wxID_NO}, 0, true},
        {"Cancel on the first", {wxID_CANCEL, wxID_NO}, 1, false},
        {"Yes without a name: the save-as is cancelled", {wxID_YES, wxID_NO}, 1, false},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        app_context_for_test context;
        tq_auimain_handler controller;
        shown_frame first(controller);
        shown_frame second(controller);
        first.handler()->set_modified(true);
        second.handler()->set_modified(true);
        first.frame = second.frame = nullptr;  // closed by the quit or destroyed below
        scripted_boxes boxes;
        boxes.answers = r.answers;
        // The Yes opens a save-as dialog, which takes the next answer. The script becomes Yes,
        // Cancel, No, so that the No still reaches the second frame.
        if (r.answers.front() == wxID_YES) boxes.answers.insert(boxes.answers.begin() + 1, wxID_CANCEL);
        EXPECT_EQ(controller.quit(), r.all_closed);
        settle(50);
        EXPECT_EQ(controller.frames().size(), r.left);
        ASSERT_FALSE(boxes.shown.empty());
        // The title in quotes, without a blank inside them.
        const std::string ask = kel_wx_catalogue_text("app_ask_save").utf8_string();
        // Either frame may be asked first, so both titles are accepted.
        EXPECT_TRUE(boxes.shown[0] == ask + " 'no name'" || boxes.shown[0] == ask + " 'no name 2'") << boxes.shown[0];
        // Destroy sends no close event, so the frame that was kept goes without another question.
        for (tq_auimain* f : std::vector<tq_auimain*>(controller.frames())) f->Destroy();
        settle(30);
    }
}

}  // namespace

namespace {

TEST(CloseAndQuit, TheLastFrameRuleAsksOrKeepsAFrame) {
    struct row {
        const char* what;
        bool check;
        bool exit_on_last;
        int answer;
        std::size_t frames_after;
        std::size_t questions;
    };
    // With "check" set the answer decides; without it "exit_on_last" does. One frame afterwards is
    // either a new document or the one that stayed.
    const row rows[] = {
        {"asked, Yes: the program may end", true, true, wxID_YES, 0, 1},
        {"asked, No: a new document", true, true, wxID_NO, 1, 1},
        {"not asked, stays open", false, false, wxID_NO, 1, 0},
        {"not asked, ends", false, true, wxID_NO, 0, 0},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        app_context_for_test context;
        ASSERT_TRUE(context.prefs->set_bool("tq_diagcheckexitlastclose", r.check));
        ASSERT_TRUE(context.prefs->set_bool("tq_diagexitlastclose", r.exit_on_last));
        tq_auimain_handler controller;
        shown_frame only(controller);
        only.frame = nullptr;
        scripted_boxes boxes;
        // Set for every row, but left unused where no question comes; the count of boxes tells the
        // two apart.
        boxes.answers = {r.answer};
        // False lets the close handler refuse, which keeping the frame depends on. The document is
        // unchanged, so a question can only be about ending the program.
        controller.frames().front()->Close(false);
        settle(50);
        EXPECT_EQ(controller.frames().size(), r.frames_after);
        EXPECT_EQ(boxes.shown.size(), r.questions);
        for (tq_auimain* f : std::vector<tq_auimain*>(controller.frames())) f->Destroy();
        settle(30);
    }
}

}  // namespace

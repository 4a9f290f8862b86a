// The frame of a document: its three panes with their docking settings and
// captions, the colours of the captions, the first layout and the rule
// by which a saved layout is applied; the controller's backup tick.
#include <gtest/gtest.h>
#include <wx/aui/auibook.h>
#include <wx/aui/dockart.h>
#include <wx/display.h>

#include "geometry/screen/wx_text.h"
#include "tests/app/frame/frame_test_support.h"

using namespace frame_test;

// Checks the state of a fresh frame against tables and constants, reading everything through the
// frame's own aui manager rather than through measured pixels.
TEST(MainFrame, HoldsThreePanesWithTheirDockingAndCaptions) {
    app_context_for_test context;
    tq_auimain_handler controller;
    // Declared last, so it is torn down first: the frame goes while the controller it was given
    // and the context are still alive.
    shown_frame f(controller);
    ASSERT_NE(f.frame, nullptr);
    EXPECT_EQ(f.frame->GetId(), tq_id_frame);
    EXPECT_EQ(f.frame->GetName(), "frame");

    wxAuiManager& aui = f.frame->aui;
    struct expected {
        const char* name;
        int id;
        int direction;
        int layer;
        wxString caption;
    };
    // Layer 0 lies next to the centre and higher layers lie outside it, so the document pane in
    // layer 1 runs down the left of both notebooks, not only of the centre one.
    const expected panes[] = {
        {tq_pane_view_book, tq_id_view_book, wxAUI_DOCK_CENTER, 0, kel_wx_catalogue_text("uid_tqpane_maps")},
        {tq_pane_sheet_book, tq_id_sheet_book, wxAUI_DOCK_BOTTOM, 0, kel_wx_catalogue_text("uid_tqpane_data")},
        {tq_pane_doc, tq_id_doc_pane, wxAUI_DOCK_LEFT, 1, kel_wx_catalogue_text("untitled_doc")},
    };
    for (const expected& e : panes) {
        SCOPED_TRACE(e.name);
        // wxAUI answers an unknown name with an invalid pane, not an error, so IsOk has to be
        // asserted before pane.window is dereferenced.
        wxAuiPaneInfo& pane = aui.GetPane(e.name);
        ASSERT_TRUE(pane.IsOk());
        EXPECT_EQ(pane.window->GetId(), e.id);
        EXPECT_EQ(pane.dock_direction, e.direction);
        EXPECT_EQ(pane.dock_layer, e.layer);
        EXPECT_EQ(pane.min_size, wxSize(200, 200));
        EXPECT_FALSE(pane.HasCloseButton());
        EXPECT_TRUE(pane.HasMaximizeButton());
        EXPECT_TRUE(pane.IsShown());
        EXPECT_EQ(pane.caption, e.caption);
    }
    EXPECT_EQ(aui.GetPane(tq_pane_doc).dock_proportion, 800000);
    const long book_style = f.frame->view_book->GetWindowStyleFlag();
    EXPECT_TRUE(book_style & wxAUI_NB_TAB_SPLIT);
    EXPECT_TRUE(book_style & wxAUI_NB_TAB_MOVE);
    EXPECT_TRUE(book_style & wxAUI_NB_SCROLL_BUTTONS);
    EXPECT_FALSE(book_style & wxAUI_NB_CLOSE_ON_ACTIVE_TAB);

    wxAuiDockArt* art = aui.GetArtProvider();
    EXPECT_EQ(art->GetColour(wxAUI_DOCKART_INACTIVE_CAPTION_COLOUR), wxColour(180, 180, 180));
    EXPECT_EQ(art->GetColour(wxAUI_DOCKART_INACTIVE_CAPTION_GRADIENT_COLOUR), wxColour(250, 250, 250));
    EXPECT_EQ(art->GetColour(wxAUI_DOCKART_INACTIVE_CAPTION_TEXT_COLOUR), wxColour(40, 40, 40));

    EXPECT_EQ(f.frame->GetTitle(), kel_wx_catalogue_text("tq_title") + " : " + kel_wx_catalogue_text("untitled_doc"));
    EXPECT_EQ(controller.frames().size(), 1u);
}

TEST(MainFrame, TheFirstLayoutBecomesTheDefaultAndLaterFramesUseIt) {
    app_context_for_test context;
    tq_auimain_handler controller;
    wxString first_layout;
    {
        shown_frame f(controller);
        // get_string also sets prefs->found for the key just asked for, so the flag has to be read
        // before the next lookup.
        kel_string* stored = context.prefs->get_string("tq_main_defperspective");
        ASSERT_TRUE(context.prefs->found);
        first_layout = kel_wx_text(stored);
        EXPECT_TRUE(first_layout.Contains("name=doc_pane"));
        EXPECT_EQ(kel_wx_text(context.prefs->get_string("tq_main_origperspective")), first_layout);
    }
    // The block has ended the frame, and the controller must no longer list it.
    EXPECT_TRUE(controller.frames().empty());

    // A stored default that puts the data notebook on top is applied.
    {
        shown_frame f(controller);
        wxAuiPaneInfo& sheet = f.frame->aui.GetPane(tq_pane_sheet_book);
        // Top changes only the pane's record; Update lays the frame out by it before the layout is
        // saved as text.
        sheet.Top();
        f.frame->aui.Update();
        kel_string text;
        ASSERT_TRUE(text.set_utf8(f.frame->aui.SavePerspective().utf8_str()));
        ASSERT_TRUE(context.prefs->set_string("tq_main_defperspective", &text));
    }
    // The built-in place of this pane is the bottom, so finding it at the top shows that the
    // stored text was used.
    shown_frame g(controller);
    EXPECT_EQ(g.frame->aui.GetPane(tq_pane_sheet_book).dock_direction, wxAUI_DOCK_TOP);
}

TEST(MainFrame, ANewUserGetsTheWholeScreenWithEveryPaneAndTheProgramIcon) {
    app_context_for_test context;
    tq_auimain_handler controller;
    // No stored geometry: the frame covers the work area (maximized where a
    // window manager runs), the document pane starts 400 pixels wide beside
    // notebooks that have room.
    tq_auimain* frame = controller.new_frame(tq_auimain_handler::purpose::new_document);
    ASSERT_NE(frame, nullptr);
    frame->Show();
    // The document pane has no width until the first layout has run, so the sizes below are
    // measured only after that.
    settle_until([&] { return frame->IsShownOnScreen() && frame->doc->GetSize().x > 0; });
    settle(80);
    const wxRect area = wxDisplay(0u).GetClientArea();
    EXPECT_TRUE(frame->IsMaximized() || frame->GetSize() == area.GetSize())
        << frame->GetSize().x << "x" << frame->GetSize().y;
    EXPECT_NEAR(frame->doc->GetSize().x, 400, 8);
    for (const char* name : {tq_pane_view_book, tq_pane_sheet_book}) {
        SCOPED_TRACE(name);
        const wxAuiPaneInfo& pane = frame->aui.GetPane(name);
        ASSERT_TRUE(pane.IsOk());
        EXPECT_TRUE(pane.IsShown());
        // The notebooks get what the 400 pixel document pane leaves. On a work area 1280 wide that
        // is about 880 against the 640 asked for; below roughly 800 the check could not hold.
        EXPECT_GE(pane.window->GetSize().x, area.width / 2);
        EXPECT_GE(pane.window->GetSize().y, 150);
    }
    // The default modules stay in view, the last one included.
    const wxRect diagram = frame->doc->diagram->GetScreenRect();
    for (kel_list_node* n = frame->doc->handler()->icons.first_node(); n;
         n = frame->doc->handler()->icons.next_node(n)) {
        const dg_diagicon* icon = dynamic_cast<const dg_diagicon*>(kel_icon_of(n));
        ASSERT_NE(icon, nullptr);
        // Allows 40 pixels below the icon's position: in a diagram 300 high, y = 250 passes with
        // 290, while y = 260 reaches 300 and fails.
        EXPECT_LT(icon->position.y + 40, diagram.height);
    }
    EXPECT_TRUE(frame->GetIcon().IsOk());
    EXPECT_EQ(frame->GetIcon().GetWidth(), 32);
    // The size reached is stored, so the next frame takes it.
    (void)context.prefs->get_string("tq_mainwin_pos");
    // The text itself is dropped; only the flag set by the lookup matters.
    EXPECT_TRUE(context.prefs->found);
    // Destroy on a top-level window only queues the deletion, so events must run afterwards, while
    // the controller still exists.
    frame->Destroy();
    settle(30);
}

TEST(MainFrame, ALayoutMovesPanesButNeverHidesOrRenamesThem) {
    app_context_for_test context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    wxAuiManager& aui = f.frame->aui;

    // A layout in which the data notebook is hidden and renamed, and the
    // document pane moved to the right.
    wxAuiPaneInfo& sheet = aui.GetPane(tq_pane_sheet_book);
    sheet.Hide().Caption("Renamed");
    aui.GetPane(tq_pane_doc).Right();
    // Taken without an Update, so the changes exist only in the pane records and in this text.
    const wxString layout = aui.SavePerspective();
    // Puts the panes back first, so that a document pane on the right can come only from applying
    // the layout, and a hidden or renamed notebook likewise.
    sheet.Show().Caption(kel_wx_catalogue_text("uid_tqpane_data"));
    aui.GetPane(tq_pane_doc).Left();
    aui.Update();
    settle(30);

    kel_string text;
    ASSERT_TRUE(text.set_utf8(layout.utf8_str()));
    controller.apply_perspective(&text, f.frame);
    settle(30);
    EXPECT_TRUE(aui.GetPane(tq_pane_sheet_book).IsShown());
    EXPECT_EQ(aui.GetPane(tq_pane_sheet_book).caption, kel_wx_catalogue_text("uid_tqpane_data"));
    EXPECT_EQ(aui.GetPane(tq_pane_doc).dock_direction, wxAUI_DOCK_RIGHT);
    EXPECT_EQ(aui.GetPane(tq_pane_doc).caption, kel_wx_catalogue_text("untitled_doc"));
}

TEST(MainFrame, TheBackupTickWritesOnlyAModifiedNamedDocumentAfterThirtySeconds) {
    app_context_for_test context;
    tq_auimain_handler controller;
    shown_frame f(controller);
    const std::string document = context.folder / "world.tq";
    const std::string backup = context.folder / "world_backup.tq";
    const std::time_t start = 1000000;

    struct row {
        const char* what;
        bool named;
        bool modified;
        bool allowed;
        std::time_t after;
        bool written;
        bool waiting = false;
    };
    // The limit is strict: 31 seconds after start is due, 30 is not. The later rows use 60, well
    // past it, so that the one condition each of them breaks is what stops the write.
    const row rows[] = {
        {"due", true, true, true, 31, true},
        {"exactly thirty seconds", true, true, true, 30, false},
        {"not modified", true, false, true, 60, false},
        {"no path", false, true, true, 60, false},
        {"backups turned off", true, true, false, 60, false},
        {"waiting for the worker", true, true, true, 60, false, true},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.what);
        // Clears what an earlier row wrote, or the existence check would report that file. A
        // missing file is no problem, as the result is ignored.
        std::remove(backup.c_str());
        f.doc()->set_path(r.named ? path_of(document).get() : nullptr);
        ASSERT_TRUE(context.prefs->set_bool("tq_diagautosave", r.allowed));
        f.handler()->set_modified(r.modified);
        // A write moves this time forward, so it is set back for each row; otherwise the rows
        // after the first would count from that write.
        f.doc()->set_last_save_time(start);
        f.handler()->computing = r.waiting;
        EXPECT_EQ(controller.autosave_tick(f.frame, start + r.after), r.written);
        // The last row leaves the flag set, which would also hold back the idle ticks below.
        f.handler()->computing = false;
        EXPECT_EQ(std::filesystem::exists(backup), r.written);
        if (r.written) {
            EXPECT_GT(f.doc()->last_save_time(), start);
        }
    }
    // The frame's idle moments tick with the controller's clock: nothing
    // at 30 seconds, the backup at the first idle after them.
    std::time_t now = start + 30;
    // Captures now by reference, so assigning to it moves the controller's clock without waiting.
    controller.clock = [&now] { return now; };
    std::remove(backup.c_str());
    f.doc()->set_path(path_of(document).get());
    f.handler()->set_modified(true);
    f.doc()->set_last_save_time(start);
    wxIdleEvent idle;
    // The event is handled before the call returns, so the file can be checked at once.
    f.frame->ProcessWindowEvent(idle);
    EXPECT_FALSE(std::filesystem::exists(backup));
    now = start + 31;
    f.frame->ProcessWindowEvent(idle);
    EXPECT_TRUE(std::filesystem::exists(backup));

    // The pane takes its backup with it.
    f.doc()->set_path(path_of(document).get());
    f.doc()->write_backup();
    // Without this the last check would also pass for a backup that was never written.
    ASSERT_TRUE(std::filesystem::exists(backup));
    f.frame->Destroy();
    // The frame is queued for deletion, so f must not keep a pointer to it.
    f.frame = nullptr;
    // The deletion, and with it the removal of the backup, happens while these events run.
    settle(30);
    EXPECT_FALSE(std::filesystem::exists(backup));
}

// The HTML dialogs and the help opener on the virtual display: the dialogs
// modeless at their size with their Cancel button, pages loaded from files,
// help pages handed to a stand-in browser as URLs that GLib (what the
// desktop's browsers use) reads back as the same file, and the message about
// a missing page, answered through wxModalDialogHook.
#include <gtest/gtest.h>

#include <glib.h>
#include <wx/app.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "geometry/screen/html_dialogs.h"
#include "tests/support/gui_wait.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wx_text.h"

namespace {

using ostrel_test::text_of;

using test_gui::settle;

// Makes the table for one language code the current catalogue for as long as the object lives,
// then puts back whatever was current before. The published pointer refers to a member of this
// object, so texts must be looked up within its scope, and nested instances must end in reverse
// order.
class language_catalogue {
public:
    // The table is built in the initialiser list, so the exchange publishes a finished one and
    // hands back the old pointer in the same step.
    explicit language_catalogue(const char* code) : local_(kel_local::table_for_language(code)) {
        previous_ = kel_local::current.exchange(&local_);
    }
    // The body runs before the members are destroyed, so the pointer has moved off local_ by the
    // time that table goes.
    ~language_catalogue() { kel_local::current.store(previous_); }

private:
    kel_local local_;
    kel_local* previous_ = nullptr;
};

// The HTML dialogs now open: top-level dialogs named "dialog".
std::vector<wxDialog*> open_html_dialogs() {
    std::vector<wxDialog*> found;
    // A destroyed top-level window stays in this list until the event loop deletes it, so those
    // waiting in wxPendingDelete are left out. The toolkit owns the dialogs returned: don't use
    // the pointers once a dialog has closed and events have run.
    for (wxWindow* window : wxTopLevelWindows)
        if (auto* dialog = dynamic_cast<wxDialog*>(window);
            dialog && dialog->GetName() == "dialog" && !wxPendingDelete.Member(dialog))
            found.push_back(dialog);
    return found;
}

// The dialog's centre lies over the window's centre, on the screen.
void expect_centred_over(const wxDialog* dialog, const wxWindow* window) {
    const wxRect over = window->GetScreenRect(), placed = dialog->GetScreenRect();
    // Screen coordinates for both, as the two are separate top-level windows. A window at x 400,
    // 300 wide, has its centre at 400 + 150 = 550. The two pixels allowed below absorb the halving
    // of odd sizes.
    const wxPoint a(over.x + over.width / 2, over.y + over.height / 2);
    const wxPoint b(placed.x + placed.width / 2, placed.y + placed.height / 2);
    EXPECT_LE(std::abs(a.x - b.x), 2) << "over " << a.x << "," << a.y << ", dialog at " << b.x << "," << b.y;
    EXPECT_LE(std::abs(a.y - b.y), 2) << "over " << a.x << "," << a.y << ", dialog at " << b.x << "," << b.y;
}

// A refused path is recorded as a failure but still returned: gtest's ASSERT macros need a
// function returning void, so EXPECT is used here.
kel_owned<kel_path> path_of(const std::string& native) {
    kel_owned<kel_path> path = kel_make<kel_path>();
    EXPECT_TRUE(path->set_native_text(native.c_str()));
    return path;
}

// What GLib makes of a file URL: the native path, empty when it is none.
std::string file_of_url(const std::string& url) {
    // GLib returns a newly allocated string, or null for anything that is not a local file URL.
    // g_free accepts both.
    gchar* file = g_filename_from_uri(url.c_str(), nullptr, nullptr);
    const std::string out = file ? file : "";
    g_free(file);
    return out;
}

// Gives each test a fresh, shown 300 x 200 frame to own its dialogs. Dialogs parented to it go
// with it, so one left open does not reach the next test's count.
struct html_fixture : ::testing::Test {
    wxFrame* frame = nullptr;
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "owner", wxDefaultPosition, wxSize(300, 200));
        frame->Show();
        settle(50);
    }
    void TearDown() override {
        // Destroy only queues a top-level window for deletion; the settling after it lets the
        // event loop carry that out.
        frame->Destroy();
        settle(50);
    }
};

TEST_F(html_fixture, dialogs_are_modeless_at_their_size_over_their_window_and_cancel_ends_them) {
    struct row {
        const char* language;
        std::uint16_t width, height;
        std::uint8_t resizable;
        const char* cancel;
    };
    // Mend: the only button closes the report; it says so.
    const std::vector<row> rows = {{"en", 400, 300, 1, "Close"}, {"fr", 600, 600, 0, "Fermer"}};
    // Puts the frame's centre near 550, 400, so that a 600 x 600 page centred there starts near x
    // 250 and y 100, before the button and borders are counted, and is not pushed against the top
    // left edge.
    frame->Move(400, 300);
    settle(50);
    for (const row& r : rows) {
        SCOPED_TRACE(r.language);
        // Installed before the dialog is built, so that its button label comes from this language,
        // and kept until the dialog has closed at the end of the round.
        language_catalogue language(r.language);
        // The literal is split because "c" is a hexadecimal digit: joined, the escape \xa9 would
        // run on into "chou". The bytes are UTF-8.
        kel_string html(
            "<h1>Report</h1><p>Module \xc3\xa9"
            "chou\xc3\xa9</p>");
        ASSERT_TRUE(kel_wxwin_show_html_dialog(frame, &html, r.width, r.height, r.resizable));
        settle(50);
        const std::vector<wxDialog*> open = open_html_dialogs();
        ASSERT_EQ(open.size(), 1u);
        wxDialog* dialog = open[0];
        EXPECT_TRUE(dialog->IsShown());
        EXPECT_FALSE(dialog->IsModal());
        EXPECT_EQ(dialog->GetParent(), frame);
        EXPECT_EQ((dialog->GetWindowStyle() & wxRESIZE_BORDER) != 0, r.resizable != 0);
        // Both are looked up by the toolkit's default window names. The casts give null for a
        // missing window as well as for one of another type, so the two assertions cover both
        // cases.
        auto* page = dynamic_cast<wxHtmlWindow*>(dialog->FindWindow("htmlWindow"));
        auto* cancel = dynamic_cast<wxButton*>(dialog->FindWindow("button"));
        ASSERT_NE(page, nullptr);
        ASSERT_NE(cancel, nullptr);
        EXPECT_EQ(page->GetSize(), wxSize(r.width, r.height));
        EXPECT_GE(dialog->GetClientSize().x, r.width);
        // The client area has to hold the page and the button under it: in the first row, at least
        // 300 pixels plus the button's height.
        EXPECT_GE(dialog->GetClientSize().y, r.height + cancel->GetSize().y);
        EXPECT_EQ(cancel->GetId(), wxID_CANCEL);
        EXPECT_EQ(text_of(cancel->GetLabel()), r.cancel);
        expect_centred_over(dialog, frame);
        EXPECT_NE(text_of(page->ToText())
                      .find("Module \xc3\xa9"
                            "chou\xc3\xa9"),
                  std::string::npos);
        if (r.resizable) {
            // The HTML window follows a larger dialog.
            dialog->SetSize(dialog->GetSize() + wxSize(100, 50));
            // The borders keep their size, so the whole growth goes to the client area, and the
            // page must take all of it: 400 x 300 becomes 500 x 350, with none going to the
            // button.
            dialog->Layout();
            settle(50);
            EXPECT_EQ(page->GetSize(), wxSize(r.width + 100, r.height + 50));
        }
        // A press made by hand: sent to the button's own handler, the command event climbs to the
        // dialog as a real click would, without needing the pointer.
        wxCommandEvent press(wxEVT_BUTTON, wxID_CANCEL);
        press.SetEventObject(cancel);
        cancel->GetEventHandler()->ProcessEvent(press);
        settle(50);
        // The next round expects exactly one open dialog, so this one must be gone first.
        EXPECT_TRUE(open_html_dialogs().empty());
    }

    // A report asked for by a window that is hidden (a parameter window
    // while its module computes) opens over the window its question went
    // over, and goes with its parent.
    frame->Move(500, 400);
    // Never shown, and placed so that its own centre, near 100, 50, is far from the frame's, near
    // 650, 500. A dialog centred over the wrong window would fail the check.
    auto* hidden = new wxFrame(frame, wxID_ANY, "hidden", wxPoint(0, 0), wxSize(200, 100));
    kel_string html("<p>Report</p>");
    ASSERT_TRUE(kel_wxwin_show_html_dialog(hidden, &html, 400, 300, 1));
    settle(50);
    const std::vector<wxDialog*> open = open_html_dialogs();
    ASSERT_EQ(open.size(), 1u);
    expect_centred_over(open[0], frame);
    hidden->Destroy();
    settle(50);
    EXPECT_TRUE(open_html_dialogs().empty());
}

TEST_F(html_fixture, a_page_file_loads_with_its_folder_and_a_missing_one_leaves_the_window_empty) {
    language_catalogue language("en");
    scratch_folder folder;
    // The folder name has a space and an accented letter, so the path must survive its conversion
    // for both the first page and the linked one.
    folder.write("aide \xc3\xa9/pages/linked.htm", "<p>Linked page</p>");
    const std::string page =
        folder.write("aide \xc3\xa9/page.htm", "<p>Help body <a href=\"pages/linked.htm\">more</a></p>");
    kel_owned<kel_path> path = path_of(page);
    // No parent is given here, while the missing page further down is opened with one.
    ASSERT_TRUE(kel_wxwin_show_html_file_dialog(nullptr, path.get(), 600, 600, 0));
    settle(50);
    std::vector<wxDialog*> open = open_html_dialogs();
    ASSERT_EQ(open.size(), 1u);
    auto* window = dynamic_cast<wxHtmlWindow*>(open[0]->FindWindow("htmlWindow"));
    ASSERT_NE(window, nullptr);
    EXPECT_NE(text_of(window->ToText()).find("Help body"), std::string::npos);
    // The relative link resolves against the page's folder.
    ASSERT_TRUE(window->LoadPage(window->GetOpenedPage().BeforeLast('/') + "/pages/linked.htm"));
    EXPECT_NE(text_of(window->ToText()).find("Linked page"), std::string::npos);
    // Closed before the second half, which again expects a single open dialog.
    open[0]->Close();
    settle(50);

    // No toolkit error box for a page that is not there.
    struct no_dialogs : wxModalDialogHook {
        int shown = 0;
        // Any answer other than wxID_NONE keeps a modal dialog from appearing and becomes its
        // result, so an unexpected box is counted instead of blocking the test.
        int Enter(wxDialog*) override { return ++shown, wxID_OK; }
        void Exit(wxDialog*) override {}
    } hook;
    hook.Register();
    kel_owned<kel_path> gone = path_of(folder / "gone.htm");
    ASSERT_TRUE(kel_wxwin_show_html_file_dialog(frame, gone.get(), 600, 600, 0));
    settle(50);
    // The hook stays registered while events settle, so a box raised late counts too. It is a
    // local object and must be unregistered before it goes out of scope.
    hook.Unregister();
    EXPECT_EQ(hook.shown, 0);
    open = open_html_dialogs();
    ASSERT_EQ(open.size(), 1u);
    window = dynamic_cast<wxHtmlWindow*>(open[0]->FindWindow("htmlWindow"));
    EXPECT_EQ(text_of(window->ToText()), "");
    open[0]->Close();
    settle(50);
}

// Records what would reach the user: URLs go to `urls` instead of a browser, and message boxes to
// `messages` instead of the screen. English is installed because the message texts are compared
// word for word.
struct help_fixture : ::testing::Test {
    language_catalogue language{"en"};
    scratch_folder folder;
    std::vector<std::string> urls;
    std::vector<std::string> messages;
    kel_browser_opener previous;
    struct messages_hook : wxModalDialogHook {
        std::vector<std::string>* seen = nullptr;
        // Every modal dialog is answered with OK, but only message dialogs are recorded, as
        // "title: text".
        int Enter(wxDialog* dialog) override {
            if (auto* message = dynamic_cast<wxMessageDialog*>(dialog))
                seen->push_back(text_of(message->GetTitle()) + ": " + text_of(message->GetMessage()));
            return wxID_OK;
        }
        void Exit(wxDialog*) override {}
    } hook;

    void SetUp() override {
        // The opener captures this fixture, so the previous one, returned here, has to be put back
        // in TearDown before the fixture is destroyed.
        previous = kel_set_browser_opener([this](const wxString& url) {
            urls.push_back(text_of(url));
            return true;
        });
        hook.seen = &messages;
        hook.Register();
    }
    void TearDown() override {
        hook.Unregister();
        (void)kel_set_browser_opener(previous);
    }
};

TEST_F(help_fixture, a_page_reaches_the_browser_as_a_url_naming_that_file) {
    // Names with characters that mean something in a URL. Left unescaped, the "#" of the second
    // would start an anchor, and the "?" of the third a query.
    const std::vector<std::string> pages = {
        "help/page.htm",
        "aide en ligne/r\xc3\xa9sum\xc3\xa9 #1.htm",
        "50% & more/a+b;c=d?.htm",
    };
    for (const std::string& name : pages) {
        SCOPED_TRACE(name);
        urls.clear();
        const std::string page = folder.write(name, "<p>x</p>");
        kel_owned<kel_path> path = path_of(page);
        kel_wxwin_open_help_path(path.get());
        ASSERT_EQ(urls.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test. The next check starts at index 7, the third slash, to skip the colon of "file:",
        // which is not in its list.
        EXPECT_EQ(urls[0].rfind("file:///", 0), 0u);
        // Nothing but unreserved characters, "/" and escapes.
        EXPECT_EQ(urls[0].find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-._~/%", 7),
                  std::string::npos);
        EXPECT_EQ(file_of_url(urls[0]), page);
    }
    // A page of the help table may carry an anchor.
    urls.clear();
    const std::string page = folder.write("doc/tq/docuk/maps.htm", "<p>x</p>");
    // The file on disk has no "#" in its name; the anchor is only added to the path. It must stay
    // a bare "#" in the URL, unlike the one within a file name above.
    kel_owned<kel_path> anchored = path_of(page + "#legends");
    kel_wxwin_open_help_path(anchored.get());
    ASSERT_EQ(urls.size(), 1u);
    const std::size_t hash = urls[0].find('#');
    ASSERT_NE(hash, std::string::npos);
    EXPECT_EQ(urls[0].substr(hash), "#legends");
    // The anchor is cut off first, so that what GLib reads back is the page alone.
    EXPECT_EQ(file_of_url(urls[0].substr(0, hash)), page);
    EXPECT_TRUE(messages.empty());
}

TEST_F(help_fixture, a_deleted_page_is_reported_with_its_full_path) {
    // Written and then removed, so that the folder exists and only the page is missing.
    const std::string page = folder.write("aide \xc3\xa9t\xc3\xa9/gone.htm", "<p>x</p>");
    std::filesystem::remove(page);
    kel_owned<kel_path> path = path_of(page);
    kel_wxwin_open_help_path(path.get());
    EXPECT_TRUE(urls.empty());
    EXPECT_EQ(messages, std::vector<std::string>{"Message: Cannot open help at '" + page + "'"});
}

TEST_F(help_fixture, topics_are_looked_up_in_the_table) {
    const std::string page = folder.write("beginner.htm", "<p>x</p>");
    kel_owned<kel_path> path = path_of(page);
    kel_owned<kel_hash_table> table = kel_make<kel_hash_table>();
    kel_string known("main_beginner"), unknown("main_sheethelp");
    ASSERT_NE(table->insert_object_key(&known, path.get()), nullptr);
    // An unknown topic does nothing at all: no page and no message. It is tried first, while both
    // records are still empty.
    kel_wxwin_open_help(&unknown, table.get());
    EXPECT_TRUE(urls.empty());
    EXPECT_TRUE(messages.empty());
    kel_wxwin_open_help(&known, table.get());
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(file_of_url(urls[0]), page);
}

TEST(help_pages, the_interface_language_then_english) {
    scratch_folder folder;
    folder.write("fr/pagesetup.htm", "x");
    folder.write("en/pagesetup.htm", "x");
    folder.write("en/doc/tq/docuk/maps.htm", "x");
    kel_owned<kel_path> program = path_of(folder.path());
    struct row {
        const char* language;
        const char* page;
        std::string found;
    };
    // Only "fr" and "en" folders exist, so "pt" falls back to "en" when the page is there. The
    // last two pages exist in neither, and the path returned then names no file.
    const std::vector<row> rows = {
        {"fr", "pagesetup.htm", "fr/pagesetup.htm"},
        {"pt", "pagesetup.htm", "en/pagesetup.htm"},
        {"pt", "doc/tq/docuk/maps.htm", "en/doc/tq/docuk/maps.htm"},
        // Neither: the interface language's page, for the message.
        {"pt", "wxdomsearch.htm", "pt/wxdomsearch.htm"},
        {"en", "wxdomsearch.htm", "en/wxdomsearch.htm"},
    };
    for (const row& r : rows) {
        // The raw pointer returned is taken over here and released at the end of each round.
        kel_owned<kel_path> found(kel_help_page_path_in(program.get(), r.language, r.page));
        ASSERT_NE(found, nullptr);
        EXPECT_EQ(std::string(found->get_native_text()), folder / r.found) << r.language << " " << r.page;
    }
}

}  // namespace

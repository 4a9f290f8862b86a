// The update check and the licences box as the user meets them: message
// boxes answered through the modal-dialog hook, the update dialog and the
// licences box inspected inside their own modal loops.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/menu.h>
#include <wx/modalhook.h>
#include <wx/statbmp.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/treebook.h>

#include <functional>
#include <string>
#include <vector>

#include "app/frame/controller.h"
#include "app/frame/program_pictures.h"
#include "app/update/licence_info.h"
#include "app/update/licence_pages.h"
#include "app/update/update_check.h"
#include "app/update/upgrade_display.h"
#include "base/storage/prefs.h"
#include "base/system/date.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "engine/gui/wait_dialog.h"
#include "geometry/screen/wx_text.h"
#include "tests/app/frame/frame_test_support.h"
#include "tests/app/update/stub_server.h"
#include "tests/widgets/gui_support.h"

namespace {

using update_test::burlap_answer;
using update_test::stub_server;

const std::string prolog = "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>";
constexpr std::time_t day = 24 * 60 * 60;

// The update server pointed at a test's own for the test's length; the
// browser replaced by a list of the addresses it was asked to open.
struct update_server_for_test {
    // saved is filled before the body runs, so it holds the server that was set before this object
    // changed it.
    update_server_for_test(const std::string& host, std::uint16_t port) : saved(tq_current_update_server()) {
        tq_set_update_server(host, port);
        // The function keeps a pointer to this object, so the object has to outlive every dialog
        // that may open an address, and must stay where it is. It returns true, as
        // wxLaunchDefaultBrowser does on success.
        kel_upgrade_display::open_in_browser = [this](const wxString& address) {
            opened.push_back(address.utf8_string());
            return true;
        };
    }
    ~update_server_for_test() {
        tq_set_update_server(saved.host, saved.port);
        // Puts back the real browser call and not whatever was set before, so two of these objects
        // must not overlap: the end of the inner one would cut the outer one off from its list.
        kel_upgrade_display::open_in_browser = [](const wxString& address) { return wxLaunchDefaultBrowser(address); };
    }
    tq_update_server saved;
    std::vector<std::string> opened;
};

// Answers message boxes without showing them, noting their texts and
// captions; lets the wait window come and go by itself; runs `other`
// inside the modal loop of any other dialog, once it is shown.
class update_boxes : public widgets_test::message_answerer {
public:
    using message_answerer::message_answerer;
    int waits = 0;

protected:
    // The wait window is told apart by its type and counted, so a test can check that it came up
    // without having to answer it.
    bool passes(wxDialog* dialog) override {
        if (!dynamic_cast<kel_wxwait*>(dialog)) return false;
        ++waits;
        return true;
    }
};

// What the update dialog showed, read inside its modal loop.
struct dialog_seen {
    // While this is 0 the other fields hold only their defaults and say nothing about a dialog, so
    // tests check it along with them.
    int shown = 0;
    std::string message;
    bool link_shown = false;
    std::string label;
    bool closed_by_escape = false;
};

// Runs the dialog against the stub answering with the bytes, the message
// boxes answered with the answer; the link button is clicked when shown.
struct display_run {
    // The callback is only stored here; it runs later, inside the modal loop of the dialog that
    // the constructor's body creates.
    display_run(const std::string& answer, int box_answer = wxID_YES, const char* shot = nullptr)
        : server(answer), where("127.0.0.1", server.port()), boxes(box_answer, [this, shot](wxDialog* dialog) {
              auto* display = dynamic_cast<kel_upgrade_display*>(dialog);
              ASSERT_TRUE(display);
              ++seen.shown;
              seen.message = display->message_field()->GetValue().utf8_string();
              seen.link_shown = display->link_button()->IsShown();
              seen.label = display->link_button()->GetLabelText().utf8_string();
              if (shot) widgets_test::screenshot picture(shot, false);
              if (seen.link_shown) {
                  // ProcessEvent runs the button's handler before it returns, so the address is
                  // already in where.opened when the dialog is closed below.
                  wxCommandEvent click(wxEVT_BUTTON, kel_upgrade_display::id_link);
                  click.SetEventObject(display->link_button());
                  display->link_button()->GetEventHandler()->ProcessEvent(click);
              }
              // Escape closes it (it has no cancel button).
              wxKeyEvent escape(wxEVT_CHAR_HOOK);
              escape.m_keyCode = WXK_ESCAPE;
              escape.SetEventObject(display);
              display->ProcessWindowEvent(escape);
              // Read straight after the key event, before the fallback below can end the loop and
              // hide whether Escape worked.
              seen.closed_by_escape = !display->IsModal();
              // If Escape did not close the dialog, this does, so the test reports a failure
              // instead of waiting in the modal loop for ever.
              if (display->IsModal()) display->EndModal(wxID_CANCEL);
          }) {
        kel_owned<kel_string> title = text("Ostrel"), product = text("ostrel"), patch = text("015");
        // Creating the dialog does everything: it asks, runs the check and shows the outcome. When
        // the constructor returns, seen, boxes and where.opened are complete.
        kel_upgrade_display dialog(nullptr, tq_splash_picture(), title.get(), product.get(), 56, patch.get());
        checked = dialog.checked();
    }
    static kel_owned<kel_string> text(const char* value) {
        kel_owned<kel_string> s = kel_make<kel_string>();
        EXPECT_TRUE(s && s->set_text(value, kel_charset_win));
        return s;
    }

    // The order of these members matters. where needs the port of a server that already listens,
    // and the callback held by boxes writes to seen. Destruction runs the other way: the boxes go
    // first, then the server address and browser are put back, and last the stub joins its thread.
    stub_server server;
    update_server_for_test where;
    dialog_seen seen;
    update_boxes boxes;
    bool checked = false;
};

// The question starts with the title handed to the dialog, followed by a space and the catalogue's
// text.
std::string ask_text() { return "Ostrel " + frame_test::catalogue("patch_ask"); }

TEST(UpdateDisplay, UpToDateAnswerIsAMessageBoxAndNoDialog) {
    display_run run(
        burlap_answer(prolog + "<a><up_to_date/><new_prod vers=\"6\" patch=\"1\" text=\"t\" url=\"http://x\"/></a>"));
    EXPECT_TRUE(run.checked);
    // The list keeps the order in which the boxes came: first the question, answered with yes,
    // then the outcome. The new product after the deciding element leaves no trace.
    EXPECT_EQ(run.boxes.messages, (std::vector<std::string>{ask_text(), "You are using the latest version"}));
    EXPECT_EQ(run.boxes.captions, (std::vector<std::string>{"Message", "Message"}));
    EXPECT_EQ(run.seen.shown, 0);
}

TEST(UpdateDisplay, AWebAddressBecomesTheButtonThatOpensIt) {
    // The & is there on purpose. In a button's label a single & marks the shortcut letter and
    // GetLabelText drops it, so the label can equal this address only if the dialog doubled the &
    // when setting it.
    const std::string url = "https://venmark.example/get?v=6&os=linux";
    display_run run(
        burlap_answer(prolog + "<a><new_prod vers=\"6.0\" patch=\"001\" text=\"New maps\" url=\"" + url + "\"/></a>"),
        wxID_YES, "update_dialog");
    // Only the question is a message box here; the offer itself goes into the dialog.
    EXPECT_EQ(run.boxes.messages, std::vector<std::string>{ask_text()});
    ASSERT_EQ(run.seen.shown, 1);
    EXPECT_EQ(run.seen.message, "New version available :\nVersion : 6.0\nPatch number : 001\nDescription : New maps\n" +
                                    frame_test::catalogue("patch_url"));
    EXPECT_TRUE(run.seen.link_shown);
    EXPECT_EQ(run.seen.label, url);
    EXPECT_EQ(run.where.opened, std::vector<std::string>{url});
}

TEST(UpdateDisplay, AMailAddressHidesTheButton) {
    display_run run(burlap_answer(
        prolog + "<a><new_patch vers=\"5.6\" patch=\"016\" text=\"Fixes\" url=\"mailto:sales@venmark.example\"/></a>"));
    ASSERT_EQ(run.seen.shown, 1);
    // The last line depends on the kind of address: patch_urlmail for mail, patch_url for the web
    // address in the test above.
    EXPECT_EQ(run.seen.message, "Minor update available :\nVersion : 5.6\nPatch number : 016\nDescription : Fixes\n" +
                                    frame_test::catalogue("patch_urlmail"));
    EXPECT_FALSE(run.seen.link_shown);
    // The callback clicks only a button that is shown, so an empty list means that the dialog did
    // not open the mail address by itself.
    EXPECT_TRUE(run.where.opened.empty());
    EXPECT_TRUE(run.seen.closed_by_escape);
}

TEST(UpdateDisplay, UnreadableOrUnsafeAnswersSayPatchError) {
    // An offer without a url, an offer with a refused scheme and an answer without a reply all
    // have to end in the same message, with no dialog.
    const std::vector<std::string> answers = {
        burlap_answer(prolog + "<a><new_prod vers=\"6\" patch=\"1\" text=\"t\"/></a>"),
        burlap_answer(prolog + "<a><new_prod vers=\"6\" patch=\"1\" text=\"t\" url=\"file:///etc/passwd\"/></a>"),
        "HTTP/1.0 500 Internal Server Error\r\n\r\n",
    };
    for (const std::string& answer : answers) {
        SCOPED_TRACE(answer);
        // Each answer needs a run of its own, because the stub serves a single connection.
        display_run run(answer);
        EXPECT_EQ(run.boxes.messages, (std::vector<std::string>{ask_text(), frame_test::catalogue("patch_error")}));
        EXPECT_EQ(run.seen.shown, 0);
        EXPECT_TRUE(run.where.opened.empty());
    }
}

TEST(UpdateDisplay, TheServersErrorTextShowsBelowTheEmptyMessage) {
    display_run run(burlap_answer(prolog + "<a><error text=\"Unknown product\"/></a>"));
    // The result's message is empty for a server error, so the box holds nothing, a line break and
    // then the server's text.
    EXPECT_EQ(run.boxes.messages, (std::vector<std::string>{ask_text(), "\nUnknown product"}));
}

TEST(UpdateDisplay, NoServerSaysPatchErrorAndNoMeansNoRequest) {
    {
        // The connection is tried for the socket's time-out (5 s) on a
        // thread of its own: the wait window shows and timers keep running.
        update_server_for_test where("127.0.0.1", update_test::unused_port());
        update_boxes boxes(wxID_YES);
        int ticks = 0;
        wxTimer clock;
        // Timer events arrive only while an event loop runs, so the ticks measure whether the
        // program stayed responsive during the attempt.
        clock.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { ++ticks; });
        clock.Start(100);
        // Title, product and patch number may be null; the check still runs and ends in the
        // ordinary error message.
        kel_upgrade_display dialog(nullptr, tq_splash_picture(), nullptr, nullptr, 56, nullptr);
        clock.Stop();
        // With a null title the question keeps its leading space.
        EXPECT_EQ(boxes.messages, (std::vector<std::string>{" " + frame_test::catalogue("patch_ask"),
                                                            frame_test::catalogue("patch_error")}));
        EXPECT_EQ(boxes.waits, 1);
        // At one tick every 100 ms, more than 20 ticks means over two seconds of running events.
        // Five seconds could give about 50, so a slow machine has room.
        EXPECT_GT(ticks, 20);
    }
    {
        update_server_for_test where("127.0.0.1", update_test::unused_port());
        update_boxes boxes(wxID_NO);
        kel_upgrade_display dialog(nullptr, tq_splash_picture(), nullptr, nullptr, 56, nullptr);
        // Answering no ends it after the question: no check is made and no error message follows.
        EXPECT_FALSE(dialog.checked());
        EXPECT_EQ(boxes.messages.size(), 1u);
    }
    {
        // Without an update server nothing is asked.
        update_server_for_test where("", 80);
        // The answer would be yes, so the empty list of messages shows that the question never
        // came up.
        update_boxes boxes(wxID_YES);
        kel_upgrade_display dialog(nullptr, tq_splash_picture(), nullptr, nullptr, 56, nullptr);
        EXPECT_FALSE(dialog.checked());
        EXPECT_TRUE(boxes.messages.empty());
    }
}

// The stored date of the last check as local seconds; -1 when absent.
std::time_t stored_check_date(kel_prefman* prefs) {
    kel_global_date* date = prefs->get_date("tq_updatecheckdate");
    // The lookup has to come first, as found is tested for the key just asked for.
    if (!prefs->found || !date) return -1;
    std::tm local{};
    // std::tm counts years from 1900 and months from 0, so May 2026 becomes 126 and 4.
    local.tm_year = date->year - 1900;
    local.tm_mon = date->month - 1;
    local.tm_mday = date->day;
    local.tm_hour = date->hour;
    local.tm_min = date->minute;
    local.tm_sec = date->second;
    // Lets mktime work out whether summer time applies on that date; a fixed 0 would move a summer
    // date by an hour.
    local.tm_isdst = -1;
    return std::mktime(&local);
}

// The counterpart of stored_check_date: a time stored here has to read back as the same second,
// since the schedule test compares the two exactly.
void store_check_date(kel_prefman* prefs, std::time_t when) {
    kel_global_date date;
    tq_set_local_date(date, when);
    ASSERT_TRUE(prefs->set_date("tq_updatecheckdate", &date));
}

TEST(UpdateSchedule, TheCheckRunsAfterFifteenDaysAndStoresItsDateWhateverTheAnswer) {
    frame_test::app_context_for_test context;
    kel_prefman* prefs = context.prefs.get();
    ASSERT_TRUE(prefs);
    tq_auimain_handler controller;
    // Taken once and handed to every check, so the stored date can be compared with it exactly
    // however long the test runs.
    const std::time_t now = std::time(nullptr);
    struct schedule_case {
        const char* name;
        std::string host;
        bool enabled;
        int days_back;
        bool asked;
    };
    // Three cases must stay silent, each for its own reason: the last check is too recent, checks
    // are switched off, or there is no server. The other two are overdue, one of them by years.
    const std::vector<schedule_case> cases = {
        {"14 days", "127.0.0.1", true, 14, false},     {"16 days", "127.0.0.1", true, 16, true},
        {"3 years", "127.0.0.1", true, 3 * 365, true}, {"checks off", "127.0.0.1", false, 16, false},
        {"no update server", "", true, 16, false},
    };
    for (const schedule_case& c : cases) {
        SCOPED_TRACE(c.name);
        update_server_for_test where(c.host, update_test::unused_port());
        ASSERT_TRUE(prefs->set_bool("tq_updatecheck", c.enabled));
        const std::time_t last = now - c.days_back * day;
        store_check_date(prefs, last);
        // The question is answered with no, so the cases that ask also show that a refusal stores
        // the date.
        update_boxes boxes(wxID_NO);
        controller.check_update(nullptr, now);
        EXPECT_EQ(boxes.messages.size(), c.asked ? 1u : 0u);
        // Without a question the old date must stay. After 14 days it is still now - 1,209,600
        // seconds, so a silent start does not put off the next check.
        EXPECT_EQ(stored_check_date(prefs), c.asked ? now : last);
    }
    // A check that fails stores its date too.
    update_server_for_test where("127.0.0.1", update_test::unused_port());
    ASSERT_TRUE(prefs->set_bool("tq_updatecheck", true));
    store_check_date(prefs, now - 20 * day);
    // This time the answer is yes, so the connection is tried and fails before the date is stored.
    update_boxes boxes(wxID_YES);
    controller.check_update(nullptr, now);
    EXPECT_EQ(boxes.messages, (std::vector<std::string>{"Ostrel " + frame_test::catalogue("patch_ask"),
                                                        frame_test::catalogue("patch_error")}));
    EXPECT_EQ(stored_check_date(prefs), now);
}

TEST(LicenceBox, TheHelpCommandShowsEveryLicencePageInOrder) {
    frame_test::app_context_for_test context;
    tq_auimain_handler controller;
    std::vector<std::string> labels, texts, expected_labels, expected_texts;
    std::vector<int> panel_ids, text_ids;
    std::string title;
    wxSize banner, size;
    // Has to exist before the menu command is sent, as the box runs its modal loop inside that
    // command and is inspected from there.
    widgets_test::dialog_answerer answer([&](wxDialog* dialog) {
        auto* box = dynamic_cast<kel_licence_info*>(dialog);
        ASSERT_TRUE(box);
        title = box->GetTitle().utf8_string();
        size = box->GetSize();
        banner = box->banner()->GetBitmap().GetSize();
        wxTreebook* book = box->book();
        for (std::size_t i = 0; i < book->GetPageCount(); ++i) {
            labels.push_back(book->GetPageText(i).utf8_string());
            wxWindow* page = book->GetPage(i);
            panel_ids.push_back(page->GetId());
            // The text field is expected as the page's first child. A child of another type is
            // noted as id 0 with an empty text, which keeps the lists the same length and makes
            // the comparisons below fail.
            auto* field = dynamic_cast<wxTextCtrl*>(page->GetChildren().GetFirst()->GetData());
            text_ids.push_back(field ? field->GetId() : 0);
            texts.push_back(field ? field->GetValue().utf8_string() : "");
        }
        widgets_test::screenshot picture("licence_box", false);
        // Page 8 is the one labelled GDAL/OGR, as checked at the end.
        book->SetSelection(8);
        widgets_test::settle(200);
        widgets_test::screenshot gdal("licence_box_gdal", false);
        // Ends the modal loop; until then the ProcessEvent call that opened the box does not
        // return.
        box->EndModal(wxID_OK);
    });
    {
        // Help > Software Licences... of a frame.
        frame_test::shown_frame shown(controller);
        ASSERT_TRUE(shown.frame);
        wxMenuItem* item = shown.frame->GetMenuBar()->FindItem(tq_auimain_handler::cmd_licences);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetItemLabelText().utf8_string(), frame_test::catalogue("menu_help_licence"));
        // Sends the command as choosing the menu item would, so the path from the frame to the
        // controller is tested as well.
        wxCommandEvent chosen(wxEVT_MENU, tq_auimain_handler::cmd_licences);
        chosen.SetEventObject(shown.frame);
        shown.frame->GetEventHandler()->ProcessEvent(chosen);
    }
    EXPECT_EQ(answer.shown, 1);
    for (const tq_licence_page& page : tq_licence_pages) {
        expected_labels.push_back(page.label);
        expected_texts.push_back(frame_test::catalogue(page.key));
        // Both lists of texts go by the same keys, so a key shown in place of a missing text could
        // match on both sides. This check rules that out.
        EXPECT_NE(frame_test::catalogue(page.key), page.key) << "no catalogue text for " << page.key;
    }
    // Comparing whole lists checks the number of pages and their order along with the labels.
    EXPECT_EQ(labels, expected_labels);
    EXPECT_EQ(texts, expected_texts);
    // Panel and text ids are checked at both ends of the book, from 3103 to 3130, with each text
    // id one above its panel's.
    EXPECT_EQ(panel_ids.front(), 3103);
    EXPECT_EQ(text_ids.front(), 3104);
    EXPECT_EQ(panel_ids.back(), 3129);
    EXPECT_EQ(text_ids.back(), 3130);
    EXPECT_EQ(labels[8], "GDAL/OGR");
    EXPECT_EQ(labels[10], "SQLite");
    EXPECT_EQ(title, "Ostrel");
    EXPECT_EQ(banner, wxSize(tq_splash_width, tq_splash_height));
    EXPECT_EQ(size, wxSize(650, 500));
}

}  // namespace

// The object search on the virtual display: the request and result dialogs
// run modally and are answered from the event loop. Search by identifier
// (exact, Enter in the text field) selects the one hit at once; search by
// name (partial) lists the hits, "Select all", "Unselect all" and "Back to
// the search" work, the request comes back with the last input, and the
// checked hits are selected; nothing found asks whether to search again.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/checklst.h>
#include <wx/frame.h>
#include <wx/html/htmlwin.h>
#include <wx/radiobox.h>
#include <wx/statbox.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include <chrono>
#include <functional>
#include <string>

#include "catalogue/local.h"
#include "tests/support/button_press.h"
#include "tests/support/wx_text.h"
#include "tests/view/view_test_support.h"
#include "view/map_view/wxdom.h"
#include "view/map_view_dialogs/search.h"

namespace {

using namespace view_test;

class english {
public:
    english() : local_(kel_local::table_for_language("en")) { previous_ = kel_local::current.exchange(&local_); }
    ~english() { kel_local::current.store(previous_); }

private:
    kel_local local_;
    kel_local* previous_ = nullptr;
};

using ostrel_test::text_of;

// The canvas with its search hook callable from the test.
class searching_canvas : public kel_wxdom {
public:
    using kel_wxdom::kel_wxdom;
    using kel_wxdom::run_search;
};

// Runs the step once the dialog is the modal one (a step set up while the
// previous dialog is still closing waits for the next one). A timer looks
// every few milliseconds: re-posted calls would keep the closing dialog's
// event loop busy and never let it end. A dialog that never comes fails
// the test instead of hanging it.
class when_modal : public wxTimer {
public:
    when_modal(wxDialog* dialog, std::function<void()> step)
        : dialog_(dialog),
          step_(std::move(step)),
          deadline_(std::chrono::steady_clock::now() + std::chrono::seconds(10)) {
        Start(5);
    }
    void Notify() override {
        if (dialog_->IsModal()) {
            Stop();
            step_();
        } else if (std::chrono::steady_clock::now() > deadline_) {
            Stop();
            ADD_FAILURE() << "dialog " << dialog_->GetId() << " never ran";
        } else {
            return;
        }
        wxTheApp->CallAfter([this] { delete this; });
    }

private:
    wxDialog* dialog_;
    std::function<void()> step_;
    std::chrono::steady_clock::time_point deadline_;
};

void press(wxWindow* dialog, int id) { test_gui::press_button(dialog, id); }

std::vector<std::string> rows(const wxCheckListBox* list) {
    std::vector<std::string> out;
    for (unsigned i = 0; i < list->GetCount(); ++i)
        out.push_back((list->IsChecked(i) ? "[x] " : "[ ] ") + text_of(list->GetString(i)));
    return out;
}

struct search_fixture : ::testing::Test {
    english language;
    wxFrame* frame = nullptr;
    searching_canvas* view = nullptr;
    kel_wxdom_search* search = nullptr;
    kel_wxdom_searchreq* request = nullptr;
    kel_wxdom_searchres* result = nullptr;

    static kel_vpoly* town(double x, const char* id, const char* name) {
        kel_vpoly* p = square(x, 10, 5, id);
        kel_string text(name, kel_charset_win);
        p->set_name(&text);
        return p;
    }

    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "search", wxDefaultPosition, wxSize(300, 300));
        view = new searching_canvas(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 200));
        frame->Show();
        wxYield();
        kel_layers_guard hold(*view);
        add_layer(*view, {town(10, "75056", "Paris"), town(20, "PR-34", "Parme"), town(30, "69123", "Lyon"),
                          town(40, "34172", "Montpellier")});
        search = dynamic_cast<kel_wxdom_search*>(view->search.get());
        ASSERT_NE(search, nullptr);
        request = search->request_dialog.get();
        result = search->result_dialog.get();
        ASSERT_NE(request, nullptr);
        ASSERT_NE(result, nullptr);
    }
    void TearDown() override {
        frame->Destroy();
        wxYield();
    }
};

TEST_F(search_fixture, dialogs_are_built_children_of_the_views_parent_and_translated) {
    EXPECT_EQ(request->GetParent(), frame);
    EXPECT_EQ(result->GetParent(), frame);
    EXPECT_EQ(request->GetId(), 3500);
    EXPECT_EQ(result->GetId(), 3508);
    EXPECT_EQ(text_of(request->GetTitle()), "Search on the map");
    EXPECT_EQ(text_of(result->GetTitle()), "Search on the map");
    EXPECT_EQ(text_of(request->identifiers_check->GetLabel()), "Identifiers");
    EXPECT_EQ(text_of(request->how_choice->GetString(1)), "Partial search");
    EXPECT_EQ(text_of(request->FindWindow(wxID_CANCEL)->GetLabel()), "Cancel");
    EXPECT_EQ(text_of(result->FindWindow(kel_wxdom_searchres::id_back)->GetLabel()), "Back to the search");
    EXPECT_EQ(text_of(request->FindWindow(kel_wxdom_searchreq::id_help)->GetToolTipText()), "Help on search");
    EXPECT_FALSE(request->IsShown());
    EXPECT_FALSE(result->IsShown());

    // Help: a modeless window of 400 x 400 with the page, or with the name
    // of the page that is missing (no help pages beside the test program).
    struct help_case {
        wxDialog* dialog;
        int button;
        const char* page;
    };
    for (const help_case& c : {help_case{request, kel_wxdom_searchreq::id_help, "wxdomsearch.htm"},
                               help_case{result, kel_wxdom_searchres::id_help, "wxdomsearch2.htm"}}) {
        press(c.dialog, c.button);
        wxDialog* help = nullptr;
        for (wxWindow* child : c.dialog->GetChildren())
            if (auto* d = dynamic_cast<wxDialog*>(child)) help = d;
        ASSERT_NE(help, nullptr) << c.page;
        EXPECT_TRUE(help->IsShown());
        EXPECT_FALSE(help->IsModal());
        EXPECT_EQ(help->GetSize(), wxSize(400, 400));
        wxHtmlWindow* html = nullptr;
        for (wxWindow* child : help->GetChildren())
            if (auto* h = dynamic_cast<wxHtmlWindow*>(child)) html = h;
        ASSERT_NE(html, nullptr);
        EXPECT_NE(text_of(html->ToText()).find(c.page), std::string::npos) << text_of(html->ToText());
        press(help, wxID_CANCEL);
        wxYield();
    }
}

TEST_F(search_fixture, search_by_identifier_selects_the_single_hit_without_the_list) {
    new when_modal(request, [&] {
        // The first request shows the defaults: names, partial, no text.
        EXPECT_FALSE(request->identifiers_check->GetValue());
        EXPECT_TRUE(request->names_check->GetValue());
        EXPECT_EQ(request->how_choice->GetSelection(), 1);
        request->identifiers_check->SetValue(true);
        request->names_check->SetValue(false);
        request->how_choice->SetSelection(0);
        request->text_field->SetValue("pr-34");
        // Enter in the text field searches like OK.
        wxCommandEvent enter(wxEVT_TEXT_ENTER, kel_wxdom_searchreq::id_text);
        enter.SetEventObject(request->text_field);
        request->text_field->GetEventHandler()->ProcessEvent(enter);
    });
    view->run_search();
    EXPECT_EQ(result->list->GetCount(), 0u) << "the result list was filled for a single hit";
    EXPECT_EQ(selected_ids(*view), std::vector<std::string>{"PR-34"});
    EXPECT_STREQ(search->text.get_utf8(), "pr-34");
    EXPECT_TRUE(search->in_identifiers);
    EXPECT_FALSE(search->in_names);
    EXPECT_FALSE(search->partial);
}

TEST_F(search_fixture, search_by_name_lists_goes_back_and_selects_the_checked_hits) {
    std::vector<std::vector<std::string>> seen;
    new when_modal(request, [&] {
        request->text_field->SetValue("par");
        press(request, wxID_OK);
        new when_modal(result, [&] {
            seen.push_back(rows(result->list));
            press(result, kel_wxdom_searchres::id_none);
            seen.push_back(rows(result->list));
            press(result, kel_wxdom_searchres::id_back);
            // Back: the request again, with the last text and options.
            new when_modal(request, [&] {
                EXPECT_EQ(text_of(request->text_field->GetValue()), "par");
                EXPECT_EQ(request->how_choice->GetSelection(), 1);
                request->text_field->SetValue("p");
                press(request, wxID_OK);
                new when_modal(result, [&] {
                    seen.push_back(rows(result->list));
                    press(result, kel_wxdom_searchres::id_none);
                    press(result, kel_wxdom_searchres::id_all);
                    result->list->Check(1, false);
                    press(result, wxID_OK);
                });
            });
        });
    });
    view->run_search();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0], (std::vector<std::string>{"[x] Paris ( 75056 )", "[x] Parme ( PR-34 )"}));
    EXPECT_EQ(seen[1], (std::vector<std::string>{"[ ] Paris ( 75056 )", "[ ] Parme ( PR-34 )"}));
    EXPECT_EQ(seen[2],
              (std::vector<std::string>{"[x] Paris ( 75056 )", "[x] Parme ( PR-34 )", "[x] Montpellier ( 34172 )"}));
    EXPECT_EQ(selected_ids(*view), (std::vector<std::string>{"75056", "34172"}));
    // The selection is recorded: undone, nothing is selected again.
    view->undo_step();
    EXPECT_TRUE(selected_ids(*view).empty());
}

TEST_F(search_fixture, nothing_found_asks_again_and_cancel_keeps_the_selection) {
    {
        kel_layers_guard hold(*view);
        view->select_all(false, false, false);
    }
    std::vector<std::string> questions;
    search->question_hook = [&](const wxString& q) {
        questions.push_back(text_of(q));
        return questions.size() == 1;  // yes once, then no
    };
    new when_modal(request, [&] {
        request->text_field->SetValue("Marseille");
        press(request, wxID_OK);
        new when_modal(request, [&] {
            EXPECT_EQ(text_of(request->text_field->GetValue()), "Marseille");
            request->text_field->SetValue("Nice");
            press(request, wxID_OK);
        });
    });
    view->run_search();
    EXPECT_EQ(questions, (std::vector<std::string>(2, "No object found. Do you want to do another search?")));
    EXPECT_EQ(selected_ids(*view).size(), 4u);

    // Cancel stores what was typed and changes nothing.
    new when_modal(request, [&] {
        request->text_field->SetValue("Lyon");
        press(request, wxID_CANCEL);
    });
    view->run_search();
    EXPECT_STREQ(search->text.get_utf8(), "Lyon");
    EXPECT_EQ(selected_ids(*view).size(), 4u);
}

}  // namespace

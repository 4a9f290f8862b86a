// Windows fitted to their content and to the work area, and dialogs ended
// by Escape, on the virtual display: a dialog too small for its content or
// its title grows when shown, one larger than the work area is cut to it and
// scrolls, one placed past the screen's edge is moved back, a dialog whose
// rows are hidden or whose texts grow follows them; Escape closes a dialog
// without buttons (its close handling running), clicks Cancel where there
// is one, leaves a key its control uses and a grid's cell editor alone, and
// no frame is closed by it.
#include "geometry/screen/window_fit.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/scrolwin.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>

#include "tests/support/gui_wait.h"
#include "tests/support/window_faults.h"

namespace {

using test_gui::settle;
using test_gui::window_faults;

void expect_no_faults(wxTopLevelWindow* window) {
    const std::vector<std::string> faults = window_faults(window, kel_wxwin_work_area(window));
    EXPECT_TRUE(faults.empty()) << [&] {
        std::string all;
        for (const std::string& f : faults) all += f + "\n";
        return all;
    }();
}

// A plain Escape as the toolkit delivers it: a key hook event sent to the
// window with the focus (or the dialog), going up from there.
bool press_escape(wxWindow* focus) {
    wxKeyEvent key(wxEVT_CHAR_HOOK);
    key.m_keyCode = WXK_ESCAPE;
    key.SetEventObject(focus);
    return focus->GetEventHandler()->ProcessEvent(key);
}

// A dialog of `rows` labelled rows, made smaller than its content.
struct rows_dialog {
    explicit rows_dialog(int rows, const wxString& title = "Rows", long style = wxDEFAULT_DIALOG_STYLE) {
        dialog = new wxDialog(nullptr, wxID_ANY, title, wxPoint(100, 100), wxSize(60, 40), style);
        auto* column = new wxBoxSizer(wxVERTICAL);
        for (int i = 0; i < rows; ++i) {
            labels.push_back(new wxStaticText(dialog, wxID_ANY, wxString::Format("Row number %d of the dialog", i)));
            column->Add(labels.back(), 0, wxALL, 4);
        }
        dialog->SetSizer(column);
    }
    ~rows_dialog() {
        dialog->Destroy();
        settle(20);
    }
    wxDialog* dialog = nullptr;
    std::vector<wxStaticText*> labels;
};

}  // namespace

TEST(WindowFit, ADialogOpensAtLeastAtItsContentsSizeAndTitleInsideTheWorkArea) {
    kel_wxwin_window_rules rules;
    const wxRect area = kel_wxwin_work_area(nullptr);
    ASSERT_FALSE(area.IsEmpty());

    rows_dialog small(3);
    small.dialog->Show();
    settle(50);
    EXPECT_GE(small.dialog->GetClientSize().x, small.dialog->GetSizer()->GetMinSize().x);
    EXPECT_GE(small.dialog->GetClientSize().y, small.dialog->GetSizer()->GetMinSize().y);
    EXPECT_GE(small.dialog->GetMinSize().y, small.dialog->GetSizer()->GetMinSize().y);
    expect_no_faults(small.dialog);

    // A long title on a narrow content: as wide as the title needs.
    const wxString title = "A title much longer than the one line of the dialog below it";
    rows_dialog titled(1, title);
    titled.dialog->Show();
    settle(50);
    int title_width = 0, height = 0;
    titled.dialog->GetTextExtent(title, &title_width, &height);
    EXPECT_GT(titled.dialog->GetSize().x, title_width);

    // Past the bottom right corner: moved back inside, its size kept.
    rows_dialog outside(2);
    outside.dialog->SetSize(area.GetRight() - 20, area.GetBottom() - 10, 300, 120);
    outside.dialog->Show();
    settle(50);
    EXPECT_TRUE(area.Contains(outside.dialog->GetRect()));
    EXPECT_EQ(outside.dialog->GetSize(), wxSize(300, 120));
}

TEST(WindowFit, AContentTallerThanTheWorkAreaScrollsInsideIt) {
    kel_wxwin_window_rules rules;
    const wxRect area = kel_wxwin_work_area(nullptr);
    // Rows enough for twice the work area's height, and a Close button.
    rows_dialog tall(area.height / 12);
    auto* buttons = new wxStdDialogButtonSizer;
    buttons->AddButton(new wxButton(tall.dialog, wxID_CANCEL, "Close"));
    buttons->Realize();
    tall.dialog->GetSizer()->Add(buttons, 0, wxALL, 4);
    ASSERT_GT(tall.dialog->GetSizer()->GetMinSize().y, area.height);
    tall.dialog->Show();
    settle(50);
    EXPECT_TRUE(area.Contains(tall.dialog->GetRect()));
    // The rows went into a scrolled window; the button stays outside it,
    // within the dialog.
    wxWindow* close = tall.dialog->FindWindow(wxID_CANCEL);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetParent(), tall.dialog);
    EXPECT_NE(dynamic_cast<wxScrolledWindow*>(tall.labels.front()->GetParent()), nullptr);
    expect_no_faults(tall.dialog);
}

TEST(WindowFit, ADialogFollowsItsContentWhenRowsHideAndTextsGrow) {
    kel_wxwin_window_rules rules;
    rows_dialog d(6);
    d.dialog->GetSizer()->SetSizeHints(d.dialog);
    d.dialog->Show();
    settle(50);
    const wxSize full = d.dialog->GetSize();

    // Rows hidden: no empty area left below the others.
    for (std::size_t i = 3; i < d.labels.size(); ++i) d.labels[i]->Hide();
    kel_wxwin_fit_to_content(d.labels.front());
    settle(50);
    EXPECT_LT(d.dialog->GetSize().y, full.y);
    EXPECT_EQ(d.dialog->GetClientSize().y, d.dialog->GetSizer()->GetMinSize().y);

    // A text grown: the dialog widens, the text shown whole.
    d.labels.front()->SetLabel("A row whose text has become much longer than any of the others");
    kel_wxwin_fit_to_content(d.labels.front());
    settle(50);
    EXPECT_GE(d.labels.front()->GetSize().x, d.labels.front()->GetBestSize().x);
    expect_no_faults(d.dialog);
}

TEST(WindowFit, EscapeClosesADialogWithoutButtonsThroughItsCloseHandling) {
    kel_wxwin_window_rules rules;
    rows_dialog d(1);
    int closes = 0;
    d.dialog->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
        ++closes;
        event.Skip();
    });
    int answer = -1;
    wxTheApp->CallAfter([&] {
        settle(50);
        EXPECT_TRUE(press_escape(d.labels.front()));
    });
    answer = d.dialog->ShowModal();
    EXPECT_EQ(answer, wxID_CANCEL);
    EXPECT_EQ(closes, 1);
}

TEST(WindowFit, EscapeClicksCancelAndLeavesKeysAControlOrACellEditorUses) {
    kel_wxwin_window_rules rules;
    {
        // The dialog's own Cancel: clicked once, nothing closed beside it.
        rows_dialog d(1);
        d.dialog->GetSizer()->Add(new wxButton(d.dialog, wxID_CANCEL, "Cancel"));
        int cancels = 0, closes = 0;
        d.dialog->Bind(
            wxEVT_BUTTON,
            [&](wxCommandEvent& event) {
                ++cancels;
                event.Skip();
            },
            wxID_CANCEL);
        d.dialog->Bind(wxEVT_CLOSE_WINDOW, [&](wxCloseEvent& event) {
            ++closes;
            event.Skip();
        });
        wxTheApp->CallAfter([&] {
            settle(50);
            press_escape(d.dialog);
        });
        EXPECT_EQ(d.dialog->ShowModal(), wxID_CANCEL);
        EXPECT_EQ(cancels, 1);
        EXPECT_EQ(closes, 0);
    }
    {
        // A control that takes Escape itself keeps the dialog open.
        rows_dialog d(1);
        auto* field = new wxTextCtrl(d.dialog, wxID_ANY);
        d.dialog->GetSizer()->Add(field);
        int taken = 0;
        field->Bind(wxEVT_CHAR_HOOK, [&](wxKeyEvent&) { ++taken; });
        d.dialog->Show();
        settle(30);
        press_escape(field);
        EXPECT_EQ(taken, 1);
        EXPECT_TRUE(d.dialog->IsShown());
    }
    {
        // A grid cell being edited: Escape cancels the edit, not the dialog.
        rows_dialog d(1);
        auto* grid = new wxGrid(d.dialog, wxID_ANY, wxDefaultPosition, wxSize(200, 100));
        grid->CreateGrid(2, 2);
        d.dialog->GetSizer()->Add(grid);
        d.dialog->Show();
        settle(30);
        grid->SetGridCursor(0, 0);
        grid->EnableCellEditControl();
        settle(30);
        ASSERT_TRUE(grid->IsCellEditControlShown());
        wxWindow* editor = wxWindow::FindFocus();
        press_escape(editor && editor != d.dialog ? editor : grid->GetGridWindow());
        EXPECT_TRUE(d.dialog->IsShown());
    }
    {
        // A frame is no dialog: Escape leaves it open.
        auto* frame = new wxFrame(nullptr, wxID_ANY, "frame");
        frame->Show();
        settle(30);
        EXPECT_FALSE(press_escape(frame));
        EXPECT_TRUE(frame->IsShown());
        frame->Destroy();
        settle(20);
    }
}

TEST(WindowFit, WithoutTheRulesNothingIsFittedOrClosed) {
    // The rules put the toolkit's settings back when they end.
    const bool adaptation = wxDialog::IsLayoutAdaptationEnabled();
    { kel_wxwin_window_rules rules; }
    EXPECT_EQ(wxDialog::IsLayoutAdaptationEnabled(), adaptation);
    rows_dialog d(3);
    d.dialog->Show();
    settle(30);
    EXPECT_EQ(d.dialog->GetSize(), wxSize(60, 40));
    press_escape(d.dialog);
    EXPECT_TRUE(d.dialog->IsShown());
}

// What the tests of the data sheet on the virtual display share (the
// process-wide services and the toolkit come from the program's shared
// environment, tests/support/test_environment.h): a shown frame holding a sheet and its
// record label, event pumping, real typing and clicking through the
// toolkit's action simulator, and modal dialogs answered by a hook.
#pragma once

#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/sizer.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/graphics/color.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "catalogue/local.h"
#include "data/sheet/sheet_displayer.h"
#include "data/sheet/sheet_table.h"
#include "tests/support/gui_wait.h"

namespace sheet_test {

// Lets the toolkit handle what is pending for a while.
inline void settle(int milliseconds = 50) { test_gui::settle(milliseconds); }

inline std::string utf8(const wxString& s) { return std::string(s.utf8_str()); }

// A frame with a sheet filling it and the record label below.
struct shown_sheet {
    wxFrame* frame = nullptr;
    kel_sheet_displayer* sheet = nullptr;
    wxStaticText* label = nullptr;

    void open(const wxSize& size = wxSize(700, 500)) {
        frame = new wxFrame(nullptr, wxID_ANY, "sheet", wxPoint(0, 0), size);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sheet = new kel_sheet_displayer(frame, 130);
        label = new wxStaticText(frame, wxID_ANY, "");
        sizer->Add(sheet, 1, wxEXPAND);
        sizer->Add(label, 0, wxEXPAND | wxALL, 4);
        frame->SetSizer(sizer);
        sheet->set_record_label(label);
        frame->Show();
        frame->Raise();
        settle(100);
    }
    void close() {
        if (frame) frame->Destroy();
        frame = nullptr;
        sheet = nullptr;
        settle(20);
    }

    std::string cell(int row, int col) const { return std::string(sheet->cells().text(row, col)); }
    // The first grid row whose first cell begins with `prefix`; -1 when none.
    int row_starting(const std::string& prefix) const {
        for (int r = 0; r < sheet->GetNumberRows(); ++r)
            if (cell(r, 0).rfind(prefix, 0) == 0) return r;
        return -1;
    }
    std::string label_of(int col) const { return utf8(sheet->cells().label(col)); }
    // The texts of a column, top to bottom.
    std::vector<std::string> column(int col) const {
        std::vector<std::string> out;
        for (int r = 0; r < sheet->GetNumberRows(); ++r) out.push_back(cell(r, col));
        return out;
    }
    // The centre of a cell on the screen.
    wxPoint cell_on_screen(int row, int col) const {
        sheet->MakeCellVisible(row, col);
        const wxRect r = sheet->CellToRect(row, col);
        int x = 0, y = 0;
        sheet->CalcScrolledPosition(r.x + r.width / 2, r.y + r.height / 2, &x, &y);
        return sheet->GetGridWindow()->ClientToScreen(wxPoint(x, y));
    }
    wxPoint label_on_screen(int col, int dx) const {
        const wxRect r = sheet->CellToRect(0, col);
        int x = 0, y = 0;
        sheet->CalcScrolledPosition(r.x + dx, 0, &x, &y);
        return sheet->GetGridColLabelWindow()->ClientToScreen(wxPoint(x, sheet->GetColLabelSize() / 2));
    }
};

// Real input through the toolkit's simulator.
inline void click_at(const wxPoint& screen, int modifiers = wxMOD_NONE) {
    wxUIActionSimulator sim;
    sim.MouseMove(screen);
    settle(30);
    if (modifiers & wxMOD_SHIFT) sim.KeyDown(WXK_SHIFT);
    if (modifiers & wxMOD_CONTROL) sim.KeyDown(WXK_CONTROL);
    sim.MouseClick();
    if (modifiers & wxMOD_CONTROL) sim.KeyUp(WXK_CONTROL);
    if (modifiers & wxMOD_SHIFT) sim.KeyUp(WXK_SHIFT);
    settle(60);
}

inline void double_click_at(const wxPoint& screen) {
    wxUIActionSimulator sim;
    sim.MouseMove(screen);
    settle(30);
    sim.MouseDblClick();
    settle(60);
}

inline void type_text(const char* text) {
    wxUIActionSimulator sim;
    sim.Text(text);
    settle(40);
}

inline void press(int key) {
    wxUIActionSimulator sim;
    sim.Char(key);
    settle(60);
}

// Answers modal dialogs: each dialog shown is given to the handler, which
// returns the code the dialog ends with without being shown, or wxID_NONE
// to let it run (then the handler usually queues work with CallAfter).
class dialog_answerer : public wxModalDialogHook {
public:
    explicit dialog_answerer(std::function<int(wxDialog*)> handler) : handler_(std::move(handler)) { Register(); }
    ~dialog_answerer() override { Unregister(); }

    std::vector<wxString> titles;
    std::vector<wxString> messages;

protected:
    int Enter(wxDialog* dialog) override {
        titles.push_back(dialog->GetTitle());
        if (auto* message = dynamic_cast<wxMessageDialogBase*>(dialog)) messages.push_back(message->GetMessage());
        return handler_(dialog);
    }
    void Exit(wxDialog*) override {}

private:
    std::function<int(wxDialog*)> handler_;
};

// Counts what a selection listener hears.
class counting_listener : public kel_vect_sellistener {
public:
    void on_selection_replaced(const kel_hash_table* ids) override { record("replaced", ids); }
    void on_selection_added(const kel_hash_table* ids) override { record("added", ids); }
    void on_selection_removed(const kel_hash_table* ids) override { record("removed", ids); }
    void on_all_selected() override { calls.push_back("all"); }
    void on_all_unselected() override { calls.push_back("none"); }

    std::vector<std::string> calls;

private:
    // "what id id ...", the ids in order.
    void record(const char* what, const kel_hash_table* ids) {
        std::vector<std::string> names;
        for (kel_hash_entry* e = ids ? ids->first_entry() : nullptr; e; e = ids->next_entry(e))
            names.push_back(static_cast<const kel_string*>(e->value)->to_utf8());
        std::sort(names.begin(), names.end());
        std::string call = what;
        for (const std::string& n : names) call += " " + n;
        calls.push_back(call);
    }
};

}  // namespace sheet_test

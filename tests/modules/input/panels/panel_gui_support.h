// What the window tests of the input panels share: a module diagram over
// the application's real input modules and panels (and the other
// families', for children), the file selector answered from a queue, a
// modal hook that answers message boxes and scripts the other dialogs
// step by step inside their own modal loop, and real clicks and drags on
// grids.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "engine/gui/param_window.h"
#include "geometry/screen/file_tool.h"
#include "modules/input/input_modules.h"
#include "modules/operations/operations_modules.h"
#include "tests/engine/gui/diagram_test_support.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/support/button_press.h"

namespace panel_gui {

using diagram_test::settle;
using diagram_test::settle_until;

inline std::string text_of(const wxString& s) { return std::string(s.utf8_str().data()); }

// Whether the panel holds a window of that id and it is enabled.
inline bool enabled(wxWindow* panel, int id) { return panel->FindWindow(id) && panel->FindWindow(id)->IsEnabled(); }

// ---- the file selector

// Answers each file selector with the next queued native path ("" to
// cancel), noting every request and whether the watched window was
// enabled while it was asked.
class file_answers {
public:
    file_answers() {
        previous_ = kel_set_file_chooser([this](const kel_file_request& request) {
            requests.push_back(request);
            watched_enabled.push_back(watched ? watched->IsEnabled() : true);
            kel_file_answer answer;
            if (answers.empty()) return answer;
            const std::string path = answers.front();
            answers.pop_front();
            answer.chosen = !path.empty();
            answer.path = wxString::FromUTF8(path.c_str());
            return answer;
        });
    }
    ~file_answers() { (void)kel_set_file_chooser(previous_); }
    file_answers(const file_answers&) = delete;
    file_answers& operator=(const file_answers&) = delete;

    std::deque<std::string> answers;
    std::vector<kel_file_request> requests;
    std::vector<bool> watched_enabled;
    wxWindow* watched = nullptr;

private:
    kel_file_chooser previous_;
};

// The number of types a request offers ("label|pattern|..." pairs).
inline int offered_types(const kel_file_request& request) {
    return static_cast<int>(request.wildcard.Freq('|') + 1) / 2;
}

// ---- modal dialogs

using dialog_step = std::function<void(wxDialog*)>;

// Message boxes are answered OK and noted; every other modal dialog runs
// the next script: one step a turn of the dialog's own loop, the last one
// ending it.
class dialog_script : public wxModalDialogHook {
public:
    dialog_script() { Register(); }
    ~dialog_script() override {
        Unregister();
        EXPECT_TRUE(scripts.empty()) << scripts.size() << " scripted dialogs never came";
    }

    void expect(std::deque<dialog_step> steps) { scripts.push_back(std::move(steps)); }
    std::vector<std::string> take_messages() { return std::exchange(messages, {}); }

    std::vector<std::string> messages;
    std::vector<std::string> captions;
    std::deque<std::deque<dialog_step>> scripts;

protected:
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            messages.push_back(text_of(box->GetMessage()));
            captions.push_back(text_of(box->GetTitle()));
            return wxID_OK;
        }
        auto run = std::make_shared<running>();
        run->dialog = dialog;
        if (scripts.empty()) {
            ADD_FAILURE() << "an unexpected dialog: " << text_of(dialog->GetTitle());
        } else {
            run->steps = std::move(scripts.front());
            scripts.pop_front();
        }
        wxTheApp->CallAfter([run] { next(run); });
        return wxID_NONE;
    }
    void Exit(wxDialog*) override {}

private:
    struct running {
        wxWeakRef<wxDialog> dialog;
        std::deque<dialog_step> steps;
        int waits = 0;
    };
    static void next(const std::shared_ptr<running>& run) {
        if (!run->dialog) return;
        if (!run->dialog->IsModal()) {
            // Ended, or (first turn only) not in its loop yet.
            if (run->steps.empty() || ++run->waits > 20) return;
            wxTheApp->CallAfter([run] { next(run); });
            return;
        }
        if (run->steps.empty()) {
            ADD_FAILURE() << "the dialog is still shown after its last step";
            run->dialog->EndModal(wxID_CANCEL);
            return;
        }
        settle(40);
        const dialog_step step = std::move(run->steps.front());
        run->steps.pop_front();
        step(run->dialog.get());
        wxTheApp->CallAfter([run] { next(run); });
    }
};

// A button of the window pressed as a click would.
inline void press(wxWindow* window, int id) { test_gui::press_button(window, id); }

// ---- grids

inline std::vector<int> selected_columns(wxGrid* grid) {
    std::vector<int> columns;
    for (int c : grid->GetSelectedCols()) columns.push_back(c);
    return columns;
}

inline wxPoint screen_point(wxGrid* grid, int row, int column) {
    grid->MakeCellVisible(row, column);
    settle(30);
    const wxRect cell = grid->CellToRect(row, column);
    int x = 0, y = 0;
    grid->CalcScrolledPosition(cell.x, cell.y, &x, &y);
    const wxSize shown = grid->GetGridWindow()->GetClientSize();
    const int right = std::min(x + cell.width, shown.x);
    return grid->GetGridWindow()->ClientToScreen(wxPoint((x + right) / 2, y + cell.height / 2));
}

inline void click_cell(wxGrid* grid, int row, int column) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(screen_point(grid, row, column));
    settle(30);
    mouse.MouseClick();
    settle(40);
}

inline void drag_over(wxGrid* grid, int row, int from_column, int to_column) {
    wxUIActionSimulator mouse;
    mouse.MouseMove(screen_point(grid, row, from_column));
    settle(30);
    mouse.MouseDown();
    settle(30);
    for (int c = from_column; c <= to_column; ++c) {
        mouse.MouseMove(screen_point(grid, row, c));
        settle(30);
    }
    mouse.MouseUp();
    settle(40);
}

// ---- a module diagram over the application's modules and panels

// The application's input and operations modules in a shown diagram.
struct input_diagram : diagram_window::shown_diagram {
    tq_mod_builder builder;

    input_diagram() {
        EXPECT_TRUE(tq_register_input_modules(builder));
        EXPECT_TRUE(tq_register_operations_modules(builder));
        show(builder, wxPoint(0, 0), wxSize(420, 200), "document");
    }
    ~input_diagram() {
        close();
        settle(50);
    }

    // The icon's parameter window, as a double click opens it.
    dg_param* open(dg_diagicon* icon) {
        dg_param* window = icon->open_parameters();
        if (window) window->Move(430, 0);
        settle(150);
        return window;
    }
};

}  // namespace panel_gui

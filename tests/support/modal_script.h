// A modal window (a wizard) driven from inside its own modal loop: the
// test's steps run one after another, each once the loop has handled what
// the one before raised, and the last step must end the loop.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <deque>
#include <functional>
#include <memory>
#include <utility>

#include "tests/support/gui_wait.h"

namespace test_gui {

// Runs the modal window (its `run()`, whose answer this returns) with the
// steps taken from its loop, `pause` milliseconds of events handled before
// each. A window still shown after the last step fails the test and is
// cancelled.
template <class Modal>
bool run_scripted(Modal* modal, std::deque<std::function<void()>> steps, int pause) {
    struct script {
        std::deque<std::function<void()>> steps;
        wxWeakRef<Modal> modal;
        int pause = 0;

        static void next(const std::shared_ptr<script>& run) {
            if (!run->modal || !run->modal->IsModal()) return;
            if (run->steps.empty()) {
                ADD_FAILURE() << "the wizard is still shown after the last step";
                run->modal->EndModal(wxID_CANCEL);
                return;
            }
            settle(run->pause);
            const std::function<void()> step = std::move(run->steps.front());
            run->steps.pop_front();
            step();
            wxTheApp->CallAfter([run] { next(run); });
        }
    };
    auto run = std::make_shared<script>();
    run->steps = std::move(steps);
    run->modal = modal;
    run->pause = pause;
    wxTheApp->CallAfter([run] { script::next(run); });
    return modal->run();
}

}  // namespace test_gui

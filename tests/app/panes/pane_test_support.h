// What the tests of the result panes share: a host standing in for the
// document frame (a document file or none, the shared selection, answers
// to a pick), a listener that notes the selections it hears, and the
// text of the clipboard as another program (xclip) reads it.
#pragma once

#include <gtest/gtest.h>
#include <wx/app.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "app/panes/pane_host.h"
#include "base/containers/hash_table.h"
#include "base/io/path.h"
#include "base/table_model/selection.h"
#include "base/text/string.h"
#include "data/sheet/sheet_displayer.h"

namespace pane_test {

class test_host : public tq_pane_host {
public:
    bool document_path(kel_path& path) const override {
        return !document.empty() && path.set_native_text(document.c_str());
    }
    kel_vect_seldispatcher* selection_dispatcher() override { return &dispatcher; }
    kel_sheet_displayer_observer* sheet_observer() override { return observer; }
    tq_pick_answer pick_for_selection_panel(kel_map_view*) override {
        ++picks;
        return pick_answer;
    }

    std::string document;  // native path; empty: a new document
    kel_vect_seldispatcher dispatcher;
    kel_sheet_displayer_observer* observer = nullptr;
    tq_pick_answer pick_answer = tq_pick_answer::no_panel;
    int picks = 0;
};

// The identifiers of the selections a listener hears, sorted.
class noting_listener : public kel_vect_sellistener {
public:
    void on_selection_replaced(const kel_hash_table* ids) override { replaced.push_back(keys(ids)); }
    void on_selection_added(const kel_hash_table* ids) override { added.push_back(keys(ids)); }

    static std::vector<std::string> keys(const kel_hash_table* ids) {
        std::vector<std::string> out;
        if (!ids) return out;
        // Keyed by the identifiers' strings, which are also the values.
        for (kel_hash_entry* e = ids->first_entry(); e; e = ids->next_entry(e))
            if (const auto* id = static_cast<const kel_string*>(e->value)) out.push_back(id->to_utf8());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::vector<std::vector<std::string>> replaced;
    std::vector<std::vector<std::string>> added;
};

// What a command writes on its standard output.
inline std::string output_of(const std::string& command) {
    std::string out;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[512];
        std::size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
        pclose(pipe);
    }
    return out;
}

// The clipboard's text as xclip reads it: xclip runs on a thread of its
// own while this thread lets the toolkit answer it.
inline std::string clipboard_by_xclip() {
    std::string out;
    std::atomic<bool> done{false};
    std::thread reader([&] {
        if (FILE* pipe = popen("timeout 10 xclip -selection clipboard -o 2>/dev/null", "r")) {
            char buffer[4096];
            std::size_t n;
            while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
            pclose(pipe);
        }
        done = true;
    });
    while (!done) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reader.join();
    return out;
}

}  // namespace pane_test

// The data sheet with 100,000 rows and 20 columns (the key column of texts
// "id-name", 15 numeric columns, 2 class-number columns and 2 text
// columns), its holders kept in memory:
//  - SheetAttachAndFill: a new sheet in a shown frame, the key holder and
//    the 19 column holders attached, every cell's text made;
//  - SheetReplayAfterRecompute: what a recompute of every module queues
//    (values cleared, values ready, for each holder), replayed;
//  - SheetSelectAllAndBroadcast: every row selected in the grid, sent to
//    the dispatcher as 100,000 ids, and the same ids received back from
//    another view;
//  - ToolkitStringTableAnchor: the toolkit's own string table filled with
//    the same 2,000,000 texts (SetCellValue), the yardstick the sheet's
//    table of packed texts replaces; its time, ours for attach and fill,
//    and the ratio (anchor over ours) are reported.
// Each reports the resident memory the process holds afterwards.
//
// The sheet needs a display: without one the program runs itself again
// under xvfb-run.
#include <benchmark/benchmark.h>
#include <unistd.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/grid.h>
#include <wx/init.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/containers/typed_array.h"
#include "base/table_model/dt_holder.h"
#include "base/table_model/selection.h"
#include "base/text/string.h"
#include "bench/bench_support.h"
#include "data/sheet/sheet_displayer.h"
#include "data/sheet/sheet_table.h"

namespace {

constexpr std::uint32_t rows = 100000;
constexpr int columns = 20;

[[maybe_unused]] const bool display_ready = bench_restart_under_xvfb("-screen 0 1280x900x24");

// One column of values in memory, as a module holds them.
class memory_holder : public kel_dt_holder {
public:
    memory_holder(const std::string& name, std::int16_t type, int seed) {
        value_type = type;
        kel_string n(name.c_str(), kel_charset_win);
        (void)set_name(&n);
        if (type == 5) {
            texts.reserve(rows);
            for (std::uint32_t r = 0; r < rows; ++r) {
                const std::string id = std::to_string(100000 + r);
                texts.emplace_back(seed == 0 ? id + "-Place " + std::to_string(r) : "name " + std::to_string(r % 997));
                ids.emplace_back(id);
            }
        } else {
            numbers.resize(rows);
            for (std::uint32_t r = 0; r < rows; ++r)
                numbers[r] = type == 9 ? double(1 + (r * 7 + seed) % 8) : (r * 37.0 + seed) / 7.0;
            integers.resize(rows);
            for (std::uint32_t r = 0; r < rows; ++r) integers[r] = static_cast<std::int32_t>(numbers[r]);
        }
    }
    std::uint32_t get_row_count() override { return rows; }
    const void* get_value(std::uint32_t r) override {
        if (r < 1 || r > rows) return nullptr;
        if (value_type == 5) {
            (void)text_.set_text(texts[r - 1].c_str(), kel_charset_win);
            return &text_;
        }
        if (r % 101 == 0) return nullptr;  // a few missing values
        return value_type == 9 ? static_cast<const void*>(&integers[r - 1]) : &numbers[r - 1];
    }
    std::int16_t get_class_count() override { return value_type == 9 ? 8 : 0; }
    bool sort_rows_by(kel_dt_holder* other) override {
        kel_array* keys = get_row_keys();
        keys->clear();
        if (other != this) return true;
        kel_string id;
        for (std::uint32_t r = rows; r >= 1; --r) {  // the last first: one growth
            (void)id.set_text(ids[r - 1].c_str(), kel_charset_win);
            (void)keys->set_string_copy(r, &id);
        }
        return true;
    }
    std::vector<std::string> texts, ids;
    std::vector<double> numbers;
    std::vector<std::int32_t> integers;

private:
    kel_string text_;
};

class quiet_listener : public kel_vect_sellistener {
public:
    void on_selection_replaced(const kel_hash_table* ids) override { heard += ids ? ids->entry_count() : 0; }
    std::uint64_t heard = 0;
};

struct sheet_bench {
    bench_library_tables tables;
    std::string error;
    std::vector<std::unique_ptr<memory_holder>> holders;
    wxFrame* frame = nullptr;
    kel_sheet_displayer* sheet = nullptr;
    double attach_seconds = 0.0;

    sheet_bench() {
        if (!std::getenv("DISPLAY")) {
            error = "no display (install xvfb)";
            return;
        }
        if (!bench_start_toolkit("bench_sheet")) {
            error = "the toolkit did not start";
            return;
        }
        holders.emplace_back(new memory_holder("places", 5, 0));
        for (int c = 1; c < columns; ++c) {
            const std::int16_t type = c <= 15 ? 2 : (c <= 17 ? 9 : 5);
            holders.emplace_back(new memory_holder("column " + std::to_string(c), type, c));
        }
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1200, 800));
        frame->Show();
        pump();
    }
    ~sheet_bench() { close_sheet(); }

    void pump() {
        for (int i = 0; i < 10; ++i) {
            wxTheApp->ProcessPendingEvents();
            wxYield();
        }
    }
    void open_sheet() {
        sheet = new kel_sheet_displayer(frame, 130, wxPoint(0, 0), wxSize(1200, 800));
        holders[0]->attach_displayer(sheet, true);
        for (std::size_t c = 1; c < holders.size(); ++c) holders[c]->attach_displayer(sheet, false);
    }
    void close_sheet() {
        if (!sheet) return;
        sheet->Destroy();
        sheet = nullptr;
        pump();
    }
};

sheet_bench& bench() {
    static sheet_bench b;
    return b;
}

void SheetAttachAndFill(benchmark::State& state) {
    sheet_bench& b = bench();
    if (!bench_ready(state, b.error)) return;
    double total = 0.0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        b.close_sheet();
        const auto start = std::chrono::steady_clock::now();
        b.open_sheet();
        b.sheet->Update();
        total += bench_seconds_since(start);
        ++runs;
    }
    b.attach_seconds = total / double(runs);
    state.counters["cells"] = double(rows) * columns;
    state.counters["rss_MiB"] = bench_resident_mib();
}
BENCHMARK(SheetAttachAndFill)->Unit(benchmark::kMillisecond)->Iterations(3);

void SheetReplayAfterRecompute(benchmark::State& state) {
    sheet_bench& b = bench();
    if (!bench_ready(state, b.error)) return;
    if (!b.sheet) b.open_sheet();
    for (auto _ : state) {
        // What the worker queues for each module of a recompute.
        b.sheet->post_key_values_cleared(b.holders[0].get());
        b.sheet->post_key_values_ready(b.holders[0].get());
        for (std::size_t c = 1; c < b.holders.size(); ++c) {
            b.sheet->post_column_values_cleared(b.holders[c].get());
            b.sheet->post_column_values_ready(b.holders[c].get());
        }
        b.sheet->flush_notifications();
        b.sheet->Update();
    }
    state.counters["rss_MiB"] = bench_resident_mib();
}
BENCHMARK(SheetReplayAfterRecompute)->Unit(benchmark::kMillisecond)->Iterations(3);

void SheetSelectAllAndBroadcast(benchmark::State& state) {
    sheet_bench& b = bench();
    if (!bench_ready(state, b.error)) return;
    if (!b.sheet) b.open_sheet();
    kel_vect_seldispatcher dispatcher;
    quiet_listener other;
    bench_require(dispatcher.add_listener(b.sheet) && dispatcher.add_listener(&other), "listeners");
    b.sheet->set_dispatcher(&dispatcher);
    other.set_dispatcher(&dispatcher);
    kel_hash_table ids(false, 1u << 17);
    kel_array* keys = b.holders[0]->get_row_keys();
    for (std::uint32_t r = 1; r <= keys->count(); ++r)
        bench_require(ids.insert_object_key(keys->get_string(r), keys->get_string(r)) != nullptr, "ids");
    for (auto _ : state) {
        b.sheet->ClearSelection();
        b.sheet->SelectAll();  // sends the 100,000 ids to the other view
        b.sheet->ClearSelection();
        dispatcher.broadcast_selection_added(&other, &ids);  // and back, one row at a time
        b.sheet->Update();
    }
    bench_require(other.heard >= rows, "every id heard");
    dispatcher.remove_listener(b.sheet);
    dispatcher.remove_listener(&other);
    b.sheet->set_dispatcher(nullptr);
    other.set_dispatcher(nullptr);
    state.counters["ids"] = double(rows);
    state.counters["rss_MiB"] = bench_resident_mib();
}
BENCHMARK(SheetSelectAllAndBroadcast)->Unit(benchmark::kMillisecond)->Iterations(3);

void ToolkitStringTableAnchor(benchmark::State& state) {
    sheet_bench& b = bench();
    if (!bench_ready(state, b.error)) return;
    b.close_sheet();
    // The same texts, made once, then given to the toolkit's own table.
    std::vector<std::vector<wxString>> texts(columns);
    {
        kel_sheet_displayer* maker = new kel_sheet_displayer(b.frame, wxID_ANY);
        b.holders[0]->attach_displayer(maker, true);
        for (std::size_t c = 1; c < b.holders.size(); ++c) b.holders[c]->attach_displayer(maker, false);
        for (int c = 0; c < columns; ++c) {
            texts[c].reserve(rows);
            for (std::uint32_t r = 0; r < rows; ++r) texts[c].push_back(maker->GetCellValue(int(r), c));
        }
        maker->Destroy();
        b.pump();
    }
    double total = 0.0;
    std::int64_t runs = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto* grid = new wxGrid(b.frame, wxID_ANY, wxPoint(0, 0), wxSize(1200, 800));
        grid->CreateGrid(int(rows), columns, wxGrid::wxGridSelectRows);
        grid->BeginBatch();
        for (int c = 0; c < columns; ++c)
            for (std::uint32_t r = 0; r < rows; ++r) grid->SetCellValue(int(r), c, texts[c][r]);
        grid->EndBatch();
        grid->Update();
        total += bench_seconds_since(start);
        ++runs;
        state.counters["rss_MiB"] = bench_resident_mib();
        grid->Destroy();
        b.pump();
    }
    bench_report_anchor(state, total / double(runs), "sheet_s", b.attach_seconds);
}
BENCHMARK(ToolkitStringTableAnchor)->Unit(benchmark::kMillisecond)->Iterations(2);

}  // namespace

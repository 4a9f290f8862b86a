// Small module classes for the engine's tests: a configurable port
// specification and a compute step that records its runs in a shared trace,
// fills one owned value (1 plus the sum of its parents' values, read through
// the lazy getters), fails on demand or works until it is asked to stop.
// Also a recording observer and a recording data sheet.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "base/system/object.h"
#include "base/table_model/dt_displayer.h"
#include "base/text/string.h"
#include "engine/group/mod_group.h"
#include "engine/module/app_module.h"
#include "tests/engine/owned_group.h"

// The runs of one test, in order: the module's name, with "*" after a run
// that followed a parameter change. Written by the worker, read by the test.
class run_trace {
public:
    void add(std::string entry) {
        std::lock_guard<std::mutex> hold(lock_);
        entries_.push_back(std::move(entry));
    }
    std::vector<std::string> take() {
        std::lock_guard<std::mutex> hold(lock_);
        return std::exchange(entries_, {});
    }

private:
    std::mutex lock_;
    std::vector<std::string> entries_;
};

struct port_spec {
    dg_data_type output = dg_data_type::numeric;
    // (data type, required, optional)
    std::vector<std::tuple<dg_data_type, std::uint16_t, std::uint16_t>> counts;
    std::uint16_t minimum = 0;
    std::uint16_t maximum = 0;
};

// No inputs, numeric output.
inline port_spec source_ports() { return {}; }
// Any number of numeric parents, at least one.
inline port_spec relay_ports() { return {dg_data_type::numeric, {{dg_data_type::numeric, 1, dg_unlimited}}, 1, 100}; }

class test_module : public tq_mod_gen {
public:
    enum class behaviour { succeed, fail, wait_for_stop };

    explicit test_module(dg_mod_group* group, port_spec spec = relay_ports(), dg_family family = dg_family::processing,
                         dg_module_type type = dg_module_type::calculator)
        : tq_mod_gen(group), spec_(std::move(spec)) {
        set_codes(family, type);
        values_owned = true;
    }

    void declare_ports() override {
        tq_mod_gen::declare_ports();
        set_output_type(spec_.output);
        for (const auto& [code, required, optional] : spec_.counts) set_port_counts(code, required, optional);
        set_input_totals(spec_.minimum, spec_.maximum);
    }

    bool compute() override { return work(""); }
    bool compute_after_parameter_change() override { return work("*"); }

    void rename(const char* text) {
        kel_string name(text);
        ASSERT_TRUE(set_name(&name));
    }
    std::string name_text() const {
        kel_string copy;
        copy.assign(get_name());
        return copy.get_utf8();
    }
    double value() const { return output_values ? output_values[0] : -1.0; }
    // The slot itself, without the getter's run.
    double* values_slot() const { return output_values; }

    run_trace* trace = nullptr;
    behaviour mode = behaviour::succeed;
    // Milliseconds a successful compute takes (it stops early when asked).
    int delay_ms = 0;
    // Lines each compute writes to the notes, first thing (a text that is
    // no catalogue key stands for itself).
    std::vector<std::string> notes_written;
    std::atomic<int> computes{0};
    std::atomic<bool> computing{false};
    // The values seen in the parents, through their getters.
    std::vector<double*> seen_parent_values;

private:
    bool work(const char* mark) {
        clear_results();
        ++computes;
        if (trace) trace->add(name_text() + mark);
        for (const std::string& line : notes_written) notes().add_detail_line(line.c_str());
        if (mode == behaviour::fail) {
            add_error("err_test_compute_failed");
            return false;
        }
        if (mode == behaviour::wait_for_stop) {
            computing = true;
            while (!is_stop_requested()) kel_sleep_ms(5);
            computing = false;
            return false;
        }
        for (int waited = 0; waited < delay_ms && !is_stop_requested(); ++waited) {
            kel_sleep_ms(1);
            progress = 100.0 * waited / delay_ms;
        }
        double sum = 1.0;
        seen_parent_values.clear();
        for (first_parent(); !parent_cursor_at_end(); next_parent()) {
            double* values = parent_module_at_cursor()->get_output_values();
            seen_parent_values.push_back(values);
            if (!values) {
                add_error("err_test_missing_input");
                return false;
            }
            sum += values[0];
        }
        output_values = new_array<double>(1);
        if (!output_values) return false;
        output_values[0] = sum;
        value_count = 1;
        value_type = dg_code(dg_data_type::numeric);
        return true;
    }

    port_spec spec_;
};

// The classes a test factory registers: a map input (family 101) and a
// relay (103/501).
class test_source : public test_module {
public:
    explicit test_source(dg_mod_group* group)
        : test_module(group, source_ports(), dg_family::map, dg_module_type::none) {}
};
class test_relay : public test_module {
public:
    explicit test_relay(dg_mod_group* group)
        : test_module(group, relay_ports(), dg_family::processing, dg_module_type::calculator) {}
};

// Makes a named test module in the group (null: none), its second
// construction step run.
inline test_module* make_module(dg_mod_group* group, const char* name, port_spec spec = relay_ports(),
                                run_trace* trace = nullptr) {
    test_module* m = new (std::nothrow) test_module(group, std::move(spec));
    if (!m) return nullptr;
    if (!m->valid || !m->on_constructed()) {
        kel_object::discard(m);
        return nullptr;
    }
    m->rename(name);
    m->trace = trace;
    return m;
}

// Links after asking the link rules, as the icons do.
inline bool link_modules(dg_mod_gen* parent, dg_mod_gen* child) {
    return parent->can_feed(child) && parent->link_child(child);
}

class recording_observer : public dg_mod_observer {
public:
    void on_needs_recompute_changed(dg_mod_gen*) override { ++recompute_calls; }
    void on_run(dg_mod_gen*) override { ++run_calls; }
    std::atomic<int> recompute_calls{0};
    std::atomic<int> run_calls{0};
};

// A data sheet that records what it is told, and by whom.
class recording_sheet : public kel_dt_displayer {
public:
    using note = std::pair<int, kel_dt_holder*>;
    std::vector<note> delivered;
    int detach_all_calls = 0;

    void on_column_attached(kel_dt_holder* h) override { delivered.emplace_back(column_attached, h); }
    void on_key_attached(kel_dt_holder* h) override { delivered.emplace_back(key_attached, h); }
    void on_column_detached(kel_dt_holder* h) override { delivered.emplace_back(column_detached, h); }
    void on_key_detached(kel_dt_holder* h) override { delivered.emplace_back(key_detached, h); }
    void on_column_values_ready(kel_dt_holder* h) override { delivered.emplace_back(column_values_ready, h); }
    void on_key_values_ready(kel_dt_holder* h) override { delivered.emplace_back(key_values_ready, h); }
    void on_column_values_cleared(kel_dt_holder* h) override { delivered.emplace_back(column_values_cleared, h); }
    void on_key_values_cleared(kel_dt_holder* h) override { delivered.emplace_back(key_values_cleared, h); }
    void on_column_name_changed(kel_dt_holder* h) override { delivered.emplace_back(column_name_changed, h); }
    void on_key_name_changed(kel_dt_holder* h) override { delivered.emplace_back(key_name_changed, h); }
    void detach_all() override {
        ++detach_all_calls;
        drop_notifications();
    }
    kel_dt_holder* get_key_holder() override { return nullptr; }
    std::uint32_t get_column_count() override { return 0; }
    kel_dt_holder* get_column_holder(std::uint32_t) override { return nullptr; }
    kel_dt_holder* select_column(void*, std::uint32_t) override { return nullptr; }

    std::vector<note> take() { return std::exchange(delivered, {}); }
};

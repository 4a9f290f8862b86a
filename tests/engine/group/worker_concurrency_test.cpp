// The interface thread and the worker at the same time, as in the program:
// the interface posts commands, polls them, reads the flags, the progress
// and the status, and delivers the sheet's queued notifications while the
// worker computes. Meant to be run under ThreadSanitizer as well.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "base/containers/table.h"
#include "engine/group/diagram_thread.h"
#include "tests/engine/test_modules.h"

namespace {

// An icon-like observer: raises flags the interface thread reads.
class flag_observer : public dg_mod_observer {
public:
    void on_needs_recompute_changed(dg_mod_gen*) override { recompute_changed = true; }
    void on_run(dg_mod_gen*) override { ran = true; }
    std::atomic<bool> recompute_changed{false};
    std::atomic<bool> ran{false};
};

TEST(worker_concurrency, interface_reads_and_flushes_while_the_worker_runs) {
    recording_sheet sheet;
    flag_observer observer;
    kel_owned<dg_thread> thread = kel_make<dg_thread>();
    ASSERT_TRUE(thread && thread->group());
    dg_mod_group* g = thread->group();

    // A key holder feeding three layers of four modules, each linked to
    // every module of the layer above.
    std::vector<test_module*> modules;
    test_module* key = make_module(g, "Key", source_ports());
    key->delay_ms = 3;
    modules.push_back(key);
    std::vector<test_module*> above = {key};
    for (int layer = 0; layer < 3; ++layer) {
        std::vector<test_module*> row;
        for (int i = 0; i < 4; ++i) {
            const std::string name = "L" + std::to_string(layer) + "-" + std::to_string(i);
            test_module* m = make_module(g, name.c_str());
            m->delay_ms = 2;
            m->set_observer(&observer);
            for (test_module* p : above) ASSERT_TRUE(link_modules(p, m));
            row.push_back(m);
            modules.push_back(m);
        }
        above = row;
    }
    key->attach_displayer(&sheet, true);
    sheet.take();
    ASSERT_TRUE(thread->launch());

    auto post = [&](const char* name, std::initializer_list<dg_mod_gen*> args) {
        kel_table* table = nullptr;
        if (args.size() > 0) {
            table = kel_create<kel_table>(false);
            for (dg_mod_gen* m : args) (void)table->append(m);
        }
        return thread->post_command_text(name, kel_charset_win, table, 2, false);
    };
    std::set<kel_dt_holder*> shown;
    double largest_progress = 0.0;
    bool saw_running = false;
    auto wait_reading = [&](std::int32_t id, bool cancel_midway) {
        int polls = 0;
        while (thread->is_pending(id)) {
            largest_progress = std::max(largest_progress, thread->get_progress());
            saw_running = saw_running || thread->is_running();
            kel_owned<kel_string> status = thread->get_status();
            (void)thread->was_started();
            for (test_module* m : modules) {
                (void)m->is_done();
                (void)m->has_failed();
                (void)m->needs_recompute();
                (void)m->run_in_progress();
                (void)m->get_progress();
            }
            (void)observer.ran.load();
            sheet.flush_notifications();
            if (cancel_midway && ++polls == 5) thread->cancel_pending(false);
            kel_sleep_ms(1);
        }
        sheet.flush_notifications();
        for (const auto& [kind, holder] : sheet.take())
            if (kind == kel_dt_displayer::column_attached) shown.insert(holder);
    };

    for (int round = 0; round < 3; ++round) {
        wait_reading(post("ALLFROMROOT", {}), false);
        wait_reading(post("NEWPARAM", {modules[1]}), false);
        wait_reading(post("CONNECTED", {key, modules[2]}), false);
        modules[3]->set_needs_recompute(true);
        wait_reading(post("ALLFROMNEED", {}), false);
        wait_reading(post("DISCONNECTED", {key, modules[4]}), false);
    }
    for (test_module* m : modules) EXPECT_TRUE(m->is_done()) << m->name_text();
    EXPECT_GT(largest_progress, 0.0);
    EXPECT_LE(largest_progress, 100.0);
    EXPECT_TRUE(saw_running);
    EXPECT_TRUE(observer.ran);
    EXPECT_TRUE(observer.recompute_changed);
    // Every module of the first layer hangs from the key holder through its
    // first parent, and so does everything below: all are columns.
    EXPECT_EQ(shown.size(), modules.size() - 1);

    // A command stopped in the middle: the queued ones go, the worker stays.
    const std::int32_t stopped = post("ALLFROMROOT", {});
    const std::int32_t dropped = post("ALLFROMROOT", {});
    wait_reading(stopped, true);
    wait_reading(dropped, false);
    wait_reading(post("ALLFROMROOT", {}), false);
    for (test_module* m : modules) EXPECT_TRUE(m->is_done()) << m->name_text();

    thread->request_stop(false);
    thread->wait_for_end();
    key->forget_displayer();
    for (test_module* m : modules) m->set_observer(nullptr);
}

}  // namespace

// A data sheet edit in a diagram that has a worker: the data module
// writes its file back where the edit is made, and its recompute (with
// everything below it) is handed to the group's host, which posts
// "NEWPARAM" to the worker and waits, as the module diagram does. No
// compute runs on the editing thread.
#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <thread>

#include "base/containers/table.h"
#include "engine/group/diagram_thread.h"
#include "tests/modules/input/input_support.h"

using namespace input_test;

namespace {

// A data module that notes the thread of every compute.
class noting_dat : public tq_mod_dat {
public:
    using tq_mod_dat::tq_mod_dat;
    bool compute() override {
        note();
        return tq_mod_dat::compute();
    }
    bool compute_after_parameter_change() override {
        note();
        return tq_mod_dat::compute_after_parameter_change();
    }
    std::vector<std::thread::id> threads() {
        std::lock_guard<std::mutex> hold(lock_);
        return threads_;
    }

private:
    void note() {
        std::lock_guard<std::mutex> hold(lock_);
        threads_.push_back(std::this_thread::get_id());
    }
    std::mutex lock_;
    std::vector<std::thread::id> threads_;
};

// Stands for the module diagram: posts and waits.
class posting_host : public dg_group_host {
public:
    explicit posting_host(dg_thread* worker) : thread(worker) {}
    void post_new_parameters(dg_mod_gen* module) override {
        kel_table* table = kel_create<kel_table>(false);
        ASSERT_TRUE(table && table->append(module));
        posted.push_back(module);
        const std::int32_t id = thread->post_command_text("NEWPARAM", kel_charset_win, table, 2, false);
        while (thread->is_pending(id)) kel_sleep_ms(1);
    }
    dg_thread* thread;
    std::vector<dg_mod_gen*> posted;
};

TEST(mod_dat_rerun, a_sheet_edit_recomputes_on_the_worker_through_the_host) {
    scratch_folder folder;
    const std::string data = folder.file("nc_indicators.txt");
    std::filesystem::copy_file(fixture("nc_indicators.txt"), data);
    kel_owned<dg_thread> thread = kel_make<dg_thread>();
    ASSERT_TRUE(thread && thread->group());
    dg_mod_group* group = thread->group();
    auto* map = make_module<tq_mod_map>(group);
    auto* dat = make_module<noting_dat>(group);
    ASSERT_TRUE(map && dat);
    kel_owned<kel_path> map_path = native_path(write_nc_map(folder));
    map->set_path(map_path.get(), true, nullptr);
    ASSERT_TRUE(map->can_feed(dat) && map->link_child(dat));
    kel_owned<kel_path> data_path = native_path(data);
    dat->set_file_path(data_path.get(), true, nullptr);
    dat->link_to_file(true);
    dat->has_header = true;
    dat->column_nb = 2;
    ASSERT_TRUE(thread->launch());
    posting_host host(thread.get());
    group->set_host(&host);

    const std::int32_t first = thread->post_command_text("ALLFROMROOT", kel_charset_win, nullptr, 2, false);
    while (thread->is_pending(first)) kel_sleep_ms(1);
    ASSERT_TRUE(dat->is_done()) << report_of(*dat);
    EXPECT_TRUE(host.posted.empty());

    // The edit, made here as the sheet makes it on the interface thread.
    std::uint32_t row = 0;
    {
        kel_list* entities = dat->get_output_entities();
        std::uint32_t r = 1;
        for (kel_list_node* n = entities->first_node(); n && !row; n = entities->next_node(n), ++r) {
            const kel_gid* gid = static_cast<kel_vect_object*>(n->data)->get_id();
            if (gid && utf8(gid->text) == "37001") row = r;
        }
    }
    ASSERT_NE(row, 0u);
    const std::size_t runs_before = dat->threads().size();
    const double edited = 4242.5;
    dat->set_value_and_commit(row, &edited);
    EXPECT_TRUE(dat->last_write_back_ok()) << report_of(*dat);
    EXPECT_EQ(host.posted, std::vector<dg_mod_gen*>{dat}) << "handed to the host, once";
    const std::vector<std::thread::id> threads = dat->threads();
    EXPECT_GT(threads.size(), runs_before) << "the rerun computed";
    for (const std::thread::id& id : threads) EXPECT_NE(id, std::this_thread::get_id());
    ASSERT_TRUE(dat->is_done()) << report_of(*dat);
    // The rerun read the rewritten file.
    double* values = dat->get_output_values();
    std::uint32_t i = 0;
    bool found = false;
    for (kel_vect_object* o : *dat->get_output_map()) {
        const kel_gid* id = o->get_id();
        if (id && utf8(id->text) == "37001") {
            EXPECT_DOUBLE_EQ(values[i], 4242.5);
            found = true;
        }
        ++i;
    }
    EXPECT_TRUE(found);
    group->set_host(nullptr);
    thread->request_stop(false);
    thread->wait_for_end();
}

}  // namespace

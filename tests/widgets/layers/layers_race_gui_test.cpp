// A module worker adds, fills and deletes layers of the shown canvas while
// the user reorders, locks, unlocks and restyles its layers through the
// panel and its dialog, with a properties dialog open on a layer the
// worker deletes: every access holds the layer lock (ThreadSanitizer's
// run finds no race) and the dialog's Apply then changes nothing.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/graphics/color.h"
#include "tests/widgets/layers/layers_gui_support.h"
#include "widgets/colour/color_select.h"
#include "widgets/layers/layer_detail.h"

namespace {

using namespace layers_test;

// The layers are set up before the test body runs and taken down after it, so the panel, both
// dialogs and the worker work on the same open view.
struct race_fixture : ::testing::Test, three_layers {
    void SetUp() override { open(); }
    void TearDown() override { close(); }
};

TEST_F(race_fixture, AWorkerChangesLayersWhileTheUserEditsThem) {
    auto* panel = new kel_layers(side.frame, 3219, wxDefaultPosition, side.frame->GetClientSize());
    side.show();
    kel_wxdom& v = view();
    std::uint64_t doomed_id = 0;
    {
        kel_layers_lock hold(v);
        kel_vlayer* doomed = add_layer(v, {square(30, 30, 5, "w")});
        name_layer(doomed, "W");
        // The id is kept rather than the pointer, which dangles once the worker deletes the layer;
        // later look-ups by id simply give null.
        doomed_id = doomed->layer_id;
    }
    panel->set_view(canvas.view, true, false);
    auto* dialog = new kel_layers_detail(side.frame, panel, kel_layers_detail::id_dialog, wxEmptyString);
    dialog->current_layer_id = doomed_id;
    // Loading must come before the worker starts, while the layer still exists, so that this
    // dialog holds the values of a layer that is gone when Apply is called at the end.
    ASSERT_TRUE(dialog->load());
    auto* restyle = new kel_layers_detail(side.frame, panel, kel_layers_detail::id_dialog, wxEmptyString);
    // Layer A is one the worker leaves alone, so each Apply of this second dialog has to succeed.
    restyle->current_layer_id = A->layer_id;
    ASSERT_TRUE(restyle->load());

    std::atomic<bool> done{false};
    // The thread uses the test's locals by reference and must be joined before they go. A fatal
    // assertion between here and the join would return with the thread still joinable, which ends
    // the program, so the loop below uses EXPECT only.
    std::thread worker([&] {
        for (int i = 0; i < 150; ++i) {
            std::uint16_t number = 0;
            {
                kel_layers_lock hold(v);
                auto list = list_of({square(5 + i % 50, 80, 3)});
                kel_vlayer* layer = v.add_layer(list.get(), false, true, false, true);
                list->remove_all();
                // The number is copied while the lock is held, since the layer pointer may not be
                // followed after its release. It stays 0 if no layer was made.
                if (layer) number = layer->number;
            }
            {
                kel_layers_lock hold(v);
                auto list = list_of({square(5 + i % 50, 90, 3), square(50, 90 - i % 30, 2)});
                v.add_objects_to_layer(number, list.get());
                list->remove_all();
            }
            // The pause lies outside the lock, so the user's thread can get in between the filling
            // and the deleting of the layer.
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            {
                kel_layers_lock hold(v);
                (void)v.delete_layer(number);
            }
            // Halfway through the 150 rounds the layer under the open dialog goes, with the
            // look-up and the deletion under one lock.
            if (i == 75) {
                kel_layers_lock hold(v);
                if (kel_vlayer* doomed = v.find_layer_by_id(doomed_id)) (void)v.delete_layer(doomed->number);
            }
        }
        done = true;
    });
    int turn = 0;
    while (!done) {
        ++turn;
        // Reorder: the rows reversed, as a drop would leave them.
        const auto n = static_cast<std::uint32_t>(panel->list->GetItemCount());
        // Texts and data are copied out first because the loop below overwrites the rows in place.
        // With n = 4, row 1 takes rows[3] and row 4 takes rows[0], which the list itself would no
        // longer hold by then.
        std::vector<std::pair<wxString, void*>> rows;
        for (std::uint32_t r = 1; r <= n; ++r)
            rows.emplace_back(panel->list->GetItemText(r - 1), panel->list->get_item_data(r));
        for (std::uint32_t r = 1; r <= n; ++r) {
            kel_string text(rows[n - r].first.utf8_str());
            panel->list->set_item_checked(r, &text, rows[n - r].second, true);
        }
        panel->items_moved(panel->list);
        panel->item_checked(panel->list, 1, turn % 2 == 0);
        restyle->colour_chooser->set_colour(kel_color_pool_get_rgb(static_cast<std::uint8_t>(turn % 200), 0, 0));
        restyle->thickness_text->SetValue(turn % 2 ? "1" : "0.5");
        EXPECT_TRUE(restyle->apply());
        settle(5);
    }
    // After the join no other thread touches the layers, so the checks below read the view without
    // taking the lock.
    worker.join();
    settle(50);
    EXPECT_EQ(v.find_layer_by_id(doomed_id), nullptr);
    const std::vector<std::string> before = map_of(v);
    dialog->name_text->SetValue("renamed");
    dialog->colour_chooser->set_colour(kel_color_pool_get_rgb(0, 0, 255));
    EXPECT_FALSE(dialog->apply()) << "the layer is gone";
    EXPECT_EQ(map_of(v), before);
    // How often the rows were reversed depends on timing, so the names are sorted and only the set
    // of surviving layers is compared.
    std::vector<std::string> names = drawing_order(v);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"A", "B", "C"}));
    dialog->Destroy();
    restyle->Destroy();
}

}  // namespace

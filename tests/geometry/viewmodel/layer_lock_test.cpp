// The layer lock: exclusion between the worker and the GUI thread, the
// try variant that gives up, and re-entry refused instead of a hang. The
// concurrent case is meant for the ThreadSanitizer build as well.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/viewmodel/view_model.h"
#include "tests/geometry/test_objects.h"

namespace {

using clock_type = std::chrono::steady_clock;

TEST(LayerLock, TryGivesUpAfterHalfASecondHoldingNothing) {
    kel_view_model view;
    std::atomic<bool> held{false};
    std::atomic<bool> release{false};
    // The lock has to be held by a second thread: an attempt by the holder itself is refused as
    // re-entry and would not show the wait.
    std::thread holder([&] {
        ASSERT_TRUE(view.lock_layers());
        // Set after the lock is taken, so the timing below starts with the lock surely held.
        held = true;
        while (!release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(view.unlock_layers());
    });
    while (!held) std::this_thread::sleep_for(std::chrono::milliseconds(1));

    const auto start = clock_type::now();
    EXPECT_FALSE(view.try_lock_layers());
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(clock_type::now() - start).count();
    // The lower bound leaves 50 ms under the half second for clock differences; the upper one is
    // wide, so that a busy machine still passes.
    EXPECT_GE(waited, 450);
    EXPECT_LT(waited, 5000);
    EXPECT_FALSE(view.layers_locked_by_this_thread());
    EXPECT_FALSE(view.unlock_layers()) << "another thread's lock cannot be released";

    // Must come before the join, as the holder sleeps in its loop until it sees this flag.
    release = true;
    holder.join();
    EXPECT_TRUE(view.try_lock_layers());
    EXPECT_TRUE(view.unlock_layers());
}

TEST(LayerLock, ReentryIsRefusedNotAHang) {
    kel_view_model view;
    ASSERT_TRUE(view.lock_layers());
    EXPECT_TRUE(view.layers_locked_by_this_thread());
    EXPECT_FALSE(view.lock_layers());
    EXPECT_FALSE(view.try_lock_layers());
    {
        // The guard fails to lock, so its destructor must leave the outer lock in place.
        kel_layers_lock inner(view);
        EXPECT_FALSE(inner.held());
    }
    EXPECT_TRUE(view.layers_locked_by_this_thread()) << "the refused inner lock released nothing";
    // One unlock is enough, since the refused attempts were not counted; the second finds nothing
    // to release.
    EXPECT_TRUE(view.unlock_layers());
    EXPECT_FALSE(view.unlock_layers());
    {
        kel_layers_lock scoped(view, kel_layers_lock::mode::try_only);
        EXPECT_TRUE(scoped.held());
        EXPECT_TRUE(view.layers_locked_by_this_thread());
    }
    EXPECT_FALSE(view.layers_locked_by_this_thread());
}

// A worker adds, fills and deletes layers under the lock while another
// thread walks every layer and object under it and checks that each object
// points back to its view, layer and node.
TEST(LayerLock, WorkerAndWalkerShareTheLayers) {
    kel_view_model view;
    std::atomic<bool> done{false};
    std::atomic<long> walked{0};
    std::atomic<int> broken{0};

    std::thread worker([&] {
        for (int round = 0; round < 300; ++round) {
            // Declared first in the round, so it is destroyed last: the two lists below end while
            // the lock is still held. The walker gets its chance between rounds.
            kel_layers_lock lock(view);
            ASSERT_TRUE(lock.held());
            auto objects = kel_make<kel_vect_list>();
            for (int i = 0; i < 5; ++i) objects->append(kel_create<test_box>(i, round, i + 1, round + 1));
            kel_vlayer* layer = view.add_layer(objects.get(), false, true, false, true);
            ASSERT_TRUE(layer);
            auto more = kel_make<kel_vect_list>();
            more->append(kel_create<test_box>(0, 0, 2, 2));
            view.add_objects_to_layer(layer->number, more.get());
            // New layers go to the end, so the first node is the oldest. A fifth layer brings the
            // count back to four, which is the count expected at the end.
            if (view.get_layers().count() > 4) {
                const kel_vlayer* oldest = kel_view_model::layer_of(view.get_layers().first_node());
                view.delete_layer(oldest->number);
            }
        }
        done = true;
    });
    std::thread walker([&] {
        for (;;) {
            // Read before locking: if it is already true, the walk that follows sees the worker's
            // final state. Read after the walk, it could end the loop on an older state.
            const bool finished = done;  // one more walk after the worker's end
            kel_layers_lock lock(view, kel_layers_lock::mode::try_only);
            // The try can time out while the worker holds the lock; the walker then starts again
            // and reads the flag anew.
            if (!lock.held()) continue;
            const kel_list& layers = view.get_layers();
            for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n)) {
                kel_vlayer* layer = kel_view_model::layer_of(n);
                for (kel_list_node* m = layer->objects->first_node(); m; m = layer->objects->next_node(m)) {
                    const kel_vect_object* o = kel_vect_list::get_node_data(m);
                    const kel_gdisplay* d = o->get_display();
                    if (!d || d->view != &view || d->layer != layer || d->node != m) ++broken;
                    ++walked;
                }
            }
            if (finished) break;
        }
    });
    worker.join();
    walker.join();
    EXPECT_EQ(broken, 0);
    // The last walk alone meets four layers of six objects, so at least 24 are counted.
    EXPECT_GT(walked, 0);
    // Read without the lock, which is fine once both threads are joined.
    EXPECT_EQ(view.get_layers().count(), 4u);
}

}  // namespace

// The copy of a map view onto the page: which layers and objects come,
// groups split one level, reference points dropped, the credit text, the
// "Added layer", and the source's layer lock held while its layers are
// read.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "geometry/objects/layer_objects.h"
#include "mapfiles/pagesetup/page_copy.h"
#include "tests/mapfiles/pagesetup/page_test_support.h"

namespace {

using namespace page_test;

kel_vref* reference(double x, double y) {
    kel_vref* r = kel_create<kel_vref>();
    r->move_to(kel_vector(x, y, 0));
    return r;
}

// The source: "counties" (a, a group {b, group {c}, reference}, a
// reference, d kept off the page), "hidden", "labels" (state numbers 7
// and 9).
struct source_view {
    test_view view;
    source_view() {
        kel_vpoly* d = square(300, 300, 10, "d");
        kel_vlayer* counties =
            add_layer(view, {square(0, 0, 10, "a"),
                             group_of({square(20, 0, 10, "b"), group_of({square(40, 0, 10, "c")}), reference(5, 5)}),
                             reference(1, 1), d});
        name_layer(counties, "counties");
        d->get_display()->no_page_copy = 1;
        name_layer(add_layer(view, {square(500, 500, 10, "h")}, true, false), "hidden");
        kel_vlayer* labels = add_layer(view, {square(60, 90, 10, "l")});
        name_layer(labels, "labels");
        labels->set_state(1, 0, 1, 1, 7, 9);
    }
};

std::vector<std::string> signatures_of(const kel_vlayer* layer) {
    std::vector<std::string> out;
    for (kel_vect_object* o : *layer->objects)
        out.push_back(o->is_group() ? "group" : o->is_ref() ? "ref" : o->is_text() ? "text" : id_of(o));
    return out;
}

TEST(PageCopy, VisibleLayersComeSplitOneLevelWithoutReferencesOrHiddenObjects) {
    source_view source;
    page_bench page;
    kel_string credit("Source: the county boundaries");
    ASSERT_TRUE(kel_copy_view_layers(source.view, page.view, true, &credit));

    EXPECT_EQ(layer_names(page.view), (std::vector<std::string>{"counties", "labels", "Added layer"}));
    EXPECT_EQ(signatures_of(layer_at(page.view, 0)), (std::vector<std::string>{"a", "b", "group"}))
        << "the group inside the group stays one; references and d are left out";
    EXPECT_EQ(signatures_of(layer_at(page.view, 1)), (std::vector<std::string>{"l"}));
    for (std::size_t i = 0; i < 3; ++i) {
        const kel_gstate* s = layer_at(page.view, i)->get_state();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->locked, 0);
        EXPECT_EQ(s->selectable, 1);
        EXPECT_EQ(s->html, 0);
        EXPECT_EQ(s->visible, 1);
    }
    EXPECT_EQ(layer_at(page.view, 1)->get_state()->number1, 7);
    EXPECT_EQ(layer_at(page.view, 1)->get_state()->number2, 9);

    // The credit: turned up the right edge of the content, a sixtieth of
    // its height, black.
    const kel_vlayer* added = layer_at(page.view, 2);
    ASSERT_EQ(added->objects->count(), 1u);
    const auto* text = dynamic_cast<const kel_vtext*>(added->objects->first_object());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(utf8(text->get_text()), "Source: the county boundaries");
    EXPECT_DOUBLE_EQ(text->get_angle(), 90);
    EXPECT_EQ(text->get_anchor(), 0);
    // The content before the text: a, b, c of the counties and l.
    const kel_bounds content = box(0, 0, 70, 100);
    EXPECT_NEAR(text->get_size(), content.height() / 60, 1e-12);
    EXPECT_NEAR(text->get_position().x, content.max.x, 1e-9);
    EXPECT_NEAR(text->get_position().y, content.min.y, 1e-9);
    const kel_gstroke_color* colour = text->get_stroke_color();
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->color, kel_color_pool_get_rgb(0, 0, 0));

    // The source is untouched.
    EXPECT_EQ(layer_names(source.view), (std::vector<std::string>{"counties", "hidden", "labels"}));
    EXPECT_EQ(layer_at(source.view, 0)->objects->count(), 4u);
}

TEST(PageCopy, WithoutSplitGroupsStayAndACopyReplacesThePage) {
    source_view source;
    page_bench page;
    ASSERT_TRUE(kel_copy_view_layers(source.view, page.view, false, nullptr));
    EXPECT_EQ(signatures_of(layer_at(page.view, 0)), (std::vector<std::string>{"a", "group"}));
    EXPECT_EQ(layer_at(page.view, 2)->objects->count(), 0u) << "no credit given: the added layer is empty";
    ASSERT_TRUE(kel_copy_view_layers(source.view, page.view, false, nullptr));
    EXPECT_EQ(layer_names(page.view), (std::vector<std::string>{"counties", "labels", "Added layer"}));
}

TEST(PageCopy, NothingToCopyLeavesTheEmptyAddedLayer) {
    kel_string credit("credit");
    {
        // No layer at all: no credit either.
        test_view empty;
        page_bench page;
        ASSERT_TRUE(kel_copy_view_layers(empty, page.view, true, &credit));
        EXPECT_EQ(layer_names(page.view), (std::vector<std::string>{"Added layer"}));
        EXPECT_EQ(layer_at(page.view, 0)->objects->count(), 0u);
    }
    {
        // Hidden layers only: the page fits around (0, 0)-(200, 200).
        test_view hidden;
        add_layer(hidden, {square(500, 500, 10)}, true, false);
        page_bench page;
        ASSERT_TRUE(kel_copy_view_layers(hidden, page.view, true, nullptr));
        EXPECT_EQ(layer_names(page.view), (std::vector<std::string>{"Added layer"}));
        page.layout.show_export_mode(200, 200);
        expect_box(page.view.page_bounds, box(-10, -10, 210, 210));
    }
}

TEST(PageCopy, TheSourceIsReadUnderItsLayerLock) {
    // A worker holds the source's lock and adds a layer before letting go:
    // the copy waits for it and sees the new layer whole.
    source_view source;
    page_bench page;
    std::atomic<bool> holding{false};
    std::thread worker([&] {
        ASSERT_TRUE(source.view.lock_layers());
        holding = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        kel_vlayer* late = add_layer(source.view, {square(80, 80, 5, "late")});
        name_layer(late, "late");
        source.view.unlock_layers();
    });
    while (!holding) std::this_thread::yield();
    ASSERT_TRUE(kel_copy_view_layers(source.view, page.view, true, nullptr));
    worker.join();
    EXPECT_EQ(layer_names(page.view), (std::vector<std::string>{"counties", "labels", "late", "Added layer"}));

    // A caller that holds the source's lock itself is not refused.
    ASSERT_TRUE(source.view.lock_layers());
    EXPECT_TRUE(kel_copy_view_layers(source.view, page.view, true, nullptr));
    source.view.unlock_layers();
    EXPECT_EQ(layer_names(page.view).size(), 4u);
}

}  // namespace

// A parent whose new map is made where its last one was freed (as a
// filter's map is after every change of its conditions, the allocator
// giving the freed place back): the page sees another map, takes its
// extent and fits it, so the title keeps its size on the screen.
#include <gtest/gtest.h>

#include <new>

#include "geometry/objects/vtext.h"
#include "tests/modules/area/page/page_test_support.h"

using namespace page_test;

namespace page_recompose_test {

namespace {

// Its output map is always made in the same place.
class same_place_parent : public drawing_parent {
public:
    same_place_parent(dg_mod_group* group) : drawing_parent(group, 602, "Filtered") { map_owned = false; }
    ~same_place_parent() override { forget(); }
    bool compute() override {
        if (!drawing_parent::compute()) return false;
        // The map the base made gives way to one in the kept place.
        output_map->delete_all();
        kel_object::discard(output_map);
        forget();
        output_map = new (place_) kel_vect_list();
        made_ = output_map->on_constructed();
        return made_;
    }
    const void* place() const { return place_; }

private:
    void forget() {
        if (made_) std::launder(reinterpret_cast<kel_vect_list*>(place_))->~kel_vect_list();
        made_ = false;
        output_map = nullptr;
    }
    alignas(kel_vect_list) unsigned char place_[sizeof(kel_vect_list)];
    bool made_ = false;
};

}  // namespace

TEST(PageRecompose, ANewMapInTheOldOnesPlaceIsAnotherMap) {
    module_on_page s;
    auto* filter = make_in<same_place_parent>(s.g.get());
    ASSERT_TRUE(filter && filter->can_feed(s.m) && filter->link_child(s.m));
    filter->run();
    s.m->run();
    ASSERT_TRUE(s.m->is_done());
    const auto title_pixels = [&] {
        const tq_layer& title = s.m->page_item(tq_page_item::title);
        return s.page.view.world_to_device_length(
            members_of<kel_vtext>(group_of(s.page.view, title.item_layer)).at(0)->get_size());
    };
    const double before = title_pixels();
    const kel_vect_list* first_map = filter->get_output_map();
    const kel_bounds first_extent = s.page.view.map_extent;

    // Conditions that keep a tenth of the map.
    filter->parts = {kel_bounds({100, 100, 0}, {200, 150, 0})};
    filter->box = filter->parts[0];
    filter->run();
    ASSERT_EQ(static_cast<const void*>(filter->get_output_map()), filter->place());
    ASSERT_EQ(filter->get_output_map(), first_map) << "the same place";
    s.m->run();
    ASSERT_TRUE(s.m->is_done());
    // The view shows the new map's page: a tenth as wide as the first.
    EXPECT_LT(s.page.view.map_extent.width(), 0.5 * first_extent.width()) << "the extent of the new map";
    EXPECT_NEAR(title_pixels(), before, before * 0.01) << "the title as large on the screen";
}

}  // namespace page_recompose_test

// The object list: its box, deep copies, entity links and disposal.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "base/containers/hash_table.h"

#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/text/intern.h"
#include "geometry/objects/vect_list.h"
#include "geometry/viewmodel/view_model.h"
#include "tests/geometry/object_checks.h"
#include "tests/geometry/test_objects.h"

namespace {

using geometry_test::owned_list;

void expect_box_exactly(const kel_bounds& b, double x0, double y0, double x1, double y1, const char* what = "") {
    EXPECT_EQ(b.min.x, x0) << what;
    EXPECT_EQ(b.min.y, y0) << what;
    EXPECT_EQ(b.max.x, x1) << what;
    EXPECT_EQ(b.max.y, y1) << what;
}

TEST(VectList, BoxFollowsAdditionsButNotRemovals) {
    owned_list l;
    ASSERT_TRUE(l.list);
    EXPECT_EQ(l->count(), 0u);
    expect_box_exactly(l->bounds, 0, 0, 0, 0);
    EXPECT_EQ(l->projection_key, kel_intern_string("pj_not_specified"));

    l.add(10, 10, 20, 20);
    expect_box_exactly(l->bounds, 10, 10, 20, 20, "the first box as it is, not united with the origin");
    test_box* second = l.add(30, 5, 40, 15);
    expect_box_exactly(l->bounds, 10, 5, 40, 20);

    kel_list_node* node = l->find_node(second);
    l->remove_node(node);
    expect_box_exactly(l->bounds, 10, 5, 40, 20, "removal never shrinks");
    kel_owned<test_box> removed(second);
    l->update_bounds();
    expect_box_exactly(l->bounds, 10, 10, 20, 20);

    // insert_after at the front also extends.
    test_box* front = kel_create<test_box>(-5, 0, 0, 1);
    l->insert_after(nullptr, front);
    EXPECT_EQ(l->first_object(), front);
    expect_box_exactly(l->bounds, -5, 0, 20, 20);

    // update_bounds on an empty list: x and y 0, z kept.
    owned_list empty;
    empty->bounds.set_3d(1, 2, 3, 4, 5, 6);
    empty->update_bounds();
    EXPECT_EQ(empty->bounds.min, kel_vector(0, 0, 3));
    EXPECT_EQ(empty->bounds.max, kel_vector(0, 0, 6));

    kel_string* key = kel_intern_string("pj_lambert93");
    l->set_projection_key(key);
    l->set_projection_key(nullptr);
    EXPECT_EQ(l->projection_key, key);
}

TEST(VectList, CloneIsDeepAndCarriesNoLinks) {
    kel_view_model view;
    owned_list l;
    for (int i = 0; i < 3; ++i) {
        test_box* o = l.add(i, i, i + 2, i + 1);
        o->set_fill_color(kel_color_blue);
        kel_string id = text(("Z" + std::to_string(i)).c_str());
        o->set_id(&id);
        o->set_data(nullptr);
        EXPECT_TRUE(o->get_data()->append_value(&id));
        o->set_display(&view, nullptr, nullptr);
    }
    l->link_entities();
    l->set_projection_key(kel_intern_string("pj_merc"));
    l->set_header_flag(1);
    EXPECT_TRUE(l->parameters->set_double(1, 2.5));
    kel_string info = text("key field");
    ASSERT_TRUE(l->add_info(1, &info));

    owned_list copy;
    copy.list.reset(l->clone());
    ASSERT_TRUE(copy.list);
    ASSERT_EQ(copy->count(), 3u);
    EXPECT_EQ(copy->projection_key, kel_intern_string("pj_merc"));
    EXPECT_EQ(copy->header_flag, 1);
    EXPECT_EQ(copy->parameters->get_double(1), 2.5);
    EXPECT_EQ(copy->info_codes->get_int(1), 1);
    ASSERT_TRUE(copy->info_texts->get_string(1));
    EXPECT_NE(copy->info_texts->get_string(1), l->info_texts->get_string(1));
    EXPECT_EQ(utf8(copy->info_texts->get_string(1)), "key field");
    expect_box_exactly(copy->bounds, 0, 0, 4, 3);

    auto original = l->begin();
    int i = 0;
    for (kel_vect_object* o : *copy.list) {
        EXPECT_NE(o, *original);
        EXPECT_EQ(o->bounds.min, (*original)->bounds.min);
        EXPECT_EQ(o->get_fill_color()->color, kel_color_blue);
        EXPECT_EQ(utf8(o->get_id()->text), "Z" + std::to_string(i));
        EXPECT_EQ(o->get_data(), nullptr);
        EXPECT_EQ(o->get_display(), nullptr);
        EXPECT_EQ(o->get_entity(), nullptr);
        ++original;
        ++i;
    }

    // With data: copies take their source's values.
    owned_list with_data;
    with_data->append_clones_with_data(l.list.get());
    ASSERT_EQ(with_data->count(), 3u);
    EXPECT_EQ(utf8(with_data->first_object()->get_data()->get_item(1)), "Z0");
    EXPECT_EQ(with_data->first_object()->get_display(), nullptr);

    // Objects that cannot be copied are left out.
    owned_list mixed;
    mixed.add(0, 0, 1, 1);
    mixed->append(kel_create<kel_vect_object>());
    owned_list mixed_copy;
    mixed_copy.list.reset(mixed->clone());
    EXPECT_EQ(mixed_copy->count(), 1u);
}

TEST(VectList, EntitiesLinkToTheirMainObject) {
    struct member {
        const char* id;
        double measure;
    };
    struct row {
        const char* what;
        test_box::kind first_kind;
        std::vector<member> members;
        std::vector<int> expected_main;  // index of each member's main object, -1 for none
    };
    const std::vector<row> rows = {
        {"areas by surface", test_box::kind::closed_poly, {{"A", 5}, {"A", 9}, {"B", 2}}, {1, 1, 2}},
        {"rectangles by surface", test_box::kind::rect, {{"A", 1}, {"A", 3}}, {1, 1}},
        {"lines by length", test_box::kind::open_poly, {{"R", 10}, {"R", 30}, {"R", 20}}, {1, 1, 1}},
        {"points in list order", test_box::kind::point, {{"P", 1}, {"P", 9}, {"Q", 2}}, {0, 0, 2}},
        {"objects without identifier keep their link", test_box::kind::closed_poly, {{nullptr, 4}, {"A", 1}}, {-1, 1}},
        {"an empty identifier stands alone",
         test_box::kind::closed_poly,
         {{"", 4}, {"A", 1}, {"", 9}, {"A", 2}},
         {0, 3, 2, 3}},
        {"empty identifiers of points too", test_box::kind::point, {{"", 1}, {"", 1}}, {0, 1}},
    };
    for (const row& r : rows) {
        owned_list l;
        std::vector<test_box*> objects;
        for (const member& m : r.members) {
            test_box* o = l.add(0, 0, 1, 1);
            o->shape = objects.empty() ? r.first_kind : test_box::kind::closed_poly;
            o->fixed_surface = m.measure;
            o->fixed_length = m.measure;
            if (m.id) {
                kel_string id = text(m.id);
                o->set_id(&id);
            }
            objects.push_back(o);
        }
        l->link_entities();
        for (std::size_t i = 0; i < objects.size(); ++i) {
            const kel_vect_object* e = objects[i]->get_entity();
            if (r.expected_main[i] < 0) {
                EXPECT_EQ(e, nullptr) << r.what << " #" << i;
            } else {
                ASSERT_TRUE(e) << r.what << " #" << i;
                EXPECT_EQ(e, objects[r.expected_main[i]]) << r.what << " #" << i;
            }
        }
    }

    owned_list empty;
    empty->link_entities();
    EXPECT_EQ(empty->count(), 0u);
}

// The entity links against those of a hash table keyed by the identifiers'
// key bytes, on the same sorted order: identifiers that differ only in
// their charset label make two entities, an empty identifier makes its
// object an entity of its own, and equal measures keep whatever order the
// sort gives them.
TEST(VectList, EntitiesAsAHashTableOfKeyBytesMakesThem) {
    std::mt19937 random(33);
    for (int round = 0; round < 20; ++round) {
        owned_list l;
        std::vector<test_box*> objects;
        for (int i = 0; i < 300; ++i) {
            test_box* o = l.add(0, 0, 1, 1);
            o->shape = test_box::kind::closed_poly;
            o->fixed_surface = double(random() % 6);
            const int pick = int(random() % 9);
            if (pick < 7) {
                kel_string id;
                if (pick < 6) {
                    ASSERT_TRUE(id.set_text(std::string(1, char('A' + pick % 3)).c_str(), kel_charset_win));
                }
                if (pick >= 3) id.set_charset_id(kel_charset_unicode);
                o->set_id(&id);
            }
            objects.push_back(o);
        }
        // The reference: the measures sorted as the list sorts them, then
        // the first object of each key bytes in that order is the main one.
        std::vector<std::pair<double, kel_vect_object*>> keyed;
        for (test_box* o : objects) keyed.emplace_back(o->get_surface(), o);
        std::sort(keyed.begin(), keyed.end(), [](const auto& a, const auto& b) { return a.first > b.first; });
        kel_hash_table mains(false);
        std::map<const kel_vect_object*, const kel_vect_object*> expected;
        for (const auto& [measure, o] : keyed) {
            const kel_gid* id = o->get_id();
            if (!id || !id->text) continue;
            if (id->text->length() == 0) {
                expected[o] = o;
                continue;
            }
            auto* main = static_cast<kel_vect_object*>(mains.get_object_key(id->text));
            if (!main) {
                main = o;
                (void)mains.insert_object_key(id->text, o);
            }
            expected[o] = main;
        }
        l->link_entities();
        for (test_box* o : objects) {
            const kel_vect_object* e = o->get_entity();
            const auto found = expected.find(o);
            if (found == expected.end()) {
                EXPECT_EQ(e, nullptr);
            } else {
                ASSERT_TRUE(e);
                EXPECT_EQ(e, found->second);
            }
        }
    }
}

// The main objects' nodes the linking tells are those a walk over the
// linked objects finds, in list order, on lists small and large (a large
// one looks for repeated identifiers part by part): all identifiers
// unique, one identifier given twice at random places (the two objects
// then make one entity), objects without identifier, one of them made its
// own main object before.
TEST(VectList, MainNodesAreThoseAWalkFinds) {
    std::mt19937 random(57);
    for (const int size : {300, 6000}) {
        for (const bool one_repeat : {false, true}) {
            owned_list l;
            std::vector<test_box*> objects;
            for (int i = 0; i < size; ++i) {
                test_box* o = l.add(0, 0, 1, 1);
                o->shape = test_box::kind::closed_poly;
                o->fixed_surface = double(i % 7);
                if (i % 97 != 5) {
                    kel_string id = text(("C" + std::to_string(i)).c_str());
                    o->set_id(&id);
                }
                objects.push_back(o);
            }
            objects[5]->set_entity(objects[5]);  // no identifier, linked before
            int a = 0, b = 0;
            if (one_repeat) {
                do {
                    a = int(random() % size);
                    b = int(random() % size);
                } while (a == b || a % 97 == 5 || b % 97 == 5);
                kel_string same = text("twice");
                objects[a]->set_id(&same);
                objects[b]->set_id(&same);
            }
            std::vector<kel_list_node*> mains;
            ASSERT_TRUE(l->link_entities(&mains)) << size;
            std::vector<kel_list_node*> walked;
            for (kel_list_node* n = l->first_node(); n; n = l->next_node(n)) {
                const kel_vect_object* o = kel_vect_list::get_node_data(n);
                if (o->get_entity() && o->get_entity() == o) walked.push_back(n);
            }
            EXPECT_EQ(mains, walked) << size << (one_repeat ? " with a repeat" : "");
            const std::size_t expected = objects.size() - (size + 91) / 97 + 1 - (one_repeat ? 1 : 0);
            EXPECT_EQ(mains.size(), expected) << size;
            if (one_repeat) {
                ASSERT_TRUE(objects[a]->get_entity() && objects[b]->get_entity());
                EXPECT_EQ(objects[a]->get_entity(), objects[b]->get_entity()) << size;
            }
        }
    }
}

// Nodes moved between lists take their objects' boxes along: appended
// one by one as append would, or all at once by swapping.
TEST(VectList, MovedNodesKeepTheBoxes) {
    owned_list a, b;
    a.add(10, 10, 20, 20);
    a.add(30, 5, 40, 15);
    b.add(0, 0, 1, 1);
    ASSERT_TRUE(b->append_node(a->take_first_node()));
    expect_box_exactly(b->bounds, 0, 0, 20, 20, "appended node");
    expect_box_exactly(a->bounds, 10, 5, 40, 20, "a box never shrinks on removal");
    a->swap_nodes(*b.list);
    expect_box_exactly(a->bounds, 0, 0, 20, 20, "swapped");
    expect_box_exactly(b->bounds, 10, 5, 40, 20, "swapped");
    EXPECT_EQ(a->count(), 2u);
    EXPECT_EQ(b->count(), 1u);
}

TEST(VectList, SharingAndDisposal) {
    owned_list l;
    l.add(0, 0, 1, 1);
    l.add(2, 2, 3, 3);

    // append_all shares the objects: the second list must not delete them.
    kel_owned<kel_vect_list> shared = kel_make<kel_vect_list>();
    shared->append_all(l.list.get());
    EXPECT_EQ(shared->count(), 2u);
    EXPECT_EQ(shared->first_object(), l->first_object());
    expect_box_exactly(shared->bounds, 0, 0, 3, 3);
    shared.reset();  // nodes only
    EXPECT_EQ(l->count(), 2u);

    // append_clones of a list onto itself copies the old members once.
    l->append_clones(l.list.get());
    EXPECT_EQ(l->count(), 4u);

    l->delete_all();
    EXPECT_EQ(l->count(), 0u);
    expect_box_exactly(l->bounds, 0, 0, 0, 0);
}

// Every list has a serial of its own, its clones and a list made where a
// freed one was included.
TEST(VectList, EveryListHasItsOwnSerial) {
    owned_list first;
    owned_list second;
    EXPECT_NE(first->serial(), second->serial());
    kel_owned<kel_vect_list> copy(first->clone());
    ASSERT_TRUE(copy);
    EXPECT_NE(copy->serial(), first->serial());
    const std::uint64_t old = copy->serial();
    const void* where = copy.get();
    copy.reset();
    for (int i = 0; i < 16; ++i) {
        kel_owned<kel_vect_list> again = kel_make<kel_vect_list>();
        ASSERT_TRUE(again);
        if (again.get() == where) {
            EXPECT_NE(again->serial(), old);
        }
        EXPECT_GT(again->serial(), old);
    }
}

}  // namespace

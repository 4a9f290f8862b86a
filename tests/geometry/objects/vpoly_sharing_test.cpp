// Polygons that share their points: a copy (clone, clone_into, assign)
// holds its original's run, an edit of any holder changes that holder alone
// and leaves it what the same edit makes of an unshared polygon, an edit
// that is refused or changes nothing copies nothing, and holders on two
// threads read their points while the others change or let go of theirs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "base/system/alloc.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/varrow.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/viewmodel/view_model.h"
#include "tests/geometry/object_checks.h"
#include "tests/geometry/object_description.h"

namespace vpoly_sharing_test {

namespace {

using geometry_test::bounds_2d;
using geometry_test::make_poly;
using geometry_test::points;
using geometry_test::world_points;

const double nan = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

enum class shape {
    // Closed, with heights, a repeated vertex and a stroke margin.
    closed,
    // The same outline left open.
    open,
    // Closed, flat, no repeated vertex.
    plain,
};

kel_owned<kel_vpoly> original(shape kind) {
    kel_owned<kel_vpoly> p;
    switch (kind) {
        case shape::closed:
            p = make_poly({{10, 10, 1}, {20, 10, 0}, {20, 10, 0}, {20, 20, 2}, {10, 20, 0}, {10, 10, 1}});
            break;
        case shape::open:
            p = make_poly({{10, 10, 1}, {20, 10, 0}, {20, 10, 0}, {20, 20, 2}, {10, 20, 0}});
            break;
        case shape::plain:
            p = make_poly({{10, 10}, {20, 10}, {20, 20}, {10, 20}, {10, 10}});
            break;
    }
    p->set_thickness(2);
    return p;
}

// insert_vertex in a view where one world unit is ten pixels.
void insert_vertex_in_view(kel_vpoly& p, const kel_vector& device_point) {
    kel_view_model view;
    view.set_extent_and_device_area(bounds_2d(0, 0, 100, 100), bounds_2d(0, 0, 1000, 1000));
    p.set_display(&view, nullptr, nullptr);
    p.insert_vertex(device_point);
    p.remove_display();
}

struct edit {
    const char* name;
    shape kind;
    // Applies the edit; false when the edit answered otherwise than the
    // table expects (a change accepted, a refusal refused).
    std::function<bool(kel_vpoly&)> apply;
};

// Every operation that changes the points, each changing them.
const std::vector<edit>& changes() {
    static const std::vector<edit> table = {
        {"add a point", shape::closed,
         [](kel_vpoly& p) {
             return p.add_point({15, 25});
         }},
        {"add points", shape::open,
         [](kel_vpoly& p) {
             const kel_vector more[] = {{5, 15}, {10, 10, 1}};
             return p.add_points(more, 2);
         }},
        {"add pairs", shape::open,
         [](kel_vpoly& p) {
             const double pairs[] = {5, 15, 10, 10};
             return p.add_points_xy(pairs, 2);
         }},
        {"add from two arrays", shape::open,
         [](kel_vpoly& p) {
             const double xs[] = {5, 10};
             const double ys[] = {15, 10};
             return p.add_points_xy_arrays(xs, ys, 2);
         }},
        {"insert a point", shape::closed,
         [](kel_vpoly& p) {
             return p.insert_point({15, 5}, 1);
         }},
        {"insert a first point", shape::closed,
         [](kel_vpoly& p) {
             return p.insert_point({5, 5}, 0);
         }},
        {"set the first point", shape::closed,
         [](kel_vpoly& p) {
             return p.set_point(0, {9, 9});
         }},
        {"set a point", shape::closed,
         [](kel_vpoly& p) {
             return p.set_point(3, {25, 25});
         }},
        {"replace a point", shape::closed,
         [](kel_vpoly& p) {
             return p.replace_point(3, {25, 25});
         }},
        {"remove the first point", shape::closed, [](kel_vpoly& p) { return p.remove_point(0); }},
        {"remove a point", shape::open, [](kel_vpoly& p) { return p.remove_point(3); }},
        {"remove flagged points", shape::closed,
         [](kel_vpoly& p) {
             const unsigned char flags[] = {1, 0, 1, 0, 0, 0};
             p.remove_flagged_points(flags);
             return true;
         }},
        {"remove repeated points", shape::closed,
         [](kel_vpoly& p) {
             p.remove_repeated_points(30, true);
             return true;
         }},
        {"close", shape::open,
         [](kel_vpoly& p) {
             p.close();
             return true;
         }},
        {"clear the points", shape::closed,
         [](kel_vpoly& p) {
             p.clear_points();
             return true;
         }},
        {"flatten", shape::closed,
         [](kel_vpoly& p) {
             p.flatten();
             return true;
         }},
        {"project", shape::closed,
         [](kel_vpoly& p) {
             kel_space view;
             view.set_view(30, 20, 50);
             view.center2d = {100, 200, 0};
             return p.transform_points(view);
         }},
        {"move", shape::closed,
         [](kel_vpoly& p) {
             p.move_to({-4, 3});
             return true;
         }},
        {"translate", shape::closed,
         [](kel_vpoly& p) {
             p.translate({1, 2});
             return true;
         }},
        {"fit into a box", shape::closed,
         [](kel_vpoly& p) {
             p.fit_into_box(bounds_2d(0, 0, 50, 30));
             return true;
         }},
        {"resize keeping proportions", shape::closed,
         [](kel_vpoly& p) {
             p.fit_size_centred(40, 40);
             return true;
         }},
        {"move a vertex", shape::closed,
         [](kel_vpoly& p) {
             p.move_handle(4, 1, -1);
             return true;
         }},
        {"move the first vertex", shape::closed,
         [](kel_vpoly& p) {
             p.move_handle(1, -1, -1);
             return true;
         }},
        {"delete a vertex", shape::closed,
         [](kel_vpoly& p) {
             p.delete_vertex(4);
             return true;
         }},
        {"insert a vertex", shape::closed,
         [](kel_vpoly& p) {
             // At (15, 10.4), on the first segment.
             insert_vertex_in_view(p, {150, 896, 0});
             return p.count() == 7;
         }},
    };
    return table;
}

// Edits refused, and edits that find nothing to change.
const std::vector<edit>& refusals() {
    static const std::vector<edit> table = {
        {"add a point not finite", shape::closed,
         [](kel_vpoly& p) {
             return !p.add_point({nan, 0});
         }},
        {"add points, one not finite", shape::open,
         [](kel_vpoly& p) {
             const kel_vector more[] = {{5, 15}, {inf, 10}};
             return !p.add_points(more, 2);
         }},
        {"add pairs, one not finite", shape::open,
         [](kel_vpoly& p) {
             const double pairs[] = {5, 15, 10, nan};
             return !p.add_points_xy(pairs, 2);
         }},
        {"insert a point not finite", shape::closed,
         [](kel_vpoly& p) {
             return !p.insert_point({0, inf}, 2);
         }},
        {"insert beyond the end", shape::closed,
         [](kel_vpoly& p) {
             return !p.insert_point({1, 1}, 7);
         }},
        {"set a point not finite", shape::closed,
         [](kel_vpoly& p) {
             return !p.set_point(2, {nan, 1});
         }},
        {"set the first point not finite", shape::closed,
         [](kel_vpoly& p) {
             return !p.set_point(0, {inf, 1});
         }},
        {"set no point", shape::closed,
         [](kel_vpoly& p) {
             return !p.set_point(6, {1, 1});
         }},
        {"replace a point not finite", shape::closed,
         [](kel_vpoly& p) {
             return !p.replace_point(1, {1, nan});
         }},
        {"remove the closing point", shape::closed, [](kel_vpoly& p) { return !p.remove_point(5); }},
        {"remove no point", shape::open, [](kel_vpoly& p) { return !p.remove_point(9); }},
        {"project through a broken view", shape::closed,
         [](kel_vpoly& p) {
             kel_space broken;
             broken.center3d = {nan, 0, 0};
             return !p.transform_points(broken);
         }},
        {"move to a point not finite", shape::closed,
         [](kel_vpoly& p) {
             p.move_to({nan, 0});
             return true;
         }},
        {"fit into a box not finite", shape::closed,
         [](kel_vpoly& p) {
             p.fit_into_box(kel_bounds({0, 0, 0}, {inf, 1, 0}));
             return true;
         }},
        {"move a vertex by no finite distance", shape::closed,
         [](kel_vpoly& p) {
             p.move_handle(2, nan, 0);
             return true;
         }},
        {"move the closing point", shape::closed,
         [](kel_vpoly& p) {
             p.move_handle(6, 1, 1);
             return true;
         }},
        {"delete vertex 0", shape::closed,
         [](kel_vpoly& p) {
             p.delete_vertex(0);
             return true;
         }},
        {"insert a vertex far from the outline", shape::closed,
         [](kel_vpoly& p) {
             insert_vertex_in_view(p, {900, 100, 0});
             return true;
         }},
        {"close a closed polygon", shape::closed,
         [](kel_vpoly& p) {
             p.close();
             return true;
         }},
        {"flatten a flat polygon", shape::plain,
         [](kel_vpoly& p) {
             p.flatten();
             return true;
         }},
        {"remove repeated points where none repeats", shape::plain,
         [](kel_vpoly& p) {
             p.remove_repeated_points(30, false);
             return true;
         }},
    };
    return table;
}

// An original and three copies of it, one made each way.
struct holders {
    kel_owned<kel_vpoly> parent;
    kel_owned<kel_vpoly> cloned;
    kel_owned<kel_vpoly> in_spare;
    kel_owned<kel_vpoly> assigned;

    explicit holders(shape kind) : parent(original(kind)) {
        cloned.reset(parent->clone());
        in_spare = make_poly({{0, 0}, {1, 0}, {1, 1}, {0, 0}});
        EXPECT_EQ(parent->clone_into(in_spare.get()), in_spare.get());
        assigned = kel_make<kel_vpoly>();
        EXPECT_TRUE(assigned->assign(*parent));
    }
    kel_vpoly* at(int i) const {
        kel_vpoly* all[] = {parent.get(), cloned.get(), in_spare.get(), assigned.get()};
        return all[i];
    }
};

constexpr const char* holder_names[] = {"the original", "a clone", "a copy in a spare", "an assigned copy"};

}  // namespace

// Copies hold the original's points; an edit of any of the four gives that
// one what the edit makes of a polygon of its own, and the three others
// stay as they were, still holding one run together.
TEST(SharedPoints, AnEditChangesOnlyTheHolderItIsMadeOn) {
    for (const edit& e : changes()) {
        kel_owned<kel_vpoly> alone = original(e.kind);
        ASSERT_TRUE(e.apply(*alone)) << e.name;
        const std::string edited = everything_of(*alone);
        for (int who = 0; who < 4; ++who) {
            holders h(e.kind);
            const std::string before = everything_of(*h.parent);
            for (int i = 1; i < 4; ++i) {
                ASSERT_TRUE(h.at(i)->shares_points()) << holder_names[i];
                ASSERT_EQ(h.at(i)->points(), h.parent->points()) << holder_names[i];
                ASSERT_EQ(everything_of(*h.at(i)), before) << holder_names[i];
            }
            const std::string context = std::string(e.name) + " on " + holder_names[who];
            ASSERT_TRUE(e.apply(*h.at(who))) << context;
            EXPECT_EQ(everything_of(*h.at(who)), edited) << context;
            EXPECT_NE(h.at(who)->points(), h.at((who + 1) % 4)->points()) << context;
            const kel_vector* kept = h.at((who + 1) % 4)->points();
            for (int i = 0; i < 4; ++i) {
                if (i == who) continue;
                EXPECT_EQ(everything_of(*h.at(i)), before) << context << ": " << holder_names[i];
                EXPECT_EQ(h.at(i)->points(), kept) << context << ": " << holder_names[i];
                EXPECT_TRUE(h.at(i)->shares_points()) << context << ": " << holder_names[i];
            }
            EXPECT_FALSE(h.at(who)->shares_points()) << context;
        }
    }
}

// A refused edit, or one that finds nothing to change, leaves every holder
// as it was and copies nothing: the four still hold one run.
TEST(SharedPoints, ARefusedEditCopiesNothing) {
    for (const edit& e : refusals()) {
        for (int who = 0; who < 4; ++who) {
            holders h(e.kind);
            const std::string before = everything_of(*h.parent);
            const std::string context = std::string(e.name) + " on " + holder_names[who];
            ASSERT_TRUE(e.apply(*h.at(who))) << context;
            for (int i = 0; i < 4; ++i) {
                EXPECT_EQ(everything_of(*h.at(i)), before) << context << ": " << holder_names[i];
                EXPECT_EQ(h.at(i)->points(), h.parent->points()) << context << ": " << holder_names[i];
            }
        }
    }
}

// Copies outlive their original and the original its copies, whatever the
// order they go in; a copy made again in a spare that holds the run keeps
// it; a vertex handle lives in the object that gave it.
TEST(SharedPoints, HoldersGoInAnyOrder) {
    const points outline = world_points(*original(shape::closed));
    for (int order = 0; order < 2; ++order) {
        kel_owned<kel_vpoly> parent = original(shape::closed);
        kel_owned<kel_vpoly> first(parent->clone());
        kel_owned<kel_vpoly> second(first->clone());
        ASSERT_TRUE(first && second);
        EXPECT_EQ(parent->clone_into(second.get()), second.get());
        EXPECT_EQ(second->points(), parent->points());
        if (order == 0) {
            parent.reset();
            first.reset();
            EXPECT_FALSE(second->shares_points());
            EXPECT_EQ(world_points(*second), outline);
            EXPECT_GT(second->get_surface(), 0);
        } else {
            second.reset();
            first.reset();
            EXPECT_FALSE(parent->shares_points());
            EXPECT_EQ(world_points(*parent), outline);
        }
    }

    kel_owned<kel_vpoly> parent = original(shape::plain);
    kel_owned<kel_vpoly> copy(parent->clone());
    kel_vector* handle = copy->get_handle(3);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(*handle, kel_vector(20, 20));
    parent->move_handle(3, 5, 5);
    EXPECT_EQ(*copy->get_handle(3), kel_vector(20, 20));
    EXPECT_EQ(*parent->get_handle(3), kel_vector(25, 25));
    EXPECT_EQ(copy->get_handle(3), handle) << "the same record, kept until the next call";
    EXPECT_EQ(copy->get_handle(9), nullptr);
}

// The vertex record get_handle answers belongs to its polygon alone: other
// polygons asking (on other threads too) leave it as it is, a polygon made
// into a copy in a spare starts afresh, and polygons that go take theirs
// with them while the others' stay readable.
TEST(SharedPoints, EachPolygonKeepsItsOwnVertexRecord) {
    std::vector<kel_owned<kel_vpoly>> polygons;
    std::vector<kel_vector*> records;
    for (int i = 0; i < 6; ++i) {
        polygons.push_back(make_poly({{0, 0}, {10.0 + i, 0}, {10.0 + i, 10}, {0, 10}, {0, 0}}));
        ASSERT_TRUE(polygons.back());
        records.push_back(polygons.back()->get_handle(2));
        ASSERT_NE(records.back(), nullptr);
    }
    // Every third polygon goes; the others' records still read their own
    // vertex, and a new polygon (perhaps where an old one lived) gets a
    // record of its own.
    for (int i = 0; i < 6; i += 3) polygons[std::size_t(i)].reset();
    kel_owned<kel_vpoly> newcomer = make_poly({{0, 0}, {99, 0}, {99, 99}, {0, 0}});
    ASSERT_NE(newcomer->get_handle(2), nullptr);
    EXPECT_EQ(*newcomer->get_handle(2), kel_vector(99, 0));
    for (int i = 0; i < 6; ++i) {
        if (i % 3 == 0) continue;
        EXPECT_EQ(*records[std::size_t(i)], kel_vector(10.0 + i, 0)) << i;
        EXPECT_EQ(polygons[std::size_t(i)]->get_handle(2), records[std::size_t(i)]) << i;
    }

    // A spare that had a record, made a copy: its record follows the copy.
    kel_owned<kel_vpoly> spare = make_poly({{5, 5}, {6, 5}, {6, 6}, {5, 5}});
    ASSERT_NE(spare->get_handle(1), nullptr);
    ASSERT_EQ(polygons[1]->clone_into(spare.get()), spare.get());
    EXPECT_EQ(*spare->get_handle(3), kel_vector(11, 10));
    EXPECT_EQ(*records[1], kel_vector(11, 0)) << "the original's record is its own";

    // Threads asking for the records of their own polygons, made and let go
    // as they go, read their own vertices only.
    std::vector<std::thread> threads;
    std::vector<int> wrong(4, 0);
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t, &wrong] {
            for (int round = 0; round < 200; ++round) {
                kel_owned<kel_vpoly> mine = make_poly({{0, 0}, {double(t), double(round)}, {1, 1}, {0, 0}});
                const kel_vector* vertex = mine ? mine->get_handle(2) : nullptr;
                if (!vertex || !(*vertex == kel_vector(double(t), double(round)))) ++wrong[std::size_t(t)];
            }
        });
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(wrong, std::vector<int>(4, 0));
}

// An arrow's copy holds the arrow's outline; rebuilt or moved, it has an
// outline of its own and the arrow keeps its.
TEST(SharedPoints, AnArrowCopyRebuildsAlone) {
    kel_owned<kel_varrow> arrow = kel_make<kel_varrow>();
    ASSERT_TRUE(arrow);
    arrow->set_shape({0, 0}, {10, 0}, 0.5, 1, 2, 1, 2, 0.2);
    const points outline = world_points(*arrow);
    ASSERT_GT(outline.size(), 8u);
    kel_owned<kel_varrow> copy(arrow->clone());
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->points(), arrow->points());
    copy->set_points({0, 0}, {0, 10});
    EXPECT_NE(world_points(*copy), outline);
    EXPECT_EQ(world_points(*arrow), outline);
    kel_owned<kel_varrow> moved(arrow->clone());
    ASSERT_TRUE(moved);
    moved->move_to({5, 5});
    EXPECT_NE(moved->points(), arrow->points());
    EXPECT_DOUBLE_EQ(moved->bounds.min.x, 5);
    EXPECT_EQ(world_points(*arrow), outline);
    EXPECT_EQ(arrow->start_point, kel_vector(0, 0));
}

// A module's result on one thread and a view's copy of it on another: the
// worker edits some copies and lets all of them go while this thread reads
// the originals and lets them go. Every holder reads its own points to the
// end (the sanitizers watch the run's count and the reads).
TEST(SharedPoints, HoldersOnTwoThreads) {
    constexpr int objects = 400;
    kel_owned<kel_vect_list> map = kel_make<kel_vect_list>();
    ASSERT_TRUE(map);
    // The areas of the outlines, and of those whose third vertex the worker
    // moves, measured on polygons of their own.
    std::vector<double> areas, moved;
    for (int i = 0; i < objects; ++i) {
        const double x = i;
        const points outline = {{x, 0}, {x + 1, 0}, {x + 1, 1 + x / 100}, {x, 1}, {x, 0}};
        kel_owned<kel_vpoly> p = make_poly(outline);
        kel_owned<kel_vpoly> alone = make_poly(outline);
        alone->move_handle(3, 0.5, 0.5);
        areas.push_back(p->compute_surface());
        moved.push_back(alone->compute_surface());
        ASSERT_TRUE(map->append_object(p.release()));
    }
    kel_vect_list* view_copy = map->clone();
    ASSERT_TRUE(view_copy);
    ASSERT_EQ(view_copy->count(), static_cast<std::uint32_t>(objects));

    bool worker_ok = true;
    std::thread worker([&] {
        int i = 0;
        for (kel_vect_object* o : *view_copy) {
            auto* p = static_cast<kel_vpoly*>(o);
            if (i % 2 == 0) p->move_handle(3, 0.5, 0.5);
            const double expected = (i % 2 == 0 ? moved : areas)[static_cast<std::size_t>(i)];
            if (std::abs(p->compute_surface() - expected) > 1e-9) worker_ok = false;
            ++i;
        }
        view_copy->delete_all();
        kel_object::discard(view_copy);
    });
    bool reader_ok = true;
    for (int round = 0; round < 3; ++round) {
        int i = 0;
        for (kel_vect_object* o : *map) {
            if (std::abs(static_cast<kel_vpoly*>(o)->compute_surface() - areas[static_cast<std::size_t>(i)]) > 1e-9)
                reader_ok = false;
            ++i;
        }
    }
    map->delete_all();
    worker.join();
    EXPECT_TRUE(worker_ok);
    EXPECT_TRUE(reader_ok);
}

}  // namespace vpoly_sharing_test

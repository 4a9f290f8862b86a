/*
 * Exercises the two phases of making an object: kel_create runs the constructors, then
 * on_constructed, and gives null when either phase fails. Constructors report failure by setting
 * the shared valid flag to false, and the chain of levels writes its steps to one journal that the
 * tests compare with the expected order. An object that fails goes through clear and then its
 * destructor. The last test measures the time between two clock stamps.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/system/object.h"

namespace {

std::vector<std::string> journal;

// A three-level constructor chain whose levels can each fail.
struct level_a : virtual kel_object {
    explicit level_a(bool ok) {
        journal.push_back("a");
        if (!ok) valid = false;
    }
};
struct level_b : level_a {
    level_b(bool ok_a, bool ok_b) : level_a(ok_a) {
        // The return leaves only this constructor's body, so level_c's body still runs: with ok_a
        // false the journal gets "a" and "c" but no "b".
        if (!valid) return;  // depends on a
        journal.push_back("b");
        if (!ok_b) valid = false;
    }
};
struct level_c : level_b {
    level_c(bool ok_a, bool ok_b, bool ok_c) : level_b(ok_a, ok_b) {
        journal.push_back("c");
        // The levels only ever write false here, so a later level that succeeds leaves an earlier
        // failure standing.
        if (!ok_c) valid = false;
    }
    void clear() override { journal.push_back("clear"); }
    ~level_c() override { journal.push_back("destroy"); }
    kel_object* on_constructed() override {
        journal.push_back("constructed");
        if (!second_phase_ok) return nullptr;
        return this;
    }
    // Static because on_constructed runs inside kel_create, before the caller has an object on
    // which to set it.
    static inline bool second_phase_ok = true;
};

}  // namespace

TEST(Object, ConstructionChainWithFailingLevels) {
    struct row {
        bool a, b, c;
        bool created;
        std::vector<std::string> steps;
    };
    const row rows[] = {
        {true, true, true, true, {"a", "b", "c", "constructed"}},
        // The middle level fails: the third still runs but cannot make the
        // object valid again.
        {true, false, true, false, {"a", "b", "c", "clear", "destroy"}},
        // The first fails: the second skips its dependent acquisition.
        {false, true, true, false, {"a", "c", "clear", "destroy"}},
        {true, true, false, false, {"a", "b", "c", "clear", "destroy"}},
    };
    for (const row& r : rows) {
        journal.clear();
        level_c* object = kel_create<level_c>(r.a, r.b, r.c);
        EXPECT_EQ(object != nullptr, r.created);
        if (object)
            kel_object::discard(object);
        else
            EXPECT_EQ(journal, r.steps);
    }
}

TEST(Object, FailedSecondPhaseDiscardsTheObject) {
    journal.clear();
    level_c::second_phase_ok = false;
    level_c* object = kel_create<level_c>(true, true, true);
    // Put back at once, so that later tests creating a level_c get their object.
    level_c::second_phase_ok = true;
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"a", "b", "c", "constructed", "clear", "destroy"}));
}

TEST(Object, DiscardClearsBeforeDeletingAndReturnsNull) {
    journal.clear();
    level_c* object = kel_create<level_c>(true, true, true);
    ASSERT_NE(object, nullptr);
    // Drops the construction steps so that the next comparison sees those of discard alone.
    journal.clear();
    EXPECT_EQ(kel_object::discard(object), nullptr);
    EXPECT_EQ(journal, (std::vector<std::string>{"clear", "destroy"}));
    EXPECT_EQ(kel_object::discard(nullptr), nullptr);
}

TEST(Object, DefaultHooksAndKeys) {
    kel_owned<kel_object> object = kel_make<kel_object>();
    ASSERT_TRUE(object);
    EXPECT_EQ(object->reserved_hook_a(), 0);
    EXPECT_FALSE(object->reserved_hook_b(nullptr, nullptr));
    EXPECT_EQ(object->key_bytes(), nullptr);
    EXPECT_EQ(object->key_size(), 0u);
    EXPECT_EQ(object->on_constructed(), object.get());
}

TEST(Clock, MillisecondsBetweenStamps) {
    kel_clock start;
    // Longer than a second, so the stamps differ in their seconds and the result must combine both
    // fields: from 10 s 700 ms to 12 s 200 ms is 2000 + 200 - 700 = 1500.
    kel_sleep_ms(1500);
    kel_clock later;
    bool earlier = true;
    const std::uint32_t ms = start.ms_until(later, &earlier);
    EXPECT_FALSE(earlier);
    EXPECT_GE(ms, 1500u);
    EXPECT_LT(ms, 3000u);

    EXPECT_EQ(later.ms_until(start, &earlier), 0u);
    EXPECT_TRUE(earlier);

    EXPECT_LT(later.milliseconds, 1000);
    EXPECT_GE(later.seconds, start.seconds);
    EXPECT_GT(start.seconds, 1600000000);  // a real wall-clock stamp
}

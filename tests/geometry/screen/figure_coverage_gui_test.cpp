// The store of figures' pixel shares forgets everything once it holds more
// than it may, whatever filled it.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "geometry/screen/figure_coverage.h"

namespace {

// Shares kept straight away, with no look-up before (the table of figures
// met is made at the first look-up): the next drawing still finds the
// store over its limit and empties it, and the figure is met anew.
TEST(FigureCoverageCache, EmptiesItselfWhenFullEvenBeforeAnyLookUp) {
    kel_figure_coverage_cache store(4096);
    const std::vector<std::int32_t> key{0, 0, 600, 400, 0, 1, 0, 4, 10, 10, 70, 10, 70, 70, 10, 70};
    const std::uint64_t hash = kel_figure_coverage_cache::hash_of(key);
    auto coverage = std::make_shared<kel_figure_coverage>();
    coverage->x = coverage->y = 10;
    coverage->width = coverage->height = 60;
    coverage->fill.assign(60 * 60, 255);
    store.keep(key, hash, coverage);
    ASSERT_EQ(store.figures(), 1u);
    ASSERT_GT(store.bytes(), 4096u * 7 / 8);

    store.begin_drawing();
    EXPECT_EQ(store.figures(), 0u);
    EXPECT_EQ(store.bytes(), 0u);
    bool seen = true;
    EXPECT_EQ(store.find(key, hash, seen), nullptr);
    EXPECT_FALSE(seen);
}

}  // namespace

// Messages that say a count of something. Each has two keys in every
// language of the catalogue, the text for a count of 1 and the text for
// any other count ("dat_not_numbers_one", "1 text in the number column is
// not a number", beside "dat_not_numbers", "%d texts ... are not
// numbers"); the caller names both and formats the count into the text
// this chooses.
#pragma once

#include <cstdint>

// `one` for a count of 1, `other` for every other count.
constexpr const char* kel_count_key(std::int64_t count, const char* one, const char* other) {
    return count == 1 ? one : other;
}

// The picture files of the image object tests, and a file's bytes.
#pragma once

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "tests/support/fixtures.h"

namespace geometry_test {

// A file of tests/fixtures/geometry/images.
inline std::string image_fixture(const std::string& name) {
    return ostrel_test::fixture_file(std::string("geometry/images/") + name);
}

// The file's bytes; none when it cannot be read.
inline std::vector<std::uint8_t> bytes_of(const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace geometry_test

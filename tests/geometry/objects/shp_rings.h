// The rings of a polygon shapefile (".shp" main file), in file order, for
// the tests that compare polygons of real maps with reference values. Only
// what those files use is read: the file header, then records of shape
// type 5 (polygon) or 0 (null shape). Big-endian record headers,
// little-endian contents.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#ifdef OSTREL_FIXTURES
#include "tests/support/fixtures.h"
#endif

namespace shp_test {

struct ring {
    std::vector<double> x, y;
};

// One entry per record; a null shape has no rings. Empty on a read error.
inline std::vector<std::vector<ring>> read_polygon_records(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<unsigned char> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    auto big32 = [&](std::size_t at) {
        return static_cast<std::int32_t>(std::uint32_t{data[at]} << 24 | std::uint32_t{data[at + 1]} << 16 |
                                         std::uint32_t{data[at + 2]} << 8 | std::uint32_t{data[at + 3]});
    };
    auto little32 = [&](std::size_t at) {
        return static_cast<std::int32_t>(std::uint32_t{data[at]} | std::uint32_t{data[at + 1]} << 8 |
                                         std::uint32_t{data[at + 2]} << 16 | std::uint32_t{data[at + 3]} << 24);
    };
    auto little64f = [&](std::size_t at) {
        std::uint64_t bits = 0;
        for (int k = 7; k >= 0; --k) bits = bits << 8 | data[at + static_cast<std::size_t>(k)];
        double v;
        std::memcpy(&v, &bits, sizeof v);
        return v;
    };

    std::vector<std::vector<ring>> records;
    if (data.size() < 100 || big32(0) != 9994 || little32(32) != 5) return records;
    std::size_t pos = 100;
    while (pos + 8 <= data.size()) {
        const std::size_t length = 2 * static_cast<std::size_t>(big32(pos + 4));
        const std::size_t body = pos + 8;
        pos = body + length;
        if (pos > data.size()) return {};
        records.emplace_back();
        if (little32(body) == 0) continue;
        if (little32(body) != 5) return {};
        const auto parts = static_cast<std::size_t>(little32(body + 36));
        const auto points = static_cast<std::size_t>(little32(body + 40));
        const std::size_t xy = body + 44 + 4 * parts;
        if (xy + 16 * points > pos) return {};
        for (std::size_t k = 0; k < parts; ++k) {
            const auto first = static_cast<std::size_t>(little32(body + 44 + 4 * k));
            const std::size_t last = k + 1 < parts ? static_cast<std::size_t>(little32(body + 48 + 4 * k)) : points;
            ring r;
            for (std::size_t i = first; i < last && i < points; ++i) {
                r.x.push_back(little64f(xy + 16 * i));
                r.y.push_back(little64f(xy + 16 * i + 8));
            }
            records.back().push_back(std::move(r));
        }
    }
    return records;
}

#ifdef OSTREL_FIXTURES
// The same for a fixture: a read error fails the running test, naming the
// file. (Benchmarks, which have no test to fail, read the records and say
// themselves what is missing.)
inline std::vector<std::vector<ring>> read_polygon_rings(const std::string& path) {
    std::vector<std::vector<ring>> records = read_polygon_records(path);
    (void)ostrel_test::fixture_loaded(!records.empty(), path);
    return records;
}
#endif

}  // namespace shp_test

// Helpers of the text map reader tests: a reader run over bytes in memory,
// its objects described in one line each, fixture files and tables.
#pragma once

#include <cmath>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/io/store.h"
#include "geometry/objects/vpoly.h"
#include "tests/mapfiles/mapfiles_support.h"
#include "tests/support/fixtures.h"

namespace text_readers_test {

using namespace mapfiles_test;

struct outcome {
    owned_list list;
    std::vector<std::string> messages;
    std::string details;
};

// Runs read(store) of a fresh reader of type R over the bytes.
template <typename R, typename Read>
outcome run_reader(const std::string& bytes, Read read) {
    outcome o;
    kel_owned<R> reader = kel_make<R>();
    kel_owned<kel_astore> store = kel_make<kel_astore>();
    static const char none = 0;
    if (!reader || !store ||
        !store->open_read_memory(bytes.empty() ? &none : bytes.data(), static_cast<std::uint32_t>(bytes.size())))
        std::abort();
    o.list.reset(read(*reader, store.get()));
    o.messages = messages(*reader);
    o.details = details(*reader);
    (void)store->close();
    return o;
}

inline std::string number(double v) {
    std::ostringstream s;
    s << v;
    return s.str();
}

// "P id/name (x y) (x y) ..." for a polyline or polygon, "p id/name (x y)"
// for a point.
inline std::string describe(const kel_vect_object* o) {
    std::string out;
    auto point = [](const kel_vector& v) { return " (" + number(v.x) + " " + number(v.y) + ")"; };
    if (o->is_poly()) {
        const auto* p = static_cast<const kel_vpoly*>(o);
        out = "P " + id_of(o) + "/" + name_of(o);
        for (std::uint32_t i = 0; i < p->count(); ++i) out += point(p->get_point(i));
    } else if (o->is_point()) {
        out = "p " + id_of(o) + "/" + name_of(o) + point(o->get_anchor_point());
    } else {
        out = "?";
    }
    return out;
}

inline std::vector<std::string> describe(const kel_vect_list* list) {
    std::vector<std::string> out;
    for (const kel_vect_object* o : objects(list)) out.push_back(describe(o));
    return out;
}

inline std::string fixture(const std::string& name) {
    return ostrel_test::fixture_bytes(ostrel_test::fixture_file("mapfiles_text/" + name));
}

// The rows of a tab-separated table, title line left out.
inline std::vector<std::vector<std::string>> table(const std::string& name) {
    std::vector<std::vector<std::string>> rows;
    std::istringstream in(fixture(name));
    std::string line;
    std::getline(in, line);
    while (std::getline(in, line)) {
        std::vector<std::string> cells;
        std::istringstream cut(line);
        std::string cell;
        while (std::getline(cut, cell, '\t')) cells.push_back(cell);
        rows.push_back(cells);
    }
    return rows;
}

// The same text with every LF replaced by the given line end.
inline std::string with_line_ends(const std::string& text, const std::string& end) {
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += end;
        else
            out += c;
    }
    return out;
}

}  // namespace text_readers_test

// The rows of a matrix source (a pair key "A>B" and its value, row after
// row) joined to the pairs of a map's entities, as the data module fills a
// numeric or a quantified matrix.
//
// Model. The entities are given by their identifiers (null for an entity
// without one), in entity-list order; an entity's place in that list is
// its position. Keys and identifiers match when their texts are the same
// characters (compared in UTF-8, whatever charset each carries). A key
// names the pair (a, b) when it splits at one of its ">" into the
// identifier of a and the identifier of b: "x>y>z" names (x, y>z) and
// (x>y, z) when the map has all four, and two entities of one identifier
// each make their own pairs. Of the rows of one key the last is kept (the
// first for a database, as the caller says), a row without value
// included: its pairs then get no value.
//
// Rows are added one at a time as the source reads them (nothing of a row
// is kept but its pairs' positions, its number and its value); kept()
// then gives each pair named once, in entity order (the first entity's
// position, then the second's), with the value of its kept row.
//
// Failure. The constructor, add and kept throw std::bad_alloc when memory
// runs out; the object is then to be dropped.
//
// Threads. The caller's: the data module's compute on the worker.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "modules/input/dat/dat_keys.h"

class kel_string;

class tq_dat_pair_rows {
public:
    tq_dat_pair_rows(const std::vector<const kel_string*>& ids, bool first_wins);

    // A row of the source (its 1-based number, ascending from row to row),
    // its key in UTF-8 and its value, if it has one. True when the key
    // names at least one pair of the entities.
    bool add(std::string_view key, std::uint32_t row, bool has_value, double value);

    struct pair {
        std::uint32_t first = 0;   // the entities' positions
        std::uint32_t second = 0;  //
        std::uint32_t row = 0;     // the kept row
        bool has_value = false;
        double value = 0;
    };
    // The pairs with their kept rows, in entity order; the rows added are
    // let go.
    [[nodiscard]] std::vector<pair> kept();

private:
    // The positions of the entities of an identifier text, found by that
    // text: by_text_[group_start_[g - 1] .. group_start_[g]) for the
    // number g that ids_ gives the text.
    tq_dat_keys ids_;
    std::vector<std::uint32_t> by_text_;
    std::vector<std::uint32_t> group_start_;
    bool first_wins_;
    std::vector<pair> pairs_;
};

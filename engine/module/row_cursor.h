// The data sheet's walk down a module's entity list.
//
// Model. The sheet asks for its rows one after the other, so the cursor
// keeps the node of the last row it gave: row n + 1 after row n is one
// step, the same row again none, any other row a seek from the list's
// head. The cursor also keeps which list it walked and that list's change
// count: a list replaced, or changed since (a node linked, unlinked or
// moved), is sought again instead of walked from a node that may be gone.
//
// Failure. A row outside 1..count, or no list, answers null and leaves the
// cursor empty.
//
// Threads. The sheet's (the interface thread, between commands).
#pragma once

#include <cstdint>

class kel_list;
struct kel_list_node;

class tq_row_cursor {
public:
    // The node of row `row` (1-based) of `list`, null outside its rows.
    [[nodiscard]] kel_list_node* at(const kel_list* list, std::uint32_t row);
    void reset() { *this = tq_row_cursor(); }

private:
    const kel_list* list_ = nullptr;
    std::uint64_t changes_ = 0;
    kel_list_node* node_ = nullptr;
    std::uint32_t row_ = 0;
};

// The name records of one pass over a map's objects, one per text: each
// object whose name has the text of a record met before takes that record,
// its own going with its last holder, so that a column whose texts repeat
// (categories, codes, numbers) holds each text once, not once per object.
// Records never change, so every object reads what a record of its own
// would hold.
//
// Model. An open table of the records with their hashes (a slot is read
// without the record unless the hashes agree), at most half full. The
// table borrows the records: they live as long as the objects holding them
// (the table is dropped before the objects can go).
//
// Failures. When the table cannot grow (memory), the names after are left
// as they are: every object keeps the record it has.
//
// Threads. One table per thread: a reader that reads on several threads
// gives each its own, and the final pass shares the records across them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

class kel_gname;
class kel_string;
class kel_vect_object;

class kel_name_records {
public:
    // The object's name: the record of an earlier equal text (the object's
    // own cell takes it: a group passes a name on to its members, which
    // keep theirs), else its own kept for the objects after it. An empty
    // name is left alone.
    void share(kel_vect_object& object);
    // The record of a text met before (same units, same charset); null for
    // a text not met, or empty.
    const kel_gname* find(const kel_string& text) const;

private:
    struct slot {
        std::uint64_t hash = 0;
        const kel_gname* record = nullptr;
    };
    static std::uint64_t hash_of(const kel_string& text);
    static bool same_text(const kel_string& a, const kel_string& b);
    bool grow();

    std::vector<slot> slots_;
    std::size_t used_ = 0;
    bool full_ = false;
};

// A group of modules owned by a test: it deletes its modules when the test
// ends. The engine's tests and those of the modules share it.
#pragma once

#include <cstdint>
#include <cstdlib>

#include "base/system/object.h"
#include "base/text/error.h"
#include "base/tree/data_tree.h"
#include "engine/group/mod_group.h"

struct owned_group {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    dg_mod_group* operator->() const { return group.get(); }
    dg_mod_group* get() const { return group.get(); }
};

// A tree through its text form, as a document keeps it: the tree read
// back (the caller's), null when the write or the read fails.
inline kel_data_tree* through_text(kel_data_tree* tree) {
    unsigned char* bytes = nullptr;
    std::int32_t length = 0;
    kel_error errors;
    if (!tree || !tree->write_memory(&bytes, &length, &errors)) return nullptr;
    kel_data_tree* back = kel_data_tree_read_memory(bytes, static_cast<std::uint32_t>(length), &errors);
    std::free(bytes);
    return back;
}

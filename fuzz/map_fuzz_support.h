// What the map reader fuzz targets share: the library tables they need, a
// check that stops the run with the target's name and the broken promise,
// and a list that deletes its objects with itself.
#pragma once

#include <errno.h>

#include <cstdio>
#include <cstdlib>

#include "base/graphics/color.h"
#include "base/system/object.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "geometry/objects/vect_list.h"

inline bool fuzz_set_up_tables() {
    return kel_create_charset_tables() && kel_create_string_pool() && kel_color_pool_init();
}

inline void check(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, what);
    std::abort();
}

struct owned_list {
    explicit owned_list(kel_vect_list* l) : list(l) {}
    ~owned_list() {
        if (!list) return;
        list->delete_all();
        kel_object::discard(list);
    }
    owned_list(const owned_list&) = delete;
    owned_list& operator=(const owned_list&) = delete;
    kel_vect_list* list;
};

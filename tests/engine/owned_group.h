// A group of modules owned by a test: it deletes its modules when the test
// ends. The engine's tests and those of the modules share it.
#pragma once

#include "base/system/object.h"
#include "engine/group/mod_group.h"

struct owned_group {
    kel_owned<dg_mod_group> group = kel_make<dg_mod_group>();
    dg_mod_group* operator->() const { return group.get(); }
    dg_mod_group* get() const { return group.get(); }
};

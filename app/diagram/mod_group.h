// The application's module group: the module group of the engine under a
// class of its own, which the document's and the libraries' diagrams make
// for their workers. It changes nothing of the group's behaviour.
#pragma once

#include "engine/group/mod_group.h"

class tq_mod_group : public dg_mod_group {
public:
    tq_mod_group() = default;
};

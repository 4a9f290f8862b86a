// The order of a module's inputs, as the panels that let the user reorder
// them (dragging rows of a list) give it back to the module: each listed
// parent is moved behind the ones listed above it.
//
// A listed module that is no parent of the module is passed over; the
// parents not listed end up after the listed ones, in their order. The
// caller holds the worker idle: the module's links change.
#pragma once

#include <span>

class kel_graph;

void tq_move_inputs_into_order(kel_graph& module, std::span<const kel_graph* const> order);

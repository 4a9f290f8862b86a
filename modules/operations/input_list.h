// The input list of a formula module's panel (a kel_listdrop whose rows
// the user drags into a new order): one row per entry (input_order.h),
// labelled with its letter and its module's name, the row's data its
// module. GUI thread only.
#pragma once

#include <span>
#include <vector>

#include "modules/operations/input_order.h"

class kel_listdrop;

// Shows the entries, in order.
void tq_show_input_entries(kel_listdrop& list, std::span<const tq_input_entry> entries);
// The entries in the order of the list's rows now, each row's module with
// its name among `known` (empty when it is none of them).
std::vector<tq_input_entry> tq_input_entries_in_list(const kel_listdrop& list, std::span<const tq_input_entry> known);

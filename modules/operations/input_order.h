// The inputs of a formula module as its panel lists them (the filter and
// the free operations): one entry per input, in the module's input order
// when the panel loads, each keeping its module. The letter of an entry is
// that of its position (64 + n: A, B, ...), whatever order the user drags
// the entries into; the module's inputs follow the entries only when the
// panel is applied.
//
// Failures: none; an entry whose module is no input of the module any more
// is passed over.
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

class kel_graph;

struct tq_input_entry {
    std::string name;                   // the input module's name, UTF-8
    const kel_graph* module = nullptr;  // compared with the inputs only
};

// Entry n's label (n from 1): the letter of code 64 + n, " : ", the name.
std::string tq_input_entry_label(std::size_t position, const std::string& name);
// The labels of the entries, in order.
std::vector<std::string> tq_input_entry_labels(std::span<const tq_input_entry> entries);
// The parents of the module, in order, as entries.
std::vector<tq_input_entry> tq_input_entries_of(const kel_graph& module);
// Moves the module's inputs into the order of the entries: entry e's module
// becomes input e. The diagram's worker must be idle.
void tq_reorder_inputs(kel_graph& module, std::span<const tq_input_entry> entries);

// The hierarchical classification panel without windows: the controls as
// read from the working tree and written back, the number of tree nodes
// the dendrogram draws, and what the panel reads of the module.
//
// Load: the criterion item 0 .. 4 for `cah_type` 701 .. 704 and anything
// else (Ward); the check box from `center_matrix`; the class and axis
// texts from `class_nb` and `axis_nb` in decimal; N, P and the factor flag
// from `ind_nb`, `var_nb` and `acp_dad`. Apply: `cah_type` = 701 + item,
// `center_matrix`, and `class_nb`, `axis_nb` and `draw_nb` from their texts
// only where the whole text is an unsigned decimal number ("3x", "-3" and
// "2.5" leave the node as it was).
#pragma once

#include <cstdint>
#include <string>

class kel_data_tree;

// The drawn-node choices of the panel's combo box.
inline constexpr const char* tq_cah_drawn_choices[] = {"3", "5", "7", "9", "11", "13", "15", "17", "19", "21"};

struct tq_cah_form {
    int criterion_item = 4;
    bool centre = true;
    std::string class_text = "6";
    std::string axis_text = "1";
    std::string drawn_text = "3";
    // Read only.
    std::uint32_t individuals = 0;
    std::uint32_t variables = 0;
    bool from_factor_analysis = false;
    std::int32_t drawn_nodes = 11;
};

// The form of the tree (keys absent keep the form's defaults).
tq_cah_form tq_cah_read_form(const kel_data_tree* tree);
// Writes the form into the tree; false when memory runs out.
[[nodiscard]] bool tq_cah_write_form(kel_data_tree* tree, const tq_cah_form& form);
// The nodes the dendrogram draws for a module with results: `draw_nb`,
// limited to 2N - 1.
std::int32_t tq_cah_drawn_count(std::uint32_t individuals, std::int32_t draw_nb);
// The criterion label's catalogue key of a radio item (0 .. 4).
const char* tq_cah_criterion_key(int item);

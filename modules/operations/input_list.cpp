/*
 * Fills the list with one row per entry, each carrying its module pointer, and reads the user's
 * order back through those pointers rather than the labels.
 */
#include "modules/operations/input_list.h"

#include "base/text/string.h"
#include "widgets/lists/listdrop.h"

void tq_show_input_entries(kel_listdrop& list, std::span<const tq_input_entry> entries) {
    const std::vector<std::string> labels = tq_input_entry_labels(entries);
    list.set_item_count(static_cast<std::uint32_t>(labels.size()));
    for (std::size_t i = 0; i < labels.size(); ++i) {
        kel_string label(labels[i].c_str());
        // Rows count from 1 and entries from 0, so entry 0 goes to row 1.
        list.set_item(static_cast<std::uint32_t>(i + 1), &label, const_cast<kel_graph*>(entries[i].module));
    }
    list.refresh_items();
}

std::vector<tq_input_entry> tq_input_entries_in_list(const kel_listdrop& list, std::span<const tq_input_entry> known) {
    std::vector<tq_input_entry> order;
    const auto n = static_cast<std::uint32_t>(list.GetItemCount());
    for (std::uint32_t i = 1; i <= n; ++i) {
        const auto* module_of_row = static_cast<const kel_graph*>(list.get_item_data(i));
        std::string name;
        // The scan runs past a match: if a module occurs twice among known, the last name wins.
        for (const tq_input_entry& e : known)
            if (e.module == module_of_row) name = e.name;
        order.push_back({name, module_of_row});
    }
    return order;
}

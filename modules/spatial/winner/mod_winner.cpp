/*
 * Finds, for each map object, which input column holds the largest value and stores the answer as
 * a numbered class with a text label. Compute first collects the parents' columns, insisting that
 * they share one map and one entity list, then scans the objects position by position, and finally
 * copies the labels into the module's own strings. The scan polls for a stop request, and a stop
 * or a failed allocation clears the partial results. The sheet functions at the end read what
 * compute left behind.
 */
#include "modules/spatial/winner/mod_winner.h"

#include <algorithm>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

#include "base/containers/list.h"
#include "base/graphics/vector.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"

namespace {

// One input column: its name and its values with their flags.
struct winner_column {
    std::string name;
    tq_values_view values;
};

}  // namespace

tq_mod_winner::tq_mod_winner(dg_mod_group* group) : tq_mod_gen(group) {
    set_codes(dg_family::processing, dg_module_type::winner);
    // The map comes from the parents and must not be freed here, whereas the classes, texts and
    // flags are allocated by compute.
    map_owned = false;
    classes_owned = texts_owned = unavailable_owned = true;
    value_type = dg_code(dg_data_type::qualitative);
    sort_type = dg_code(dg_data_type::qualitative);
    if (!set_name(kel_message_text("mod_winner_key"))) valid = false;
}

void tq_mod_winner::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::qualitative);
    set_port_counts(dg_data_type::numeric, 0, dg_unlimited);
    set_input_totals(1, 100);
}

bool tq_mod_winner::compute() {
    clear_results();
    progress = 0;
    const kel_vect_list* map = nullptr;
    const kel_list* entities = nullptr;
    tq_results_view first;
    std::vector<winner_column> columns;
    for (tq_mod_gen* parent : parent_modules()) {
        const tq_results_view in = parent->results();
        const kel_vect_list* parent_map = in.map().list();
        const kel_list* parent_entities = in.entities().list();
        // The first parent sets the reference that the others are compared with; its own
        // comparison below is then trivially met, leaving only the null and filled tests.
        if (columns.empty()) {
            map = parent_map;
            entities = parent_entities;
            first = in;
        }
        const tq_values_view values = in.values();
        // Pointers are compared, not contents: two equal maps held in different objects are
        // refused, since one position must mean the same entity in every column.
        if (!parent_map || !parent_entities || parent_map != map || parent_entities != entities || !values.filled()) {
            add_error("err_mod_input_not_set");
            return false;
        }
        const kel_string* name = parent->get_name();
        columns.push_back({name ? name->to_utf8() : std::string(), values});
    }
    if (columns.empty()) {
        add_error("err_mod_input_not_set");
        return false;
    }
    pass_on_map(first);
    const std::uint32_t n = map->count();
    // Computed in double because the product can pass 32 bits: 50 million objects with 100 columns
    // make 5 billion steps.
    const double total = double(n) * double(columns.size());
    bool stopped = false;
    try {
        output_unavailable = new_array<std::uint8_t>(n);
        output_classes = new_array<std::int32_t>(n);
        // A null array is an error only when there is something to store; an empty map goes
        // through and succeeds with no classes.
        if (n > 0 && (!output_unavailable || !output_classes)) throw std::bad_alloc();
        unavailable_count = class_count = n;
        std::vector<std::string> labels;
        std::unordered_map<std::string, std::int32_t> numbers;
        std::vector<std::size_t> winners;
        winners.reserve(columns.size());
        std::string label;
        double done = 0;
        for (std::uint32_t p = 1; p <= n && !stopped; ++p) {
            const tq_map_position at(p);
            winners.clear();
            double t = 0;
            for (std::size_t k = 0; k < columns.size(); ++k) {
                // Counted before the column may be passed over, so the progress reaches 100 even
                // with many missing values.
                done += 1;
                progress = done / total * 100;
                const tq_values_view& values = columns[k].values;
                if (!values.contains(at) || !values.is_available(at)) continue;
                const double v = values[at];
                // With values 5, 7 and 7 in columns A, B and C, A starts the set, B replaces it
                // and C joins, giving the label "B = C".
                if (winners.empty()) {
                    winners.push_back(k);
                    t = v;
                } else if (v > t) {
                    winners.assign(1, k);
                    t = v;
                } else if (kel_nearly_equal(t, v, t)) {
                    winners.push_back(k);
                }
                if ((stopped = is_stop_requested())) break;
            }
            // Leaves before a half-read object is given a class.
            if (stopped) break;
            if (winners.empty()) {
                output_unavailable[at.index()] = 1;
                continue;
            }
            label.clear();
            for (std::size_t w = 0; w < winners.size(); ++w) {
                if (w > 0) label += " = ";
                label += columns[winners[w]].name;
            }
            // The number is one more than the labels known so far and is kept only if the label is
            // new. Objects labelled A, "B = C", A get classes 1, 2, 1.
            auto [it, fresh] = numbers.emplace(label, std::int32_t(labels.size()) + 1);
            if (fresh) labels.push_back(label);
            output_classes[at.index()] = it->second;
        }
        if (!stopped) {
            output_texts = new_array<kel_string*>(std::uint32_t(labels.size()));
            if (!labels.empty() && !output_texts) throw std::bad_alloc();
            text_count = std::uint32_t(labels.size());
            // Slot c holds the text of class c + 1, which get_class_label relies on.
            for (std::size_t c = 0; c < labels.size(); ++c) {
                output_texts[c] = kel_create<kel_string>();
                if (!output_texts[c] || !output_texts[c]->set_utf8(labels[c].c_str())) throw std::bad_alloc();
            }
        }
    } catch (const std::bad_alloc&) {
        clear_results();
        return false;
    }
    if (stopped) {
        clear_results();
        return false;
    }
    progress = 100;
    return true;
}

const void* tq_mod_winner::get_value(std::uint32_t row) { return sheet_class(row); }

std::int16_t tq_mod_winner::get_class_count() {
    // Every label is a class the sheet and the representations show.
    return static_cast<std::int16_t>(std::min<std::uint32_t>(output_texts ? text_count : 0, 32767));
}

// An index out of range, such as class 0, gives a new string with no label copied into it; null
// comes back only when that string cannot be created. Class 1 reads slot 0.
kel_string* tq_mod_winner::get_class_label(std::int16_t class_index) {
    kel_string* label = kel_create<kel_string>();
    if (!label || class_index < 1 || std::uint32_t(class_index) > text_count || !output_texts ||
        !output_texts[class_index - 1])
        return label;
    (void)label->assign(output_texts[class_index - 1]);
    return label;
}

/*
 * Turns class thresholds into legend texts and merges them with the user's own labels.
 * tq_complete_class_labels comes first: it counts the slots, notes how many the user filled and
 * stores computed labels in the rest. The slots it answers then steer tq_legend_add_class_texts,
 * which needs the given count to tell user texts from stored computed ones. Qualities take a
 * separate path that draws on names instead of thresholds.
 */
#include "modules/area/prj/class_labels.h"

#include <algorithm>

#include "base/text/string.h"
#include "modules/area/prj/legend_tree.h"

namespace {

// The text of a 1-based bound, rounded as all the bounds need; false when
// it is missing or memory runs out.
bool bound_text(const tq_class_label_source& source, std::uint32_t bound, bool automatic, kel_string& out) {
    if (!source.thresholds || bound < 1 || bound > source.threshold_count) return false;
    const int digits =
        automatic ? tq_legend_significant_digits({source.thresholds, source.threshold_count}) : tq_legend_most_digits;
    return tq_legend_number_text(source.thresholds[bound - 1], automatic, source.digits_before, source.digits_after,
                                 out, digits);
}

}  // namespace

kel_owned<kel_string> tq_class_slot_label(const tq_class_label_source& source, const tq_class_slots& slots,
                                          std::uint32_t slot, bool automatic) {
    kel_owned<kel_string> lower = kel_make<kel_string>();
    if (!lower) return nullptr;
    if (slots.between) {
        if (!bound_text(source, slot, automatic, *lower)) lower->clear();
        return lower;
    }
    kel_string upper;
    if (!bound_text(source, slot, automatic, *lower) || !bound_text(source, slot + 1, automatic, upper)) {
        // The lower text may already be written when the upper bound is missing: with 3
        // thresholds, class 3 has bound 3 but no bound 4. Clearing keeps half a label from
        // showing.
        lower->clear();
        return lower;
    }
    return kel_owned<kel_string>(tq_make_class_label(source.form, lower.get(), &upper, slot == slots.highest));
}

tq_class_slots tq_complete_class_labels(const tq_class_label_source& source, std::uint32_t classes, tq_text_list& user,
                                        std::uint32_t highest) {
    tq_class_slots slots;
    slots.classes = classes;
    slots.highest = highest ? highest : classes;
    slots.between = source.form == tq_class_label_form::between;
    slots.count = slots.between ? classes + 1 : classes;
    // Taken before the list grows, or the new entries would pass for user labels. With 4 classes
    // between the symbols there are 5 slots; a user list of 3 gives 3 here, and slots 4 and 5 are
    // computed.
    slots.given = source.auto_strings ? 0 : static_cast<std::uint32_t>(std::min<std::size_t>(user.size(), slots.count));
    if (user.size() < slots.count) user.resize(slots.count);
    for (std::uint32_t slot = slots.given + 1; slot <= slots.count; ++slot)
        user[slot - 1] = tq_class_slot_label(source, slots, slot, true);
    return slots;
}

void tq_pad_between_labels(bool auto_strings, std::int32_t& class_nb, tq_text_list& user) {
    // Raised before the test: 4 classes with 4 labels compare as 5 == 5 and get one empty text,
    // while 3 labels stay as they are. A second call would count and pad again.
    ++class_nb;
    if (!auto_strings && user.size() + 1 == static_cast<std::size_t>(std::max(class_nb, 0)))
        if (kel_owned<kel_string> empty = kel_make<kel_string>()) user.push_back(std::move(empty));
}

bool tq_legend_add_class_texts(kel_data_tree* element, const tq_class_label_source& source, const tq_class_slots& slots,
                               const tq_text_list& user, bool automatic) {
    for (std::uint32_t slot = slots.count; slot >= 1; --slot) {
        kel_owned<kel_string> own;
        const kel_string* text = nullptr;
        if (slot <= slots.given && slot <= user.size() && user[slot - 1]) {
            text = user[slot - 1].get();
        } else if (slot <= slots.given) {
            own = kel_make<kel_string>();
            text = own.get();
        } else {
            // Computed afresh, since the label stored in the user list has the automatic number
            // form whatever form is asked for here.
            own = tq_class_slot_label(source, slots, slot, automatic);
            text = own.get();
        }
        if (!text || !tq_legend_add_text(element, text)) return false;
    }
    return true;
}

bool tq_legend_add_quality_text(kel_data_tree* element, std::uint32_t k, bool auto_strings, std::int32_t class_nb,
                                const tq_text_list& user_qual, tq_text_list& user) {
    if (k < 1) return true;
    if (auto_strings || user.size() < k) {
        // A quality beyond the names has no text.
        if (k > static_cast<std::uint32_t>(std::max(class_nb, 0)) || k > user_qual.size()) return true;
        const kel_string* name = user_qual[k - 1].get();
        if (!name || !tq_legend_add_text(element, name)) return false;
        // Copied at its own position: a missing label, or the first of
        // two elements.
        if (user.size() < k) {
            kel_owned<kel_string> copy = kel_make<kel_string>();
            if (!copy || !copy->assign(name)) return false;
            // This never shortens the list, which holds fewer than k entries here. With 2 labels
            // and k = 5 it grows to 4, and the copy lands at position 5.
            user.resize(k - 1);
            user.push_back(std::move(copy));
        }
        return true;
    }
    const kel_string empty;
    return tq_legend_add_text(element, user[k - 1] ? user[k - 1].get() : &empty);
}

/*
 * Moves the quantization settings between a parameter tree and a plain form struct, with number
 * texts checked as a whole on the way. Loading fills the thresholds first and then sizes the grid,
 * because new rows take their values from the thresholds and the minimum. Edits live in the grid's
 * cell texts, and applying parses those texts back into the custom values and the tree. The custom
 * values and the cell texts are parallel arrays, so the functions that change one bring the other
 * along. The chart's handle positions come in by their own path, clamped and sorted before they
 * reach the grid.
 */
#include "modules/operations/quant/quant_form.h"

#include <algorithm>
#include <cctype>

#include "base/text/count_key.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/text/whole_number.h"
#include "base/tree/data_tree.h"
#include "data/math/bw_info.h"

namespace {

// The casts to unsigned char matter: std::isspace is undefined for a negative char, which bytes of
// UTF-8 text can be. A text of blanks alone ends with a == b and gives an empty string.
std::string trimmed(const std::string& text) {
    std::size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a]))) ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1]))) --b;
    return text.substr(a, b - a);
}

bool all_digits(const std::string& text, std::size_t from, std::size_t to) {
    // An empty range is refused, which is what makes an exponent without digits, as in "1e" or
    // "1e+", no number.
    if (from >= to) return false;
    for (std::size_t i = from; i < to; ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// [+-] digits [(.|,) digits] [(e|E) [+-] digits], nothing else.
bool is_number_text(const std::string& t) {
    std::size_t i = 0;
    if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
    std::size_t j = i;
    while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) ++j;
    // At least one digit must come before the separator, so ".5" is refused.
    if (j == i) return false;
    if (j < t.size() && (t[j] == '.' || t[j] == ',')) {
        // k marks the place just after the separator; if j has not moved past it there are no
        // decimals, and "5." is refused.
        const std::size_t k = ++j;
        while (j < t.size() && std::isdigit(static_cast<unsigned char>(t[j]))) ++j;
        if (j == k) return false;
    }
    if (j < t.size() && (t[j] == 'e' || t[j] == 'E')) {
        ++j;
        if (j < t.size() && (t[j] == '+' || t[j] == '-')) ++j;
        if (!all_digits(t, j, t.size())) return false;
        j = t.size();
    }
    return j == t.size();
}

// A node of another type counts as missing, so callers need only one null check before using the
// typed getters and setters.
kel_data_tree* child(const kel_data_tree& tree, const char* name, kel_dt_type type) {
    kel_data_tree* c = tree.find_child_named(name);
    return c && c->is_type(type) ? c : nullptr;
}

// The doubles of a list's children.
std::vector<double> doubles_of(const kel_data_tree* list) {
    std::vector<double> out;
    if (!list) return out;
    // Children are numbered from 1. An item that is no double still gives an entry, 0.0, so that
    // the later ones keep their positions and the size stays the child count.
    for (std::uint32_t i = 1; i <= list->child_count(); ++i) {
        const kel_data_tree* item = list->child_at(i);
        out.push_back(item && item->is_type(kel_dt_double) ? item->get_double() : 0.0);
    }
    return out;
}

// The inner entries of a threshold list: every one but the first and last.
std::vector<double> inner_of(const std::vector<double>& all) {
    // Two entries are only the extremes, and with fewer the iterator range below would be invalid.
    // {0, 2, 5, 9} gives {2, 5}.
    if (all.size() < 3) return {};
    return std::vector<double>(all.begin() + 1, all.end() - 1);
}

std::string ulong_text(std::uint32_t value) {
    kel_string s;
    (void)s.set_ulong(value);
    return s.to_utf8();
}

// The custom value of a row without one of its own.
double fallback_for(const tq_quant_form& form, std::size_t row) {
    // For row > 0 the row above must already be in form.custom, so callers fill rows in ascending
    // order.
    return row == 0 ? form.minimum : form.custom[row - 1];
}

}  // namespace

// The result is a position in tq_quant_radio_codes, not a code: 802 gives 2, and an unlisted code
// gives 6.
int tq_quant_radio_of(std::int32_t code) {
    for (std::size_t i = 0; i < tq_quant_radio_codes.size(); ++i)
        if (tq_quant_radio_codes[i] == code) return static_cast<int>(i);
    return tq_quant_radio_custom;
}

bool tq_parse_whole_ulong(const std::string& text, std::uint32_t& value) { return kel_parse_whole_ulong(text, value); }

bool tq_parse_whole_double(const std::string& text, double& value) {
    const std::string t = trimmed(text);
    // The shape is tested before the conversion, so a text with anything left over is refused here
    // and leaves value untouched.
    if (!is_number_text(t)) return false;
    kel_string s(t.c_str());
    return s.parse_double(value);
}

std::string tq_quant_number_text(double value) {
    kel_string s;
    (void)s.set_double(value);
    return s.to_utf8();
}

void tq_quant_form_load(const kel_data_tree& tree, tq_quant_form& form) {
    form = tq_quant_form{};
    // A negative count is raised to 0 before the cast, which would otherwise turn it into a huge
    // unsigned number.
    if (const kel_data_tree* c = child(tree, "class_nb", kel_dt_integer))
        form.class_nb = static_cast<std::uint32_t>(std::max(0, c->get_integer()));
    form.class_text = ulong_text(form.class_nb);
    if (const kel_data_tree* c = child(tree, "stddur_fact", kel_dt_double))
        form.factor_text = tq_quant_number_text(c->get_double());
    const std::pair<const char*, double*> statistics[] = {
        {"jenks", &form.jenks}, {"tai", &form.tai}, {"inter_grp", &form.between}, {"intra_grp", &form.within}};
    for (const auto& [key, field] : statistics)
        if (const kel_data_tree* c = child(tree, key, kel_dt_double)) *field = c->get_double();
    // Without this node the method stays the custom item and has_method stays false, which tells a
    // default from a stored choice.
    if (const kel_data_tree* c = child(tree, "quant_type", kel_dt_integer)) {
        form.has_method = true;
        form.method = tq_quant_radio_of(c->get_integer());
    }

    const std::vector<double> automatic = doubles_of(child(tree, "auto_thresholds", kel_dt_double_list));
    form.automatic = inner_of(automatic);
    // Set before the resize below, which uses the minimum for the first row when no custom values
    // were kept.
    form.minimum = automatic.empty() ? 0.0 : automatic.front();
    const std::vector<double> saved = inner_of(doubles_of(child(tree, "user_thresholds", kel_dt_double_list)));
    // The test for 0 keeps the unsigned subtraction from wrapping. With class_nb = 4 there are 3
    // rows, so only a saved list of 5 entries, 3 of them inner, is kept.
    const std::size_t rows = form.class_nb > 0 ? form.class_nb - 1 : 0;
    // The saved custom values count only when there is one per row.
    form.custom = saved.size() == rows ? saved : std::vector<double>{};
    tq_quant_form_resize(form, rows);

    // Sized by class_nb, not by the list: surplus children are ignored, and a missing or
    // non-integer one leaves its class at 0.
    form.class_counts.assign(form.class_nb, 0);
    if (const kel_data_tree* counts = child(tree, "classes_count", kel_dt_integer_list))
        for (std::uint32_t i = 1; i <= counts->child_count() && i <= form.class_nb; ++i)
            if (const kel_data_tree* item = counts->child_at(i))
                if (item->is_type(kel_dt_integer))
                    form.class_counts[i - 1] = static_cast<std::uint32_t>(std::max(0, item->get_integer()));
}

void tq_quant_form_resize(tq_quant_form& form, std::size_t rows) {
    // Both columns are cut to their common length first, so that the texts of surviving rows stay
    // as typed and only new rows get a text made from their number. Growing custom values {3, 7}
    // from 2 rows to 4 gives {3, 7, 7, 7}, since a row just added serves as the row above for the
    // next.
    form.custom.resize(std::min(form.custom.size(), rows));
    form.grid_custom.resize(std::min(form.grid_custom.size(), form.custom.size()));
    while (form.custom.size() < rows) form.custom.push_back(fallback_for(form, form.custom.size()));
    for (std::size_t i = form.grid_custom.size(); i < rows; ++i)
        form.grid_custom.push_back(tq_quant_number_text(form.custom[i]));
    form.grid_automatic.resize(rows);
    for (std::size_t i = 0; i < rows; ++i)
        form.grid_automatic[i] = i < form.automatic.size() ? tq_quant_number_text(form.automatic[i]) : std::string();
}

// Ascending order matters, as a row beyond the automatic thresholds repeats the value just written
// above it: automatic {2, 5} over 4 rows gives 2, 5, 5, 5. form.custom must already hold
// row_count() entries.
void tq_quant_copy_automatic(tq_quant_form& form) {
    for (std::size_t i = 0; i < form.row_count(); ++i) {
        form.custom[i] = i < form.automatic.size() ? form.automatic[i] : fallback_for(form, i);
        form.grid_custom[i] = tq_quant_number_text(form.custom[i]);
    }
}

std::size_t tq_quant_rows_for(const tq_quant_form& form, const std::string& class_text) {
    std::uint32_t n = 0;
    // A text that does not parse, perhaps half typed, keeps the current rows and their contents.
    // "6" gives 5 rows, and "0" gives none.
    if (!tq_parse_whole_ulong(class_text, n)) return form.row_count();
    return n > 0 ? n - 1 : 0;
}

// Only the tree and form.custom change: form.class_nb, the statistics and the class counts stay as
// loaded.
void tq_quant_form_apply(tq_quant_form& form, kel_data_tree& tree) {
    std::uint32_t n = 0;
    if (kel_data_tree* c = child(tree, "class_nb", kel_dt_integer))
        if (tq_parse_whole_ulong(form.class_text, n)) (void)c->set_integer(static_cast<std::int32_t>(n));
    double factor = 0;
    if (kel_data_tree* c = child(tree, "stddur_fact", kel_dt_double))
        if (tq_parse_whole_double(form.factor_text, factor)) (void)c->set_double(factor);
    // form.method is used as an index without a check, so it must lie between 0 and 6.
    if (kel_data_tree* c = child(tree, "quant_type", kel_dt_integer))
        (void)c->set_integer(tq_quant_radio_codes[static_cast<std::size_t>(form.method)]);

    kel_data_tree* list = child(tree, "user_thresholds", kel_dt_double_list);
    // Leaving here keeps form.custom as it was, although the nodes above may already be written.
    if (!list || !list->set_list_type(kel_dt_double_list)) return;
    form.custom.resize(form.grid_custom.size());
    auto append = [list](double value) {
        // The item is owned here until the list has accepted it; release then gives up that
        // ownership, while a failure at an earlier step lets the holder dispose of the item.
        kel_owned<kel_data_tree> item(kel_create<kel_data_tree>());
        if (item && item->set_double(value) && list->add_child(item.get())) (void)item.release();
    };
    append(0.0);
    for (std::size_t i = 0; i < form.grid_custom.size(); ++i) {
        double value = 0;
        // Unreadable cells become 0.0 rather than being skipped, since the position in the list
        // says which threshold a value is. Cells "2.5" and "x" are written as 0.0, 2.5, 0.0, 0.0,
        // placeholders included.
        if (!tq_parse_whole_double(form.grid_custom[i], value)) value = 0.0;
        form.custom[i] = value;
        append(value);
    }
    append(0.0);
}

// The parsed numbers are dropped; only whether each text parses counts. The class count's key
// comes before the factor's when both fail.
std::vector<const char*> tq_quant_form_problems(const tq_quant_form& form) {
    std::vector<const char*> out;
    std::uint32_t n = 0;
    double factor = 0;
    if (!tq_parse_whole_ulong(form.class_text, n)) out.push_back("class_nb_not_integer");
    if (!tq_parse_whole_double(form.factor_text, factor)) out.push_back("stddur_fact_not_double");
    return out;
}

std::string tq_quant_report(const tq_quant_form& form, const kel_bw_info& box, std::span<const double> sorted) {
    std::string r;
    r += kel_message_utf8("jenks") + tq_quant_number_text(form.jenks);
    r += kel_message_utf8("tai") + tq_quant_number_text(form.tai);
    r += kel_message_utf8("inter_grp") + tq_quant_number_text(form.between);
    r += kel_message_utf8("intra_grp") + tq_quant_number_text(form.within);
    r += "\n";
    // Classes are numbered from 1 for the reader, hence the k - 1 in the lookup.
    for (std::uint32_t k = 1; k <= form.class_counts.size(); ++k) {
        const std::uint32_t c = form.class_counts[k - 1];
        r += kel_message_utf8("qt_class") + ulong_text(k);
        if (c > 0)
            r += kel_message_utf8("qt_contain") + ulong_text(c) +
                 kel_message_utf8(kel_count_key(c, "qt_elem", "qt_elems"));
        else
            r += kel_message_utf8("qt_empty");
    }
    r += "\n\n" + kel_message_utf8("qt_nb_elem") + tq_quant_number_text(box.data_count());
    r += "\n\n" + kel_message_utf8("bw_params");
    const std::pair<const char*, double> rows[] = {
        {"qt_bw_min", box.minimum()},   {"qt_bw_max", box.maximum()},
        {"qt_bw_extent", box.extent()}, {"qt_bw_sum", box.sum()},
        {"qt_bw_moy", box.average()},   {"qt_bw_med", box.median()},
        {"qt_bw_var", box.variance()},  {"qt_bw_etype", box.standard_deviation()},
    };
    for (const auto& [key, value] : rows) r += kel_message_utf8(key) + tq_quant_number_text(value);
    // Comparing the two ends is enough to find all values equal, but only because the values are
    // sorted.
    if (!sorted.empty() && sorted.back() == sorted.front()) r += "\n\n" + kel_message_utf8("qt_err_equal_val");
    return r;
}

void tq_quant_read_back(tq_quant_form& form, std::span<const double> xs, double min, double max,
                        std::vector<std::uint8_t>& pulled) {
    const std::size_t rows = form.row_count();
    // Fewer handles than rows is allowed: the remaining rows keep their previous custom value, yet
    // still take part in the sort below.
    const std::size_t taken = std::min(rows, xs.size());
    // Indexed by handle, in the order of xs: 0 not moved, 1 pulled up to min, 2 pulled down to
    // max. The later sort does not touch it, so an entry need not match the grid row of the same
    // index.
    pulled.assign(taken, 0);
    form.custom.resize(rows);
    for (std::size_t k = 0; k < taken; ++k) {
        double x = xs[k];
        if (x < min) {
            x = min;
            pulled[k] = 1;
        } else if (x > max) {
            x = max;
            pulled[k] = 2;
        }
        form.custom[k] = x;
    }
    // Handles dragged past one another leave the values out of order. With limits 0 and 10, xs
    // {12, 4} gives pulled {2, 0} and values {10, 4}, sorted to {4, 10}.
    bool ordered = true;
    for (std::size_t k = 1; k < rows && ordered; ++k) ordered = form.custom[k - 1] <= form.custom[k];
    if (!ordered) std::sort(form.custom.begin(), form.custom.begin() + static_cast<std::ptrdiff_t>(rows));
    // The texts are rewritten after the sort, for all rows, because applying reads the cells and
    // not form.custom.
    for (std::size_t k = 0; k < rows; ++k) form.grid_custom[k] = tq_quant_number_text(form.custom[k]);
}

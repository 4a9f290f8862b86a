/*
 * Reads box-plot records back from the module's parameter tree and renders one of them as text,
 * without touching a window. The panel's load takes the records first, then picks the row to check
 * from the inputs' names, and the record at that row becomes the text. Nothing is kept between
 * calls: the records and the remembered name belong to the caller.
 */
#include "modules/statistics/bw/bw_panel_model.h"

#include "base/containers/typed_array.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"

namespace {

std::string bw_short_number(double v) {
    kel_string text;
    return text.set_double(v) ? text.to_utf8() : std::string();
}

std::string bw_grouped_number(double v) {
    kel_string text;
    return text.set_double_grouped(v) ? text.to_utf8() : std::string();
}

// `position` is 1-based as in the names array, while the values are a 0-based span: value 0 goes
// with name 1. A missing array or name gives an empty string, so the value then stands alone on
// its line.
std::string bw_exception_name(const kel_bw_info& record, std::uint32_t position) {
    const kel_array* names = record.exception_names();
    const kel_string* name = names ? names->get_string(position) : nullptr;
    return name ? " : " + name->to_utf8() : std::string();
}

}  // namespace

std::vector<kel_owned<kel_bw_info>> tq_bw_read_records(const kel_data_tree* tree) {
    std::vector<kel_owned<kel_bw_info>> records;
    const kel_data_tree* list = tree ? tree->find_child_named("bw_list") : nullptr;
    if (!list || !list->is_type(kel_dt_untyped_list)) return records;
    for (std::uint32_t i = 1; i <= list->child_count(); ++i) {
        const kel_data_tree* node = list->child_at(i);
        // A child passed over leaves no gap: if child 2 of 3 is of another type, records[1] comes
        // from child 3.
        if (!node || !node->is_type(kel_dt_untyped_list)) continue;
        kel_owned<kel_bw_info> record = kel_make<kel_bw_info>();
        if (!record) break;
        (void)record->from_data_tree(node);
        // Kept whatever from_data_tree answered, so that later records don't shift to a lower
        // index.
        records.push_back(std::move(record));
    }
    return records;
}

std::string tq_bw_statistics_text(const kel_bw_info& record) {
    std::string text;
    const auto line = [&](const char* key, const std::string& value) {
        text += kel_message_utf8(key);
        text += value;
        text += '\n';
    };
    if (const kel_string* name = record.dad_name()) text += kel_message_utf8("bw_name") + name->to_utf8();
    text += '\n';
    if (record.unavail_count() != 0) {
        line("bw_avail_count", std::to_string(record.data_count()));
        line("bw_unavail_count", std::to_string(record.unavail_count()));
    } else {
        line("bw_data_count", std::to_string(record.data_count()));
    }
    line("bw_params", {});
    line("bw_min", bw_short_number(record.minimum()));
    line("bw_max", bw_short_number(record.maximum()));
    line("bw_extent", bw_short_number(record.extent()));
    line("bw_sum", bw_short_number(record.sum()));
    line("bw_moy", bw_short_number(record.average()));
    line("bw_var", bw_short_number(record.variance()));
    line("bw_etype", bw_short_number(record.standard_deviation()));
    if (record.maximum() == record.minimum()) line("bw_err_equal_val", {});
    line("bw_quart", {});
    line("bw_whiskinf", bw_short_number(record.lower_whisker()));
    line("bw_pivinf", bw_short_number(record.lower_quartile()));
    line("bw_med", bw_short_number(record.median()));
    line("bw_pivsup", bw_short_number(record.upper_quartile()));
    line("bw_whisksup", bw_short_number(record.upper_whisker()));

    const std::span<const double> exceptions = record.exception_values();
    if (exceptions.size() == 1) {
        line("bw_except_pt", bw_grouped_number(exceptions[0]) + bw_exception_name(record, 1));
    } else if (exceptions.size() > 1) {
        line("bw_except_pts", {});
        // The unsigned counter stops at 0 and so never wraps. With three exceptions e runs 3, 2,
        // 1, reading values 2, 1, 0 and names 3, 2, 1.
        for (auto e = static_cast<std::uint32_t>(exceptions.size()); e >= 1; --e)
            line("bw_except_pts_show", bw_grouped_number(exceptions[e - 1]) + bw_exception_name(record, e));
    }
    return text;
}

std::uint32_t tq_bw_checked_item(std::span<const std::string> names, const std::string& remembered) {
    if (names.empty()) return 0;
    // Without this test an empty remembered name would match an unnamed input: for "A", "", "B" it
    // would check row 2 instead of row 1.
    if (!remembered.empty())
        for (std::size_t i = 0; i < names.size(); ++i)
            if (names[i] == remembered) return static_cast<std::uint32_t>(i + 1);
    return 1;
}

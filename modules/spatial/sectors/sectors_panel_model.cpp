/*
 * Translates between the module's parameter tree and the plain form behind the panel, and turns
 * the group tree into report text. Reading tolerates absent entries, while writing stops at the
 * first value the tree refuses. The check and the writing use the same number parser, so a time
 * text that passes the check is also written.
 */
#include "modules/spatial/sectors/sectors_panel_model.h"

#include "base/text/count_key.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/panel_rules.h"

namespace {

// An entry that the typed lookup does not find counts as false.
bool flag_of(const kel_data_tree& tree, const char* key) {
    const kel_data_tree* c = kel_dt_typed_child(&tree, key, kel_dt_boolean);
    return c && c->get_boolean() != 0;
}

double double_of(const kel_data_tree& tree, const char* key) {
    const kel_data_tree* c = kel_dt_typed_child(&tree, key, kel_dt_double);
    return c ? c->get_double() : 0.0;
}

// The message text is itself the pattern, so the type of value must suit its placeholder: text for
// ids, an integer for counts, a double for group values.
std::string formatted(const char* key, auto value) {
    const kel_string pattern(kel_message_utf8(key).c_str());
    kel_string out;
    (void)format(&out, &pattern, value);
    return out.to_utf8();
}

}  // namespace

void tq_weight_form_load(const kel_data_tree& tree, bool done, tq_weight_form& form) {
    if (const kel_data_tree* c = kel_dt_typed_child(&tree, "weight_method", kel_dt_integer))
        if (c->get_integer() >= 801 && c->get_integer() <= 804) form.method = c->get_integer() - 801;
    form.islands = flag_of(tree, "island_process");
    if (const kel_data_tree* c = kel_dt_typed_child(&tree, "time", kel_dt_integer))
        form.time = std::to_string(c->get_integer());
    form.unlimited = flag_of(tree, "unlimited_time");
    // The first flag set wins, so id and name both set give 0. With neither set the choice is 2,
    // whatever "output_id_name" holds.
    form.label = flag_of(tree, "output_id") ? 0 : flag_of(tree, "output_name") ? 1 : 2;
    form.time_stop = flag_of(tree, "time_stop");
    form.result =
        done ? tq_weight_result_text(kel_dt_typed_child(&tree, "group_tree", kel_dt_untyped_list)) : std::string();
}

bool tq_weight_form_apply(const tq_weight_form& form, kel_data_tree& tree) {
    std::int32_t seconds = 0;
    // Text that does not parse is skipped without failing, and the tree keeps its old time.
    if (tq_panel_parse_long(form.time, seconds) && !tree.set_child_integer("time", seconds)) return false;
    // The chain ends at the first refusal, and values written before it stay. A label of 1 writes
    // the three flags as 0, 1, 0, so one choice clears the others.
    return tree.set_child_boolean("island_process", form.islands ? 1 : 0) &&
           tree.set_child_integer("weight_method", 801 + form.method) &&
           tree.set_child_boolean("unlimited_time", form.unlimited ? 1 : 0) &&
           tree.set_child_boolean("output_id", form.label == 0 ? 1 : 0) &&
           tree.set_child_boolean("output_name", form.label == 1 ? 1 : 0) &&
           tree.set_child_boolean("output_id_name", form.label == 2 ? 1 : 0);
}

std::vector<const char*> tq_weight_form_check(const tq_weight_form& form) {
    std::int32_t seconds = 0;
    if (!tq_panel_parse_long(form.time, seconds)) return {"time_not_integer"};
    return {};
}

std::string tq_weight_result_text(const kel_data_tree* group_tree) {
    std::string out;
    if (!group_tree) return out;
    const kel_data_tree& tree = *group_tree;
    out += kel_message_utf8("grp_report_nb") + std::to_string(tree.get_child_integer("group_nb")) + "\n";
    kel_string number;
    (void)number.set_double_grouped(double_of(tree, "sum_val"));
    out += kel_message_utf8("grp_report_sum") + number.to_utf8() + "\n";
    (void)number.set_double_grouped(double_of(tree, "group_value"));
    out += kel_message_utf8("grp_report_objective") + number.to_utf8() + "\n";
    (void)number.set_double_fixed(double_of(tree, "error_rate"), 3, 1);
    out += kel_message_utf8("grp_report_error") + number.to_utf8() + " % \n";
    // Children are numbered from 1, so the last index is child_count itself. Groups and bad poles
    // appear in tree order.
    for (std::uint32_t i = 1; i <= tree.child_count(); ++i) {
        const kel_data_tree* node = tree.child_at(i);
        if (kel_dt_named(node, "group")) {
            const kel_string* id = node->get_child_string("grp_id");
            // The temporary string behind c_str() lives until the whole statement ends, which
            // covers the call. No line break is added here, unlike in the head lines.
            out += formatted("grp_id", id ? id->to_utf8().c_str() : "");
            const std::int32_t n = node->get_child_integer("grp_elem_nb");
            // A count of 0 takes a message of its own, without a number; otherwise the key depends
            // on the count.
            out += n > 0 ? formatted(kel_count_key(n, "grp_elem", "grp_elems"), n) : kel_message_utf8("grp_no_elem");
            out += formatted("grp_value", double_of(*node, "grp_value"));
        } else if (kel_dt_named(node, "bad_poles")) {
            for (std::uint32_t b = 1; b <= node->child_count(); ++b) {
                const kel_string* id = node->child_at(b)->string_value();
                out += formatted("grp_bad_pole", id ? id->to_utf8().c_str() : "");
            }
        }
    }
    return out;
}

// The handler registers its statuses under these names and later selects one by the same call, so
// both sides always agree.
const char* tq_weight_time_rule(bool unlimited) { return unlimited ? "para_unlimited_time" : "para_limited_time"; }

/*
 * Describes the legend pages of several modules as tables of control ids and message keys, and
 * carries the legend settings between a data tree and an editable state. The tq_legend_member_
 * functions hand out one constant table per module, and tq_legend_add_rules turns such a table
 * into named rules that switch controls on and off. tq_legend_logic works from the same table:
 * load fills state_ from the tree, load_rules applies the matching rules, the handlers react to
 * edits, validate names what fails to parse and apply writes back. load must precede load_rules,
 * which picks rules from state_ and input_. An id of 0 marks an absent control.
 */
#include "modules/area/prj/legend_pages.h"

#include <algorithm>

#include "base/graphics/font_catalogue.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "engine/module/mod_gen.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/tree_values.h"

// The table is a function-local static, so it is built once on the first call and the returned
// reference stays valid for the rest of the program. The other member functions follow the same
// scheme.
const tq_legend_member& tq_legend_member_fill() {
    // Filled by position, so the values must follow the declaration order of tq_legend_member
    // exactly. Inserting or moving a field of the same type in that struct shifts the ids or keys
    // after it without a compile error. The fields past the last value given here take their
    // defaults.
    static const tq_legend_member member = {
        "tqfil",
        10022,
        10025,
        10039,
        10041,
        10046,
        10050,
        10023,
        10024,
        10026,
        10027,
        10000,
        10029,
        10030,
        10031,
        10032,
        10028,
        10033,
        10035,
        10036,
        10037,
        10038,
        10040,
        10042,
        10043,
        10044,
        10045,
        10047,
        10048,
        10049,
        10051,
        10052,
        "uid_tqfil_caption_pan",
        "uid_tqfil_captext_pan",
        "uid_tqfil_capfont_pan",
        "uid_tqfil_capsize_pan",
        "uid_tqfil_capclass_text_pan",
        "uid_tqfil_cap_symbol_pan",
        "uid_tqfil_caption_show_caption",
        "uid_tqfil_caption_back_square",
        "uid_tqfil_caption_title_lab",
        "uid_tqfil_caption_prec_auto",
        "uid_tqfil_caption_precision_lab",
        "uid_tqfil_caption_halign_lab",
        "uid_tqfil_caption_halign_auto",
        "uid_tqfil_caption_halign_left",
        "uid_tqfil_caption_halign_right",
        "uid_tqfil_caption_halign_comma",
        "uid_tqfil_caption_col_nb_lab",
        "uid_tqfil_caption_text_pos",
        "uid_tqfil_caption_right_pos",
        "uid_tqfil_caption_under_pos",
        "uid_tqfil_caption_is_auto_height",
        "uid_tqfil_caption_height_lab",
        "uid_tqfil_caption_small",
        "uid_tqfil_caption_medium",
        "uid_tqfil_caption_big",
        "uid_tqfil_class_auto_strings",
        "uid_tqfil_class_text_type",
        "uid_tqfil_class_text_hook",
        "uid_tqfil_class_text_fromto",
        "uid_tqfil_class_text_between",
        "uid_tqfil_class_text_inset",
        "uid_tqfil_classes_lab",
        "uid_tqfil_user_strings_lab",
        "uid_tqfil_inverse_order",
        "uid_tqfil_symbol_type",
        "uid_tqfil_symbol_square",
        "uid_tqfil_symbol_rectangle",
    };
    return member;
}

// Fields are assigned by name inside a lambda that runs once, so their order here is free.
// Whatever is not assigned keeps its initial value, and an id left at 0 tells the rules and
// tq_legend_logic that the page has no such control.
const tq_legend_member& tq_legend_member_dress() {
    static const tq_legend_member member = [] {
        tq_legend_member m{};
        m.prefix = "tqdrs";
        m.caption_page = 10102, m.texts_page = 10103, m.font_page = 10104, m.sizes_page = 10105;
        m.show_caption = 10120, m.back_square = 10121;
        m.title_label = 10122, m.title = 10123;
        m.pos_label = 10126, m.right_pos = 10127;
        m.font = 10128;
        // A symbol id without a strings_grid: apply writes caption_symb for this member but none
        // of the class keys.
        m.auto_height = 10129, m.height_label = 10130, m.height = 10131, m.symbol = 10132, m.space = 10133;
        m.caption_title = "uid_tqdrs_titlecap", m.texts_title = "uid_tqdrs_titlecaptext";
        m.font_title = "uid_tqdrs_titlecapfont", m.sizes_title = "uid_tqdrs_titlecapsymb";
        m.show_caption_key = "uid_tqdrs_show_caption", m.back_square_key = "uid_tqdrs_back_square";
        m.title_key = "uid_tqdrs_title_lab";
        m.pos_key = "uid_tqdrs_text_pos", m.right_pos_key = "uid_tqdrs_right_pos",
        m.under_pos_key = "uid_tqdrs_under_pos";
        m.auto_height_key = "uid_tqdrs_is_auto_size", m.height_key = "uid_tqdrs_size_lab";
        m.small_key = "uid_tqdrs_space_small", m.medium_key = "uid_tqdrs_space_medium";
        m.big_key = "uid_tqdrs_space_big";
        m.symbol_type_key = "uid_tqdrs_symb", m.square_key = "uid_tqdrs_symb_square";
        m.rectangle_key = "uid_tqdrs_symb_rect";
        m.caption_text_label = 10124, m.caption_text = 10125, m.caption_text_key = "uid_tqdrs_caption_text_lab";
        m.under_first = true;
        m.space_title_key = "uid_tqdrs_capspacelab";
        return m;
    }();
    return member;
}

const tq_legend_member& tq_legend_member_surch() {
    static const tq_legend_member member = [] {
        tq_legend_member m{};
        m.prefix = "tqsurch";
        // The ids are not in page order here: the texts page is 10024 while the font page is
        // 10017, and height 10022 comes after space 10020. An id therefore cannot be derived from
        // its neighbour.
        m.caption_page = 10004, m.texts_page = 10024, m.font_page = 10017, m.sizes_page = 10016;
        m.show_caption = 10008, m.back_square = 10010;
        m.title_label = 10011, m.title = 10012;
        m.pos_label = 10013, m.right_pos = 10014;
        m.font = 10015;
        m.auto_height = 10018, m.height_label = 10019, m.height = 10022, m.space = 10020;
        m.caption_title = "uid_tqsurch_caption_pan", m.texts_title = "uid_tqsurch_captext_pan";
        m.font_title = "uid_tqsurch_capfont_pan", m.sizes_title = "uid_tqsurch_capsize_pan";
        m.show_caption_key = "uid_tqsurch_show_caption", m.back_square_key = "uid_tqsurch_back_square";
        m.title_key = "uid_tqsurch_captxt_lab";
        m.pos_key = "uid_tqsurch_captxt_pos_lab", m.right_pos_key = "uid_tqsurch_right_pos",
        m.under_pos_key = "uid_tqsurch_under_pos";
        m.auto_height_key = "uid_tqsurch_is_auto_size", m.height_key = "uid_tqsurch_size_lab";
        m.small_key = "uid_tqsurch_space_small", m.medium_key = "uid_tqsurch_space_medium";
        m.big_key = "uid_tqsurch_space_big";
        m.under_first = true;
        return m;
    }();
    return member;
}

// No strings_grid, symbol or proportional page is set, so apply writes neither class keys nor a
// symbol for this member. Unlike tqdrs and tqsurch it leaves under_first at its default.
const tq_legend_member& tq_legend_member_value() {
    static const tq_legend_member member = [] {
        tq_legend_member m{};
        m.prefix = "tqval";
        m.caption_page = 10024, m.texts_page = 10027, m.font_page = 10034, m.sizes_page = 10036;
        m.show_caption = 10025, m.back_square = 10026;
        m.title_label = 10028, m.title = 10029;
        m.caption_text_label = 10030, m.caption_text = 10031;
        m.pos_label = 10032, m.right_pos = 10033;
        m.font = 10035;
        m.auto_height = 10037, m.height_label = 10038, m.height = 10039, m.space = 10040;
        m.caption_title = "uid_tqval_caption_pan", m.texts_title = "uid_tqval_captext_pan";
        m.font_title = "uid_tqval_capfont_pan", m.sizes_title = "uid_tqval_capsize_pan";
        m.show_caption_key = "uid_tqval_caption_show_caption", m.back_square_key = "uid_tqval_caption_back_square";
        m.title_key = "uid_tqval_caption_title_lab", m.caption_text_key = "uid_tqval_caption_text_lab";
        m.pos_key = "uid_tqval_caption_text_pos", m.right_pos_key = "uid_tqval_caption_right_pos",
        m.under_pos_key = "uid_tqval_caption_under_pos";
        m.auto_height_key = "uid_tqval_caption_is_auto_size", m.height_key = "uid_tqval_caption_size_lab";
        m.small_key = "uid_tqval_caption_small", m.medium_key = "uid_tqval_caption_medium";
        m.big_key = "uid_tqval_caption_big";
        return m;
    }();
    return member;
}

const tq_legend_member& tq_legend_member_vec() {
    static const tq_legend_member member = [] {
        tq_legend_member m{};
        m.prefix = "tqvec";
        m.caption_page = 10026, m.texts_page = 10029, m.font_page = 10043, m.sizes_page = 10045;
        m.show_caption = 10027, m.back_square = 10028;
        m.title_label = 10030, m.title = 10031, m.prec_auto = 10032, m.prec_label = 10033, m.prec_before = 10034;
        m.prec_dot = 10035, m.prec_after = 10036;
        m.halign_label = 10037, m.halign = 10038, m.col_label = 10039, m.col_nb = 10040;
        m.pos_label = 10041, m.right_pos = 10042;
        m.font = 10044;
        m.auto_height = 10046, m.height_label = 10047, m.height = 10048, m.space = 10049;
        // Setting prop_page is what turns on the proportional part: the extra rules in
        // tq_legend_add_rules, load_proportional, apply_proportional and validate_values all test
        // it. pres stays unset, so caption_pres is neither read nor written for this member.
        m.prop_page = 10050, m.prop_values_page = 10053;
        m.empty_symb = 10051, m.prop_invert = 10052;
        m.steps_label = 10054, m.steps = 10055, m.auto_values = 10056;
        // Labels and value fields alternate, with the first label at 10057 and the first field at
        // 10058, hence a step of 2 from one field to the next. A control placed between them would
        // break that spacing.
        m.value_label_first = 10057, m.value_first = 10058, m.value_step = 2;
        m.caption_title = "uid_tqvec_caption_pan", m.texts_title = "uid_tqvec_captext_pan";
        m.font_title = "uid_tqvec_capfont_pan", m.sizes_title = "uid_tqvec_capsize_pan";
        m.prop_page_title = "uid_tqvec_capprop_pan", m.prop_values_page_title = "uid_tqvec_capprop_elem_pan";
        m.show_caption_key = "uid_tqvec_caption_show_caption", m.back_square_key = "uid_tqvec_caption_back_square";
        m.title_key = "uid_tqvec_caption_title_lab", m.prec_auto_key = "uid_tqvec_caption_prec_auto";
        m.prec_key = "uid_tqvec_caption_precision_lab", m.halign_key = "uid_tqvec_caption_halign_lab";
        m.halign_auto_key = "uid_tqvec_caption_halign_auto", m.halign_left_key = "uid_tqvec_caption_halign_left";
        m.halign_right_key = "uid_tqvec_caption_halign_right";
        m.halign_comma_key = "uid_tqvec_caption_halign_comma";
        m.col_key = "uid_tqvec_caption_col_nb_lab", m.pos_key = "uid_tqvec_caption_text_pos";
        m.right_pos_key = "uid_tqvec_caption_right_pos", m.under_pos_key = "uid_tqvec_caption_under_pos";
        m.auto_height_key = "uid_tqvec_caption_is_auto_height", m.height_key = "uid_tqvec_caption_height_lab";
        m.small_key = "uid_tqvec_caption_small", m.medium_key = "uid_tqvec_caption_medium";
        m.big_key = "uid_tqvec_caption_big";
        m.empty_symb_key = "uid_tqvec_prop_empty_symb", m.prop_invert_key = "uid_tqvec_prop_invert";
        m.steps_key = "uid_tqvec_prop_steps_lab", m.auto_values_key = "uid_tqvec_prop_auto_values";
        return m;
    }();
    return member;
}

const tq_legend_member& tq_legend_member_cld() {
    static const tq_legend_member member = [] {
        tq_legend_member m{};
        m.prefix = "tqcld";
        m.caption_page = 10013, m.texts_page = 10016, m.font_page = 10023, m.sizes_page = 10025;
        m.presentation_page = 10030, m.classes_page = 10032;
        m.show_caption = 10014, m.back_square = 10015;
        m.title_label = 10017, m.title = 10018;
        m.col_label = 10019, m.col_nb = 10020, m.pos_label = 10021, m.right_pos = 10022;
        m.font = 10024;
        m.auto_height = 10026, m.height_label = 10027, m.height = 10028, m.space = 10029;
        // A strings_grid makes this a member with class rows, so apply writes its class keys.
        // There is no text_type control, yet caption_text is still written from the state, because
        // that write depends on the grid and not on the control.
        m.invert = 10031, m.auto_strings = 10033, m.strings_grid = 10034;
        m.caption_title = "uid_tqcld_caption_pan", m.texts_title = "uid_tqcld_captext_pan";
        m.font_title = "uid_tqcld_capfont_pan", m.sizes_title = "uid_tqcld_capsize_pan";
        m.presentation_title = "uid_tqcld_capelem_pan", m.classes_title = "uid_tqcld_capelem_text_pan";
        m.show_caption_key = "uid_tqcld_caption_show_caption", m.back_square_key = "uid_tqcld_caption_back_square";
        m.title_key = "uid_tqcld_caption_title_lab", m.col_key = "uid_tqcld_caption_col_nb_lab";
        m.pos_key = "uid_tqcld_caption_text_pos", m.right_pos_key = "uid_tqcld_caption_right_pos",
        m.under_pos_key = "uid_tqcld_caption_under_pos";
        m.auto_height_key = "uid_tqcld_caption_is_auto_height", m.height_key = "uid_tqcld_caption_height_lab";
        m.small_key = "uid_tqcld_caption_small", m.medium_key = "uid_tqcld_caption_medium";
        m.big_key = "uid_tqcld_caption_big";
        m.auto_strings_key = "uid_tqcld_elem_auto_strings";
        m.classes_col_key = "uid_tqcld_data_lab", m.user_strings_col_key = "uid_tqcld_user_strings_lab";
        m.invert_key = "uid_tqcld_elem_invert";
        return m;
    }();
    return member;
}

const tq_legend_member& tq_legend_member_3d() {
    static const tq_legend_member member = [] {
        tq_legend_member m{};
        m.prefix = "tq3d";
        m.caption_page = 10039, m.texts_page = 10042, m.font_page = 10056, m.sizes_page = 10058;
        m.classes_page = 10063, m.presentation_page = 10067;
        m.show_caption = 10040, m.back_square = 10041;
        m.title_label = 10043, m.title = 10044, m.prec_auto = 10045, m.prec_label = 10046, m.prec_before = 10047;
        m.prec_dot = 10048, m.prec_after = 10049;
        m.halign_label = 10050, m.halign = 10051, m.col_label = 10052, m.col_nb = 10053;
        m.pos_label = 10054, m.right_pos = 10055;
        m.font = 10057;
        m.auto_height = 10059, m.height_label = 10060, m.height = 10061, m.space = 10062;
        // Text type, automatic strings and the strings grid are all present, while invert is not.
        // The invert entry in the rules is then 0, although class_invert is still written because
        // the grid exists.
        m.text_type = 10064, m.auto_strings = 10065, m.strings_grid = 10066;
        m.symbol = 10068;
        m.caption_title = "uid_tq3d_caption_pan", m.texts_title = "uid_tq3d_captext_pan";
        m.font_title = "uid_tq3d_capfont_pan", m.sizes_title = "uid_tq3d_capsize_pan";
        m.classes_title = "uid_tq3d_capclass_text_pan", m.presentation_title = "uid_tq3d_cap_symbol_pan";
        m.show_caption_key = "uid_tq3d_caption_show_caption", m.back_square_key = "uid_tq3d_caption_back_square";
        m.title_key = "uid_tq3d_caption_title_lab", m.prec_auto_key = "uid_tq3d_caption_prec_auto";
        m.prec_key = "uid_tq3d_precision_lab", m.halign_key = "uid_tq3d_caption_halign_lab";
        m.halign_auto_key = "uid_tq3d_caption_halign_auto", m.halign_left_key = "uid_tq3d_caption_halign_left";
        m.halign_right_key = "uid_tq3d_caption_halign_right";
        m.halign_comma_key = "uid_tq3d_caption_halign_comma";
        m.col_key = "uid_tq3d_caption_col_nb_lab", m.pos_key = "uid_tq3d_caption_text_pos";
        m.right_pos_key = "uid_tq3d_caption_right_pos", m.under_pos_key = "uid_tq3d_caption_under_pos";
        m.auto_height_key = "uid_tq3d_caption_is_auto_height", m.height_key = "uid_tq3d_caption_height_lab";
        m.small_key = "uid_tq3d_caption_small", m.medium_key = "uid_tq3d_caption_medium";
        m.big_key = "uid_tq3d_caption_big";
        m.auto_strings_key = "uid_tq3d_class_auto_strings", m.text_type_key = "uid_tq3d_class_text_type";
        m.hook_key = "uid_tq3d_class_text_hook", m.fromto_key = "uid_tq3d_class_text_fromto";
        m.between_key = "uid_tq3d_class_text_between", m.inset_key = "uid_tq3d_class_text_inset";
        m.classes_col_key = "uid_tq3d_classes_lab", m.user_strings_col_key = "uid_tq3d_user_strings_lab";
        m.symbol_type_key = "uid_tq3d_symbol_type", m.square_key = "uid_tq3d_symbol_square";
        m.rectangle_key = "uid_tq3d_symbol_rectangle";
        m.classes_in_columns = true;
        return m;
    }();
    return member;
}

const tq_legend_member& tq_legend_member_symbqual() {
    static const tq_legend_member member = [] {
        tq_legend_member m{};
        m.prefix = "tqqual";
        m.caption_page = 10640, m.texts_page = 10641, m.font_page = 10642, m.sizes_page = 10643;
        m.classes_page = 10644, m.presentation_page = 10645;
        m.show_caption = 10650, m.back_square = 10651;
        m.title_label = 10652, m.title = 10653, m.prec_auto = 10654, m.prec_label = 10655, m.prec_before = 10656;
        m.prec_dot = 10657, m.prec_after = 10658;
        m.halign_label = 10659, m.halign = 10660, m.col_label = 10661, m.col_nb = 10662;
        m.pos_label = 10663, m.right_pos = 10664;
        m.font = 10665;
        m.auto_height = 10666, m.height_label = 10667, m.height = 10668, m.space = 10669;
        // This member has an invert control but no symbol, so apply leaves caption_symb alone,
        // whereas load still reads the key when the tree has it.
        m.auto_strings = 10670, m.text_type = 10671, m.strings_grid = 10672;
        m.invert = 10673;
        m.caption_title = "uid_tqqual_caption_pan", m.texts_title = "uid_tqqual_captext_pan";
        m.font_title = "uid_tqqual_capfont_pan", m.sizes_title = "uid_tqqual_capsize_pan";
        m.classes_title = "uid_tqqual_capclass_text_pan", m.presentation_title = "uid_tqqual_cap_symbol_pan";
        m.show_caption_key = "uid_tqqual_caption_show_caption", m.back_square_key = "uid_tqqual_caption_back_square";
        m.title_key = "uid_tqqual_caption_title_lab", m.prec_auto_key = "uid_tqqual_caption_prec_auto";
        m.prec_key = "uid_tqqual_caption_precision_lab", m.halign_key = "uid_tqqual_caption_halign_lab";
        m.halign_auto_key = "uid_tqqual_caption_halign_auto", m.halign_left_key = "uid_tqqual_caption_halign_left";
        m.halign_right_key = "uid_tqqual_caption_halign_right";
        m.halign_comma_key = "uid_tqqual_caption_halign_comma";
        m.col_key = "uid_tqqual_caption_col_nb_lab", m.pos_key = "uid_tqqual_caption_text_pos";
        m.right_pos_key = "uid_tqqual_caption_right_pos", m.under_pos_key = "uid_tqqual_caption_under_pos";
        m.auto_height_key = "uid_tqqual_caption_is_auto_height", m.height_key = "uid_tqqual_caption_height_lab";
        m.small_key = "uid_tqqual_caption_small", m.medium_key = "uid_tqqual_caption_medium";
        m.big_key = "uid_tqqual_caption_big";
        m.auto_strings_key = "uid_tqqual_class_auto_strings", m.text_type_key = "uid_tqqual_class_text_type";
        m.hook_key = "uid_tqqual_class_text_hook", m.fromto_key = "uid_tqqual_class_text_fromto";
        m.between_key = "uid_tqqual_class_text_between", m.inset_key = "uid_tqqual_class_text_inset";
        m.classes_col_key = "uid_tqqual_classes_lab", m.user_strings_col_key = "uid_tqqual_user_strings_lab";
        m.invert_key = "uid_tqqual_inverse_order";
        m.classes_in_columns = true;
        // Keeps the back square control out of the para_show_caption list, so hiding the caption
        // does not switch it off.
        m.back_square_outside_rules = true;
        // Makes tq_legend_add_rules register para_hide_col_nb, the rule that apply_caption_rules
        // uses for a map input. A member meant for map inputs needs this flag for the rule to
        // exist.
        m.hide_col_nb_rule = true;
        return m;
    }();
    return member;
}

// Registers the rules for one member under the names that tq_legend_logic applies, so a name
// changed here must change there too. A rule takes the ids to switch on, then the ids to switch
// off, and add_inverse derives the opposite rule from one already in the book, which is why the
// base rule is added first.
void tq_legend_add_rules(const tq_legend_member& m, tq_rule_book& book, void (*before_caption)(tq_rule_book&)) {
    // The fixed rule is the one for automatic precision: it switches the two digit fields off, and
    // its inverse makes them editable again.
    book.add("para_fixed_precision", {}, {m.prec_before, m.prec_after});
    book.add_inverse("para_choose_precision", "para_fixed_precision");
    if (m.hide_col_nb_rule) book.add("para_hide_col_nb", {}, {m.col_nb});
    book.add("para_show_text_pos", {m.right_pos});
    book.add_inverse("para_hide_text_pos", "para_show_text_pos");
    book.add("para_caption_auto_height", {}, {m.height});
    book.add_inverse("para_caption_user_height", "para_caption_auto_height");
    // No inverse is registered for this one. The invert control comes back through
    // para_show_caption, whose list contains it, so apply_caption_rules starts from that rule.
    book.add("para_hide_class_invert", {}, {m.invert});
    book.add("para_show_class_text", {m.text_type});
    book.add_inverse("para_hide_class_text", "para_show_class_text");
    book.add("para_auto_strings", {}, {m.strings_grid});
    book.add_inverse("para_user_strings", "para_auto_strings");
    // Optional hook for rules of the member's own. It runs after the shared rules and before the
    // proportional and caption rules, so it may build inverses of the shared ones but cannot refer
    // to para_show_caption yet.
    if (before_caption) before_caption(book);
    // The 0 takes the place of the id, so the list below keeps its shape while the control stays
    // outside the show and hide caption pair.
    const std::int32_t back_square = m.back_square_outside_rules ? 0 : m.back_square;
    // The controls that live and die with the caption. Controls a member lacks appear as 0.
    // show_caption itself is left out on purpose of the list, since para_hide_caption is the
    // inverse and would otherwise switch off the box needed to bring the caption back.
    std::vector<std::int32_t> shown = {m.title,     m.prec_auto, m.halign,    m.prec_before,  m.prec_after,  m.col_nb,
                                       back_square, m.right_pos, m.font,      m.auto_height,  m.height,      m.space,
                                       m.symbol,    m.invert,    m.text_type, m.auto_strings, m.strings_grid};
    if (m.prop_title) shown.push_back(m.prop_title);
    if (m.prop_page) {
        std::vector<std::int32_t> values;
        // Value fields are numbered from 1, so values[0] holds the id of field 1.
        for (std::int32_t k = 1; k <= tq_prop_value_count; ++k) values.push_back(tq_value_field_id(m, k));
        book.add_ids("para_auto_values", {}, values);
        // One rule per possible step count. For n = 3 the ids of fields 1 to 3 are switched on and
        // those from field 4 upward are switched off; for the highest n the second list is empty.
        // Applying one rule therefore sets the whole row and needs no reset before it.
        for (std::int32_t n = 1; n <= tq_prop_value_count; ++n) {
            const std::string name = "para_show_val_to_" + std::to_string(n);
            book.add_ids(name.c_str(), {values.begin(), values.begin() + n}, {values.begin() + n, values.end()});
        }
        book.add("para_show_empty_symb", {m.empty_symb});
        book.add_inverse("para_hide_empty_symb", "para_show_empty_symb");
        book.add("para_show_prop_invert", {m.prop_invert});
        book.add_inverse("para_hide_prop_invert", "para_show_prop_invert");
        // The proportional controls as one group, used twice: para_hide_prop_book switches them
        // off together, and the caption list below takes them in.
        std::vector<std::int32_t> book_ids = {m.empty_symb, m.pres, m.prop_invert, m.steps, m.auto_values};
        book_ids.insert(book_ids.end(), values.begin(), values.end());
        book.add_ids("para_hide_prop_book", {}, book_ids);
        // The pages and their controls: what a classified input's
        // para_hide_prop_book disabled comes back with a numeric one.
        shown.push_back(m.prop_page);
        shown.push_back(m.prop_values_page);
        shown.insert(shown.end(), book_ids.begin(), book_ids.end());
    }
    // Added last because the list is complete only after the optional title and proportional ids
    // have been appended.
    book.add_ids("para_show_caption", shown);
    book.add_inverse("para_hide_caption", "para_show_caption");
}

// Writes the chosen face without rewriting a descriptor that already leads to it. With no face
// chosen the tree keeps what it has. Three cases follow: the same face with the same stored text
// writes nothing, the same face with a different stored text puts back the loaded descriptor, and
// another face writes that face's own descriptor.
void tq_legend_write_caption_font(kel_data_tree* tree, const tq_legend_state& s) {
    if (!tree || !s.face) return;
    // The stored descriptor stays while it names the chosen face.
    const bool same = !s.loaded_font.empty() && kel_font_find(s.loaded_font.c_str()) == s.face;
    // Read again from the target tree, because apply may be given a tree whose text differs from
    // the one seen at load.
    std::string stored;
    (void)tq_read_text(tree, "caption_font", stored);
    if (!same || stored != s.loaded_font)
        (void)tq_write_text(tree, "caption_font", same ? s.loaded_font : s.face->descriptor.to_utf8());
}

// Rows count from 0 and labels from 1, so row 0 with the fallback text gives "Class Nb 1". No
// separator is inserted here: the fallback carries its own trailing space, and a message text is
// joined to the number just as it is.
std::string tq_class_row_label(std::uint32_t row) {
    const kel_string* text = kel_message_text("data_class_nb");
    return (text ? text->to_utf8() : std::string("Class Nb ")) + std::to_string(row + 1);
}

// Prefers the name of the input at that position. An index past the list or an empty name falls
// back to a numbered label, so row 2 without a name becomes "Data Nb 3" when the message is absent
// too.
std::string tq_data_row_label(std::uint32_t row, const std::vector<std::string>& input_names) {
    if (row < input_names.size() && !input_names[row].empty()) return input_names[row];
    const kel_string* text = kel_message_text("uid_tqpie_data_nb");
    return (text ? text->to_utf8() : std::string("Data Nb ")) + std::to_string(row + 1);
}

// Keeps one entry per parent, in parent order. A null or nameless parent gives an empty string
// instead of being skipped, because tq_data_row_label looks names up by row index and a gap would
// shift the later ones.
std::vector<std::string> tq_input_names(const dg_mod_gen* module) {
    std::vector<std::string> names;
    if (!module) return names;
    for (const dg_mod_gen* parent : module->parent_modules()) {
        const kel_string* name = parent ? parent->get_name() : nullptr;
        names.push_back(name ? name->to_utf8() : std::string());
    }
    return names;
}

// ==================================================================== load

void tq_legend_logic::load(kel_data_tree* tree, std::int32_t class_nb, tq_legend_input input) {
    // Set before the tree check, so the kind of input is current even when there is no tree to
    // read.
    input_ = input;
    tq_legend_state& s = state_;
    if (!tree) return;
    (void)tq_read_boolean(tree, "prj_show_caption", s.show_caption);
    (void)tq_read_boolean(tree, "has_back_square", s.back_square);
    (void)tq_read_boolean(tree, "is_prec_auto", s.prec_auto);
    (void)tq_read_boolean(tree, "caption_auto_height", s.auto_height);
    (void)tq_read_boolean(tree, "class_invert", s.class_invert);
    (void)tq_read_boolean(tree, "prj_is_auto_strings", s.auto_strings);
    (void)tq_read_text(tree, "prj_title_string", s.title);
    std::int32_t value = 0;
    // Only the four known choices are accepted; a stored 7 leaves the current alignment in place.
    if (tq_read_integer(tree, "halign", value) && value >= 0 && value <= 3) s.halign = value;
    // The precision is kept as text because it backs an edit field. It is formatted as unsigned,
    // so a stored -1 would show as 4294967295.
    if (tq_read_integer(tree, "prj_precision_before", value)) s.prec_before = std::to_string(std::uint32_t(value));
    if (tq_read_integer(tree, "prj_precision_after", value)) s.prec_after = std::to_string(std::uint32_t(value));
    if (tq_read_integer(tree, "col_nb", value)) s.col_nb = value;
    bool right = true;
    // Position 0 is right and 1 is under; apply turns this back with position == 0.
    if (tq_read_boolean(tree, "right_pos", right)) s.position = right ? 0 : 1;
    std::string font;
    if (tq_read_text(tree, "caption_font", font)) {
        // The descriptor text is remembered even when no face matches it, and in that case the
        // face in the state stays as it was. tq_legend_write_caption_font later compares the two.
        s.loaded_font = font;
        if (kel_font_info* face = kel_font_find(font.c_str())) s.face = face;
    }
    if (const kel_gstroke* stroke = tq_read_stroke(tree, "text_color")) {
        s.text_colour = stroke->color;
        // A stroke may exist without a colour. The flag then goes false, and apply leaves
        // text_color untouched.
        s.text_colour_defined = stroke->color != nullptr;
    }
    double height = 0;
    if (tq_read_double(tree, "caption_height", height)) s.height = tq_short_number(height);
    // Baseline for apply, which writes the height only if the text has changed. Digits lost in the
    // short text form thus never replace the stored number. It is taken even when the key is
    // absent, so an unedited default is not written either.
    s.loaded_height = s.height;
    if (tq_read_integer(tree, "caption_space", value) && value >= 0 && value <= 2) s.space = value;
    // The shape is stored in one of three ways, depending on the member. Element legends use the
    // boolean full_circle, where true is index 0. Members with real_key use caption_symb 10 to 12
    // for indexes 0 to 2. The others accept only 11 and 12, for indexes 0 and 1, so the number 12
    // means index 2 in one case and 1 in the other. apply has to mirror the same split.
    if (member_.elem_page) {
        bool full = true;
        if (member_.symbol && tq_read_boolean(tree, "full_circle", full)) s.symbol = full ? 0 : 1;
    } else if (member_.real_key) {
        if (tq_read_integer(tree, "caption_symb", value) && value >= 10 && value <= 12) s.symbol = value - 10;
    } else if (tq_read_integer(tree, "caption_symb", value) && (value == 11 || value == 12)) {
        s.symbol = value - 11;
    }
    // Stored numbers 20 to 23 become choices 0 to 3, and apply adds the 20 again. Choice 3 is the
    // one that switches the text position off.
    if (tq_read_integer(tree, "caption_text", value) && value >= 20 && value <= 23) s.text_type = value - 20;

    if (member_.prop_title) (void)tq_read_text(tree, "prop_title", s.prop_title);
    if (member_.prop_page) load_proportional(tree);

    // The class grid: one row per class (per input for the element
    // legend), the custom texts by position.
    if (member_.elem_page) {
        // The class count passed in does not count for an element legend. It is cleared first, so
        // a tree without elem_nb gives no rows instead of one row per class.
        class_nb = 0;
        (void)tq_read_integer(tree, "elem_nb", class_nb);
    }
    // A negative count is treated as zero before the conversion to unsigned, where -1 would
    // otherwise become over four billion rows.
    const std::uint32_t rows = class_nb > 0 ? static_cast<std::uint32_t>(class_nb) : 0;
    const std::vector<std::string> texts = tq_read_text_list(tree, "prj_user_string");
    s.class_labels.clear();
    s.user_strings.clear();
    s.class_labels.reserve(rows);
    s.user_strings.reserve(rows);
    // Labels and custom texts are built side by side and always end with the same length. With 5
    // rows and 3 stored texts the last two are empty; with 7 stored texts the last two are
    // dropped, and apply will then pass on just five.
    for (std::uint32_t r = 0; r < rows; ++r) {
        s.class_labels.push_back(member_.elem_page ? tq_data_row_label(r, s.input_names) : tq_class_row_label(r));
        s.user_strings.push_back(r < texts.size() ? texts[r] : std::string());
    }
}

// Brings the controls in line with a freshly loaded state. It only picks rules and reads nothing
// from the tree, so it has to follow load.
void tq_legend_logic::load_rules() {
    if (state_.show_caption) {
        apply_caption_rules();
    } else {
        controls_.apply("para_hide_caption");
        // Only the flag is cleared. The colour pointer stays, which lets apply_caption_rules
        // restore the flag when the caption is shown again, and until then apply does not write
        // the colour.
        state_.text_colour_defined = false;
    }
}

// ==================================================================== apply

void tq_legend_logic::apply(kel_data_tree* tree) const {
    const tq_legend_state& s = state_;
    if (!tree) return;
    (void)tree->set_child_boolean("prj_show_caption", s.show_caption);
    (void)tree->set_child_boolean("has_back_square", s.back_square);
    (void)tree->set_child_boolean("is_prec_auto", s.prec_auto);
    (void)tree->set_child_boolean("caption_auto_height", s.auto_height);
    // A member without class rows has no class keys to write.
    const bool classes = member_.strings_grid != 0;
    if (classes) {
        (void)tree->set_child_boolean("class_invert", s.class_invert);
        (void)tree->set_child_boolean("prj_is_auto_strings", s.auto_strings);
    }
    (void)tq_write_text(tree, "prj_title_string", s.title);
    (void)tree->set_child_integer("halign", s.halign);
    // Shared by the two precision fields, and each write depends on its own parse, so one bad
    // field does not hold back the other.
    std::int32_t value = 0;
    if (tq_panel_parse_long(s.prec_before, value)) (void)tree->set_child_integer("prj_precision_before", value);
    if (tq_panel_parse_long(s.prec_after, value)) (void)tree->set_child_integer("prj_precision_after", value);
    (void)tree->set_child_integer("col_nb", s.col_nb);
    (void)tree->set_child_boolean("right_pos", s.position == 0);
    tq_legend_write_caption_font(tree, s);
    if (s.text_colour_defined && s.text_colour) (void)tq_write_stroke_colour(tree, "text_color", s.text_colour);
    double height = 0;
    // The text is compared and not the number, so an untouched field leaves the tree's height with
    // its full digits.
    if (s.height != s.loaded_height && tq_panel_parse_double(s.height, height))
        (void)tree->set_child_double("caption_height", height);
    (void)tree->set_child_integer("caption_space", s.space);
    if (member_.elem_page) {
        // The element legend's shape, for the members that offer one.
        if (member_.symbol) (void)tree->set_child_boolean("full_circle", s.symbol == 0);
    } else if (member_.real_key) {
        (void)tree->set_child_integer("caption_symb", 10 + std::clamp(s.symbol, 0, 2));
    } else if (member_.symbol) {
        (void)tree->set_child_integer("caption_symb", s.symbol == 1 ? 12 : 11);
    }
    if (member_.prop_title) (void)tq_write_text(tree, "prop_title", s.prop_title);
    // Has to stand before the return for members without class rows: tqvec has proportional pages
    // but no strings grid, and its values would otherwise not be written.
    if (member_.prop_page) apply_proportional(tree);
    if (!classes) return;
    // Element legends have custom texts but no caption_text choice, so only the text list is
    // written for them.
    if (!member_.elem_page) (void)tree->set_child_integer("caption_text", 20 + s.text_type);
    (void)tq_write_text_list(tree, "prj_user_string", s.user_strings);
}

// Collects message keys for the fields that fail to parse; an empty result means apply will not
// skip a precision. Both precision texts are checked even if the precision is automatic or the
// member has no such fields, so the state must hold numbers there in any case. The value fields
// add at most one key.
std::vector<const char*> tq_legend_logic::validate() const {
    std::vector<const char*> failed;
    std::int32_t value = 0;
    if (!tq_panel_parse_long(state_.prec_before, value)) failed.push_back("precision_before_not_int");
    if (!tq_panel_parse_long(state_.prec_after, value)) failed.push_back("precision_after_not_int");
    if (const char* values = validate_values()) failed.push_back(values);
    return failed;
}

// ==================================================================== events

void tq_legend_logic::on_show_caption() {
    if (state_.show_caption) {
        apply_caption_rules();
    } else {
        controls_.apply("para_hide_caption");
        state_.text_colour_defined = false;
    }
}

void tq_legend_logic::on_auto_height() {
    controls_.apply(state_.auto_height ? "para_caption_auto_height" : "para_caption_user_height");
}

void tq_legend_logic::on_precision_auto() {
    controls_.apply(state_.prec_auto ? "para_fixed_precision" : "para_choose_precision");
}

// Brings the typed number into 1 to 12 before storing it: 0 and -4 become 1, 40 becomes 12. No
// rule depends on the count.
void tq_legend_logic::on_column_count(std::int32_t typed) {
    constexpr std::int32_t low = 1, high = 12;
    if (typed <= 0) typed = low;
    if (typed > high) typed = high;
    state_.col_nb = typed;
}

// Choice 3 leaves no position to choose, so right_pos is switched off; any other choice switches
// it on again.
void tq_legend_logic::on_text_type() {
    controls_.apply(state_.text_type == 3 ? "para_hide_text_pos" : "para_show_text_pos");
}

// Automatic strings and the strings grid exclude each other: one setting locks the grid, the other
// opens it. The text type and precision controls describe automatic texts of numeric classes, so
// they go off for custom strings and also for qualitative and map inputs.
void tq_legend_logic::on_auto_strings() {
    if (state_.auto_strings) {
        controls_.apply("para_auto_strings");
        if (input_ != tq_legend_input::qualitative && input_ != tq_legend_input::map) {
            controls_.apply("para_show_class_text");
            controls_.apply("para_choose_precision");
        } else {
            controls_.apply("para_hide_class_text");
            controls_.apply("para_fixed_precision");
        }
    } else {
        controls_.apply("para_user_strings");
        controls_.apply("para_hide_class_text");
        controls_.apply("para_fixed_precision");
    }
}

// Rebuilds the state of the caption controls from scratch. para_show_caption comes first because
// it switches on its whole list, and the later rules then narrow that down. Applied in the
// opposite order, it would undo them.
void tq_legend_logic::apply_caption_rules() {
    controls_.apply("para_show_caption");
    state_.text_colour_defined = state_.text_colour != nullptr;
    // No else branch is needed, since para_show_caption has just switched the height field on.
    if (state_.auto_height) controls_.apply("para_caption_auto_height");
    controls_.apply(state_.prec_auto ? "para_fixed_precision" : "para_choose_precision");
    switch (input_) {
        case tq_legend_input::quantified:
            // The case without automatic strings needs no rule to open the grid, because the grid
            // is in the para_show_caption list. Only the text type and precision have to be closed
            // again.
            if (state_.auto_strings) {
                controls_.apply("para_auto_strings");
                if (state_.text_type == 3) controls_.apply("para_hide_text_pos");
            } else {
                controls_.apply("para_hide_class_text");
                controls_.apply("para_fixed_precision");
            }
            break;
        case tq_legend_input::map:
        // A map is handled like a qualitative input with the column count switched off as well.
        // Text type, class inversion and precision go off whatever the automatic setting, and that
        // setting then decides only about the grid. para_fixed_precision here overrides the
        // precision rule applied before the switch.
        case tq_legend_input::qualitative:
            if (input_ == tq_legend_input::map) controls_.apply("para_hide_col_nb");
            controls_.apply("para_hide_class_text");
            controls_.apply("para_hide_class_invert");
            controls_.apply("para_fixed_precision");
            if (state_.auto_strings) controls_.apply("para_auto_strings");
            break;
        case tq_legend_input::none:
            if (state_.auto_strings) {
                controls_.apply("para_auto_strings");
            } else {
                controls_.apply("para_hide_class_text");
                controls_.apply("para_fixed_precision");
            }
            break;
    }
}

// Sends a control event to its handler by comparing ids from the member table. column_count
// matters only for the column field, whose handler stores the number itself; the other handlers
// read state_. Ids that match nothing are ignored, and the step count has its own entry point in
// on_steps.
void tq_legend_logic::on_control_event(std::int32_t id, std::int32_t column_count) {
    const tq_legend_member& m = member_;
    // Controls a member lacks have id 0 in its table, so an event with id 0 would otherwise match
    // the first absent control and run its handler.
    if (id == 0) return;
    if (id == m.show_caption)
        on_show_caption();
    else if (id == m.auto_height)
        on_auto_height();
    else if (id == m.prec_auto)
        on_precision_auto();
    else if (id == m.col_nb)
        on_column_count(column_count);
    else if (id == m.auto_strings)
        on_auto_strings();
    else if (id == m.text_type)
        on_text_type();
}

// ==================================================================== proportional parts

void tq_legend_logic::load_proportional(kel_data_tree* tree) {
    tq_legend_state& s = state_;
    std::int32_t value = 0;
    if (member_.pres && tq_read_integer(tree, "caption_pres", value) && value >= 0 && value <= 2) s.pres = value;
    (void)tq_read_boolean(tree, "empty_symb", s.empty_symb);
    (void)tq_read_boolean(tree, "prop_invert", s.prop_invert);
    if (tq_read_integer(tree, "prj_steps", value)) s.steps = value;
    (void)tq_read_boolean(tree, "is_auto_values", s.auto_values);
    // Value field k shows entry k; fields beyond the list are emptied.
    for (std::string& field : s.values) field.clear();
    // Asks for a child of the right type, so a user_values node of another type counts as absent
    // and leaves the fields empty.
    kel_data_tree* list = kel_dt_typed_child(tree, "user_values", kel_dt_double_list);
    const std::uint32_t n = list ? list->child_count() : 0;
    // Children are counted from 1 while the array starts at 0. An entry that is not a double
    // leaves its own field empty without moving the following ones, and entries beyond the last
    // field are ignored.
    for (std::uint32_t i = 1; i <= n && i <= static_cast<std::uint32_t>(tq_prop_value_count); ++i) {
        kel_data_tree* item = list->child_at(i);
        if (item && item->is_type(kel_dt_double)) s.values[i - 1] = tq_short_number(item->get_double());
    }
    // Baseline in the same short text form as the fields, which lets apply_proportional tell an
    // edit from a value that was merely shortened for display.
    s.loaded_values = s.values;
}

// Stores the switches and the step count each time but rewrites the value list only when needed.
// pres and prop_invert are written only for members that have those controls.
void tq_legend_logic::apply_proportional(kel_data_tree* tree) const {
    const tq_legend_state& s = state_;
    if (member_.pres) (void)tree->set_child_integer("caption_pres", s.pres);
    (void)tree->set_child_boolean("empty_symb", s.empty_symb);
    if (member_.prop_invert) (void)tree->set_child_boolean("prop_invert", s.prop_invert);
    (void)tree->set_child_integer("prj_steps", s.steps);
    (void)tree->set_child_boolean("is_auto_values", s.auto_values);
    // Every field that holds a number, in field order, whatever the steps.
    if (s.values == s.loaded_values && kel_dt_typed_child(tree, "user_values", kel_dt_double_list)) return;
    kel_data_tree* list = tq_tree_put_list(tree, "user_values", kel_dt_double_list);
    if (!list) return;
    for (const std::string& field : s.values) {
        double v = 0;
        // Fields without a number are left out and not stored as zero, so the list closes up: "5",
        // "", "7" is stored as 5, 7 and comes back in fields 1 and 2. validate_values reports such
        // a gap within the active steps when the values are not automatic.
        if (!tq_panel_parse_double(field, v)) continue;
        kel_data_tree* entry = tq_tree_append_node(list, "?", kel_dt_none);
        // The node is appended without a type and receives its number here. A failure ends the
        // loop, leaving the entries written so far.
        if (!entry || !entry->set_double(v)) return;
    }
}

// Limits the typed count to 1 up to the number of value fields, so 0 becomes 1, and then opens as
// many fields as there are steps. Clamping first guarantees that a rule for that count exists.
void tq_legend_logic::on_steps(std::int32_t typed) {
    state_.steps = std::clamp(typed, 1, tq_prop_value_count);
    apply_value_row_rule();
}

// Automatic values lock every value field whatever n is. Otherwise n selects one of the rules
// registered by tq_legend_add_rules, for example para_show_val_to_4 for n = 4. An n outside the
// range applies nothing, and the fields stay as they are.
void tq_legend_logic::apply_value_row_rule(std::int32_t n) {
    if (state_.auto_values) {
        controls_.apply("para_auto_values");
    } else if (n >= 1 && n <= tq_prop_value_count) {
        const std::string name = "para_show_val_to_" + std::to_string(n);
        controls_.apply(name.c_str());
    }
}

// Only the fields the user can currently edit are checked. Automatic values or a member without a
// proportional page pass at once, and with 3 steps a bad text in field 4 is not reported;
// apply_proportional simply skips it.
const char* tq_legend_logic::validate_values() const {
    if (!member_.prop_page || state_.auto_values) return nullptr;
    // Clamped again because load_proportional takes the stored step count as it comes. A stored 0
    // still checks the first field, and a count that is too large cannot run past the array.
    const std::int32_t n = std::clamp(state_.steps, 1, tq_prop_value_count);
    for (std::int32_t i = 0; i < n; ++i) {
        double v = 0;
        if (!tq_panel_parse_double(state_.values[static_cast<std::size_t>(i)], v)) return "caption_val_not_double";
    }
    return nullptr;
}

// The legend ("caption") pages of the representation panels, without
// windows: which controls a member of the family has, what they show of a
// working parameter tree, what they write back, how they are checked and
// which controls each event enables.
//
// Family. Each representation panel carries its own set of legend pages:
// a member (tq_legend_member) names its page classes' prefix ("tqfil" for
// area fills), its page and control ids and its message keys; the pages are
// built from a member (prj/legend_page_windows.h), never copied. The
// fill member is tq_legend_member_fill. A member may also have optional
// parts (the proportional legend's title row and its two pages, the
// classes page in columns, a "real" legend symbol): they are the family's
// too, built and loaded only for the members that name their ids.
//
// State. tq_legend_state holds what the controls show: six check boxes,
// the title, the two precision fields and the size as typed texts, the
// radio choices, the column count, the font chosen (a face of the font
// catalogue) with the descriptor it was loaded from, the text colour and
// whether its chooser holds one, and the class grid (labels and custom
// texts, one row per class).
//
// Loading reads only the keys present (an absent key leaves its control);
// applying writes every control, except a field that does not read as a
// number, a missing font and an undefined text colour, which leave their
// keys, and the size and value fields while they show what was loaded. A text colour is written as the loaded stroke
// with its colour changed, so nothing else of it is lost; a font is written only when the chooser holds another face
// than the stored descriptor names, so that a stored descriptor ("family:Arial-face:medium-size:12") is kept as the
// user's document has it.
//
// Threads: none of its own; the panels call it on the GUI thread.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "modules/area/prj/panel_rules.h"

class dg_mod_gen;
class kel_color;
class kel_data_tree;
class kel_font_info;

// The kind of classified input a panel's module had at its last run.
// A plain base map is a kind of its own: the members that take one treat it
// as a qualitative input, with one legend column.
enum class tq_legend_input : std::uint8_t { none, quantified, qualitative, map };

struct tq_legend_member {
    const char* prefix;
    // Pages.
    std::int32_t caption_page, texts_page, font_page, sizes_page, classes_page, presentation_page;
    // Controls.
    std::int32_t show_caption, back_square;
    std::int32_t title_label, title, prec_auto, prec_label, prec_before, prec_dot, prec_after;
    std::int32_t halign_label, halign, col_label, col_nb, pos_label, right_pos;
    std::int32_t font;
    std::int32_t auto_height, height_label, height, space;
    std::int32_t auto_strings, text_type, strings_grid;
    std::int32_t invert, symbol;
    // Page titles.
    const char *caption_title, *texts_title, *font_title, *sizes_title, *classes_title, *presentation_title;
    // Labels.
    const char *show_caption_key, *back_square_key, *title_key, *prec_auto_key, *prec_key, *halign_key;
    const char *halign_auto_key, *halign_left_key, *halign_right_key, *halign_comma_key;
    const char *col_key, *pos_key, *right_pos_key, *under_pos_key;
    const char *auto_height_key, *height_key, *small_key, *medium_key, *big_key;
    const char *auto_strings_key, *text_type_key, *hook_key, *fromto_key, *between_key, *inset_key;
    const char *classes_col_key, *user_strings_col_key;
    const char *invert_key, *symbol_type_key, *square_key, *rectangle_key;
    // Members whose texts page holds one free caption text (id 0: none),
    // whose position choices list "under" first, and whose spacing radio
    // box has a title (on a symbols page replacing sizes and presentation).
    std::int32_t caption_text_label = 0, caption_text = 0;
    const char* caption_text_key = nullptr;
    bool under_first = false;
    const char* space_title_key = nullptr;
    // Members whose frame check box stays enabled whatever the caption
    // shows (left out of para_show_caption), and members with the rule
    // para_hide_col_nb (the column count disabled for a base-map input).
    bool back_square_outside_rules = false;
    bool hide_col_nb_rule = false;

    // ---- optional parts (id 0 or null: the member lacks the part)
    // The proportional legend's title row, first on the texts page: label,
    // stretch, a text field as wide as the legend title field.
    std::int32_t prop_title_label = 0, prop_title = 0;
    const char* prop_title_key = nullptr;
    // The proportional legend's two pages. Presentation: a label, the
    // presentation radio box (align, abacus, encase; codes 0 to 2) and the
    // "empty symbols" and "invert order" check boxes. Values: the steps
    // spin (1 to 12), the automatic-values check box and twelve value
    // fields, ids value_first to value_first + 11, each after its literal
    // number label (ids value_label_first ...).
    std::int32_t prop_page = 0, prop_values_page = 0;
    std::int32_t prop_label = 0, pres = 0, empty_symb = 0, prop_invert = 0;
    std::int32_t steps_label = 0, steps = 0, auto_values = 0, value_first = 0, value_label_first = 0;
    const char *prop_page_title = nullptr, *prop_values_page_title = nullptr;
    const char *prop_label_key = nullptr, *pres_key = nullptr, *pres_align_key = nullptr;
    const char *pres_abacus_key = nullptr, *pres_encase_key = nullptr;
    const char *empty_symb_key = nullptr, *prop_invert_key = nullptr;
    const char *steps_key = nullptr, *auto_values_key = nullptr;
    // Value field k (1-based) has the id value_first + (k - 1) x value_step,
    // its number label value_label_first + (k - 1) x value_step.
    std::int32_t value_step = 1;
    // The classes page in two columns: the text type radio box, and the
    // automatic check box above the class grid.
    bool classes_in_columns = false;
    // The element legend of the charts (one element per input): its page
    // (a label, the symbol shape `symbol` in one row when the member has
    // one, `invert`) and its texts page (`auto_strings` above
    // `strings_grid`). Its grid has one row per input ("elem_nb", rows
    // "Data Nb n"), the shape is the key "full_circle" (choice 0 a full
    // circle, 1 three quarters; neither read nor written without
    // `symbol`), and the member's tree has no "caption_text",
    // "caption_symb" nor, without a presentation choice (`pres` 0),
    // "caption_pres".
    std::int32_t elem_page = 0, elem_texts_page = 0, elem_label = 0;
    const char *elem_page_title = nullptr, *elem_texts_page_title = nullptr, *elem_label_key = nullptr;
    const char *full_circle_key = nullptr, *three_quarter_key = nullptr;
    // The legend symbol offers "real" before square and rectangle (codes
    // 10, 11, 12, in one row) instead of square and rectangle alone.
    const char* real_key = nullptr;
};

// The number of value fields of the proportional legend.
inline constexpr std::int32_t tq_prop_value_count = 12;

// Area fills ("tqfil"): the six pages.
const tq_legend_member& tq_legend_member_fill();
// Outlines ("tqdrs"): caption, texts (title, one caption text, position),
// font, and a symbols page (size, symbol shape, spacing).
const tq_legend_member& tq_legend_member_dress();
// Qualitative symbols ("tqqual"): the six pages of the fill member without
// the symbol shape choice (no "caption_symb" key), the frame outside the
// caption rules, and para_hide_col_nb.
const tq_legend_member& tq_legend_member_symbqual();
// Value labels ("tqval"): caption, texts (sample text, one caption text,
// position "on the right" first), font, sizes (no title on the spacing).
const tq_legend_member& tq_legend_member_value();
// Sea urchins ("tqsurch"): caption, texts (the caption text, position
// "under" first), font, sizes.
const tq_legend_member& tq_legend_member_surch();
// Vector arrows ("tqvec"): caption, texts, font, sizes, and the
// proportional pages without presentation choice (empty symbols and
// inverted order; steps, automatic values and twelve values, each number
// label just before its field).
const tq_legend_member& tq_legend_member_vec();

// Symbol clouds ("tqcld"): caption, texts (title, columns, position), font,
// sizes, an elements page (the order alone) and the elements' texts (the
// automatic box and the grid, without a text type).
const tq_legend_member& tq_legend_member_cld();

// 3D elevation ("tq3d"): the six pages of the fill member, the classes page
// in columns, no invert choice.
const tq_legend_member& tq_legend_member_3d();

struct tq_legend_state {
    bool show_caption = false;
    bool back_square = false;
    bool prec_auto = true;
    bool auto_height = false;
    bool class_invert = false;
    bool auto_strings = false;
    std::string title;
    std::string prec_before;
    std::string prec_after;
    std::int32_t halign = 0;        // choice 0..3
    std::int32_t col_nb = 1;        // 1..12
    std::int32_t position = 0;      // 0 "on the right", 1 "under"
    std::string height;             // the size field
    std::int32_t space = 0;         // choice 0..2
    std::int32_t text_type = 0;     // choice 0..3 (codes 20..23)
    std::int32_t symbol = 0;        // choice 0 square, 1 rectangle
    kel_font_info* face = nullptr;  // the catalogue's; null when none chosen
    std::string loaded_font;        // the descriptor of the last load
    const kel_color* text_colour = nullptr;
    // The chooser holds the colour (else it shows its no-colour look and
    // apply writes no colour).
    bool text_colour_defined = false;
    std::vector<std::string> class_labels;  // column 0, "Class Nb 1" ...
    // The names of the module's inputs in order, which name the element
    // rows (set before a load; empty: the rows are numbered).
    std::vector<std::string> input_names;
    std::vector<std::string> user_strings;  // column 1
    std::string caption_text;               // the one free text of members that have it
    // Members with the optional proportional parts.
    std::string prop_title;
    std::int32_t pres = 0;  // 0 align, 1 abacus, 2 encase
    bool empty_symb = false;
    bool prop_invert = false;
    std::int32_t steps = 1;  // 1..12
    bool auto_values = false;
    std::array<std::string, tq_prop_value_count> values;  // as typed
    // The size and the value fields as the last load showed them: while
    // they are unchanged apply keeps the stored numbers to the last bit
    // (their short texts round).
    std::string loaded_height;
    std::array<std::string, tq_prop_value_count> loaded_values;
};

// The rules of the family (the member's ids), registered in order; a
// member with the proportional pages also has para_auto_values,
// para_show_val_to_1 ... para_show_val_to_12, para_show_empty_symb,
// para_show_prop_invert (with their inverses) and para_hide_prop_book, and
// its para_show_caption enables both pages. A panel's own rules that come
// between the legend's and para_show_caption are registered by
// `before_caption` there.
void tq_legend_add_rules(const tq_legend_member& member, tq_rule_book& book,
                         void (*before_caption)(tq_rule_book&) = nullptr);

// The legend's part of a panel's handler.
class tq_legend_logic {
public:
    tq_legend_logic(const tq_legend_member& member, tq_legend_state& state, tq_control_states& controls)
        : member_(member), state_(state), controls_(controls) {}

    // The controls from the tree; the class count sizes the grid.
    void load(kel_data_tree* tree, std::int32_t class_nb, tq_legend_input input);
    // The rules that end a load: the caption's when it is shown, else
    // para_hide_caption.
    void load_rules();
    void apply(kel_data_tree* tree) const;
    // The message keys of the failed checks, in order (none: valid).
    std::vector<const char*> validate() const;

    void on_show_caption();
    void on_auto_height();
    void on_precision_auto();
    // The column count as typed: 0 or less the minimum 1, above 12 is 12.
    void on_column_count(std::int32_t typed);
    void on_text_type();
    void on_auto_strings();
    void apply_caption_rules();
    // The event of the member's control of that id (the check boxes, the
    // column count as its spin shows it, the class text choice); other
    // ids do nothing.
    void on_control_event(std::int32_t id, std::int32_t column_count);

    // ---- the proportional parts
    // The steps as typed: 0 or less the minimum 1, above 12 is 12.
    void on_steps(std::int32_t typed);
    // para_auto_values while automatic values are on, else the rule
    // para_show_val_to_N of n (nothing for n outside 1 to 12).
    void apply_value_row_rule(std::int32_t n);
    void apply_value_row_rule() { apply_value_row_rule(state_.steps); }
    // The message key when a value field 1 to steps does not hold a number
    // (checked only without automatic values; once whatever the count of
    // such fields); null when they all do.
    const char* validate_values() const;

private:
    void load_proportional(kel_data_tree* tree);
    void apply_proportional(kel_data_tree* tree) const;

    const tq_legend_member& member_;
    tq_legend_state& state_;
    tq_control_states& controls_;
    tq_legend_input input_ = tq_legend_input::none;
};

// "caption_font" takes the chosen face: the stored descriptor stays while
// it names that face (its own spelling kept), another face is written as
// the catalogue names it; nothing without a face.
void tq_legend_write_caption_font(kel_data_tree* tree, const tq_legend_state& state);

// The label of class row r (0-based): "Class Nb " and r + 1.
std::string tq_class_row_label(std::uint32_t row);
// The label of element row r (0-based): the name of input r when the
// names hold a name for it, else "Data Nb " and r + 1.
std::string tq_data_row_label(std::uint32_t row, const std::vector<std::string>& input_names = {});
// The names of the module's inputs (its parents' names), in order; the
// worker must be idle.
std::vector<std::string> tq_input_names(const dg_mod_gen* module);
// The id of value field k (1-based) of a member with the proportional
// pages, and of its number label.
inline std::int32_t tq_value_field_id(const tq_legend_member& m, std::int32_t k) {
    return m.value_first + (k - 1) * m.value_step;
}
inline std::int32_t tq_value_label_id(const tq_legend_member& m, std::int32_t k) {
    return m.value_label_first + (k - 1) * m.value_step;
}

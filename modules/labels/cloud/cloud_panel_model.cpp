/*
 * Keeps the editable state of a panel apart from its controls. load() copies a parameter tree into
 * rows and fields, the on_ methods keep the dependent controls in step with the switches, and
 * apply() writes the state back into the tree that load() was given, which must therefore still
 * exist. input_names has to be filled before load(), since the row labels are made there. Beside
 * the editable texts, each row remembers what was loaded, so that untouched values which the panel
 * cannot show are written back unchanged. Numbers stay as text until validate() or apply() parses
 * them.
 */
#include "modules/labels/cloud/cloud_panel_model.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/mod_prj.h"
#include "modules/area/prj/tree_values.h"
#include "modules/labels/cloud/mod_cloud.h"

namespace cloud_panel_model {

namespace {

// A character that is no hex digit counts as 0 and raises no error, so the text "GG0000" reads as
// black.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return 0;
}

// The name of input `row` when there is one, else "Data Nb " and the row's
// number.
std::string row_label(std::size_t row, const std::vector<std::string>& input_names) {
    if (row < input_names.size() && !input_names[row].empty()) return input_names[row];
    const kel_string* text = kel_message_text("uid_tqcld_data_nb");
    return (text ? text->to_utf8() : std::string("Data Nb ")) + std::to_string(row + 1);
}

// The last component of a path as typed in the image cell (the whole text
// when it has none).
std::string last_component(const std::string& text) {
    // A text ending in a slash, such as "a/b/", has no file name and is returned whole, while
    // "a/b.svg" gives "b.svg".
    const std::string name = std::filesystem::path(text).filename().string();
    return name.empty() ? text : name;
}

}  // namespace

}  // namespace cloud_panel_model

std::string tq_cloud_hex_text(const kel_color* colour) {
    if (!colour) return {};
    // Six digits and the closing zero need seven bytes.
    char text[8];
    std::snprintf(text, sizeof text, "%02X%02X%02X", colour->red, colour->green, colour->blue);
    return text;
}

const kel_color* tq_cloud_hex_colour(const std::string& text) {
    using cloud_panel_model::hex_digit;
    // Length is the sole check. The null result tells apply() to leave the stored fill alone,
    // which also covers rows whose colour text is empty.
    if (text.size() != 6) return nullptr;
    auto pair = [&](std::size_t i) {
        return static_cast<std::uint8_t>(hex_digit(text[i]) * 16 + hex_digit(text[i + 1]));
    };
    // Takes the digits in pairs: "FF8000" gives red 255, green 128 and blue 0.
    return kel_color_pool_get_rgb(pair(0), pair(2), pair(4));
}

tq_cloud_panel_model::tq_cloud_panel_model() {
    // The rule book is attached here, before load() or an on_ method applies a rule by name. Those
    // names must match the strings registered below. Each switch has a pair of rules, the second
    // registered as the inverse of the first, so a control added to the first is covered by both.
    controls.set_book(&rules);
    rules.add("para_auto_size", {}, {tq_cloud_size});
    rules.add_inverse("para_user_size", "para_auto_size");
    rules.add("para_stroke", {tq_cloud_thickness, tq_cloud_stroke_colour});
    rules.add_inverse("para_no_stroke", "para_stroke");
    rules.add("para_caption_auto_height", {}, {tq_cloud_height});
    rules.add_inverse("para_caption_user_height", "para_caption_auto_height");
    rules.add("para_auto_strings", {}, {tq_cloud_strings_grid});
    rules.add_inverse("para_user_strings", "para_auto_strings");
    rules.add("para_show_caption", {tq_cloud_back_square, tq_cloud_captext_page, tq_cloud_capfont_page,
                                    tq_cloud_capsize_page, tq_cloud_capelem_page, tq_cloud_capelem_text_page});
    rules.add_inverse("para_hide_caption", "para_show_caption");
    // The choices: the panels' symbol list without "Image on disk" and
    // "Text" (the later position first).
    symbols_.fill();
    for (const std::int32_t code : {-2, -3}) {
        // The position is searched again for each code, because a removal shifts the entries
        // behind it. A code that is not in the list is passed over, and remove_entry() gets a
        // position counted from 1.
        const auto at = std::find(symbols_.codes.begin(), symbols_.codes.end(), code);
        if (at != symbols_.codes.end())
            (void)symbols_.remove_entry(static_cast<std::uint32_t>(at - symbols_.codes.begin()) + 1);
    }
}

// The inverse of choice_of_code() for listed codes; if two entries share a name, the first one
// wins.
std::int32_t tq_cloud_panel_model::code_of_choice(const std::string& text) const {
    for (std::size_t i = 0; i < symbols_.names.size(); ++i)
        if (symbols_.names[i] == text) return symbols_.codes[i];
    // An empty or unknown text: the circle.
    return 0;
}

std::string tq_cloud_panel_model::choice_of_code(std::int32_t code) const {
    for (std::size_t i = 0; i < symbols_.codes.size(); ++i)
        if (symbols_.codes[i] == code) return symbols_.names[i];
    // A code that is not in the list is shown as the entry with code 3. This affects the display
    // alone: load() keeps the real code in loaded_code, and apply() writes that back while the
    // choice is unchanged.
    for (std::size_t i = 0; i < symbols_.codes.size(); ++i)
        if (symbols_.codes[i] == 3) return symbols_.names[i];
    return {};
}

// Fills the rows first, then the general values and the legend, and applies the control rules at
// the end, when the switches they depend on are known. The rows are rebuilt from nothing on each
// call.
void tq_cloud_panel_model::load(kel_data_tree* tree, const std::string& symbols_folder) {
    tree_ = tree;
    std::int32_t n = 0;
    (void)tq_read_integer(tree, "elem_nb", n);
    // A negative count would turn into a huge size in the cast below. So -1 gives no rows and 250
    // gives 100.
    n = std::clamp(n, 0, 100);
    rows.assign(static_cast<std::size_t>(n), {});
    for (std::size_t k = 0; k < rows.size(); ++k) rows[k].label = cloud_panel_model::row_label(k, input_names);

    if (kel_data_tree* fills = tree ? tree->find_child_named("fill_list") : nullptr) {
        // Tree children count from 1, rows from 0. The shorter of the two ends the loop, and a
        // child without a fill leaves the colour text empty.
        for (std::size_t k = 0; k < rows.size() && k < fills->child_count(); ++k)
            if (const kel_gfill* fill = tq_fill_of(fills->child_at(static_cast<std::uint32_t>(k + 1))))
                rows[k].colour = tq_cloud_hex_text(fill->color);
    }
    const std::vector<std::string> names = tq_read_text_list(tree, "name_symbols");
    kel_data_tree* numbers = tree ? kel_dt_typed_child(tree, "lib_symbols", kel_dt_integer_list) : nullptr;
    // A name is looked up as an image just where "lib_symbols" has an entry at the same position.
    // With three names and two numbers, the third row keeps its name but gets no image.
    const std::size_t paired = std::min(names.size(), numbers ? static_cast<std::size_t>(numbers->child_count()) : 0);
    for (std::size_t k = 0; k < rows.size() && k < names.size(); ++k) {
        // Stored before any of the tests below, so a name whose file is not found still survives
        // an apply().
        rows[k].loaded_name = names[k];
        if (k >= paired || names[k].empty()) continue;
        const std::filesystem::path file = std::filesystem::path(symbols_folder) / names[k];
        std::error_code error;
        // Names with a slash, and "..", are not joined into an image path; they remain in
        // loaded_name. The overload with an error code returns false on a file system error
        // instead of throwing.
        if (names[k].find('/') == std::string::npos && names[k] != ".." &&
            std::filesystem::is_regular_file(file, error))
            rows[k].image = file.string();
    }
    if (kel_data_tree* codes = tree ? kel_dt_typed_child(tree, "symbols", kel_dt_integer_list) : nullptr) {
        for (std::size_t k = 0; k < rows.size() && k < codes->child_count(); ++k) {
            kel_data_tree* item = codes->child_at(static_cast<std::uint32_t>(k + 1));
            // The first item that is not an integer ends the reading. The rows from there on keep
            // an empty symbol text, so apply() gets their code from code_of_choice().
            if (!item->is_type(kel_dt_integer)) break;
            rows[k].loaded_code = item->get_integer();
            rows[k].symbol = choice_of_code(rows[k].loaded_code);
        }
    }
    // The copies are taken once image and symbol are final, since apply() detects an edit by
    // comparing against them. on_symbol_changed() also needs the final symbol to decide which cell
    // can be edited.
    for (std::size_t k = 0; k < rows.size(); ++k) {
        tq_cloud_row& r = rows[k];
        r.loaded_symbol = r.symbol;
        r.loaded_image = r.image;
        on_symbol_changed(k);
    }

    double number = 0;
    (void)tq_read_boolean(tree, "is_auto_size", auto_size);
    // Size, thickness and stroke colour are assigned just when their key can be read; otherwise
    // the value from before this call stays.
    if (tq_read_double(tree, "size", number)) size = tq_short_number(number);
    if (tq_read_double(tree, "thickness", number)) thickness = tq_short_number(number);
    if (const kel_gstroke* stroke = tq_read_stroke(tree, "stroke")) stroke_colour = stroke->color;
    (void)tq_read_boolean(tree, "has_stroke", has_stroke);

    tq_legend_state& s = legend;
    (void)tq_read_boolean(tree, "prj_show_caption", s.show_caption);
    (void)tq_read_boolean(tree, "has_back_square", s.back_square);
    (void)tq_read_text(tree, "prj_title_string", s.title);
    std::int32_t value = 0;
    if (tq_read_integer(tree, "col_nb", value)) s.col_nb = std::clamp(value, 1, 12);
    bool on = true;
    // Position 0 stands for a true "right_pos" and 1 for a false one; apply() turns it back by
    // testing for 0.
    if (tq_read_boolean(tree, "right_pos", on)) s.position = on ? 0 : 1;
    std::string font;
    if (tq_read_text(tree, "caption_font", font)) {
        // The stored text is kept even if no face is found for it, because apply() compares it
        // with the chosen face.
        s.loaded_font = font;
        if (kel_font_info* face = kel_font_find(font.c_str())) s.face = face;
    }
    if (const kel_gstroke* colour = tq_read_stroke(tree, "text_color")) s.text_colour = colour->color;
    (void)tq_read_boolean(tree, "caption_auto_height", s.auto_height);
    if (tq_read_double(tree, "caption_height", number)) s.height = tq_short_number(number);
    // A value outside 0 to 2 is ignored, not moved to the nearest limit as the column count is.
    if (tq_read_integer(tree, "caption_space", value) && value >= 0 && value <= 2) s.space = value;
    (void)tq_read_boolean(tree, "class_invert", s.class_invert);
    (void)tq_read_boolean(tree, "prj_is_auto_strings", s.auto_strings);
    const std::vector<std::string> captions = tq_read_text_list(tree, "prj_user_string");
    s.class_labels.clear();
    s.user_strings.clear();
    // Both lists get exactly one entry per row. With three rows and one stored caption, the other
    // two become empty strings; captions beyond the last row are dropped at the next apply().
    for (std::size_t k = 0; k < rows.size(); ++k) {
        s.class_labels.push_back(rows[k].label);
        s.user_strings.push_back(k < captions.size() ? captions[k] : std::string());
    }

    // The height and strings rules are not applied here directly, because on_show_caption()
    // reaches them through caption_rules() and just when the caption is shown.
    controls.apply(auto_size ? "para_auto_size" : "para_user_size");
    on_stroke();
    on_show_caption();
}

// Returns message keys, and an empty list means that both numbers parsed. It changes nothing and
// does not stop apply(), which leaves the stored value wherever a text does not parse.
std::vector<const char*> tq_cloud_panel_model::validate() const {
    std::vector<const char*> failed;
    double number = 0;
    // The size is checked even while it is automatic.
    if (!tq_panel_parse_double(size, number)) failed.push_back("size_not_double");
    if (!tq_panel_parse_double(thickness, number)) failed.push_back("stroke_thickness_not_double");
    return failed;
}

// Does nothing until load() has supplied a tree. The steps are independent: one that cannot be
// carried out leaves its key as it was and the rest still run.
void tq_cloud_panel_model::apply() {
    kel_data_tree* tree = tree_;
    if (!tree) return;
    // 1. The fills of the rows whose colour text is six characters long.
    if (kel_data_tree* fills = tree->find_child_named("fill_list")) {
        for (std::size_t k = 0; k < rows.size() && k < fills->child_count(); ++k) {
            const kel_color* colour = tq_cloud_hex_colour(rows[k].colour);
            if (!colour) continue;
            kel_gfill fill;
            fill.color = colour;
            (void)fills->child_at(static_cast<std::uint32_t>(k + 1))->set_fill(&fill);
        }
    }
    // 2. and 3. The library names and the codes; a row left as loaded
    // keeps what the document stored.
    std::vector<std::string> names;
    // Names and codes both get one entry per row, in row order, because load() pairs them with the
    // rows by position.
    kel_data_tree* codes = tq_tree_put_list(tree, "symbols", kel_dt_integer_list);
    for (const tq_cloud_row& r : rows) {
        // An untouched row writes the loaded name, even one whose file was missing and whose image
        // cell is empty. An edited cell is cut to its file name, so "/tmp/y.svg" is stored as
        // "y.svg".
        names.push_back(r.image == r.loaded_image ? r.loaded_name : cloud_panel_model::last_component(r.image));
        // An empty loaded_symbol means that no code was read for the row, so there is none to keep
        // and the text decides. Otherwise an unchanged choice returns the stored code, including
        // one shown under a substitute entry.
        const std::int32_t code =
            !r.loaded_symbol.empty() && r.symbol == r.loaded_symbol ? r.loaded_code : code_of_choice(r.symbol);
        if (codes) (void)tq_tree_append_integer(codes, code);
    }
    (void)tq_write_text_list(tree, "name_symbols", names);
    // 4.
    double number = 0;
    (void)tree->set_child_boolean("is_auto_size", auto_size);
    // A text that does not parse leaves the number in the tree untouched.
    if (tq_panel_parse_double(size, number)) (void)tree->set_child_double("size", number);
    if (tq_panel_parse_double(thickness, number)) (void)tree->set_child_double("thickness", number);
    // 5. Only the stroke's colour changes.
    if (stroke_colour_defined && stroke_colour) (void)tq_write_stroke_colour(tree, "stroke", stroke_colour);
    // 6. to 9.
    const tq_legend_state& s = legend;
    (void)tree->set_child_boolean("has_stroke", has_stroke);
    (void)tree->set_child_boolean("prj_show_caption", s.show_caption);
    (void)tree->set_child_boolean("has_back_square", s.back_square);
    (void)tq_write_text(tree, "prj_title_string", s.title);
    (void)tree->set_child_integer("col_nb", std::clamp(s.col_nb, 1, 12));
    (void)tree->set_child_boolean("right_pos", s.position == 0);
    // Without a face the stored font stays. If the loaded text still resolves to the chosen face,
    // that text is written back as it was, so the face's own descriptor replaces it just after a
    // real change.
    if (s.face) {
        const bool same = !s.loaded_font.empty() && kel_font_find(s.loaded_font.c_str()) == s.face;
        (void)tq_write_text(tree, "caption_font", same ? s.loaded_font : s.face->descriptor.to_utf8());
    }
    if (s.text_colour_defined && s.text_colour) (void)tq_write_stroke_colour(tree, "text_color", s.text_colour);
    (void)tree->set_child_boolean("caption_auto_height", s.auto_height);
    if (tq_panel_parse_double(s.height, number)) (void)tree->set_child_double("caption_height", number);
    // The same range as in load(), so a value outside it does not reach the tree.
    if (s.space >= 0 && s.space <= 2) (void)tree->set_child_integer("caption_space", s.space);
    (void)tree->set_child_boolean("class_invert", s.class_invert);
    (void)tree->set_child_boolean("prj_is_auto_strings", s.auto_strings);
    // 10.
    (void)tq_write_text_list(tree, "prj_user_string", s.user_strings);
}

// A row has either its image or its colour open for editing, never both, depending on whether the
// library choice is selected. A row number past the end is ignored, and the texts in the closed
// cell are kept.
void tq_cloud_panel_model::on_symbol_changed(std::size_t row) {
    if (row >= rows.size()) return;
    tq_cloud_row& r = rows[row];
    const bool picture = r.symbol == choice_of_code(static_cast<std::int32_t>(tq_cloud_code::library));
    r.colour_editable = !picture;
    r.image_editable = picture;
}

// Replaces the colour text of each row, including rows whose colour cell is closed for editing.
void tq_cloud_panel_model::on_change_all_colours() {
    for (std::size_t k = 0; k < rows.size(); ++k)
        rows[k].colour = tq_cloud_hex_text(tq_mod_prj::default_class_colour(static_cast<std::int32_t>(k)));
}

// The flag also guards apply(): with the stroke off, the colour in the tree is not rewritten, so
// it is still there when the stroke is turned on again.
void tq_cloud_panel_model::on_stroke() {
    controls.apply(has_stroke ? "para_stroke" : "para_no_stroke");
    stroke_colour_defined = has_stroke;
}

void tq_cloud_panel_model::on_auto_size() { controls.apply(auto_size ? "para_auto_size" : "para_user_size"); }

// Hiding the caption also marks its text colour as undefined, which makes apply() leave
// "text_color" alone.
void tq_cloud_panel_model::on_show_caption() {
    if (legend.show_caption) {
        caption_rules();
    } else {
        controls.apply("para_hide_caption");
        legend.text_colour_defined = false;
    }
}

void tq_cloud_panel_model::on_caption_auto_height() {
    controls.apply(legend.auto_height ? "para_caption_auto_height" : "para_caption_user_height");
}

void tq_cloud_panel_model::on_auto_strings() {
    controls.apply(legend.auto_strings ? "para_auto_strings" : "para_user_strings");
}

// Typed values are pulled into range: 0 becomes 1 and 40 becomes 12.
void tq_cloud_panel_model::on_column_count(std::int32_t typed) { legend.col_nb = std::clamp(typed, 1, 12); }

// The general rule must come first. The two automatic rules follow so that they have the last word
// on the height field and the strings grid, which the user may not edit while those values are
// automatic.
void tq_cloud_panel_model::caption_rules() {
    controls.apply("para_show_caption");
    legend.text_colour_defined = true;
    if (legend.auto_height) controls.apply("para_caption_auto_height");
    if (legend.auto_strings) controls.apply("para_auto_strings");
}

/*
 * Keeps the state of a class-symbol panel as plain data, filled from a parameter tree and written
 * back to it. load reads the tree into rows, strip, text fields and flags, then applies named
 * rules that set which controls are enabled; the event methods change that state, and apply writes
 * it out. The tree pointer kept by load is shared by the later methods, so load comes first and
 * the tree must stay alive. Count and import events already edit the tree's lists, while the other
 * edits wait for apply.
 */
#include "modules/symbols/symbqual_panel_model.h"

#include <algorithm>

#include "base/containers/table.h"
#include "base/graphics/font_catalogue.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/tree_values.h"
#include "widgets/grid/cell_text.h"
#include "widgets/symbols/symbol_rules.h"

namespace {

// The integers of an integer list, up to its first entry of another type.
std::vector<std::int32_t> read_integer_list(kel_data_tree* tree, const char* key) {
    // An empty result covers a null tree, a missing key and a node that is not a list, so callers
    // need no check of their own.
    std::vector<std::int32_t> values;
    kel_data_tree* list = tree ? tree->find_child_named(key) : nullptr;
    if (!list || !kel_dt_is_list(list->type_index())) return values;
    for (kel_data_tree* item : kel_list_view<kel_data_tree>(list)) {
        // Stopping rather than skipping keeps position i of the result equal to position i of the
        // list.
        if (!item || !item->is_type(kel_dt_integer)) break;
        values.push_back(item->get_integer());
    }
    return values;
}

// The list node of that name when it is a list; null otherwise.
kel_data_tree* list_node(kel_data_tree* tree, const char* key) {
    kel_data_tree* list = tree ? tree->find_child_named(key) : nullptr;
    return list && kel_dt_is_list(list->type_index()) ? list : nullptr;
}

// Deletes the last entries of a list while it has more than n.
void trim_list(kel_data_tree* list, std::size_t n) {
    // A null list ends the loop at once. A failed deletion has to return, since the count would
    // stay above n and the loop would not end.
    while (list && list->child_count() > n)
        if (!list->delete_child(kel_data_tree::of_node(list->last_node()))) return;
}

// The last component of a name read as a Windows path ("a\b.png" and
// "../b.png" give "b.png"); empty for an empty name.
std::string last_component(const std::string& name) {
    if (name.empty()) return {};
    kel_owned<kel_path> path = kel_symbol_cell_path(name);
    const std::uint32_t parts = path ? path->get_component_count() : 0;
    // Components are numbered from 1, so the count itself is the index of the last one.
    const kel_string* last = parts ? path->get_component(parts) : nullptr;
    std::string text = last ? last->to_utf8() : std::string();
    // These two name a folder and not a file, so they count as no name.
    return text == "." || text == ".." ? std::string() : text;
}

// Works on its own copy of the text, so the caller's string keeps its backslashes.
std::string blanks_for_backslashes(std::string text) {
    std::replace(text.begin(), text.end(), '\\', ' ');
    return text;
}

// The paths of a listing, disposed of with it.
struct listing_table {
    // Owns the table and the paths in it. Use it in one place only, since a copy would discard
    // both a second time.
    kel_table* table = nullptr;
    ~listing_table() {
        if (!table) return;
        // The entries go before the table, because they can be reached only through it. Table
        // positions run from 1 to count.
        for (std::uint32_t i = 1; i <= table->count(); ++i) kel_object::discard(static_cast<kel_path*>(table->get(i)));
        kel_object::discard(table);
    }
};

void register_class_rules(tq_rule_book& book) {
    // The first list of a rule names the controls it enables, the second those it disables. An
    // inverse rule swaps the two, so this one locks the class count and para_qual_data unlocks it.
    book.add("para_no_qual_data", {}, {tq_symbqual_count});
    // What the rule above disables comes back when the input changes.
    book.add_inverse("para_qual_data", "para_no_qual_data");
    book.add("para_show_qual_import", {tq_symbqual_import});
    book.add_inverse("para_hide_qual_import", "para_show_qual_import");
}

}  // namespace

void tq_symbqual_limit_widths(std::array<int, tq_symbqual_column_count>& widths,
                              const std::array<int, tq_symbqual_column_count>& least) {
    // The larger of cap and least width is the limit. With a cap of 20 and a least width of 45, a
    // width of 300 becomes 45, while a width of 30 stays 30. A cap of 0 skips the column.
    for (std::size_t c = 0; c < widths.size(); ++c)
        if (tq_symbqual_width_caps[c] > 0)
            widths[c] = std::min(widths[c], std::max(tq_symbqual_width_caps[c], least[c]));
}

// The class rows and the legend logic are wired to other members of this object, which is why the
// class cannot be copied. Those members are declared ahead of the two, so they exist when the
// wiring is made.
tq_symbqual_panel_model::tq_symbqual_panel_model(std::uint32_t random_seed, const kel_path* library_folder)
    : seed(random_seed), legend_logic_(tq_legend_member_symbqual(), legend, controls) {
    if (library_folder) {
        folder_ = kel_make<kel_path>();
        // A failed copy drops the folder altogether, so the rest of the model sees null, the same
        // as when no folder was given.
        if (folder_ && !folder_->assign(library_folder)) folder_.reset();
    }
    // The symbol choices: every kind but the picture on disk, whose entry
    // then leaves the list so that positions agree.
    symbol_list_.fill();
    for (std::size_t i = 0; i < symbol_list_.codes.size(); ++i) {
        if (symbol_list_.codes[i] == -3) {
            (void)symbol_list_.remove_entry(static_cast<std::uint32_t>(i + 1));
            // Removal takes a position from 1, hence i + 1. The loop must end here, as the list it
            // walks has just become shorter.
            break;
        }
    }
    // Copied after the removal, so the choices match the positions of the symbol list.
    choices_ = symbol_list_.names;
    // The control states keep a pointer to the rule book, which lives in this same object.
    controls.set_book(&rules);
    register_rules();
}

tq_symbqual_panel_model::~tq_symbqual_panel_model() = default;

// The names given here are the ones that load and the event methods pass to controls.apply, so a
// renamed rule has to change in both places.
void tq_symbqual_panel_model::register_rules() {
    rules.add("para_auto_size", {}, {tq_symbqual_size});
    rules.add_inverse("para_user_size", "para_auto_size");
    rules.add("para_fill", {tq_symbqual_strip});
    rules.add_inverse("para_no_fill", "para_fill");
    rules.add("para_stroke", {tq_symbqual_thickness, tq_symbqual_stroke_colour});
    rules.add_inverse("para_no_stroke", "para_stroke");
    tq_legend_add_rules(tq_legend_member_symbqual(), rules, register_class_rules);
}

void tq_symbqual_panel_model::list_library() {
    // Cleared first, so a missing folder or a failed listing leaves an empty list and not the
    // previous one.
    listing_.clear();
    if (!folder_) return;
    listing_table listing{folder_->list_directory(3)};
    if (!listing.table) return;
    (void)kel_symbol_library_sort(listing.table);
    listing_.reserve(listing.table->count());
    // Runs after the sort, so listing_.front(), which make_cells gives to a row, is the first path
    // in sorted order.
    for (std::uint32_t i = 1; i <= listing.table->count(); ++i)
        listing_.push_back(kel_symbol_cell_text(static_cast<kel_path*>(listing.table->get(i))));
}

std::string tq_symbqual_panel_model::circle_name() const {
    // Code 0 is the circle. When no choice carries it, the position is negative and the name is
    // empty.
    const std::int32_t at = symbol_list_.selection_of(0);
    return at >= 0 ? symbol_list_.names[static_cast<std::size_t>(at)] : std::string();
}

std::int32_t tq_symbqual_panel_model::code_of_name(const std::string& name) const {
    for (std::size_t i = 0; i < symbol_list_.names.size() && i < symbol_list_.codes.size(); ++i)
        if (symbol_list_.names[i] == name) return symbol_list_.codes[i];
    // An unknown or empty name gets the same code as the circle, so apply always has a code to
    // write for a row.
    return 0;
}

void tq_symbqual_panel_model::set_editability(tq_symbqual_cells& row) const {
    // The code of the named kind decides: -1 opens the picture cell, -2 opens font and text, and
    // with another code, such as 0 for the circle, all three are locked.
    const std::int32_t code = code_of_name(row.symbol);
    row.picture_editable = code == -1;
    row.font_editable = code == -2;
    row.text_editable = code == -2;
}

void tq_symbqual_panel_model::make_cells(tq_symbqual_cells& row, const std::string& font) const {
    row.picture_cell = true;
    // With an empty listing the picture stays as it was: empty in a new row, the earlier path in a
    // row being filled again. The text and the editable flags are not touched here either.
    if (!listing_.empty()) row.picture = listing_.front();
    row.symbol_choice = true;
    row.symbol = circle_name();
    row.font = font;
}

// Call it after cells has its new size, because row_count() is the length the list is trimmed to.
// fills_before has to be counted before the rows change.
void tq_symbqual_panel_model::follow_fill_list(std::uint32_t fills_before) {
    kel_data_tree* fills = tq_fill_list_node(tree_);
    kel_data_tree* numbers = list_node(tree_, "lib_symbols");
    trim_list(numbers, row_count());
    const std::uint32_t t = fills ? fills->child_count() : 0;
    if (t > fills_before && !numbers && tree_) numbers = tq_tree_put_list(tree_, "lib_symbols", kel_dt_integer_list);
    // If the fills went from 3 to 5, i takes 3 and 4 and two entries are added. If they went from
    // 5 to 3, the loop does not run and only the trimming above has an effect.
    for (std::uint32_t i = fills_before; i < t && numbers; ++i)
        if (!tq_tree_append_integer(numbers, 1)) break;
}

// ==================================================================== load

void tq_symbqual_panel_model::load(kel_data_tree* tree) {
    tree_ = tree;
    // While this is set on_quality_count returns at once, so a count event raised during loading
    // cannot edit the tree being read.
    loading = true;
    std::int32_t input_type = 0, class_nb = 0;
    (void)tq_read_integer(tree, "input_type", input_type);
    (void)tq_read_integer(tree, "class_nb", class_nb);
    // Keeps the later conversion to an unsigned size valid: -5 becomes 0 and 20000 becomes 16384.
    // The upper bound also lets strip positions fit in 16 bits.
    class_nb = std::clamp(class_nb, 0, max_count);
    quantified = input_type == 9;
    qualitative = input_type == 10;
    map = input_type == 7;
    const auto n = static_cast<std::size_t>(class_nb);

    // The table: one row per class, labels read-only.
    class_labels.clear();
    qualities.clear();
    // Gives the labels and qualities their n entries, which the assignments to qualities[i]
    // further down rely on.
    rows_.resize(static_cast<std::uint32_t>(n));
    cells.assign(n, tq_symbqual_cells{});

    // The strip: one entry per class, the fills of the list.
    const kel_data_tree* bounds_node = tree ? tree->find_child_named("map_bounds") : nullptr;
    if (const kel_bounds* bounds = bounds_node ? bounds_node->bounds_value() : nullptr)
        strip.set_reference_bounds(bounds);
    strip.set_automatic(false);
    strip.set_count(static_cast<std::uint32_t>(n));
    if (kel_data_tree* list = tq_fill_list_node(tree)) {
        std::uint32_t k = 1;
        for (kel_data_tree* node : kel_list_view<kel_data_tree>(list)) {
            // Strip entries count from 1. Fills beyond the class count are ignored here.
            if (k > strip.count()) break;
            strip.set_fill(tq_fill_of(node), static_cast<std::uint16_t>(k++));
        }
    }

    // Symbols: the first choice of each code (a code none carries, the
    // circle), and the editability of its kind.
    const std::vector<std::int32_t> codes = read_integer_list(tree, "symbols");
    // Rows past the end of a short list keep an empty symbol name and no choice editor.
    for (std::size_t i = 0; i < codes.size() && i < n; ++i) {
        tq_symbqual_cells& row = cells[i];
        row.symbol_choice = true;
        const std::int32_t at = symbol_list_.selection_of(codes[i]);
        row.symbol = at >= 0 ? symbol_list_.names[static_cast<std::size_t>(at)] : std::string();
        set_editability(row);
    }

    // Pictures: the names and library numbers walked together; a name shows
    // its file when the library folder holds it.
    list_library();
    const std::vector<std::string> names = tq_read_text_list(tree, "name_symbols");
    const std::vector<std::int32_t> numbers = read_integer_list(tree, "lib_symbols");
    // Only the length of the number list matters here, not its values: with 5 names, 3 numbers and
    // 4 classes, rows 0 to 2 get a picture cell.
    for (std::size_t k = 0; k < names.size() && k < numbers.size() && k < n; ++k) {
        tq_symbqual_cells& row = cells[k];
        row.picture_cell = true;
        // Any folder part of the stored name is dropped, so the file is looked up directly in the
        // library folder.
        const std::string name = last_component(names[k]);
        if (name.empty() || !folder_) continue;
        kel_owned<kel_path> file = kel_make<kel_path>();
        const char* folder_text = folder_->get_native_text();
        if (!file || !folder_text || !file->set_native_text((std::string(folder_text) + "/" + name).c_str())) continue;
        // When the file is not there the cell stays empty, and apply then writes an empty name for
        // that row.
        if (file->is_file()) row.picture = kel_symbol_cell_text(file.get());
    }

    // Fonts, texts, qualities by position.
    const std::vector<std::string> fonts = tq_read_text_list(tree, "symb_text_fonts");
    for (std::size_t i = 0; i < fonts.size() && i < n; ++i) cells[i].font = blanks_for_backslashes(fonts[i]);
    // Covers both rows beyond the end of the font list and entries that were stored empty.
    for (tq_symbqual_cells& row : cells)
        if (row.font.empty()) row.font = tq_symbqual_default_font;
    const std::vector<std::string> texts = tq_read_text_list(tree, "symb_texts");
    for (std::size_t i = 0; i < texts.size() && i < n; ++i) cells[i].text = texts[i];
    const std::vector<std::string> names_of_classes = tq_read_text_list(tree, "user_qual");
    for (std::size_t i = 0; i < names_of_classes.size() && i < n; ++i) qualities[i] = names_of_classes[i];
    class_count = class_nb;

    // The scalar keys.
    if (tree) {
        if (const kel_data_tree* delta = tree->find_child_typed("prj_delta", kel_dt_vector)) {
            if (const kel_vector* v = delta->vector_value()) {
                // Numbers are held as the text of their fields; validate and apply parse them
                // back.
                offset_x = tq_short_number(v->x);
                offset_y = tq_short_number(v->y);
            }
        }
    }
    (void)tq_read_boolean(tree, "is_auto_size", auto_size);
    double value = 0;
    if (tq_read_double(tree, "size", value)) size = tq_short_number(value);
    if (tq_read_double(tree, "stroke_thickness", value)) thickness = tq_short_number(value);
    (void)tq_read_boolean(tree, "has_fill", has_fill);
    // The colour is borrowed from the tree's stroke, not owned by the model.
    if (const kel_gstroke* stroke = tq_read_stroke(tree, "stroke")) stroke_colour = stroke->color;
    (void)tq_read_boolean(tree, "has_stroke", has_stroke);
    const tq_legend_input input = quantified    ? tq_legend_input::quantified
                                  : qualitative ? tq_legend_input::qualitative
                                  : map         ? tq_legend_input::map
                                                : tq_legend_input::none;
    legend_logic_.load(tree, class_nb, input);

    // The rules.
    controls.apply(auto_size ? "para_auto_size" : "para_user_size");
    controls.apply(has_stroke ? "para_stroke" : "para_no_stroke");
    stroke_active = has_stroke;
    controls.apply(has_fill ? "para_fill" : "para_no_fill");
    // Input type 9 or 7 locks the class count. Type 10 leaves it open and also enables the import,
    // and with none of the three the count is open but the import is not.
    controls.apply(quantified || map ? "para_no_qual_data" : "para_qual_data");
    controls.apply(qualitative ? "para_show_qual_import" : "para_hide_qual_import");
    legend_logic_.load_rules();
    // Everything was replaced, so the window has to copy both the table and the strip.
    rows_changed = true;
    strip_changed = true;
    loading = false;
}

// ==================================================================== apply

void tq_symbqual_panel_model::apply() {
    kel_data_tree* tree = tree_;
    if (!tree) return;
    // The per-class lists, one entry per row.
    std::vector<std::string> names, fonts, texts;
    names.reserve(cells.size());
    fonts.reserve(cells.size());
    texts.reserve(cells.size());
    for (const tq_symbqual_cells& row : cells) {
        // An empty picture cell writes an empty name, drawn as a circle.
        names.push_back(last_component(row.picture));
        const std::string query = kel_font_cell_query(row.font);
        const kel_font_info* face = kel_font_find(query.c_str());
        // A font found in the catalogue is written by its descriptor there; otherwise the cell's
        // own text is written without its size.
        fonts.push_back(face ? face->descriptor.to_utf8() : kel_font_cell_without_size(row.font));
        texts.push_back(row.text);
    }
    (void)tq_write_text_list(tree, "name_symbols", names);
    // The list is rebuilt with one code per row, so its positions match the other per-class lists.
    if (kel_data_tree* list = tq_tree_put_list(tree, "symbols", kel_dt_integer_list))
        for (const tq_symbqual_cells& row : cells)
            if (!tq_tree_append_integer(list, code_of_name(row.symbol))) break;
    (void)tq_write_text_list(tree, "symb_text_fonts", fonts);
    (void)tq_write_text_list(tree, "symb_texts", texts);
    tq_apply_strip_fills(tree, strip);
    std::vector<std::string> column = qualities;
    // Brings the copy to the row count, with empty names as padding, and leaves the table's own
    // column alone.
    column.resize(cells.size());
    (void)tq_write_text_list(tree, "user_qual", column);

    // The scalar keys.
    kel_vector delta;
    // Starts from the stored vector so that a field that does not parse keeps its old component:
    // with "abc" in x and "2" in y, only y changes.
    if (const kel_data_tree* node = tree->find_child_typed("prj_delta", kel_dt_vector))
        if (const kel_vector* v = node->vector_value()) delta = *v;
    double value = 0;
    if (tq_panel_parse_double(offset_x, value)) delta.x = value;
    if (tq_panel_parse_double(offset_y, value)) delta.y = value;
    (void)tree->set_child_vector("prj_delta", delta);
    (void)tree->set_child_boolean("is_auto_size", auto_size);
    // Text that is not a number leaves the stored value in place; the same holds for the
    // thickness.
    if (tq_panel_parse_double(size, value)) (void)tree->set_child_double("size", value);
    if (tq_panel_parse_double(thickness, value)) (void)tree->set_child_double("stroke_thickness", value);
    (void)tree->set_child_boolean("has_fill", has_fill);
    if (stroke_colour) (void)tq_write_stroke_colour(tree, "stroke", stroke_colour);
    (void)tree->set_child_boolean("has_stroke", has_stroke);
    legend_logic_.apply(tree);
}

// Uses the same parsing as apply and changes nothing. Both offsets share one key, so that key can
// appear twice in the result.
std::vector<const char*> tq_symbqual_panel_model::validate() const {
    std::vector<const char*> failed;
    double value = 0;
    if (!tq_panel_parse_double(offset_x, value)) failed.push_back("delta_not_double");
    if (!tq_panel_parse_double(offset_y, value)) failed.push_back("delta_not_double");
    if (!tq_panel_parse_double(size, value)) failed.push_back("size_not_double");
    if (!tq_panel_parse_double(thickness, value)) failed.push_back("stroke_thickness_not_double");
    for (const char* key : legend_logic_.validate()) failed.push_back(key);
    return failed;
}

// ==================================================================== events

void tq_symbqual_panel_model::on_quality_count(std::int32_t typed) {
    if (loading) return;
    kel_data_tree* fills = tq_fill_list_node(tree_);
    // Taken before set_count, which may change the fill list; follow_fill_list needs the old
    // length to see the growth.
    const std::uint32_t fills_before = fills ? fills->child_count() : 0;
    const tq_rows_changed changed = rows_.set_count(tree_, typed);
    // The size of the label column after the change, not the typed number, decides how many rows
    // cells gets.
    const std::size_t n = class_labels.size();
    if (n > cells.size()) {
        // Listed again when rows are added, so that new rows start with a picture the folder holds
        // now.
        list_library();
        const std::size_t had = cells.size();
        cells.resize(n);
        for (std::size_t r = had; r < n; ++r) make_cells(cells[r], tq_symbqual_default_font);
    } else {
        cells.resize(n);
    }
    follow_fill_list(fills_before);
    // Combined with the old value, so a change the window has not yet copied is not lost.
    rows_changed = rows_changed || changed.grid;
    strip_changed = strip_changed || changed.strips;
}

void tq_symbqual_panel_model::on_import_qualities(const std::vector<std::string>& names) {
    if (!qualitative) return;
    list_library();
    // The family of the default font text serves as the font text.
    const std::string font = tq_symbqual_default_font;
    const std::size_t from = font.find("family:") + 7;
    // In the default text "family:" ends at position 7 and "-face:" starts at 12, so the five
    // characters between them, "Arial", are taken.
    const std::string family = blanks_for_backslashes(font.substr(from, font.find("-face:") - from));
    // A copy is needed because the import writes into qualities itself, and the comparison below
    // finds the filled rows by their changed names.
    const std::vector<std::string> before = qualities;
    kel_data_tree* fills = tq_fill_list_node(tree_);
    const std::uint32_t fills_before = fills ? fills->child_count() : 0;
    const tq_rows_changed changed = rows_.import(tree_, names);
    // Rows filled in place show the circle and a locked font; new rows the
    // circle and an editable one.
    for (std::size_t r = 0; r < before.size() && r < cells.size(); ++r) {
        // If the qualities go from "a" and empty to "a", "b" and "c", row 0 is left alone, row 1
        // is remade with a locked font, and row 2 is added further down.
        if (qualities[r] == before[r]) continue;
        make_cells(cells[r], family);
        cells[r].font_editable = false;
    }
    const std::size_t had = cells.size();
    cells.resize(class_labels.size());
    for (std::size_t r = had; r < cells.size(); ++r) make_cells(cells[r], family);
    // Comes after the resize for the same reason as in on_quality_count: the trimming goes by the
    // new row count.
    follow_fill_list(fills_before);
    rows_changed = rows_changed || changed.grid;
    strip_changed = strip_changed || changed.strips;
}

void tq_symbqual_panel_model::on_cell_changed(std::int32_t row, std::int32_t column) {
    // Only the symbol kind decides which cells can be edited, so changes in other columns need
    // nothing here.
    if (column != static_cast<std::int32_t>(tq_symbqual_column::symbol)) return;
    // The negative test comes first, because a negative row converted to unsigned would turn into
    // a huge index.
    if (row < 0 || static_cast<std::size_t>(row) >= cells.size()) return;
    set_editability(cells[static_cast<std::size_t>(row)]);
    rows_changed = true;
}

// Reads the flag as it stands, so the new check box state must be stored before the call. on_fill
// and on_stroke work the same way.
void tq_symbqual_panel_model::on_auto_size() { controls.apply(auto_size ? "para_auto_size" : "para_user_size"); }

void tq_symbqual_panel_model::on_fill() { controls.apply(has_fill ? "para_fill" : "para_no_fill"); }

void tq_symbqual_panel_model::on_stroke() {
    controls.apply(has_stroke ? "para_stroke" : "para_no_stroke");
    // Kept in step with the check box here and in load.
    stroke_active = has_stroke;
}

void tq_symbqual_panel_model::on_entry_edited(std::uint16_t k, const kel_gfill* fill) {
    // Only the strip changes now; the tree receives the fill when apply writes the strip out.
    strip.set_fill(fill, k);
    strip_changed = true;
}

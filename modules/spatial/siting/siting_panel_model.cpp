/*
 * Converts between the module's parameter tree and the plain texts a panel shows. load rebuilds
 * the form and the totals from the tree, the user's edits then change the form, failed_checks
 * judges it, and apply writes it back. Grid rows and settings entries are paired by position, so
 * load and apply must skip the same entries. The checks and apply share one number test, so a
 * value that passes the first is also written by the second.
 */
#include "modules/spatial/siting/siting_panel_model.h"

#include <cctype>
#include <memory>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "modules/area/prj/symbol_library.h"
#include "modules/spatial/siting/site_info.h"
#include "widgets/grid/cell_text.h"

namespace {

// The order must follow the numeric values of tq_agaft_size, because size_text uses the value as
// an index.
constexpr const char* size_keys[] = {"uid_tqagaft_size_small", "uid_tqagaft_size_medium", "uid_tqagaft_size_big"};

constexpr std::size_t cell(tq_agaft_column c) { return static_cast<std::size_t>(c); }

std::string grouped_number(double value) {
    kel_string text;
    if (!text.set_double_grouped(value)) return {};
    return text.to_utf8();
}

// A missing key, a key of another type and a node without a string all give "", so callers cannot
// tell them apart.
std::string string_of(const kel_data_tree* node, const char* key) {
    const kel_data_tree* n = kel_dt_typed_child(node, key, kel_dt_string);
    const kel_string* text = n ? n->string_value() : nullptr;
    return text ? text->to_utf8() : std::string();
}

// The number of a field's whole text when it is one and not below 0.
bool non_negative(const std::string& text, double& value) {
    // The test is written as !(v >= 0) so that a NaN is refused too, which v < 0 would let
    // through. The output is set only on success.
    double v = 0;
    if (!tq_panel_parse_double(text, v) || !(v >= 0)) return false;
    value = v;
    return true;
}

// The cast to unsigned char is required: isxdigit has undefined behaviour for a negative char,
// which a UTF-8 byte can be.
bool six_hex_digits(const std::string& text) {
    if (text.size() != 6) return false;
    for (const char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

std::string hex_of(const kel_data_tree* node, const char* key) {
    const kel_data_tree* n = kel_dt_typed_child(node, key, kel_dt_fill);
    const kel_gfill* fill = n ? n->fill_value() : nullptr;
    // Six digits and the terminating zero. The preset stays when the fill is missing or has no
    // colour, so such a cell shows black.
    char hex[7] = "000000";
    if (fill && fill->color) fill->color->hex_text(hex);
    return hex;
}

// The node's fill under `key` with the colour of a six-digit cell text; the
// rest of the fill (its hatch) is kept.
bool put_colour(kel_data_tree* node, const char* key, const std::string& text) {
    // Text that is not a colour counts as success with nothing to write, so a half-typed cell does
    // not stop apply.
    if (!six_hex_digits(text)) return true;
    const kel_cell_rgb rgb = kel_cell_color_of_text(text);
    kel_owned<kel_gfill> fill = kel_make<kel_gfill>();
    if (!fill) return false;
    // The stored fill is copied in before the new colour is set; the other way round, the copy
    // would bring the old colour back.
    if (const kel_data_tree* old = kel_dt_typed_child(node, key, kel_dt_fill))
        if (const kel_gfill* f = old->fill_value()) (void)fill->assign(f);
    fill->set_color(kel_color_pool_get_rgb(rgb.red, rgb.green, rgb.blue));
    kel_data_tree* child = node->child_for(key);
    return child && child->set_fill(fill.get());
}

}  // namespace

// book is declared before controls in the class, so it is already constructed when controls
// receives its address. The rule names added here are the strings that load and choose_option
// apply, so they must change together.
tq_agaft_panel_model::tq_agaft_panel_model(kel_path* symbols_folder) : controls(&book), folder_(symbols_folder) {
    book.add("para_max_dist", {tq_agaft_id_distance, tq_agaft_id_dimensions},
             {tq_agaft_id_objective_data, tq_agaft_id_objective, tq_agaft_id_total});
    book.add_inverse("para_objective", "para_max_dist");
}

std::string tq_agaft_panel_model::size_text(tq_agaft_size size) {
    // A negative size becomes a huge unsigned index, so the single upper bound check covers both
    // ends.
    const auto i = static_cast<std::size_t>(size);
    return i < std::size(size_keys) ? kel_message_utf8(size_keys[i]) : std::string();
}

// May be called again on the same model: form and totals start afresh, so nothing of an earlier
// tree remains. A key that is absent or of the wrong type leaves the form's default.
void tq_agaft_panel_model::load(const kel_data_tree& tree, bool has_potential, bool last_run_ok) {
    form = tq_agaft_form();
    totals_.clear();
    // Only 1 selects the objective; another number falls back to the distance.
    if (const kel_data_tree* n = kel_dt_typed_child(&tree, "option", kel_dt_integer))
        form.option = n->get_integer() == 1 ? tq_agaft_option::objective : tq_agaft_option::distance;
    if (const kel_data_tree* n = kel_dt_typed_child(&tree, "distance_val", kel_dt_double))
        form.distance = tq_short_number(n->get_double());
    if (const kel_data_tree* n = kel_dt_typed_child(&tree, "objective_val", kel_dt_double))
        form.objective = tq_short_number(n->get_double());
    form.objective_data = string_of(&tree, "objective_data");
    if (has_potential) {
        double width = 0;
        double height = 0;
        if (const kel_data_tree* n = kel_dt_typed_child(&tree, "dad_map_width", kel_dt_double)) width = n->get_double();
        if (const kel_data_tree* n = kel_dt_typed_child(&tree, "dad_map_height", kel_dt_double))
            height = n->get_double();
        form.dimensions =
            kel_message_utf8("uid_tqagaft_distance_txt") + grouped_number(width) + " x " + grouped_number(height);
        const kel_data_tree* dads = kel_dt_typed_child(&tree, "data_dads_infos", kel_dt_untyped_list);
        for (std::uint32_t i = 1; dads && i <= dads->child_count(); ++i) {
            const kel_data_tree* node = dads->child_at(i);
            if (!node || !node->is_type(kel_dt_untyped_list)) continue;
            const std::string name = string_of(node, "dad_name");
            const kel_data_tree* type = kel_dt_typed_child(node, "dad_type", kel_dt_integer);
            // Only absolute data can be chosen as objective, yet the sum below is kept for a named
            // input of whatever type. When two inputs share a name, the later sum replaces the
            // earlier one.
            if (type && type->get_integer() == static_cast<std::int32_t>(tq_agbef_type::absolute))
                form.objectives.push_back(name);
            if (const kel_data_tree* sum = kel_dt_typed_child(node, "dad_sum", kel_dt_double); sum && !name.empty())
                totals_[name] = sum->get_double();
        }
    }
    std::vector<std::unique_ptr<kel_agaft_info>> sites;
    if (last_run_ok) {
        const kel_data_tree* list = kel_dt_typed_child(&tree, "site_info_list", kel_dt_untyped_list);
        for (std::uint32_t i = 1; list && i <= list->child_count(); ++i) {
            auto site = std::make_unique<kel_agaft_info>();
            // Reading fails only when memory runs out; the sites read so far are kept and the rest
            // dropped.
            if (!site->from_tree(list->child_at(i))) break;
            if (kel_owned<kel_string> text = site_text(*site)) form.sites_text += text->to_utf8();
            // The site is kept even if its text could not be made, because row labels are matched
            // to sites by position.
            sites.push_back(std::move(site));
        }
    }
    const kel_data_tree* settings = kel_dt_typed_child(&tree, "sites_settings", kel_dt_untyped_list);
    // Without at least one site no rows are built, whatever the settings hold.
    for (std::uint32_t i = 1; !sites.empty() && settings && i <= settings->child_count(); ++i) {
        const kel_data_tree* node = settings->child_at(i);
        if (!node || !node->is_type(kel_dt_untyped_list)) continue;
        tq_agaft_row row;
        // The index counts rows built, not children visited, so a skipped child does not shift the
        // labels. With two sites, rows 0 and 1 get labels such as "12-Depot" and row 2 gets "3".
        const std::size_t w = form.rows.size();
        row.label = w < sites.size() ? sites[w]->point_id() + "-" + sites[w]->point_name() : std::to_string(w + 1);
        if (const kel_data_tree* n = kel_dt_typed_child(node, "symbol", kel_dt_string)) {
            // The flag records that the key exists, not that a picture was found, so a cell whose
            // picture is missing from the folder is empty but still editable.
            row.has[cell(tq_agaft_column::symbol)] = true;
            kel_owned<kel_path> file = tq_symbol_library_find(folder_, n->string_value());
            if (file) row.cells[cell(tq_agaft_column::symbol)] = kel_symbol_cell_text(file.get());
        }
        if (const kel_data_tree* n = kel_dt_typed_child(node, "size", kel_dt_integer)) {
            row.has[cell(tq_agaft_column::size)] = true;
            const std::int32_t size = n->get_integer();
            // The range is tested before the cast, so a number outside 0 to 2 leaves the cell
            // empty though marked as present.
            if (size >= 0 && size <= 2) row.cells[cell(tq_agaft_column::size)] = size_text(tq_agaft_size(size));
        }
        for (const auto& [column, key] : {std::pair{tq_agaft_column::circle, "circle_color"},
                                          std::pair{tq_agaft_column::shadow, "circle_shadow"}}) {
            if (!kel_dt_typed_child(node, key, kel_dt_fill)) continue;
            row.has[cell(column)] = true;
            row.cells[cell(column)] = hex_of(node, key);
        }
        form.rows.push_back(std::move(row));
    }
    // Applied last so that the control states match the option just loaded rather than the one
    // shown before.
    controls.apply(form.option == tq_agaft_option::objective ? "para_objective" : "para_max_dist");
}

void tq_agaft_panel_model::choose_option(tq_agaft_option option) {
    form.option = option;
    controls.apply(option == tq_agaft_option::objective ? "para_objective" : "para_max_dist");
}

// The label is followed by the total of the named data, so a data with a sum of 250 shows the
// label and 250. An empty or unknown name shows 0, and the iterator is read only once it is known
// to be valid.
std::string tq_agaft_panel_model::total_text(const std::string& data) const {
    const auto found = totals_.find(data);
    return kel_message_utf8("uid_tqagaft_objective_txt") +
           tq_short_number(found == totals_.end() || data.empty() ? 0.0 : found->second);
}

// Only the chosen option's fields are judged, so bad text in the disabled field does not block an
// apply. Under the objective option both failures can be reported together.
std::vector<const char*> tq_agaft_panel_model::failed_checks() const {
    std::vector<const char*> failed;
    double number = 0;
    if (form.option == tq_agaft_option::distance) {
        if (!non_negative(form.distance, number)) failed.push_back("tqagaft_distance_not_number");
        return failed;
    }
    bool chosen = false;
    // The stored name must still be among the choices just loaded. Without a potential analysis
    // load offers none, so the objective option then fails this check.
    for (const std::string& name : form.objectives) chosen = chosen || (!name.empty() && name == form.objective_data);
    if (!chosen) failed.push_back("tqagaft_objective_no_data");
    if (!non_negative(form.objective, number)) failed.push_back("tqagaft_objective_not_number");
    return failed;
}

// Writing stops at the first failure, and values already written stay in the tree, so false can
// mean a partial write.
bool tq_agaft_panel_model::apply(kel_data_tree& tree) const {
    const kel_string objective_data(form.objective_data.c_str());
    bool ok = tree.set_child_integer("option", static_cast<std::int32_t>(form.option)) &&
              tree.set_child_string("objective_data", &objective_data);
    double number = 0;
    // Both numbers are written whichever option is chosen, so the inactive one is remembered as
    // well. Text that is no valid number leaves the stored value alone.
    if (ok && non_negative(form.distance, number)) ok = tree.set_child_double("distance_val", number);
    if (ok && non_negative(form.objective, number)) ok = tree.set_child_double("objective_val", number);
    kel_data_tree* settings = kel_dt_typed_child(&tree, "sites_settings", kel_dt_untyped_list);
    std::size_t w = 0;
    for (std::uint32_t i = 1; ok && settings && i <= settings->child_count() && w < form.rows.size(); ++i) {
        kel_data_tree* node = settings->child_at(i);
        if (!node || !node->is_type(kel_dt_untyped_list)) continue;
        // The row index advances only for untyped lists, as in load. With children list, integer,
        // list, rows 0 and 1 go to children 1 and 3; counting the integer would write row 1 to the
        // wrong entry.
        const tq_agaft_row& row = form.rows[w++];
        if (row.has[cell(tq_agaft_column::symbol)]) {
            const std::string& path = row.cells[cell(tq_agaft_column::symbol)];
            const kel_string text(path.c_str());
            // An empty cell needs an empty string object rather than null, because a null name is
            // taken as a failure on the next line.
            kel_owned<kel_string> name = path.empty() ? kel_make<kel_string>() : tq_symbol_library_file_name(&text);
            ok = name && node->set_child_string("symbol", name.get());
        }
        if (ok && row.has[cell(tq_agaft_column::size)]) {
            // The size is recognised by comparing the cell with the catalogue texts that load used
            // to fill it; a text matching none of them keeps the stored size.
            for (std::int32_t s = 0; s <= 2; ++s)
                if (row.cells[cell(tq_agaft_column::size)] == size_text(tq_agaft_size(s)))
                    ok = node->set_child_integer("size", s);
        }
        if (ok && row.has[cell(tq_agaft_column::circle)])
            ok = put_colour(node, "circle_color", row.cells[cell(tq_agaft_column::circle)]);
        if (ok && row.has[cell(tq_agaft_column::shadow)])
            ok = put_colour(node, "circle_shadow", row.cells[cell(tq_agaft_column::shadow)]);
    }
    return ok;
}

/*
 * Computes a hierarchical classification and spreads its classes over the map. A compute first
 * gathers the parents' data, which also settles whether they are numeric columns or factor rows,
 * then fills a row-major matrix, builds and cuts the tree, and hands out the classes. The list of
 * individuals links these steps: matrix row r, leaf r + 1 and the map position stored at index r
 * are the same entity. Parameters live apart from results, so clearing the results keeps them,
 * including a class number lowered to N.
 */
#include "modules/statistics/cah/mod_cah.h"

#include <algorithm>
#include <new>
#include <string>
#include <unordered_map>

#include "base/graphics/graphic_attributes.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/math/matrix.h"
#include "engine/module/results_view.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/statistics/cah/cah_build.h"
#include "modules/statistics/factor/mod_factor.h"

namespace {

// What a two-axes factor analysis writes in the columns it does not fill.
constexpr double factor_filler = 1e-30;
// The class trackers of the minimum and maximum.
constexpr std::int32_t lowest_class_start = 100000;
// Below any class number, so the first class met replaces it.
constexpr std::int32_t highest_class_start = -100000;

// A null object, a missing identifier and an identifier without text all give an empty string,
// which give_classes takes as "no identifier".
std::string id_of(const kel_vect_object* object) {
    const kel_gid* id = object ? object->get_id() : nullptr;
    return id && id->text ? id->text->to_utf8() : std::string();
}

// "err_cah_bad_data" naming the one entity (at the map position) that has
// a value in every input.
void add_one_individual_error(kel_error& record, kel_list* entities, std::uint32_t position) {
    // Stays empty when no entity lies at that position; the error is added all the same.
    kel_string label;
    for (const tq_entity entity : tq_entities_view(entities))
        if (entity.position.number() == position) {
            tq_append_entity_label(&label, entity.head);
            break;
        }
    record.add_error("err_cah_bad_data", &label);
}

}  // namespace

tq_mod_cah::tq_mod_cah(dg_mod_group* group) : tq_mod_gen(group) {
    // The constructor cannot return a failure, so a name that cannot be set clears `valid`. The
    // owned flags mark the arrays that gather allocates as belonging to this module.
    set_codes(dg_family::processing, dg_module_type::clustering);
    classes_owned = true;
    texts_owned = true;
    unavailable_owned = true;
    sort_type = dg_code(dg_data_type::qualitative);
    if (!set_name(kel_message_text("mod_cah_key"))) valid = false;
}

// Neither kind of input is required by itself; only the total asks for at least one parent, so the
// first one offered may be of either kind.
void tq_mod_cah::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(dg_data_type::qualitative);
    set_port_counts(dg_data_type::numeric, 0, dg_unlimited);
    set_port_counts(dg_data_type::factor_coordinates, 0, 1);
    set_input_totals(1, 100);
}

// Closes the other kind of input by setting its maximum to 0. Factor mode takes a single parent,
// numeric mode up to 100.
void tq_mod_cah::set_factor_mode(bool factor) {
    from_pca_ = factor;
    set_port_counts(dg_data_type::numeric, 0, factor ? 0 : dg_unlimited);
    set_port_counts(dg_data_type::factor_coordinates, 0, factor ? 1 : 0);
    set_input_totals(1, factor ? 1 : 100);
}

// The mode must change before the base class is asked, since the port counts it sets are those for
// this candidate. Once a parent is linked, the mode stays and later candidates meet the counts
// already chosen.
bool tq_mod_cah::accepts_parent(dg_mod_gen* candidate) {
    if (candidate && has_no_parents()) {
        if (candidate->output_type() == dg_data_type::numeric) set_factor_mode(false);
        if (candidate->output_type() == dg_data_type::factor_coordinates) set_factor_mode(true);
    }
    return tq_mod_gen::accepts_parent(candidate);
}

// ==================================================================== parameters

kel_data_tree* tq_mod_cah::save_parameters() {
    // The owner keeps the tree until release, so a failed write returns null without leaking it.
    kel_owned<kel_data_tree> root(tq_mod_gen::save_parameters());
    if (!root) return nullptr;
    // `ind_nb`, `var_nb` and `acp_dad` are written for readers such as the panel; load_parameters
    // does not take them back.
    if (!root->set_child_integer("class_nb", class_nb_) ||
        !root->set_child_integer("cah_type", static_cast<std::int32_t>(criterion_)) ||
        !root->set_child_boolean("center_matrix", centre_ ? 1 : 0) || !root->set_child_integer("draw_nb", draw_nb_) ||
        !root->set_child_integer("ind_nb", static_cast<std::int32_t>(tree_.individuals())) ||
        !root->set_child_integer("var_nb", static_cast<std::int32_t>(tree_.variables())) ||
        !root->set_child_boolean("acp_dad", from_pca_ ? 1 : 0) || !root->set_child_integer("axis_nb", axis_nb_))
        return nullptr;
    return root.release();
}

bool tq_mod_cah::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    // The base result is kept for the end: this module's own keys are read even when the base
    // reports a failure.
    const bool base = tq_mod_gen::load_parameters(tree);
    // Here and below, a key that is absent or of another type leaves the current value in place.
    if (kel_data_tree* c = kel_dt_typed_child(tree, "class_nb", kel_dt_integer)) class_nb_ = c->get_integer();
    if (kel_data_tree* c = kel_dt_typed_child(tree, "cah_type", kel_dt_integer))
        criterion_ = tq_cah_criterion_of(c->get_integer());
    if (kel_data_tree* c = kel_dt_typed_child(tree, "center_matrix", kel_dt_boolean)) centre_ = c->get_boolean() != 0;
    if (kel_data_tree* c = kel_dt_typed_child(tree, "draw_nb", kel_dt_integer)) draw_nb_ = c->get_integer();
    if (kel_data_tree* c = kel_dt_typed_child(tree, "axis_nb", kel_dt_integer)) axis_nb_ = c->get_integer();
    // 0 (or a negative number, which no panel writes) is read as 1.
    class_nb_ = std::max(class_nb_, 1);
    draw_nb_ = std::max(draw_nb_, 1);
    axis_nb_ = std::max(axis_nb_, 1);
    // Limits depend on N, so they apply only when a tree exists: with N = 10, at most 10 classes
    // and 19 drawn nodes. The 64-bit arithmetic keeps 2N - 1 from overflowing.
    if (has_tree()) {
        const auto n = static_cast<std::int64_t>(tree_.individuals());
        class_nb_ = static_cast<std::int32_t>(std::min<std::int64_t>(class_nb_, n));
        draw_nb_ = static_cast<std::int32_t>(std::min<std::int64_t>(draw_nb_, 2 * n - 1));
    }
    return base;
}

// ==================================================================== results

void tq_mod_cah::clear_results() {
    tq_mod_gen::clear_results();
    tree_.clear();
    individuals_.clear();
    selection_.clear();
}

// The total is set by the fill step before the first call, and always includes a final step, so it
// is never 0. With a total of 100 steps, 2 done gives 2 percent.
void tq_mod_cah::set_progress(double done) { progress = std::min(100.0, done / progress_total_ * 100); }

// ==================================================================== compute

bool tq_mod_cah::compute() {
    clear_results();
    progress = 0;
    try {
        std::vector<const double*> columns;
        std::vector<std::uint32_t> lengths;
        tq_rows_view rows;
        // Must come first: it fixes the input mode tested below and sets the output map and entity
        // list the next check reads.
        if (!gather(columns, lengths, rows)) {
            add_error("err_mod_input_not_set");
            return false;
        }
        // An empty list was already refused by gather, so this catches a list of exactly one
        // entity.
        if (output_entities->count() < 2) {
            add_error("err_cah_bad_map");
            return false;
        }
        std::vector<double> matrix;
        std::uint32_t n = 0;
        std::uint32_t p = 0;
        if (from_pca_ ? !fill_from_rows(rows, matrix, n, p) : !fill_from_columns(columns, lengths, matrix, n, p))
            return false;
        // A failed or stopped build is dropped, so that has_tree() does not offer a partial tree
        // to the panel and the report.
        if (!classify(matrix, n, p)) {
            tree_.clear();
            return false;
        }
        if (!give_classes()) return false;
    } catch (const std::bad_alloc&) {
        tree_.clear();
        return false;
    }
    value_type = dg_code(dg_data_type::qualitative);
    progress = 100;
    return true;
}

// The first parent's map and entities, the labels and the summed flags;
// the columns of numeric parents or the rows of the factor parent. False
// when an input is missing or lies on another map.
bool tq_mod_cah::gather(std::vector<const double*>& columns, std::vector<std::uint32_t>& lengths, tq_rows_view& rows) {
    // Moves the parent cursor that the next line reads.
    first_parent();
    tq_mod_gen* first = parent_module_at_cursor();
    if (!first) return false;
    // A document's links are restored without being offered: the first
    // parent decides here too.
    if (first->output_type() == dg_data_type::factor_coordinates) set_factor_mode(true);
    if (first->output_type() == dg_data_type::numeric) set_factor_mode(false);
    // Sets the map that each parent is compared with below; the entity list also comes from this
    // first parent alone.
    pass_on_map(first->results());
    if (!output_map || !output_entities || output_entities->count() == 0) return false;
    const std::uint32_t objects = output_map->count();
    if (objects == 0) return false;
    output_classes = new_array<std::int32_t>(objects);
    output_unavailable = new_array<std::uint8_t>(objects);
    // Labels follow the number asked for, before classify limits it: 6 classes asked of 4
    // individuals give 6 labels but 4 classes.
    const std::uint32_t labels = static_cast<std::uint32_t>(std::max(class_nb_, 1));
    output_texts = new_array<kel_string*>(labels);
    if (!output_classes || !output_unavailable || !output_texts) return false;
    // These counts bound the later steps: class_count the spreading over the map,
    // unavailable_count the choice of individuals and the row lookup.
    class_count = objects;
    unavailable_count = objects;
    text_count = labels;
    const std::string prefix = kel_message_utf8("data_class_nb");
    for (std::uint32_t c = 0; c < labels; ++c) {
        output_texts[c] = kel_create<kel_string>();
        if (!output_texts[c] || !output_texts[c]->set_utf8((prefix + std::to_string(c + 1)).c_str())) return false;
    }
    std::uint32_t factor_parents = 0;
    for (tq_mod_gen* parent : parent_modules()) {
        const tq_results_view in = parent->results();
        // The very same map list is required, since objects are matched between parents by index
        // alone.
        if (in.map().list() != output_map) return false;
        const tq_values_view values = in.values();
        if (!values.filled() || !values.has_flags()) return false;
        if (parent->output_type() == dg_data_type::factor_coordinates) {
            ++factor_parents;
            rows = in.rows();
        }
        // An object without value or flag in this parent counts as
        // missing (a factor parent's values are rows: only its flags
        // count); the sum stops at the largest byte.
        const bool per_object = parent->output_type() != dg_data_type::factor_coordinates;
        for (std::uint32_t i = 0; i < objects; ++i) {
            const bool has_item = i < values.flag_count() && (!per_object || i < values.size());
            const int missing = has_item ? values.flags()[i] : 1;
            // The sum is made as an int and then capped. Without the cap, 200 + 100 would wrap to
            // 44, and a sum of 256 would become 0 and pass for an entity with values.
            output_unavailable[i] = static_cast<std::uint8_t>(std::min(255, output_unavailable[i] + missing));
        }
        // Only pointers are kept; the values stay in the parents' arrays until the fill step
        // copies them.
        columns.push_back(values.data());
        lengths.push_back(values.size());
    }
    if (columns.empty()) return false;
    // Factor mode needs one parent in all, of factor type; numeric mode accepts none of that type,
    // so mixed inputs fail.
    if (from_pca_) return factor_parents == 1 && columns.size() == 1;
    return factor_parents == 0;
}

bool tq_mod_cah::fill_from_columns(const std::vector<const double*>& columns, const std::vector<std::uint32_t>& lengths,
                                   std::vector<double>& matrix, std::uint32_t& n, std::uint32_t& p) {
    p = static_cast<std::uint32_t>(columns.size());
    n = 0;
    // Fixes the row order for the whole compute; classify, give_classes and the report rely on it.
    individuals_ = tq_individual_positions(output_entities, output_unavailable, unavailable_count);
    const auto count = static_cast<std::uint32_t>(individuals_.size());
    // One step per column, then the build, then one to finish: 3 columns and 96 build steps make
    // 100.
    progress_total_ = double(p) + double(kel_cah_build_steps(count, criterion_)) + 1;
    if (count == 0) {
        add_error("err_all_unavail");
        return false;
    }
    if (count == 1) {
        add_one_individual_error(*this, output_entities, individuals_.front());
        return false;
    }
    n = count;
    // Row-major: with p = 3, row 2 and column 1 (both from 0) lie at index 7. The size is widened
    // before multiplying so that large tables do not overflow 32 bits.
    matrix.assign(std::size_t(n) * p, 0.0);
    for (std::uint32_t k = 0; k < p; ++k) {
        if (is_stop_requested()) return false;
        set_progress(k);
        for (std::uint32_t r = 0; r < n; ++r) {
            const std::uint32_t at = individuals_[r] - 1;
            // Positions start at 1, hence the - 1 above. Gather already counted objects beyond a
            // column as missing, so the 0.0 only guards the read.
            matrix[std::size_t(r) * p + k] = at < lengths[k] ? columns[k][at] : 0.0;
        }
    }
    return true;
}

bool tq_mod_cah::fill_from_rows(const tq_rows_view& rows, std::vector<double>& matrix, std::uint32_t& n,
                                std::uint32_t& p) {
    individuals_ = tq_individual_positions(output_entities, output_unavailable, unavailable_count);
    const auto count = static_cast<std::uint32_t>(individuals_.size());
    // The copy of the rows counts as one step whatever the number of axes, unlike the numeric
    // case.
    progress_total_ = 1.0 + double(kel_cah_build_steps(count, criterion_)) + 1;
    if (count == 0) {
        add_error("err_all_unavail");
        return false;
    }
    if (count == 1) {
        add_one_individual_error(*this, output_entities, individuals_.front());
        return false;
    }
    // The parent's row of each individual, by map position: a data sheet
    // may have reordered the entity list since the parent computed.
    std::vector<std::uint32_t> row_of(std::size_t(unavailable_count) + 1, UINT32_MAX);
    // The table is indexed by 1-based position, so slot 0 stands unused and UINT32_MAX means no
    // row. If two rows bear the same position, the later one wins.
    for (std::uint32_t r = 0; r < rows.row_count(); ++r)
        if (rows.position(r) < row_of.size()) row_of[rows.position(r)] = r;
    // One individual without a recorded row refuses the whole input, since its row could not be
    // filled.
    const bool all_found = std::all_of(individuals_.begin(), individuals_.end(),
                                       [&](std::uint32_t position) { return row_of[position] != UINT32_MAX; });
    if (!all_found || rows.row_length() == 0) {
        add_error("err_mod_input_not_set");
        return false;
    }
    // The columns the parent fills: a two-axes analysis pads its rows with
    // the filler, which no axis may read.
    std::uint32_t filled = rows.row_length();
    // Only trailing columns are dropped, and only when every individual holds exactly the filler
    // there. Rows of 5 ending in three filler columns leave 2; the first column is always kept.
    while (filled > 1) {
        bool filler = true;
        for (std::uint32_t r = 0; r < count && filler; ++r)
            filler = rows.row(row_of[individuals_[r]])[filled - 1] == factor_filler;
        if (!filler) break;
        --filled;
    }
    n = count;
    // With 4 axes asked and 2 filled, p is 2. The cast relies on `axis_nb_` being at least 1,
    // which the default and load_parameters ensure.
    p = std::min(static_cast<std::uint32_t>(axis_nb_), filled);
    matrix.assign(std::size_t(n) * p, 0.0);
    for (std::uint32_t r = 0; r < n; ++r) {
        const std::span<const double> row = rows.row(row_of[individuals_[r]]);
        for (std::uint32_t c = 0; c < p; ++c) matrix[std::size_t(r) * p + c] = row[c];
    }
    set_progress(1);
    return true;
}

// Shared by the check made before any work and by a refusal from the tree's own init, so both give
// the same messages.
void tq_mod_cah::refuse_size(std::uint32_t n, std::uint32_t p, std::uint64_t limit) {
    add_error("err_cah_too_large", n, kel_cah_tree::largest_count(p, criterion_, limit));
    if (criterion_ != tq_cah_criterion::gravity_centres && criterion_ != tq_cah_criterion::ward)
        add_error("err_cah_distance_table");
}

bool tq_mod_cah::classify(std::vector<double>& matrix, std::uint32_t n, std::uint32_t p) {
    // Refused before any work when the tree would not fit in the memory
    // the system has available now.
    const std::uint64_t limit = kel_cah_tree::memory_limit();
    // A limit of 0 skips this check; init can still refuse the size.
    if (limit != 0 && kel_cah_tree::bytes_needed(n, p, criterion_) > limit) {
        refuse_size(n, p, limit);
        return false;
    }
    // The values pass through a matrix object to be centred and then reduced, and replace the
    // originals in `matrix`, so the distances and the node coordinates both use the reduced
    // values.
    if (centre_) {
        kel_matrix table(n, p);
        if (table.row_count() != n || table.column_count() != p) return false;
        for (std::uint32_t r = 0; r < n; ++r)
            for (std::uint32_t c = 0; c < p; ++c) table.set(r, c, matrix[std::size_t(r) * p + c]);
        kel_owned<kel_matrix> centred = table.make_centred();
        if (!centred) return false;
        kel_owned<kel_matrix> reduced;
        // A failure that still leaves a reduced matrix is reported as a null deviation; one
        // without a matrix fails silently.
        if (!centred->make_reduced(reduced)) {
            if (reduced) add_error("err_std_mat_nul");
            return false;
        }
        if (!reduced) return false;
        for (std::uint32_t r = 0; r < n; ++r)
            for (std::uint32_t c = 0; c < p; ++c) matrix[std::size_t(r) * p + c] = reduced->get(r, c);
    }
    switch (tree_.init(matrix, n, p, criterion_)) {
        case tq_cah_init_status::done:
            break;
        case tq_cah_init_status::too_large:
            // The limit is read again, because the available memory may have changed since the
            // check above.
            refuse_size(n, p, kel_cah_tree::memory_limit());
            return false;
        case tq_cah_init_status::null_inertia:
            add_error("err_nul_inertia");
            return false;
        case tq_cah_init_status::no_memory:
            return false;
    }
    // What the fill step has used: the total less the build and the final step. With 3 columns, 96
    // build steps and a total of 100, the build starts at 3.
    const double start = progress_total_ - double(tree_.build_steps()) - 1;
    // Called by the build with its steps done; returning false stops it, and compute then fails
    // without a message.
    const auto keep_going = [&](std::uint64_t done) {
        set_progress(start + double(done));
        return !is_stop_requested();
    };
    if (!tree_.build(keep_going)) return false;
    // Needs the finished tree and the same matrix that init received.
    tree_.compute_coordinates(matrix);
    // The lowered number is kept as the parameter: 6 asked of 4 individuals becomes 4. The cap at
    // 0x7FFFFFFF keeps the conversion to a signed number in range.
    class_nb_ = std::clamp(class_nb_, 1, static_cast<std::int32_t>(std::min<std::uint32_t>(n, 0x7FFFFFFF)));
    // The order of this list defines the numbering: the node at index c becomes class c + 1.
    selection_ = tree_.cut(static_cast<std::uint32_t>(class_nb_));
    return !selection_.empty();
}

// Each individual's class at its entity's position, then on every object
// of the map that bears the entity's identifier.
bool tq_mod_cah::give_classes() {
    // These hold class numbers, while minimum_index and maximum_index hold map positions. Classes
    // come in rising order and the comparisons are strict, so each index ends on the first leaf of
    // class 1 and of the last class.
    std::int32_t lowest = lowest_class_start;
    std::int32_t highest = highest_class_start;
    minimum_index = 1;
    maximum_index = 1;
    // Class by class, each class's leaves in merge order.
    for (std::size_t c = 0; c < selection_.size(); ++c)
        for (const std::uint32_t leaf : tree_.at(selection_[c]).elements()) {
            // Leaf 3 stands for the third individual; if that one lies at map position 12, its
            // class goes to index 11.
            if (leaf < 1 || leaf > individuals_.size()) return false;
            const std::uint32_t position = individuals_[leaf - 1];
            const auto value = static_cast<std::int32_t>(c + 1);
            output_classes[position - 1] = value;
            if (value < lowest) {
                lowest = value;
                minimum_index = static_cast<std::int32_t>(position);
            }
            if (value > highest) {
                highest = value;
                maximum_index = static_cast<std::int32_t>(position);
            }
        }
    // Second pass, which needs the classes of the first: several map objects may bear one
    // identifier, and all of them take its entity's class.
    std::unordered_map<std::string, std::int32_t> by_id;
    for (const tq_entity entity : tq_entities_view(output_entities)) {
        if (!entity.position.names_object() || entity.position.number() > class_count) continue;
        const std::string id = id_of(entity.head);
        // Empty identifiers stay out, otherwise all objects without one would share a class. When
        // two entities bear the same identifier, the later in the list decides.
        if (!id.empty()) by_id[id] = output_classes[entity.position.index()];
    }
    // Without identifiers, the classes set by position stand alone.
    if (by_id.empty()) return true;
    std::uint32_t at = 0;
    for (const kel_vect_object* object : tq_map_view(output_map)) {
        if (at >= class_count) break;
        const auto found = by_id.find(id_of(object));
        // An object whose identifier matches no entity keeps what the first pass left. The index
        // moves on for every object, matched or not, to stay in step with the map.
        if (found != by_id.end()) output_classes[at] = found->second;
        ++at;
    }
    return true;
}

// ==================================================================== data sheet

const void* tq_mod_cah::get_value(std::uint32_t row) { return sheet_class(row); }

// Capped so that a large class number does not turn negative in 16 bits.
std::int16_t tq_mod_cah::get_class_count() { return static_cast<std::int16_t>(std::min(class_nb_, 32767)); }

kel_string* tq_mod_cah::get_class_label(std::int16_t class_index) {
    kel_string* label = kel_create<kel_string>();
    // An index below 1, such as 0 for no class, returns the new label without text; the other
    // labels use the same wording as those gather makes.
    if (!label || class_index < 1) return label;
    const std::string text = kel_message_utf8("data_class_nb") + std::to_string(class_index);
    (void)label->set_utf8(text.c_str());
    return label;
}

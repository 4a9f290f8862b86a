#include "modules/operations/quant/mod_quant.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/containers/list_view.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "modules/operations/quant/quant_value_sort.h"

namespace {

// Starting bounds of the search for the lowest and the highest class.
constexpr std::int32_t lowest_start = 100000;
constexpr std::int32_t highest_start = -100000;
// Jenks tables up to this size stay with the module between computes (12
// bytes per value and class, 52 per value: 8 classes over 100,000 values
// take some 15 MB). Larger ones go once the breaks are found: they would
// stay beside the map for the diagram's life, and computing them again for
// another class count takes about a tenth of a second at 315,000 values.
constexpr std::size_t jenks_kept_bytes = std::size_t(16) << 20;

// An identifier by its units (whatever its charset label), viewed in
// the map's identifier table, with their hash.
struct id_key {
    const std::uint32_t* units = nullptr;
    std::uint32_t length = 0;
    std::uint64_t hash = 0;

    bool same_as(const id_key& other) const {
        return hash == other.hash && length == other.length &&
               std::memcmp(units, other.units, length * sizeof(std::uint32_t)) == 0;
    }
};

// The identifier keys of the first `objects` map objects by map position
// (keys[0] unused, no units where an object has no identifier or an empty
// one), read from the map's identifier table, which holds them packed in
// map order with their hashes. The table read; null when it cannot be
// made. Throws std::bad_alloc.
const kel_identifier_table* read_id_keys(const kel_vect_list& map, std::uint32_t objects, std::vector<id_key>& keys) {
    const kel_identifier_table* table = map.identifiers();
    if (!table) return nullptr;
    keys.assign(std::size_t(objects) + 1, id_key{});
    const std::size_t n = std::min<std::size_t>(objects, table->size());
    for (std::size_t p = 0; p < n; ++p)
        if (table->has_key(p)) keys[p + 1] = {table->units(p), table->length(p), table->hash(p)};
    return table;
}

// A list child of the tree holding one double (or integer) child per item,
// each keeping the default node name.
template <class T, class Set>
bool put_list(kel_data_tree* root, const char* key, kel_dt_type type, const std::vector<T>& items, Set set) {
    kel_data_tree* list = root->child_for(key);
    if (!list || !list->set_list_type(type)) return false;
    for (const T& item : items) {
        kel_owned<kel_data_tree> child(kel_create<kel_data_tree>());
        if (!child || !set(*child, item) || !list->add_child(child.get())) return false;
        (void)child.release();
    }
    return true;
}

}  // namespace

// Passes the methods' steps on to the module's job: progress and stop
// requests.
class tq_mod_quant::progress_link : public tq_quant_progress {
public:
    explicit progress_link(tq_mod_quant& module) : module_(module) {}
    bool stop_requested() const override { return module_.is_stop_requested(); }

protected:
    void report(double percent) override { module_.progress = percent; }

private:
    tq_mod_quant& module_;
};

tq_mod_quant::tq_mod_quant(dg_mod_group* group) : tq_mod_gen(group) {
    set_codes(dg_family::processing, dg_module_type::quantization);
    values_owned = true;
    classes_owned = true;
    class_matrix_owned = true;
    unavailable_owned = true;
    sort_type = dg_code(dg_data_type::quantified);
    if (!set_name(kel_message_text("mod_quant_key"))) valid = false;
}

void tq_mod_quant::declare_ports() {
    tq_mod_gen::declare_ports();
    set_output_type(work_on_matrix_ ? dg_data_type::quantified_matrix : dg_data_type::quantified);
    set_port_counts(dg_data_type::numeric, 0, 1);
    set_port_counts(dg_data_type::numeric_matrix, 0, 1);
    set_input_totals(1, 1);
}

void tq_mod_quant::set_mode(bool matrix) {
    work_on_matrix_ = matrix;
    set_output_type(matrix ? dg_data_type::quantified_matrix : dg_data_type::quantified);
    sort_type = dg_code(output_type());
    set_port_counts(dg_data_type::numeric, 0, matrix ? 0 : 1);
    set_port_counts(dg_data_type::numeric_matrix, 0, matrix ? 1 : 0);
}

bool tq_mod_quant::accepts_parent(dg_mod_gen* candidate) {
    if (candidate && is_isolated()) {
        if (candidate->output_type() == dg_data_type::numeric) set_mode(false);
        if (candidate->output_type() == dg_data_type::numeric_matrix) set_mode(true);
    }
    return tq_mod_gen::accepts_parent(candidate);
}

void tq_mod_quant::set_work_on_matrix(bool on) {
    if (is_isolated()) set_mode(on);
}

// ---- compute

bool tq_mod_quant::compute() {
    progress = 0;
    clear_results();
    first_parent();
    tq_mod_gen* parent = parent_module_at_cursor();
    if (!parent || !gather_values(parent)) {
        add_error("err_mod_input_not_set");
        add_error("err_quant_sort");
        return false;
    }
    const bool sorted = work_on_matrix_ ? sort_matrix_values() : sort_values();
    // The parent keeps its values; past the sorting only what was copied is
    // read, and the parent's flags, which are copied when the classes are
    // given.
    matrix_in_ = nullptr;
    if (!sorted) {
        add_error("err_quant_sort");
        return false;
    }

    progress_link steps(*this);
    steps.set_base(work_on_matrix_ ? 0 : (output_map ? output_map->count() : 0));
    tq_quant_params params;
    params.method = quant_type_;
    bool done = tq_quant_method_known(quant_type_);
    if (done) {
        params.class_nb = class_nb_;
        params.stddev_factor = stddev_factor_;
        done = tq_quantize(sorted_, params, lists_, steps, &jenks_tables_);
        class_nb_ = params.class_nb;  // recursive averages rounds it
        if (jenks_tables_.bytes() > jenks_kept_bytes ||
            (params.method != tq_quant_method::jenks && !jenks_tables_.holds(sorted_)))
            jenks_tables_.clear();
    }
    if (!done) {
        add_error("err_quant");
        return false;
    }
    const bool applied = work_on_matrix_ ? apply_matrix_classes(steps) : apply_classes(steps);
    values_in_ = {};
    if (!applied) return false;

    tq_quant_statistics statistics;
    if (!tq_quant_compute_statistics(sorted_, used_thresholds(), lists_.starts, class_nb_, statistics, steps))
        return false;
    classes_count_ = std::move(statistics.counts);
    jenks_factor_ = statistics.jenks_factor;
    tai_factor_ = statistics.tai_factor;
    between_class_variance_ = statistics.between_class_variance;
    within_class_variance_ = statistics.within_class_variance;
    value_type = dg_code(output_type());
    return true;
}

// The parent's outputs: its map and entities (passed on, borrowed) and
// its values and flags, or its matrix.
bool tq_mod_quant::gather_values(tq_mod_gen* parent) {
    const tq_results_view in = parent->results();
    pass_on_map(in);
    if (!output_map || !output_entities) return false;
    if (work_on_matrix_) {
        matrix_in_ = in.matrix();
        return matrix_in_ && matrix_in_->entry_count() > 0;
    }
    values_in_ = in.values();
    return values_in_.filled() && values_in_.has_flags();
}

bool tq_mod_quant::sorted_inputs::same(const tq_values_view& in,
                                       const std::vector<std::uint32_t>& entity_positions) const {
    const std::uint32_t count = in.size();
    return valid && values_.size() == count && flags_.size() == count && entities_ == entity_positions &&
           std::memcmp(values_.data(), in.data(), count * sizeof(double)) == 0 &&
           std::memcmp(flags_.data(), in.flags().data(), count) == 0;
}

void tq_mod_quant::sorted_inputs::keep(const tq_values_view& in, std::vector<std::uint32_t>&& entity_positions) {
    valid = false;
    const std::uint32_t count = in.size();
    values_.assign(in.data(), in.data() + count);
    flags_.assign(in.flags().data(), in.flags().data() + count);
    entities_ = std::move(entity_positions);
    valid = true;
}

void tq_mod_quant::sorted_inputs::clear() {
    valid = false;
    values_ = {};
    flags_ = {};
    entities_ = {};
}

bool tq_mod_quant::sort_values() {
    keys_.clear();
    if (!values_in_.filled() || !output_entities || !values_in_.has_flags() || values_in_.empty() ||
        output_entities->count() == 0 || values_in_.size() != values_in_.flag_count()) {
        ++positions_made_;
        sorted_.clear();
        positions_.clear();
        sorted_from_.clear();
        return false;
    }
    // The value of an entity's position, when it has one to sort.
    const auto value_at = [this](std::uint32_t p, double& v) {
        const tq_map_position position(p);
        if (!values_in_.contains(position) || !values_in_.is_available(position)) return false;
        v = values_in_[position];
        return !std::isnan(v);
    };
    try {
        std::vector<std::uint32_t> entity_positions;
        entity_positions.reserve(output_entities->count());
        for (const tq_entity entity : tq_entities_view(output_entities))
            entity_positions.push_back(entity.position.number());
        // The very same values, flags and entities sort as they did.
        if (sorted_from_.same(values_in_, entity_positions)) return !sorted_.empty();
        ++positions_made_;
        sorted_from_.clear();
        sorted_.clear();
        positions_.clear();
        tq_value_sort sort;
        sort.begin(entity_positions.size());
        bool negative_zero = false;
        for (const std::uint32_t p : entity_positions) {
            double v = 0;
            if (!value_at(p, v)) continue;
            negative_zero = negative_zero || (v == 0 && std::signbit(v));
            sort.add(tq_order_key(v), p);
        }
        // Equal values keep the order of their entities. The keys give the
        // values back, but for -0, which they read as 0.
        const std::size_t count = sort.size();
        tq_uninitialized_vector<std::uint64_t> sorted_keys(count);
        positions_.resize(count);
        sorted_.resize(count);
        const std::uint64_t zero_key = tq_order_key(0.0);
        sort.sort(sorted_keys, positions_, [&](std::size_t begin, std::size_t end) {
            for (std::size_t r = begin; r < end; ++r)
                sorted_[r] = negative_zero && sorted_keys[r] == zero_key ? values_in_[tq_map_position(positions_[r])]
                                                                         : tq_value_of_key(sorted_keys[r]);
        });
        try {
            sorted_from_.keep(values_in_, std::move(entity_positions));
        } catch (const std::bad_alloc&) {
            sorted_from_.clear();  // the next compute sorts again
        }
    } catch (const std::bad_alloc&) {
        sorted_.clear();
        positions_.clear();
        sorted_from_.clear();
        return false;
    }
    return !sorted_.empty();
}

bool tq_mod_quant::sort_matrix_values() {
    ++positions_made_;
    sorted_from_.clear();
    sorted_.clear();
    positions_.clear();
    keys_.clear();
    if (!output_map || !matrix_in_ || matrix_in_->entry_count() == 0 || !output_entities ||
        output_entities->count() == 0)
        return false;
    std::vector<std::pair<double, std::string>> items;
    try {
        items.reserve(matrix_in_->entry_count());
        for (kel_hash_entry* e = matrix_in_->first_entry(); e; e = matrix_in_->next_entry(e)) {
            if (!e->value) continue;
            double v = 0;
            std::memcpy(&v, e->value, sizeof v);
            if (std::isnan(v)) continue;
            items.emplace_back(v, std::string(reinterpret_cast<const char*>(e->key), e->key_length));
        }
        std::stable_sort(items.begin(), items.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        sorted_.reserve(items.size());
        keys_.reserve(items.size());
        for (auto& [v, key] : items) {
            sorted_.push_back(v);
            keys_.push_back(std::move(key));
        }
    } catch (const std::bad_alloc&) {
        sorted_.clear();
        keys_.clear();
        return false;
    }
    positions_.assign(sorted_.size(), 0);
    return !sorted_.empty();
}

const std::vector<double>& tq_mod_quant::used_thresholds() const {
    return quant_type_ == tq_quant_method::custom ? lists_.custom : lists_.automatic;
}

bool tq_mod_quant::fill_threshold_outputs() {
    const std::vector<double>& t = used_thresholds();
    output_values = new_array<double>(static_cast<std::uint32_t>(t.size()));
    if (!output_values) return false;
    for (std::size_t i = 0; i < t.size(); ++i) output_values[i] = t[i];
    value_count = static_cast<std::uint32_t>(t.size());
    return true;
}

// A class for every map object, by identifier: the classed entities give
// their identifiers' classes, and every object that shares one of them
// takes it; the others are flagged unavailable. The flags are the module's
// own: a copy of the parent's, as far as they reach, then raised for every
// object without a class.
bool tq_mod_quant::apply_classes(tq_quant_progress& progress) {
    if (!fill_threshold_outputs()) return false;
    const std::uint32_t objects = output_map->count();
    output_classes = new_array<std::int32_t>(objects);
    output_unavailable = new_array<std::uint8_t>(objects);
    if (objects > 0 && (!output_classes || !output_unavailable)) return false;
    class_count = objects;
    unavailable_count = objects;
    const std::span<const std::uint8_t> flags_in = values_in_.flags();
    std::copy_n(flags_in.begin(), std::min<std::size_t>(objects, flags_in.size()), output_unavailable);
    minimum_index = 1;
    maximum_index = 1;

    // The way of the classes to the map objects, made again only for
    // another map or other sorted values.
    if (!routes_.serve(*output_map, positions_made_, lists_.classes.size()) && !make_class_routes(objects))
        return false;
    std::vector<std::int32_t> class_of_group;
    try {
        class_of_group.assign(std::size_t(routes_.groups) + 1, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::int32_t lowest = lowest_start;
    std::int32_t highest = highest_start;
    // The progress is told a block of steps at a time.
    constexpr std::size_t block = 4096;
    for (std::size_t r = 0; r < lists_.classes.size(); ++r) {
        if (r % block == 0 && !progress.steps(std::min(block, lists_.classes.size() - r))) return false;
        const auto c = static_cast<std::int32_t>(lists_.classes[r]);
        const std::uint32_t p = positions_[r];
        if (c < lowest) {
            lowest = c;
            minimum_index = static_cast<std::int32_t>(p);
        }
        if (c > highest) {
            highest = c;
            maximum_index = static_cast<std::int32_t>(p);
        }
        // The last classed entity of an identifier gives its class.
        if (const std::uint32_t g = routes_.of_value[r]) class_of_group[g] = c;
    }
    for (std::uint32_t i = 0; i < objects; ++i) {
        if (i % block == 0 && !progress.steps(std::min<std::size_t>(block, objects - i))) return false;
        // Classes are numbered from 1: 0 is an identifier no classed
        // entity carries.
        const std::uint32_t g = routes_.of_object[i];
        if (g != 0 && class_of_group[g] != 0)
            output_classes[i] = class_of_group[g];
        else
            output_unavailable[i] = 1;
    }
    return true;
}

bool tq_mod_quant::class_routes::serve(const kel_vect_list& map, std::uint64_t positions, std::size_t values) const {
    if (!valid || map_serial != map.serial() || positions_made != positions || of_value.size() != values ||
        of_object.size() != map.count())
        return false;
    // The identifiers they were made from are still the map's.
    return map.identifiers_stamp() == identifiers;
}

// The identifier of every map position, read once in map order, each
// identifier a group in an open table of positions, taken in map order (so
// that the identifiers are read in the order they lie in); a sorted value
// joins the group of its entity's object.
bool tq_mod_quant::make_class_routes(std::uint32_t objects) {
    routes_.valid = false;
    // Every identifier its own group, in map order, when no two have the
    // same units.
    if (const kel_identifier_table* table = output_map->identifiers(); table && table->keys_distinct()) {
        std::uint32_t groups = 0;
        // Both written in full below, without zeros first.
        try {
            routes_.of_value.resize(lists_.classes.size());
            routes_.of_object.resize(objects);
        } catch (const std::bad_alloc&) {
            return false;
        }
        const std::size_t n = std::min<std::size_t>(objects, table->size());
        for (std::size_t p = 0; p < n; ++p) routes_.of_object[p] = table->has_key(p) ? ++groups : 0;
        std::fill(routes_.of_object.begin() + std::ptrdiff_t(n), routes_.of_object.end(), 0u);
        const kel_identifier_table::stamp made_at = table->made_at();
        output_map->release_identifiers();
        return finish_class_routes(objects, groups, made_at);
    }
    std::vector<id_key> keys;
    // The slots of the identifier table: the first position giving an
    // identifier (0: empty) in the low half, the high half of its hash in
    // the high half, so that other identifiers are passed over without
    // reading their keys; the identifier's group is that position's.
    std::vector<std::uint64_t> table;
    try {
        const kel_identifier_table* read = read_id_keys(*output_map, objects, keys);
        if (!read) return false;
        routes_.identifiers = read->made_at();
        std::size_t slots = 16;
        while (slots < 2 * std::size_t(objects) + 2) slots *= 2;
        table.resize(slots);
        routes_.of_value.resize(lists_.classes.size());
        routes_.of_object.assign(objects, 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    const std::size_t mask = table.size() - 1;
    constexpr std::uint64_t high_half = 0xFFFFFFFF00000000ull;
    // The slots lie anywhere in the table: each is asked for a few
    // identifiers ahead, so that the reads overlap.
    constexpr std::uint32_t ahead = 16;
    std::uint32_t groups = 0;
    for (std::uint32_t p = 1; p <= objects; ++p) {
        if (p + ahead <= objects && keys[p + ahead].units) __builtin_prefetch(&table[keys[p + ahead].hash & mask]);
        const id_key& key = keys[p];
        if (!key.units) continue;
        const std::uint64_t tag = key.hash & high_half;
        for (std::size_t i = key.hash & mask;; i = (i + 1) & mask) {
            std::uint64_t& slot = table[i];
            if (slot == 0) {
                slot = tag | p;
                routes_.of_object[p - 1] = ++groups;
                break;
            }
            const auto first = static_cast<std::uint32_t>(slot);
            if ((slot & high_half) == tag && keys[first].same_as(key)) {
                routes_.of_object[p - 1] = routes_.of_object[first - 1];
                break;
            }
        }
    }
    // The routes hold the table's stamp, not its keys.
    keys.clear();
    output_map->release_identifiers();
    return finish_class_routes(objects, groups, routes_.identifiers);
}

bool tq_mod_quant::finish_class_routes(std::uint32_t objects, std::uint32_t groups,
                                       const kel_identifier_table::stamp& identifiers) {
    for (std::size_t r = 0; r < lists_.classes.size(); ++r) {
        const std::uint32_t p = positions_[r];
        routes_.of_value[r] = p >= 1 && p <= objects ? routes_.of_object[p - 1] : 0;
    }
    routes_.groups = groups;
    routes_.identifiers = identifiers;
    routes_.map_serial = output_map->serial();
    routes_.positions_made = positions_made_;
    routes_.valid = true;
    return true;
}

bool tq_mod_quant::apply_matrix_classes(tq_quant_progress& progress) {
    if (!fill_threshold_outputs()) return false;
    output_class_matrix =
        kel_create<kel_hash_container>(std::uint32_t(sizeof(std::int32_t)), static_cast<std::uint32_t>(keys_.size()));
    if (!output_class_matrix) return false;
    std::int32_t lowest = lowest_start;
    std::int32_t highest = highest_start;
    for (std::size_t r = 0; r < lists_.classes.size(); ++r) {
        if (!progress.step()) return false;
        const auto c = static_cast<std::int32_t>(lists_.classes[r]);
        kel_hash_entry* entry =
            output_class_matrix->insert(keys_[r].data(), static_cast<std::uint32_t>(keys_[r].size()), nullptr);
        if (!entry || !entry->value) return false;
        std::memcpy(entry->value, &c, sizeof c);
        if (c < lowest) {
            lowest = c;
            minimum_cell = entry->value;
        }
        if (c > highest) {
            highest = c;
            maximum_cell = entry->value;
        }
    }
    return true;
}

void tq_mod_quant::clear_results() {
    tq_mod_gen::clear_results();
    classes_count_.reset();
}

// ---- parameters

kel_data_tree* tq_mod_quant::save_parameters() {
    kel_data_tree* root = tq_mod_gen::save_parameters();
    if (!root) return nullptr;
    auto put_double = [](kel_data_tree& node, double v) { return node.set_double(v); };
    bool ok = root->set_child_boolean("work_on_matrix", work_on_matrix_ ? 1 : 0) &&
              root->set_child_integer("quant_type", tq_quant_code(quant_type_)) &&
              root->set_child_integer("class_nb", class_nb_) && root->set_child_double("stddur_fact", stddev_factor_) &&
              put_list(root, "user_thresholds", kel_dt_double_list, lists_.custom, put_double) &&
              put_list(root, "auto_thresholds", kel_dt_double_list, lists_.automatic, put_double);
    if (ok && classes_count_) {
        ok = put_list(
            root, "classes_count", kel_dt_integer_list, *classes_count_,
            [](kel_data_tree& node, std::uint32_t c) { return node.set_integer(static_cast<std::int32_t>(c)); });
    }
    ok = ok && root->set_child_double("jenks", jenks_factor_) && root->set_child_double("tai", tai_factor_) &&
         root->set_child_double("inter_grp", between_class_variance_) &&
         root->set_child_double("intra_grp", within_class_variance_);
    if (!ok) {
        kel_object::discard(root);
        return nullptr;
    }
    return root;
}

bool tq_mod_quant::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    const bool base = tq_mod_gen::load_parameters(tree);
    if (kel_data_tree* c = kel_dt_typed_child(tree, "work_on_matrix", kel_dt_boolean))
        set_work_on_matrix(c->get_boolean() != 0);
    // Both are 16-bit fields: only the low 16 bits of the integer count.
    std::uint16_t quant_code = tq_quant_code(quant_type_);
    if (kel_data_tree* c = kel_dt_typed_child(tree, "quant_type", kel_dt_integer))
        quant_code = static_cast<std::uint16_t>(c->get_integer());
    if (kel_data_tree* c = kel_dt_typed_child(tree, "class_nb", kel_dt_integer))
        class_nb_ = static_cast<std::uint16_t>(c->get_integer());
    if (kel_data_tree* c = kel_dt_typed_child(tree, "stddur_fact", kel_dt_double)) stddev_factor_ = c->get_double();
    lists_.custom.clear();
    if (kel_data_tree* list = kel_dt_typed_child(tree, "user_thresholds", kel_dt_double_list)) {
        for (std::uint32_t i = 1; i <= list->child_count(); ++i) {
            kel_data_tree* item = list->child_at(i);
            if (item->is_type(kel_dt_double)) lists_.custom.push_back(item->get_double());
        }
    }
    const std::pair<const char*, double*> statistics[] = {{"jenks", &jenks_factor_},
                                                          {"tai", &tai_factor_},
                                                          {"inter_grp", &between_class_variance_},
                                                          {"intra_grp", &within_class_variance_}};
    for (const auto& [key, field] : statistics)
        if (kel_data_tree* c = kel_dt_typed_child(tree, key, kel_dt_double)) *field = c->get_double();

    if (class_nb_ == 0) class_nb_ = 1;
    if (class_nb_ > tq_quant_max_classes) class_nb_ = tq_quant_max_classes;
    lists_.custom.resize(std::size_t(class_nb_) + 1, 0.0);
    if (!tq_quant_method_of(quant_code, quant_type_)) quant_type_ = tq_quant_method::custom;
    return base;
}

// ---- data sheet

std::uint32_t tq_mod_quant::get_row_count() {
    if (work_on_matrix_) return matrix_row_count();
    return output_entities ? output_entities->count() : 0;
}

const void* tq_mod_quant::get_value(std::uint32_t row) {
    if (work_on_matrix_) return matrix_cell_at(row, output_class_matrix);
    if (!output_entities || !output_map) return nullptr;
    const std::uint32_t objects = output_map->count();
    const kel_list_node* node = sheet_row_node(row);
    if (!node || !output_classes || !output_unavailable) return nullptr;
    const std::uint32_t p = node->index;
    if (p < 1 || p > objects || p > class_count || output_unavailable[p - 1] != 0) return nullptr;
    return &output_classes[p - 1];
}

std::int16_t tq_mod_quant::get_class_count() {
    return value_count > 0 ? static_cast<std::int16_t>(value_count - 1) : 0;
}

kel_string* tq_mod_quant::get_class_label(std::int16_t class_index) {
    kel_string* label = kel_create<kel_string>();
    if (!label) return nullptr;
    if (const kel_string* text = kel_message_text("data_class_nb")) label->assign(text);
    label->append_long(class_index);
    return label;
}

double tq_mod_quant::get_threshold(std::int16_t threshold_index) {
    if (threshold_index < 1 || static_cast<std::uint32_t>(threshold_index) > value_count || !output_values) return 0.0;
    return output_values[threshold_index - 1];
}

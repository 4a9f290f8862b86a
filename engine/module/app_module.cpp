#include "engine/module/app_module.h"

#include <algorithm>
#include <cassert>
#include <utility>
#include <vector>

#include "base/containers/hash_container.h"
#include "base/containers/list_view.h"
#include "base/containers/table.h"
#include "base/containers/typed_array.h"
#include "base/table_model/dt_displayer.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "data/sources/table_values.h"
#include "engine/module/matrix_pairs.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"

namespace {

const kel_string* id_of(const kel_vect_object* object) {
    const kel_gid* id = object ? object->get_id() : nullptr;
    return id && id->text && id->text->length() > 0 ? id->text : nullptr;
}

const kel_string* name_of(const kel_vect_object* object) {
    const kel_gname* name = object ? object->get_name() : nullptr;
    return name && name->text && name->text->length() > 0 ? name->text : nullptr;
}

template <class T>
void free_array(T*& slot, std::uint32_t* count, bool owned) {
    if (owned) delete[] slot;
    slot = nullptr;
    if (count) *count = 0;
}

void free_matrix(kel_hash_container*& slot, bool owned) {
    if (owned && slot) kel_object::discard(slot);
    slot = nullptr;
}

void discard_sort_items(kel_table* items) {
    if (!items) return;
    for (std::uint32_t i = 1; i <= items->count(); ++i)
        kel_object::discard(static_cast<kel_holder_sortitem*>(items->get(i)));
    (void)items->resize(0);
}

}  // namespace

// ---- the values column of a module that makes a map

// The second column of a map-making module's own sheet: the value the
// module carries for the entity of each row, read through the module's
// rows (its entity list, in the order the key column sorted it), or, when
// the rows are pairs, the cell of each row's pair. Its type follows the
// module's output type at every hand-over; it is attached to the sheet
// only while that type carries values.
class tq_mod_gen::sheet_values : public kel_dt_holder {
public:
    explicit sheet_values(tq_mod_gen* owner) : owner_(owner) { sort_type = sort_none; }

    // The holder type of the owner's values: 2, 9, 10 or 5, or 11, 12 or
    // 13 per pair; 0 when its output carries none per entity or pair.
    std::int16_t wanted_type() const {
        switch (owner_->output_type()) {
            case dg_data_type::numeric:
            case dg_data_type::quantified:
            case dg_data_type::qualitative:
            case dg_data_type::text:
            case dg_data_type::numeric_matrix:
            case dg_data_type::quantified_matrix:
            case dg_data_type::qualitative_matrix:
                return dg_code(owner_->output_type());
            default:
                return 0;
        }
    }

    // Takes the owner's type and names the column after it. The name is
    // changed while no displayer is bound, so that nothing is told from
    // the worker; the caller posts the change.
    void take_type(std::int16_t type) {
        value_type = type;
        const char* key = dg_data_type_key(static_cast<dg_data_type>(type));
        kel_dt_displayer* shown = get_displayer();
        const bool key_holder = is_key_holder();
        bind_displayer(nullptr, false);
        (void)set_name(key ? kel_message_text(key) : nullptr);
        bind_displayer(shown, key_holder);
    }
    void bind(kel_dt_displayer* displayer) { bind_displayer(displayer, false); }

    std::uint32_t get_row_count() override { return owner_->get_row_count(); }
    // The value of the row as the type the sheet was told (the owner's
    // own type before the column is shown).
    const void* get_value(std::uint32_t row) override {
        switch (static_cast<dg_data_type>(value_type != 0 ? value_type : wanted_type())) {
            case dg_data_type::numeric:
                return owner_->sheet_value(row);
            case dg_data_type::quantified:
            case dg_data_type::qualitative:
                return owner_->sheet_class(row);
            case dg_data_type::text: {
                const std::uint32_t position = owner_->sheet_position(row);
                return owner_->output_texts && position >= 1 && position <= owner_->text_count
                           ? owner_->output_texts[position - 1]
                           : nullptr;
            }
            case dg_data_type::numeric_matrix:
            case dg_data_type::quantified_matrix:
            case dg_data_type::qualitative_matrix:
                return owner_->matrix_sheet_cell(row);
            default:
                return nullptr;
        }
    }
    // Classes are numbered from 1; class n is named by text n.
    std::int16_t get_class_count() override {
        return static_cast<std::int16_t>(std::min<std::uint32_t>(owner_->text_count, 32767));
    }
    kel_string* get_class_label(std::int16_t n) override {
        const kel_string* text = owner_->output_texts && n >= 1 && std::uint32_t(n) <= owner_->text_count
                                     ? owner_->output_texts[n - 1]
                                     : nullptr;
        return text ? kel_new_copy(text) : kel_create<kel_string>();
    }
    // The cells of a matrix are the owner's.
    std::pair<kel_dt_holder*, kel_dt_holder*> matrix_dialog_holders(kel_dt_holder* key) override {
        if (dg_is_matrix_type(owner_->output_type())) return owner_->matrix_dialog_holders(key);
        return kel_dt_holder::matrix_dialog_holders(key);
    }

private:
    tq_mod_gen* owner_;
};

namespace {

// A column of texts labelled "id" whose rows keep their order: the names of
// a matrix's rows, in a sheet or in the input matrix dialog.
class id_column : public kel_dt_holder {
protected:
    id_column() {
        value_type = dg_code(dg_data_type::text);
        sort_type = sort_none;
        if (!set_name(kel_message_text("id"))) valid = false;
    }
};

}  // namespace

// The key column of a matrix shown in a sheet of its own: the name of the
// pair of each of the owner's matrix rows.
class tq_mod_gen::pair_names : public id_column {
public:
    explicit pair_names(tq_mod_gen* owner) : owner_(owner) { set_column_flag(kel_dt_column_pair_rows, true); }
    std::uint32_t get_row_count() override { return owner_->matrix_row_count(); }
    const void* get_value(std::uint32_t row) override { return owner_->pair_name(row); }

private:
    tq_mod_gen* owner_;
};

// The entities of the owner's list, labelled as a sheet's key column labels
// them: the rows of the input matrix dialog's sources and targets.
class tq_mod_gen::entity_rows : public id_column {
public:
    explicit entity_rows(tq_mod_gen* owner) : owner_(owner) {
        label_ = kel_make<kel_string>();
        if (!label_) valid = false;
    }
    std::uint32_t get_row_count() override { return owner_->output_entities ? owner_->output_entities->count() : 0; }
    const void* get_value(std::uint32_t row) override {
        const kel_list_node* node = rows_.at(owner_->output_entities, row);
        if (!node || !label_) return nullptr;
        label_->clear();
        tq_append_entity_label(label_.get(), kel_list_item<const kel_vect_object>(node));
        return label_.get();
    }

private:
    tq_mod_gen* owner_;
    tq_row_cursor rows_;
    kel_owned<kel_string> label_;
};

// The owner's matrix over the n x n pairs of its entities, as the input
// matrix dialog reads and writes a matrix column.
class tq_mod_gen::square_cells : public kel_dt_holder {
public:
    explicit square_cells(tq_mod_gen* owner) : owner_(owner) { sort_type = sort_none; }
    // Takes the owner's name, type and editable flag.
    bool follow_owner() {
        value_type = dg_code(owner_->output_type());
        set_column_flag(kel_dt_column_editable, owner_->has_column_flag(kel_dt_column_editable));
        return set_name(owner_->get_name());
    }
    std::uint32_t get_row_count() override {
        const std::uint64_t n = owner_->output_entities ? owner_->output_entities->count() : 0;
        return static_cast<std::uint32_t>(std::min<std::uint64_t>(n * n, UINT32_MAX));
    }
    const void* get_value(std::uint32_t row) override {
        tq_entity a, b;
        return owner_->square_pair_at(row, a, b) ? owner_->cell_of_pair(a, b) : nullptr;
    }
    void set_value(std::uint32_t row, const void* value) override {
        tq_entity a, b;
        if (owner_->square_pair_at(row, a, b)) owner_->set_pair_cell(a, b, value);
    }
    void commit_values() override { owner_->commit_values(); }
    std::int16_t get_class_count() override { return owner_->get_class_count(); }
    kel_string* get_class_label(std::int16_t n) override { return owner_->get_class_label(n); }
    double get_threshold(std::int16_t n) override { return owner_->get_threshold(n); }

private:
    tq_mod_gen* owner_;
};

tq_mod_gen::tq_mod_gen(dg_mod_group* group) : dg_mod_gen(group) { label_ = kel_make<kel_string>(); }

tq_mod_gen::~tq_mod_gen() {
    // The sheet lets every holder go, the values column or the pair names
    // among them, before the column goes with this module.
    if ((values_column_ || pairs_column_) && is_key_holder()) {
        if (kel_dt_displayer* shown = get_displayer()) {
            shown->detach_all();
            forget_displayer();
        }
        if (values_column_) values_column_->forget_displayer();
        if (pairs_column_) pairs_column_->forget_displayer();
    }
    output_map = nullptr;
    output_entities = nullptr;
    output_values = nullptr;
    output_matrix = nullptr;
    output_classes = nullptr;
    output_class_matrix = nullptr;
    output_texts = nullptr;
    output_unavailable = nullptr;
    media = nullptr;
}

// ---- lazy getters

void tq_mod_gen::run_for_getter(const void* slot) {
    if (!slot && !is_done() && !has_failed() && !run_in_progress()) run();
}

kel_vect_list* tq_mod_gen::get_output_map() {
    run_for_getter(output_map);
    return output_map;
}
kel_list* tq_mod_gen::get_output_entities() {
    run_for_getter(output_entities);
    return output_entities;
}
double* tq_mod_gen::get_output_values() {
    run_for_getter(output_values);
    return output_values;
}
kel_hash_container* tq_mod_gen::get_output_matrix() {
    run_for_getter(output_matrix);
    // A matrix kept as numbers per pair gets its keyed table at the first
    // request.
    if (!output_matrix && output_pairs && matrix_owned) output_matrix = output_pairs->make_keyed();
    return output_matrix;
}
const tq_pair_matrix* tq_mod_gen::get_output_pairs() {
    run_for_getter(output_pairs.get());
    return output_pairs.get();
}
std::int32_t* tq_mod_gen::get_output_classes() {
    run_for_getter(output_classes);
    return output_classes;
}
kel_hash_container* tq_mod_gen::get_output_class_matrix() {
    run_for_getter(output_class_matrix);
    return output_class_matrix;
}
kel_string** tq_mod_gen::get_output_texts() {
    run_for_getter(output_texts);
    return output_texts;
}
std::uint8_t* tq_mod_gen::get_output_unavailable() {
    run_for_getter(output_unavailable);
    return output_unavailable;
}

// ---- passing results on

void tq_mod_gen::pass_on_map(const tq_results_view& parent) {
    assert(!map_owned);
    tq_mod_gen* from = parent.module_;
    output_map = from ? from->get_output_map() : nullptr;
    output_entities = from ? from->get_output_entities() : nullptr;
}

void tq_mod_gen::pass_on_values(const tq_results_view& parent) {
    assert(!values_owned);
    tq_mod_gen* from = parent.module_;
    output_values = from ? from->get_output_values() : nullptr;
    value_count = from ? from->value_count : 0;
}

void tq_mod_gen::pass_on_classes(const tq_results_view& parent) {
    assert(!classes_owned);
    tq_mod_gen* from = parent.module_;
    output_classes = from ? from->get_output_classes() : nullptr;
    class_count = from ? from->class_count : 0;
}

void tq_mod_gen::pass_on_texts(const tq_results_view& parent) {
    assert(!texts_owned);
    tq_mod_gen* from = parent.module_;
    output_texts = from ? from->get_output_texts() : nullptr;
    text_count = from ? from->text_count : 0;
}

void tq_mod_gen::pass_on_flags(const tq_results_view& parent) {
    assert(!unavailable_owned);
    tq_mod_gen* from = parent.module_;
    output_unavailable = from ? from->get_output_unavailable() : nullptr;
    unavailable_count = from ? from->unavailable_count : 0;
}

// ---- clearing

void tq_mod_gen::clear_results() {
    dg_mod_gen::clear_results();
    if (values_column_)
        if (kel_dt_displayer* shown = values_column_->get_displayer())
            shown->post_column_values_cleared(values_column_.get());
    if (map_owned) {
        if (output_map) {
            output_map->delete_all();
            kel_object::discard(output_map);
        }
        if (output_entities) kel_object::discard(output_entities);
    }
    output_map = nullptr;
    output_entities = nullptr;
    free_array(output_values, &value_count, values_owned);
    free_array(output_classes, &class_count, classes_owned);
    free_array(output_unavailable, &unavailable_count, unavailable_owned);
    free_matrix(output_matrix, matrix_owned);
    output_pairs.reset();
    free_matrix(output_class_matrix, class_matrix_owned);
    if (texts_owned && output_texts)
        for (std::uint32_t i = 0; i < text_count; ++i) kel_object::discard(output_texts[i]);
    free_array(output_texts, &text_count, texts_owned);
    if (media_owned && media)
        for (std::uint32_t i = 0; i < media_count; ++i) kel_object::discard(media[i]);
    free_array(media, &media_count, media_owned);
    output_row_positions.clear();
    minimum_index = -1;
    maximum_index = -1;
    minimum_cell = nullptr;
    maximum_cell = nullptr;
    label_rows_.reset();
    sheet_rows_.reset();
    matrix_rows_.reset();
    matrix_columns_.reset();
    sheet_pairs_.clear();
    sheet_pairs_made_ = false;
    // The base told the sheet of the module as its key; a matrix in a sheet
    // of its own has the pair names there as the key, the module as a
    // column.
    if (pairs_column_)
        if (kel_dt_displayer* shown = get_displayer()) {
            shown->post_key_values_cleared(pairs_column_.get());
            shown->post_column_values_cleared(this);
        }
}

// ---- the sheet of a module that makes a map

void tq_mod_gen::show_entities_in_sheet() {
    sort_type = dg_code(dg_data_type::text);
    value_type = dg_code(dg_data_type::text);
    bind_displayer(nullptr, true);
    if (!values_column_) values_column_.reset(new (std::nothrow) sheet_values(this));
    if (!values_column_ || !values_column_->valid) {
        values_column_.reset();
        valid = false;
    }
}

bool tq_mod_gen::sheet_rows_are_pairs() const {
    return is_key_holder() && (values_column_ || (pairs_column_ && held_pairs_)) && dg_is_matrix_type(output_type());
}

kel_dt_holder* tq_mod_gen::values_column() const { return values_column_.get(); }

kel_dt_holder* tq_mod_gen::pairs_column() const { return pairs_column_.get(); }

void tq_mod_gen::show_matrix_in_sheet(bool on, bool held_pairs) {
    held_pairs_ = held_pairs;
    if (on == (pairs_column_ != nullptr)) return;
    kel_dt_displayer* shown = get_displayer();
    if (on) {
        // Out of the parent's sheet, into a sheet of its own.
        if (shown && !is_key_holder()) shown->on_column_detached(this);
        pairs_column_.reset(new (std::nothrow) pair_names(this));
        if (!pairs_column_ || !pairs_column_->valid) {
            pairs_column_.reset();
            valid = false;
        }
        sort_type = sort_none;
        bind_displayer(nullptr, true);
        return;
    }
    // Its sheet goes empty: the module, the pair names and any column.
    if (shown && is_key_holder()) shown->detach_all();
    pairs_column_.reset();
    bind_displayer(nullptr, false);
    forget_sheet_pairs();
}

void tq_mod_gen::attach_displayer(kel_dt_displayer* displayer, bool as_key) {
    if (pairs_column_ && as_key) {
        // The sheet the module leaves goes with its key column, the pairs.
        if (kel_dt_displayer* shown = get_displayer(); shown && shown != displayer) shown->detach_all();
        forget_displayer();
        pairs_column_->attach_displayer(displayer, true);
        bind_displayer(displayer, true);
        if (!displayer) return;
        displayer->on_column_attached(this);
        displayer->on_column_values_ready(this);
        return;
    }
    if (values_column_ && values_column_->get_displayer()) {
        values_column_->get_displayer()->on_column_detached(values_column_.get());
        values_column_->forget_displayer();
    }
    set_column_flag(kel_dt_column_pair_rows, values_column_ && sheet_rows_are_pairs());
    dg_mod_gen::attach_displayer(displayer, as_key);
    if (!values_column_ || !displayer || !as_key) return;
    const std::int16_t type = values_column_->wanted_type();
    if (type == 0) return;
    values_column_->take_type(type);
    values_column_->attach_displayer(displayer, false);
}

void tq_mod_gen::update_displayer() {
    if (pairs_column_ && is_key_holder()) {
        kel_dt_displayer* shown = get_displayer();
        if (!shown) return;
        shown->post_key_values_ready(pairs_column_.get());
        shown->post_column_values_ready(this);
        return;
    }
    // Told before the sheet hears of the rows: the key column's kind
    // follows the output type.
    set_column_flag(kel_dt_column_pair_rows, values_column_ && sheet_rows_are_pairs());
    dg_mod_gen::update_displayer();
    if (!values_column_) return;
    sheet_values& column = *values_column_;
    kel_dt_displayer* sheet = is_key_holder() ? get_displayer() : nullptr;
    kel_dt_displayer* current = column.get_displayer();
    const std::int16_t type = sheet ? column.wanted_type() : 0;
    if (current && (current != sheet || type == 0)) {
        current->post_column_detached(&column);
        column.forget_displayer();
        current = nullptr;
    }
    if (!sheet || type == 0) return;
    if (!current) {
        column.take_type(type);
        column.bind(sheet);
        sheet->post_column_attached(&column);
    } else if (type != column.value_type) {
        column.take_type(type);
        sheet->post_column_name_changed(&column);
    }
    if (is_done())
        sheet->post_column_values_ready(&column);
    else
        sheet->post_column_values_cleared(&column);
}

// ---- entities

void tq_mod_gen::build_entities_from_map() {
    if (!output_map || output_map->count() == 0 || !map_owned) return;
    if (!output_map->indices_valid()) output_map->renumber();
    // The linking tells the main objects' nodes; when it cannot, a walk
    // over the objects finds them.
    std::vector<kel_list_node*> mains;
    const bool listed = output_map->link_entities(&mains);
    if (!output_entities) {
        output_entities = kel_create<kel_list>(false);
        if (!output_entities) return;
    }
    output_entities->remove_all();
    output_entities->set_index_upkeep(false);
    label_rows_.reset();
    if (listed) {
        for (kel_list_node* node : mains) {
            kel_list_node* row = output_entities->append(kel_vect_list::get_node_data(node));
            if (!row) return;
            row->index = node->index;
        }
        return;
    }
    for (kel_list_node* node = output_map->first_node(); node; node = output_map->next_node(node)) {
        kel_vect_object* object = kel_vect_list::get_node_data(node);
        if (!object || object->get_entity() != object) continue;
        kel_list_node* row = output_entities->append(object);
        if (!row) return;
        row->index = node->index;
    }
}

// ---- data sheet

tq_mod_gen* tq_mod_gen::sheet_key() {
    tq_mod_gen* module = this;
    while (module && !module->is_key_holder()) module = module->parent_modules().first();
    return module;
}

const std::vector<tq_mod_gen::sheet_pair>& tq_mod_gen::sheet_pairs() {
    if (sheet_pairs_made_ && output_entities && output_entities->changes() == sheet_pairs_changes_) return sheet_pairs_;
    sheet_pairs_.clear();
    sheet_pairs_made_ = true;
    const bool classes = output_type() != dg_data_type::numeric_matrix;
    const kel_hash_container* table = classes ? output_class_matrix : output_matrix;
    if (!output_entities || !table) return sheet_pairs_;
    sheet_pairs_changes_ = output_entities->changes();
    // A walk cut short by memory leaves no row rather than some.
    try {
        std::vector<tq_matrix_pair> pairs;
        const tq_pair_walk walked =
            classes ? tq_walk_matrix_pairs(tq_entities_view(output_entities), nullptr, table, pairs)
                    : tq_walk_matrix_pairs(tq_entities_view(output_entities), table, nullptr, pairs);
        if (walked != tq_pair_walk::done) return sheet_pairs_;
        sheet_pairs_.reserve(pairs.size());
        for (const tq_matrix_pair& pair : pairs)
            sheet_pairs_.push_back({pair.origin, pair.destination, (classes ? pair.class_cell : pair.cell)->value});
    } catch (const std::bad_alloc&) {
        sheet_pairs_.clear();
    }
    return sheet_pairs_;
}

std::uint32_t tq_mod_gen::matrix_row_count() {
    if (tq_mod_gen* key = sheet_key(); key && key->sheet_rows_are_pairs())
        return static_cast<std::uint32_t>(std::min<std::size_t>(key->sheet_pairs().size(), UINT32_MAX));
    if (!output_entities) return 0;
    const std::uint64_t n = output_entities->count();
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(n * n, UINT32_MAX));
}

bool tq_mod_gen::matrix_pair_at(std::uint32_t row, tq_entity& origin, tq_entity& destination) {
    if (tq_mod_gen* key = sheet_key(); key && key->sheet_rows_are_pairs()) {
        const std::vector<sheet_pair>& pairs = key->sheet_pairs();
        if (row < 1 || row > pairs.size()) return false;
        origin = pairs[row - 1].origin;
        destination = pairs[row - 1].destination;
        return true;
    }
    return square_pair_at(row, origin, destination);
}

bool tq_mod_gen::square_pair_at(std::uint32_t row, tq_entity& origin, tq_entity& destination) {
    if (!output_entities || row < 1) return false;
    const std::uint32_t n = output_entities->count();
    const std::uint64_t rows = std::min<std::uint64_t>(std::uint64_t(n) * n, UINT32_MAX);
    if (n == 0 || row > rows) return false;
    // Row (A - 1) x n + B is the pair A>B.
    const kel_list_node* a = matrix_rows_.at(output_entities, (row - 1) / n + 1);
    const kel_list_node* b = matrix_columns_.at(output_entities, (row - 1) % n + 1);
    if (!a || !b) return false;
    origin = {kel_list_item<const kel_vect_object>(a), tq_map_position(a->index)};
    destination = {kel_list_item<const kel_vect_object>(b), tq_map_position(b->index)};
    return true;
}

void tq_mod_gen::forget_sheet_pairs() {
    sheet_pairs_.clear();
    sheet_pairs_made_ = false;
}

const void* tq_mod_gen::keyed_cell(const kel_hash_container* table, const tq_entity& origin,
                                   const tq_entity& destination) {
    const kel_string* ia = origin.head ? origin.head->entity_key() : nullptr;
    const kel_string* ib = destination.head ? destination.head->entity_key() : nullptr;
    if (!table || !ia || !ib) return nullptr;
    kel_owned<kel_string> key(kel_make_matrix_key(ia, ib));
    return key ? table->get_object_key(key.get()) : nullptr;
}

const void* tq_mod_gen::matrix_cell_at(std::uint32_t row, const kel_hash_container* table) {
    tq_entity a, b;
    return table && matrix_pair_at(row, a, b) ? keyed_cell(table, a, b) : nullptr;
}

const void* tq_mod_gen::cell_of_pair(const tq_entity& origin, const tq_entity& destination) {
    if (output_type() == dg_data_type::quantified_matrix || output_type() == dg_data_type::qualitative_matrix)
        return keyed_cell(output_class_matrix, origin, destination);
    // By the two entities, wherever the list's sort put them.
    if (output_pairs) return output_pairs->at(origin, destination);
    return keyed_cell(output_matrix, origin, destination);
}

const void* tq_mod_gen::matrix_sheet_cell(std::uint32_t row) {
    // The rows of the module's own sheet are the cells it holds.
    if (sheet_rows_are_pairs()) {
        const std::vector<sheet_pair>& pairs = sheet_pairs();
        return row >= 1 && row <= pairs.size() ? pairs[row - 1].cell : nullptr;
    }
    tq_entity a, b;
    return matrix_pair_at(row, a, b) ? cell_of_pair(a, b) : nullptr;
}

void tq_mod_gen::set_pair_cell(const tq_entity&, const tq_entity&, const void*) {}

const kel_string* tq_mod_gen::pair_name(std::uint32_t row) {
    tq_entity a, b;
    if (!label_ || !matrix_pair_at(row, a, b)) return nullptr;
    if (!kel_set_matrix_key(*label_, a.head->entity_key(), b.head->entity_key())) label_->clear();
    return label_.get();
}

std::pair<kel_dt_holder*, kel_dt_holder*> tq_mod_gen::matrix_dialog_holders(kel_dt_holder* key) {
    // The sheet's rows are pairs when the key holder the module shows under
    // names them.
    const tq_mod_gen* sheet = sheet_key();
    const bool pair_rows = sheet && (sheet->pairs_column_ || sheet->sheet_rows_are_pairs());
    if (!pair_rows || !dg_is_matrix_type(output_type())) return dg_mod_gen::matrix_dialog_holders(key);
    if (!dialog_entities_) dialog_entities_.reset(new (std::nothrow) entity_rows(this));
    if (!dialog_cells_) dialog_cells_.reset(new (std::nothrow) square_cells(this));
    if (!dialog_entities_ || !dialog_entities_->valid || !dialog_cells_ || !dialog_cells_->follow_owner())
        return dg_mod_gen::matrix_dialog_holders(key);
    return {dialog_entities_.get(), dialog_cells_.get()};
}

std::uint32_t tq_mod_gen::get_row_count() {
    if (sheet_rows_are_pairs()) return matrix_row_count();
    return output_entities ? output_entities->count() : 0;
}

const void* tq_mod_gen::get_value(std::uint32_t row) {
    // The pair's name, "idA>idB".
    if (sheet_rows_are_pairs()) return pair_name(row);
    if (!label_) return nullptr;
    label_->clear();
    const kel_list_node* node = label_rows_.at(output_entities, row);
    if (!node) return label_.get();
    tq_append_entity_label(label_.get(), kel_list_item<const kel_vect_object>(node));
    return label_.get();
}

void tq_append_entity_label(kel_string* label, const kel_vect_object* object) {
    if (!label) return;
    if (const kel_string* id = id_of(object)) label->append(id);
    if (const kel_string* name = name_of(object)) {
        label->append_char('-', kel_charset_win);
        label->append(name);
    }
}

std::uint32_t tq_mod_gen::sheet_position(std::uint32_t row) {
    const kel_list_node* node = sheet_row_node(row);
    if (!node || !output_unavailable) return 0;
    const std::uint32_t position = node->index;
    if (position < 1 || position > unavailable_count || output_unavailable[position - 1] != 0) return 0;
    return position;
}

const double* tq_mod_gen::sheet_value(std::uint32_t row) {
    const std::uint32_t position = sheet_position(row);
    return output_values && position >= 1 && position <= value_count ? &output_values[position - 1] : nullptr;
}

const std::int32_t* tq_mod_gen::sheet_class(std::uint32_t row) {
    const std::uint32_t position = sheet_position(row);
    return output_classes && position >= 1 && position <= class_count ? &output_classes[position - 1] : nullptr;
}

bool tq_mod_gen::sort_rows_by(kel_dt_holder* other) {
    // A matrix in a sheet of its own never reorders its parent's entities.
    if (pairs_column_) return kel_dt_holder::sort_rows_by(other);
    if (!is_key_holder() || !other || !output_entities) return true;
    kel_table* items = get_sort_items();
    discard_sort_items(items);
    if (sheet_rows_are_pairs()) {
        // A row is a pair of entities: the rows keep the list's order and
        // name no entity.
        if (kel_array* keys = get_row_keys()) keys->clear();
        return true;
    }
    bool ok = true;
    if (other == this) {
        std::uint32_t row = 1;
        for (kel_list_node* node = output_entities->first_node(); node;
             node = output_entities->next_node(node), ++row) {
            const auto* object = kel_list_item<const kel_vect_object>(node);
            kel_holder_sortitem* item = kel_create<kel_holder_sortitem>();
            if (!item || !items->append(item)) {
                kel_object::discard(item);
                ok = false;
                break;
            }
            const kel_string* text = name_of(object);
            if (!text) text = id_of(object);
            item->text = const_cast<kel_string*>(text);  // borrowed
            item->owns_text = false;
            item->unavailable = text == nullptr;
            item->row = row;
            item->tag = node->index;
        }
        if (ok && items->count() > 1) {
            void** first = items->items();
            std::stable_sort(first, first + items->count(), [](void* const& a, void* const& b) {
                return kel_holder_sortitem_compare_text(&a, &b) < 0;
            });
        }
    } else {
        ok = kel_dt_holder::sort_rows_by(other);
    }
    // Reorder the entities as the items say, each keeping its map position.
    if (ok) {
        std::vector<std::pair<void*, std::uint32_t>> before;
        try {
            before.reserve(output_entities->count());
        } catch (const std::bad_alloc&) {
            ok = false;
        }
        if (ok) {
            for (kel_list_node* node = output_entities->first_node(); node; node = output_entities->next_node(node))
                before.emplace_back(node->data, node->index);
            std::vector<bool> placed(before.size(), false);
            output_entities->remove_all();
            label_rows_.reset();
            sheet_rows_.reset();
            kel_array* keys = get_row_keys();
            std::uint32_t row = 0;
            for (std::uint32_t i = 1; i <= items->count(); ++i) {
                const auto* item = static_cast<const kel_holder_sortitem*>(items->get(i));
                if (item->row == 0 || item->row > before.size() || placed[item->row - 1]) continue;
                placed[item->row - 1] = true;
                const auto& [object, position] = before[item->row - 1];
                kel_list_node* node = output_entities->append(object);
                if (!node) break;
                node->index = position;
                ++row;
                const kel_string* id = id_of(static_cast<const kel_vect_object*>(object));
                if (keys) {
                    const bool kept = id ? keys->set_string_copy(row, id) : keys->set_string(row, nullptr);
                    if (!kept) ok = false;
                }
            }
            // Rows no item named (a sort cut short) keep their order at the end.
            for (std::size_t r = 0; r < before.size(); ++r) {
                if (placed[r]) continue;
                if (kel_list_node* node = output_entities->append(before[r].first)) node->index = before[r].second;
            }
        }
    }
    discard_sort_items(items);
    return ok;
}

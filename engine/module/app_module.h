// The base of every module class of the application: what modules hand
// each other.
//
// Output slots. A module's results sit in typed slots: a map (vector
// object list) with its entity list, values, a numeric matrix, classes, a
// class matrix, texts, media objects and per-item unavailable flags, each
// with an owned flag. Arrays describing the entities of a map have one
// entry per map position; the entity list gives, for each row of the data
// sheet, its head object, and the node's index holds that object's map
// position. Which slots a module fills, and whether it owns them, is the
// module class's business (a module often passes its parent's map and
// entity list on, borrowed). Owned arrays are made with new_array and are
// freed with delete[]; owned objects are disposed of through kel_object.
//
// Children read their parents' results through results(): read-only,
// typed views of the slots (results_view.h), made through the lazy
// getters: a parent that has neither succeeded nor failed yet (and is not
// running) is run first. A parent that is done is never run again by a
// getter, so the results a caller already holds stay valid for the whole
// command; a failed parent answers null (empty views) without running. A
// module that passes a parent's results on takes them into its own slots
// with the pass_on steps, borrowed.
//
// Data sheet. Any module can be the key holder of a sheet: its rows are
// the entities, labelled "id-name" (the id alone, "-name", or empty when
// the object has neither), and it sorts them by a column or by its own
// labels. A sort reorders the entity list between two commands, each
// entity keeping its map position; every module that borrows the list
// sees the new order. So results kept per row of a list hold the rows'
// map positions (or head objects) as the compute walked them, and are
// read back through those, never through the list's later order. A
// module that makes a map of its own (show_entities_in_sheet) is the key
// holder of its own sheet: the labels are its key column, and the values
// it carries for its entities (numbers, classes or texts) are a second
// column beside them, so that every such module's sheet shows its
// entities with their identifier, name and values. When what it passes on
// is a matrix (numeric, quantified or qualitative), its sheet's rows are
// the pairs its matrix holds instead: the key column names each pair
// "idA>idB" and the second column shows the pair's cell, the modules
// below it show their matrices for the same pairs beside them, and the
// sheet's saved text reads back into a data module as the matrix. A
// module whose result is a matrix of its own (show_matrix_in_sheet: the
// measures of pairs, a data module reading a matrix) is the key holder of
// a sheet whose key column names its pairs and whose first column is the
// module itself, its cells beside the names. In either sheet every matrix
// column opens the input matrix dialog over the entities of its pairs.
//
// Threads. Getters and clearing run on the worker during commands; the
// sheet operations run on the interface thread between commands. A label
// returned by get_value is valid until the next call on the same module.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <new>
#include <span>
#include <utility>
#include <vector>

#include "engine/module/mod_gen.h"
#include "engine/module/results_view.h"
#include "engine/module/row_cursor.h"

class kel_data_tree;
class kel_hash_container;
class kel_list;
class kel_path;
class kel_vector;
class kel_string;
class kel_view_model;
struct tq_web_maps;
struct kel_list_node;
class kel_vect_list;
class kel_vect_object;
class tq_pair_matrix;

// Appends the label the data sheet gives the entity of the object: its
// id, "-" and its name (the id alone, "-name", or nothing when it has
// neither). What messages name an entity by.
void tq_append_entity_label(kel_string* label, const kel_vect_object* object);

class tq_mod_gen : public dg_mod_gen {
public:
    explicit tq_mod_gen(dg_mod_group* group);
    // The results were freed by the clearing that precedes deletion; the
    // slots are only forgotten here.
    ~tq_mod_gen() override;

    tq_mod_gen* parent_module_at_cursor() const {
        return static_cast<tq_mod_gen*>(dg_mod_gen::parent_module_at_cursor());
    }
    // The parents, in link order; every parent of an application module
    // is one.
    kel_list_view<tq_mod_gen, kel_graph> parent_modules() const { return parents(); }

    // The module's results as a child reads them: each view goes through
    // the lazy getters below.
    tq_results_view results() { return tq_results_view(this); }

    // ---- lazy getters
    kel_vect_list* get_output_map();
    kel_list* get_output_entities();
    double* get_output_values();
    // The numeric matrix keyed by pairs. A module that keeps its matrix as
    // one number per pair (output_pairs) makes this table from it at the
    // first request and owns it as it owns the pairs; null when memory
    // runs out.
    kel_hash_container* get_output_matrix();
    // The numeric matrix as one number per pair of entities
    // (engine/module/matrix_pairs.h), for a module whose matrix is a
    // distance between its entities; null for the others.
    const tq_pair_matrix* get_output_pairs();
    std::int32_t* get_output_classes();
    kel_hash_container* get_output_class_matrix();
    kel_string** get_output_texts();
    std::uint8_t* get_output_unavailable();
    // The map positions of the rows of factor coordinates (results_view.h,
    // tq_rows_view), as the last compute recorded them; no getter of its
    // own: read after the values' getter.
    std::span<const std::uint32_t> get_output_row_positions() const { return output_row_positions; }

    // Frees what the module owns, slot by slot, and empties every slot
    // (owned or not); counts 0, minimum and maximum none, label cursor
    // reset. The owned flags stay.
    void clear_results() override;

    // Groups the objects of the module's own map into entities by id and
    // lists each entity's head object with its map position. Only for an
    // owned, non-empty map.
    void build_entities_from_map();

    // ---- the data sheet's key holder
    // Shows the module's entities in a sheet of their own: the module
    // becomes a key holder whose labels (texts) are the key column, sorted
    // by text; when its output type carries a value per entity (numeric
    // data, quantified, qualitative or text data), a second column, named
    // after that data type, shows the value of each row, "----" where the
    // entity has none. When the output type is a matrix (numeric,
    // quantified or qualitative), the rows are pairs instead
    // (sheet_rows_are_pairs). Constructors of the modules that make a map
    // call it.
    void show_entities_in_sheet();
    // That second column (null for other modules); for tests and views.
    kel_dt_holder* values_column() const;
    // Shows the module's matrix in a sheet of its own (on), or stops (off).
    // On: the module is the key holder of its sheet to the engine (the
    // modules below it show there), but in the sheet a key column of its
    // own, labelled "id", names each row's pair "idA>idB" (an empty text
    // where either entity has no identifier) and the module is the first
    // column after it, its cells beside their names; the rows never sort.
    // The rows are the pairs the matrix holds (held_pairs, as
    // sheet_rows_are_pairs says) or else the n x n pairs of its entities.
    // The modules whose result is always a matrix call it in their
    // constructor; one that passes on a matrix only for some output types
    // turns it on and off as its type changes, on the interface thread
    // while the worker is idle and no module is linked below it: turning
    // on leaves the parent's sheet at once, turning off lets its own sheet
    // go (the sheet is left empty); the next run shows the module where
    // it then belongs, and the module's icon opens or closes its sheet
    // pane.
    void show_matrix_in_sheet(bool on, bool held_pairs);
    // That key column (null while the module's matrix has no sheet of its
    // own); for tests and views.
    kel_dt_holder* pairs_column() const;
    // The module is the key holder of a sheet of its own whose rows are
    // the pairs its matrix holds (the matrix rows below), in the order of
    // its entity list, origin first: it shows its entities in a sheet
    // (show_entities_in_sheet) and passes on a matrix, or shows its matrix
    // in a sheet of its own over the pairs it holds. In the first case the
    // key column is the module: it names each pair "idA>idB", raises
    // kel_dt_column_pair_rows and never sorts; the second column, named
    // after the matrix type, shows the pair's cell. Read again at every
    // hand-over to a sheet: the output type follows the first parent
    // linked.
    bool sheet_rows_are_pairs() const;
    // As the key holder of a sheet, the values column joins it after the
    // labels; a matrix shown in a sheet of its own puts its pair names
    // there as the key column and the module after them.
    void attach_displayer(kel_dt_displayer* displayer, bool as_key) override;
    // The base's hand-over, then the values column's (queued); for a
    // matrix in a sheet of its own, the pair names' and the module's.
    void update_displayer() override;
    // A matrix column in a sheet whose rows are pairs (the module's own, or
    // that of the key holder it shows in): a column of the entities of the
    // module's list (their labels "id-name") and a column of their n x n
    // pairs, the pair (i, j) at row (i - 1) x n + j with the module's cell
    // ("----" where it has none), which takes the module's name, type and
    // editable flag; what the dialog writes there goes to set_pair_cell,
    // and its commit to commit_values. Anywhere else, and for a module
    // that passes on no matrix, the base's answer.
    std::pair<kel_dt_holder*, kel_dt_holder*> matrix_dialog_holders(kel_dt_holder* key) override;
    // The entities, or their pairs (sheet_rows_are_pairs).
    std::uint32_t get_row_count() override;
    // The label of the row, or the name of its pair (a kel_string owned by
    // the module), empty outside the rows. Reading row n + 1 after row n
    // costs one step.
    const void* get_value(std::uint32_t row) override;
    // Only as the key holder: sorts the rows by the other holder's values,
    // or, when it is this module, by the entities' names (the id when
    // there is no name; entities with neither first). Each entity keeps
    // its map position; the row keys receive the entities' ids. Rows that
    // are pairs keep their order and get no row keys; a matrix in a sheet
    // of its own never reorders its entities (a plain holder's sort: its
    // row keys only).
    bool sort_rows_by(kel_dt_holder* other) override;

    // ---- what the document's windows ask of a module (nothing here; the
    // module classes that keep files override them). Interface thread,
    // worker idle.
    // The working folder: a module whose file path is relative resolves
    // it against this folder from now on.
    virtual void set_base_folder(const kel_path*) {}
    // The map file a base-map module reads: absolute, or relative to the
    // base folder given with it.
    virtual void set_map_path(const kel_path*, bool /*absolute*/, const kel_path* /*base*/) {}
    // A data file read from now on: the absolute path, linked at once,
    // with the output type given (a partner's layer). Nothing in modules
    // that read no data file.
    virtual void link_data_file(const kel_path* /*path*/, dg_data_type /*type*/) {}
    // The absolute path of the data file the module reads (a new path the
    // caller owns); null when it reads none.
    [[nodiscard]] virtual kel_path* data_file_path() const { return nullptr; }
    // Why the last compute could not read the module's file, as a person
    // is told it (the refusal of the reader that recognised the file, or
    // of every reader); null when it read it, failed before reading, or
    // reads no file.
    virtual const kel_string* file_refusal() const { return nullptr; }

    // ---- what a map pane asks of the module whose page it shows
    // Only a page-composition module answers; every other module keeps
    // these defaults. Each is called on the interface thread between
    // commands, while the worker leaves the module alone.
    //
    // The view in which the module composes its page (null: none, which
    // the pane gives before its view goes away); `repaint` runs on the
    // worker after each composition and queues the repaint. False when
    // the module composes no page.
    virtual bool set_page_view(kel_view_model* view, std::function<void()> repaint) {
        (void)view;
        (void)repaint;
        return false;
    }
    // The name of the page layer of that number that shows a module's map
    // (the user moves objects there); null when it is none of them.
    virtual const kel_string* page_layer_name(std::int32_t layer_number) {
        (void)layer_number;
        return nullptr;
    }
    // An object the user moved on the page: kept under the key of its
    // layer's name and its identifier, at its anchor point, for the next
    // composition. False when nothing was kept.
    virtual bool keep_moved_object(const kel_string* layer_name, const kel_string* identifier,
                                   const kel_vector& anchor) {
        (void)layer_name;
        (void)identifier;
        (void)anchor;
        return false;
    }
    // Forgets every object moved on the page (and every kept place): the
    // next composition puts them back where they belong.
    virtual void clear_moved_objects() {}
    // Whether the user moved a legend of the page since its last
    // composition: the page is then composed again, so that the moved one
    // keeps its place and what it now meets is placed anew. The caller
    // holds the page view's layers, the worker idle. False here.
    virtual bool legend_moved_by_user() { return false; }

    // ---- the web-map package (app/webmap/webmap_package.h)
    // The module's contribution for the page module `view` it is drawn
    // in: its map files written into the package folder, its entries added
    // to the package tree and to its own parameter tree as placed in the
    // package (the representation modules override it). Interface thread,
    // worker idle. False here: a module that contributes nothing.
    virtual bool export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree,
                                tq_web_maps* maps, const kel_path* folder, std::uint16_t map_number,
                                const kel_string* base_name) {
        (void)view;
        (void)module_tree;
        (void)web_tree;
        (void)maps;
        (void)folder;
        (void)map_number;
        (void)base_name;
        return false;
    }

    // ---- read by children through results(), and directly by views
    std::uint32_t value_count = 0;
    std::uint32_t class_count = 0;
    std::uint32_t text_count = 0;
    std::uint32_t unavailable_count = 0;
    std::uint32_t media_count = 0;
    // One object per item for image, video, sound and file data.
    kel_object** media = nullptr;
    bool map_owned = false;  // the map and the entity list
    bool values_owned = false;
    bool matrix_owned = false;
    bool classes_owned = false;
    bool class_matrix_owned = false;
    bool texts_owned = false;  // the strings and the array
    bool media_owned = false;  // the objects and the array
    bool unavailable_owned = false;
    // 1-based positions of the items with the smallest and largest value,
    // -1 when none; the value blocks of the matrix entries holding them
    // (what a reader copies the number or class from), null when none.
    std::int32_t minimum_index = -1;
    std::int32_t maximum_index = -1;
    void* minimum_cell = nullptr;
    void* maximum_cell = nullptr;

    // A zero-filled array for an owned slot; null when memory runs out.
    template <class T>
    static T* new_array(std::uint32_t count) {
        return count ? new (std::nothrow) T[count]() : nullptr;
    }

protected:
    // ---- the sheet of a matrix (numeric or of classes)
    // The rows of the sheet a matrix shows in (the sheet of the key holder
    // it descends from through first parents, sheet_key) are pairs of
    // entities, each showing the cell "A>B" of its pair (keys as
    // kel_make_matrix_key makes them). The sheet of a key holder whose rows
    // are the pairs its own matrix holds (sheet_rows_are_pairs) has those
    // pairs as rows, in the order of its entity list, origin first (the
    // pair walk of matrix_pairs.h, made at the first question after a
    // compute or a change of the matrix, forget_sheet_pairs); every matrix
    // shown there reads its rows as those pairs. Elsewhere, and in the
    // input matrix dialog (square_pair_at), row r of a matrix over n
    // entities is the pair of the entity at row (r - 1) div n + 1 of the
    // module's entity list with the one at row (r - 1) mod n + 1: row
    // (A - 1) x n + B shows the cell "A>B". Each of the two entities is
    // then found from a cursor of its own when it is the entity asked last
    // or the next one, else by walking the list (row_cursor.h);
    // clear_results resets both.
    //
    // The pairs held, or n x n (0 without entity list; an n x n beyond the
    // largest row number gives the largest row number).
    std::uint32_t matrix_row_count();
    // The two entities of row r, in the list's order now (a sort of the
    // sheet may have changed it since the compute); false outside the rows
    // (r from 1) or without entity list.
    bool matrix_pair_at(std::uint32_t row, tq_entity& origin, tq_entity& destination);
    // The two entities of row r of the n x n pairs of the module's entity
    // list, whatever the rows of its sheet; false outside those rows.
    bool square_pair_at(std::uint32_t row, tq_entity& origin, tq_entity& destination);
    // The sheet's pairs are made again at the next question: the module's
    // matrix gained or lost cells since they were walked.
    void forget_sheet_pairs();
    // The key holder whose sheet the module's values show in: the module
    // itself when it is one, else that of its first parent; null when
    // none.
    tq_mod_gen* sheet_key();
    // The block of the cell row r shows in the table; null outside the rows
    // (r from 1), without table, when either entity's head object has no
    // identifier (or an empty one), or when the table has no such cell.
    const void* matrix_cell_at(std::uint32_t row, const kel_hash_container* table);
    // The cell of the module's own matrix that row r shows: of the numeric
    // matrix (from the numbers per pair, found by the row's two entities,
    // when the module keeps them so; else from the keyed table), or, for
    // an output of classes per pair, of the class matrix. Null as above.
    const void* matrix_sheet_cell(std::uint32_t row);
    // The input matrix dialog wrote a cell (null: removed it) of the pair
    // of the two entities; only a module whose matrix the user edits
    // keeps it (nothing here). Its commit follows (commit_values).
    virtual void set_pair_cell(const tq_entity& origin, const tq_entity& destination, const void* value);

    // ---- passing a parent's results on
    // This module's slot takes the parent's, with its count, through the
    // parent's getter: borrowed, so this module's owned flag of the slot
    // must be false (checked in debug builds); it holds the slot until its
    // next clearing. Null (count 0) when the parent has none or there is
    // no parent. pass_on_map takes the map and its entity list together,
    // pass_on_flags the unavailable flags.
    void pass_on_map(const tq_results_view& parent);
    void pass_on_values(const tq_results_view& parent);
    void pass_on_classes(const tq_results_view& parent);
    void pass_on_texts(const tq_results_view& parent);
    void pass_on_flags(const tq_results_view& parent);

    // ---- the rows of the data sheet, for the module classes' get_value
    // The entity-list node of sheet row `row` (1-based; row_cursor.h):
    // reading row n + 1 after row n costs one step. Null outside the rows.
    kel_list_node* sheet_row_node(std::uint32_t row) { return sheet_rows_.at(output_entities, row); }
    // The map position of sheet row `row` when its flag says available;
    // 0 outside the rows, past the flags or flagged unavailable.
    std::uint32_t sheet_position(std::uint32_t row);
    // The value, or class, at that position; null where it is 0 or past
    // the slot.
    const double* sheet_value(std::uint32_t row);
    const std::int32_t* sheet_class(std::uint32_t row);

    kel_vect_list* output_map = nullptr;
    kel_list* output_entities = nullptr;
    double* output_values = nullptr;
    kel_hash_container* output_matrix = nullptr;
    // Always the module's own (never passed on); output_matrix, when made
    // from it, is owned with it (matrix_owned).
    std::unique_ptr<tq_pair_matrix> output_pairs;
    std::int32_t* output_classes = nullptr;
    kel_hash_container* output_class_matrix = nullptr;
    kel_string** output_texts = nullptr;
    std::uint8_t* output_unavailable = nullptr;
    // Factor coordinates: the map position of the entity of each row of
    // the values, in row order (the entity list's order when the module
    // computed). Always the module's own; emptied by clear_results.
    std::vector<std::uint32_t> output_row_positions;

private:
    class sheet_values;
    friend class sheet_values;
    class pair_names;
    friend class pair_names;
    class entity_rows;
    friend class entity_rows;
    class square_cells;
    friend class square_cells;
    // The cell of the pair in the module's own matrix (see
    // matrix_sheet_cell), and in a keyed table.
    const void* cell_of_pair(const tq_entity& origin, const tq_entity& destination);
    static const void* keyed_cell(const kel_hash_container* table, const tq_entity& origin,
                                  const tq_entity& destination);
    // The name of row r's pair, "idA>idB", in the module's label (empty
    // outside the rows or where either entity has no identifier).
    const kel_string* pair_name(std::uint32_t row);
    // Runs the module for a getter when it has neither succeeded nor failed.
    void run_for_getter(const void* slot);
    tq_row_cursor label_rows_;
    tq_row_cursor sheet_rows_;
    // The cursors of the matrix sheet: the row entity's and the column
    // entity's.
    tq_row_cursor matrix_rows_;
    tq_row_cursor matrix_columns_;
    kel_owned<kel_string> label_;
    kel_owned<sheet_values> values_column_;
    // The key column of a matrix shown in a sheet of its own (null while
    // it has none), and whether its rows are the pairs the matrix holds.
    kel_owned<pair_names> pairs_column_;
    bool held_pairs_ = false;
    // What the input matrix dialog shows a matrix column of a sheet of
    // pairs through; made at the first opening.
    kel_owned<entity_rows> dialog_entities_;
    kel_owned<square_cells> dialog_cells_;

    // The rows of the sheet when they are the pairs the module's matrix
    // holds (sheet_rows_are_pairs): each pair's entities and the block of
    // its cell. Made at the first question after a compute, for the entity
    // list as it then is (its change count kept).
    struct sheet_pair {
        tq_entity origin;
        tq_entity destination;
        const void* cell = nullptr;
    };
    const std::vector<sheet_pair>& sheet_pairs();
    std::vector<sheet_pair> sheet_pairs_;
    bool sheet_pairs_made_ = false;
    std::uint64_t sheet_pairs_changes_ = 0;
};

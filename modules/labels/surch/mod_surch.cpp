/*
 * Draws a straight line for each usable row of a link table, between the centroids of two entities
 * of the parent's map, and keeps the settings this takes. Compute takes over the parent's map,
 * lets read_link_table fill table_ and states_ through import_, then lets draw_links add the
 * lines. Both pointers borrow tables of the description, so they hold only while import_ keeps
 * those cells. The file to read follows from path_, absolute_ and base_path_; after a change to
 * them update_source_path has to run, or import_ keeps the former file. Saving and loading carry
 * the settings to and from a parameter tree.
 */
#include "modules/labels/surch/mod_surch.h"

#include <cmath>

#include "base/containers/array_set.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/files.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "data/sources/data_import.h"
#include "engine/module/located_file.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/tree_values.h"
#include "modules/labels/surch/surch_links.h"

tq_mod_surch::tq_mod_surch(dg_mod_group* group)
    : tq_mod_prj(group),
      import_(kel_make<kel_data_import>()),
      base_path_(kel_get_current_directory()),
      color_(kel_make<kel_gstroke>()),
      title_(kel_make<kel_string>()),
      text_color_(kel_make<kel_gstroke>()),
      font_(kel_make<kel_string>(tq_default_font)) {
    set_codes(dg_family::representation, dg_module_type::sea_urchins);
    // Until a path is set, the path is the current directory with the module's name appended. It
    // starts as a copy because append_component changes it in place, and base_path_ must stay the
    // bare folder.
    path_.reset(base_path_ ? kel_new_copy(base_path_.get()) : nullptr);
    const kel_string* name = kel_message_text("mod_seaurchin_key");
    // The allocations are tested first because the later operands dereference path_ and title_.
    // The caption title starts out as the module's name.
    if (!import_ || !base_path_ || !path_ || !color_ || !title_ || !text_color_ || !font_ ||
        !path_->append_component(name) || !set_name(name) || !title_->assign(get_name()))
        valid = false;
}

// The description closes its source and frees its tables itself.
tq_mod_surch::~tq_mod_surch() = default;

void tq_mod_surch::declare_ports() {
    tq_mod_prj::declare_ports();
    set_port_counts(dg_data_type::map, 1, 0);
    set_input_totals(1, 1);
}

void tq_mod_surch::clear_results() { tq_mod_prj::clear_results(); }

// ---- paths

void tq_mod_surch::update_source_path() {
    if (!path_) return;
    // An absolute path goes to the description as it is. A relative one is joined to the base
    // folder first: links/flows.txt with base /maps becomes /maps/links/flows.txt.
    if (absolute_) {
        (void)import_->set_path(path_.get());
        return;
    }
    if (!base_path_) return;
    kel_owned<kel_path> full(base_path_->resolve(path_.get()));
    if (full) (void)import_->set_path(full.get());
}

void tq_mod_surch::set_source_path(const kel_path* path, bool absolute, const kel_path* base) {
    set_located_path(path_, absolute_, base_path_, path, absolute, base);
    update_source_path();
}

void tq_mod_surch::set_base_path(const kel_path* folder) {
    // With an absolute path the folder is ignored. The copy is made before the old folder is
    // dropped, so when memory runs out the former base stays in place.
    if (!absolute_ && folder) {
        kel_path* copy = kel_new_copy(folder);
        if (copy) base_path_.reset(copy);
    }
    update_source_path();
}

// ---- compute

bool tq_mod_surch::read_link_table() {
    // Compute has already nulled both pointers, so this clearing takes effect when the function is
    // called on its own after an earlier reading.
    if (table_) table_->clear();
    if (states_) states_->clear();
    table_ = states_ = nullptr;
    if (!import_->open_source()) {
        add_error("err_surch_read_file");
        return false;
    }
    const bool read = import_->read_selected(nullptr, 0);
    // The source is closed before the outcome is looked at, so a failed reading does not leave it
    // open.
    if (import_->is_open()) import_->close_source();
    if (!read || !import_->data_table()) {
        add_error("err_surch_read_file");
        return false;
    }
    table_ = import_->data_table();
    states_ = import_->cell_states();
    // count() is the number of columns here: the origins need one and the destinations another, so
    // a table with a single column ends in the column error.
    if (table_->count() > 1) return true;
    add_error("err_surch_read_colfail");
    return false;
}

// For the rows A to B, A to A and A to Z, with no entity Z on the map, one line results: the
// second row joins an entity to itself and the third lacks a destination.
bool tq_mod_surch::draw_links() {
    const auto stop = [this] { return is_stop_requested(); };
    tq_link_ids ids;
    // The identifiers are indexed once, before the rows are walked. The stop predicate is handed
    // to the building and asked again afterwards, so a late stop request ends the work before the
    // first line.
    if (!ids.build(tq_entities_view(output_entities), stop) || stop()) return false;
    progress = 50;
    const std::uint32_t rows = tq_link_row_count(table_);
    return tq_for_each_link(table_, states_, ids, [&](const tq_link_row& link) {
        // The rows share the second half of the progress scale: row 30 of 120 gives 50 + 50 x 30 /
        // 120 = 62.5.
        progress.store(50.0 + 50.0 * link.row / rows, std::memory_order_relaxed);
        if (is_stop_requested()) return false;
        // Returning true here goes on with the next row, whereas false ends the walk and makes
        // compute fail.
        if (!link.origin || !link.destination || link.same_entity()) return true;
        kel_owned<kel_vpoly> line = kel_make<kel_vpoly>();
        if (!line) return false;
        // The centroids are measures the objects cache.
        const kel_vector from = const_cast<kel_vect_object*>(link.origin->head)->get_centroid();
        const kel_vector to = const_cast<kel_vect_object*>(link.destination->head)->get_centroid();
        const double points[] = {from.x, from.y, to.x, to.y};
        // The 2 counts points, not numbers: the array holds two x, y pairs.
        if (!line->add_points_xy(points, 2)) return false;
        line->set_stroke_color(color_->color);
        line->set_thickness(thickness);
        // The drawing owns the line once the append has succeeded, hence the release after it. On
        // failure the line is still owned here and is freed on return.
        if (!map_drawing()->append_object(line.get())) return false;
        (void)line.release();
        return true;
    });
}

bool tq_mod_surch::compute() {
    progress = 0;
    clear_results();
    table_ = states_ = nullptr;

    // Moves the parent cursor to the start; parent_module_at_cursor reads whatever the cursor
    // stands on.
    first_parent();
    tq_mod_gen* parent = parent_module_at_cursor();
    bool failed = false;
    if (parent) pass_on_map(parent->results());
    // The parent's results are passed on before this test because it looks at the outputs of this
    // module, which clear_results has just emptied.
    if (!parent || !output_map || !output_entities) {
        add_error("err_mod_input_not_set");
        failed = true;
    }
    // failed is set instead of returning at once, so a missing map and a missing source are both
    // reported by one compute. The table is not read when either is missing.
    if (import_->type() == static_cast<std::int32_t>(kel_source_type::none)) {
        add_error("err_surch_read_none");
        failed = true;
    }
    progress = 10;
    if (!failed && !read_link_table()) failed = true;
    progress = 30;
    if (failed) return false;

    // A stop fails without a message.
    if (!draw_links()) return false;
    // The legend comes after the lines because its automatic text height is measured on their box.
    if (show_caption) build_legend();
    return true;
}

// ---- parameters

kel_data_tree* tq_mod_surch::save_parameters() {
    kel_owned<kel_data_tree> root(tq_mod_prj::save_parameters());
    if (!root) return nullptr;
    kel_owned<kel_data_tree> source(import_->to_tree());
    kel_data_tree* color = nullptr;
    kel_data_tree* title = nullptr;
    kel_data_tree* text_color = nullptr;
    bool ok = source && root->set_child_path("path", path_.get()) && root->set_child_boolean("absolute", absolute_) &&
              root->set_child_path("base_path", base_path_.get()) && root->add_child(source.get());
    // From here root owns the source node, as add_child was the last step of the chain. Had a step
    // failed, source would still free the node itself.
    if (ok) (void)source.release();
    // color, title and text_color point to nodes inside root and are not freed separately. The
    // first failing step skips the rest.
    ok = ok && root->set_child_integer("col_start", col_start) && (color = root->child_for("color")) &&
         color->set_stroke(color_.get()) && root->set_child_double("thickness", thickness) &&
         root->set_child_boolean("prj_show_caption", show_caption) &&
         (title = tq_tree_put_list(root.get(), "prj_caption_title", kel_dt_string_list)) &&
         tq_tree_append_string(title, title_.get()) && (text_color = root->child_for("text_color")) &&
         text_color->set_stroke(text_color_.get()) && root->set_child_boolean("right_pos", right_pos) &&
         root->set_child_boolean("has_back_square", back_square) &&
         root->set_child_string("caption_font", font_.get()) &&
         root->set_child_boolean("caption_auto_height", caption_auto_height) &&
         root->set_child_double("caption_height", caption_height) &&
         root->set_child_integer("caption_space", caption_space);
    // The caller takes over the tree on success; otherwise root frees what was built so far and
    // the result is null.
    return ok ? root.release() : nullptr;
}

bool tq_mod_surch::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_prj::load_parameters(tree);

    const tq_saved_keys keys(tree);

    // The file: the path fields, then the description, whose own path the
    // path fields replace.
    kel_data_tree* p = kel_dt_typed_child(tree, "path", kel_dt_path);
    kel_data_tree* a = kel_dt_typed_child(tree, "absolute", kel_dt_boolean);
    kel_data_tree* b = kel_dt_typed_child(tree, "base_path", kel_dt_path);
    const bool absolute = a && a->get_boolean() != 0;
    // A relative path is taken only if its base folder was saved with it. Without the absolute key
    // the path counts as relative.
    if (p && (absolute || b)) set_source_path(p->path_value(), absolute, b ? b->path_value() : nullptr);
    if (kel_data_tree* source = kel_dt_typed_child(tree, "data_import", kel_dt_untyped_list)) {
        // The description is reset before it is read, so that the saved source is not laid over
        // the previous one. Without a data_import node it stays as it is.
        import_->reset();
        import_->from_tree(source);
    }
    // Needed even after set_source_path, because from_tree may have put another file path into the
    // description since.
    update_source_path();

    std::int32_t start = col_start;
    if (kel_data_tree* c = kel_dt_typed_child(tree, "col_start", kel_dt_integer)) start = c->get_integer();
    col_start = start;
    keys.stroke("color", *color_);
    keys.number("thickness", thickness);
    // The negated comparison also catches NaN, which a plain test for below 0 would let through;
    // infinity is caught by isfinite. So -2, NaN and infinity all become 0.
    if (!(thickness >= 0) || !std::isfinite(thickness)) thickness = 0;
    keys.boolean("prj_show_caption", show_caption);

    kel_data_tree* titles = tree->find_child_named("prj_caption_title");
    if (!titles) titles = tree->find_child_named("prj_user_string");
    if (titles && titles->is_type(kel_dt_string_list) && titles->child_count() > 0) {
        // Children are counted from 1, so this is the first title; further entries of the list are
        // ignored.
        kel_data_tree* first = titles->child_at(1);
        if (first && first->is_type(kel_dt_string) && first->get_string()) (void)title_->assign(first->get_string());
    }

    keys.stroke("text_color", *text_color_);
    keys.boolean("right_pos", right_pos);
    keys.boolean("has_back_square", back_square);
    keys.text("caption_font", *font_);
    keys.boolean("caption_auto_height", caption_auto_height);
    keys.number("caption_height", caption_height);
    // Without a usable height the automatic one takes over, so a saved height of 0 turns it on
    // even if the tree says false. This must follow both reads above.
    if (!(caption_height > 0) || !std::isfinite(caption_height)) {
        caption_height = 0;
        caption_auto_height = true;
    }
    // The spacing is checked before it is narrowed to 16 bits.
    std::int32_t space = caption_space;
    if (kel_data_tree* c = kel_dt_typed_child(tree, "caption_space", kel_dt_integer)) space = c->get_integer();
    // Narrowed first, 65538 would become 2 and pass for a valid spacing; tested at 32 bits it is
    // out of range and gives 1.
    caption_space = space >= 0 && space <= 2 ? static_cast<std::int16_t>(space) : std::int16_t{1};
    return true;
}

// Lines leaving a central county towards its neighbours.
const char* const* tq_mod_surch::icon_picture() {
    // An XPM picture: 24 columns, 24 rows, 4 colours and 2 characters per pixel. A row therefore
    // has to be 48 characters long, and an edit has to keep the pairs aligned.
    static const char* const picture[] = {"24 24 4 2",
                                          "   c None",
                                          ".. c #1F4E9A",
                                          "oo c #C00000",
                                          "aa c #F4F0E8",
                                          "                                                ",
                                          "                                                ",
                                          "    oo                  oo                oo    ",
                                          "    oooo..              ..              oooo    ",
                                          "      oo  ..            ..            ..  oo    ",
                                          "            ..          ..          ..          ",
                                          "              ..        ..        ..            ",
                                          "                ..      ..      ..              ",
                                          "                  ..    ..    ..                ",
                                          "                    ..  ..  ..                  ",
                                          "                      ......                    ",
                                          "  oo..................oooooo..................oo",
                                          "  oo..................oooooo..................oo",
                                          "                      ......                    ",
                                          "                    ..  ..  ..                  ",
                                          "                  ..    ..    ..                ",
                                          "                ..      ..      ..              ",
                                          "              ..        ..        ..            ",
                                          "            ..          ..          ..          ",
                                          "      oo  ..            ..            ..  oo    ",
                                          "    oooo..              ..              oooo    ",
                                          "    oo                  oo                oo    ",
                                          "                                                ",
                                          "                                                ",
                                          nullptr};
    return picture;
}

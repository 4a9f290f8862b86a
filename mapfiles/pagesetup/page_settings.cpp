// The settings tree of the page setup ("pagesetup"), written and applied.
//
//   pagesetup              untyped_list
//     charset              string   "win"
//     version              string   the program version
//     export_settings      untyped_list
//       is_print           boolean
//       print_width, print_height, is_collate, is_color, copies_nb,
//       orientation, paper_id, printer_name, quality   (print mode)
//       image_width, image_height                      (image mode)
//       scale              double
//       page_bl_pos        vector   the page's bottom-left corner
//       show_grid          boolean
//     current_undoaction   integer  \ only when a record of the page's
//     undoactions_list     list     / undo history is current
#include <cmath>
#include <limits>

#include "base/text/error.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "mapfiles/export/page_export.h"
#include "mapfiles/pagesetup/page_layout.h"
#include "mapfiles/pagesetup/page_settings.h"
#include "view/map_view/map_view.h"

namespace {

// Turns the page layout into a settings tree and applies such a tree back to it, with two
// functions that carry the tree to and from a file. Loading goes through small readers that look a
// child up by name and type and leave the target alone when it does not fit, so one bad node does
// not stop the rest. The order of loading matters: paper size, then scale, then page corner, since
// each of the first two steps moves or resizes the page. The undo records are replayed last, even
// when the export settings are absent.
kel_data_tree* typed_child(const kel_data_tree& node, const char* name, kel_dt_type type) {
    kel_data_tree* child = node.find_child_named(name);
    return child && child->is_type(type) ? child : nullptr;
}

// On false, out is untouched, so the value the caller put there beforehand serves as the default.
bool read_integer(const kel_data_tree& node, const char* name, std::int32_t& out) {
    const kel_data_tree* child = typed_child(node, name, kel_dt_integer);
    if (!child) return false;
    out = child->get_integer();
    return true;
}

bool read_boolean(const kel_data_tree& node, const char* name, bool& out) {
    const kel_data_tree* child = typed_child(node, name, kel_dt_boolean);
    if (!child) return false;
    out = child->get_boolean() != 0;
    return true;
}

// A positive paper side read into the field; others skipped.
void read_side(const kel_data_tree& node, const char* name, std::uint32_t& out) {
    std::int32_t v = 0;
    // The test comes before the cast: -1 would otherwise become 4,294,967,295. A missing node
    // leaves v at 0 and is skipped the same way.
    if (read_integer(node, name, v) && v > 0) out = static_cast<std::uint32_t>(v);
}

}  // namespace

kel_data_tree* kel_page_layout::save_settings() {
    // Owned until the release at the end, so an early return frees the partly built tree.
    kel_owned<kel_data_tree> root = kel_make<kel_data_tree>();
    if (!root || !page_) return nullptr;
    root->set_name(kel_page_settings_root);
    if (!root->set_list_type(kel_dt_untyped_list)) return nullptr;
    // From here on ok carries the first failure along: each later step is skipped once it is
    // false, and the caller gets null instead of a tree with gaps.
    bool ok = root->set_child_text("charset", kel_charset_name(kel_charset_win), kel_charset_win) &&
              root->set_child_text("version", kel_page_settings_version, kel_charset_win);
    kel_data_tree* S = ok ? root->child_for("export_settings") : nullptr;
    ok = S && S->set_list_type(kel_dt_untyped_list) && S->set_child_boolean("is_print", in_print_mode());
    // Only the sizes of the current mode are written; those of the other mode are not kept in the
    // tree.
    if (ok && in_print_mode()) {
        kel_string printer;
        ok = printer.set_utf8(print_choices.printer_name.c_str()) &&
             S->set_child_integer("print_width", static_cast<std::int32_t>(print_width)) &&
             S->set_child_integer("print_height", static_cast<std::int32_t>(print_height)) &&
             S->set_child_boolean("is_collate", print_choices.collate) &&
             S->set_child_boolean("is_color", print_choices.color) &&
             S->set_child_integer("copies_nb", print_choices.copies) &&
             S->set_child_integer("orientation", print_choices.orientation) &&
             S->set_child_integer("paper_id", print_choices.paper_id) &&
             S->set_child_string("printer_name", &printer) && S->set_child_integer("quality", print_choices.quality);
    } else if (ok) {
        ok = S->set_child_integer("image_width", static_cast<std::int32_t>(image_width)) &&
             S->set_child_integer("image_height", static_cast<std::int32_t>(image_height));
    }
    // The corner comes from the page's handle, which place_page keeps on the page rectangle, so
    // the handles must exist by now. load_settings moves the rectangle's min to this point.
    const kel_vector corner = page_->corner_handles[3]->position;
    ok = ok && S->set_child_double("scale", scale) && S->set_child_vector("page_bl_pos", {corner.x, corner.y, 0}) &&
         S->set_child_boolean("show_grid", page_->show_grid);
    const kel_undo_list& history = page_->get_undo_list();
    // Position 0 means that no record is current: with three records all undone, neither node is
    // written and the history is not kept.
    if (ok && history.count() > 0 && history.position() > 0) {
        // The position first, the records after it, as the file lists them.
        ok = root->set_child_integer("current_undoaction", static_cast<std::int32_t>(history.position())) &&
             page_->save_undo_records(*root);
    }
    return ok ? root.release() : nullptr;
}

// The tree is only read here and stays the caller's to free.
void kel_page_layout::load_settings(kel_data_tree* root) {
    if (!root || !page_ || !root->is_type(kel_dt_untyped_list) || !root->name ||
        !root->name->equals_text(kel_page_settings_root, kel_charset_win))
        return;
    if (const kel_data_tree* S = typed_child(*root, "export_settings", kel_dt_untyped_list)) {
        bool is_print = false;
        // Without this node neither sizes nor printer choices are read, but scale, corner and grid
        // below still are.
        if (read_boolean(*S, "is_print", is_print)) {
            if (is_print) {
                read_side(*S, "print_width", print_width);
                read_side(*S, "print_height", print_height);
                (void)read_boolean(*S, "is_collate", print_choices.collate);
                (void)read_boolean(*S, "is_color", print_choices.color);
                (void)read_integer(*S, "copies_nb", print_choices.copies);
                (void)read_integer(*S, "orientation", print_choices.orientation);
                (void)read_integer(*S, "paper_id", print_choices.paper_id);
                if (kel_data_tree* name = typed_child(*S, "printer_name", kel_dt_string))
                    if (const kel_string* text = name->get_string()) print_choices.printer_name = text->to_utf8();
                (void)read_integer(*S, "quality", print_choices.quality);
                // Called once all the choices are read, so a window takes over the complete set.
                take_print_choices();
                print_size_known = true;
            } else {
                // Stands in for a missing side, in place of the size currently in use.
                std::int32_t w = 600, h = 400;
                (void)read_integer(*S, "image_width", w);
                (void)read_integer(*S, "image_height", h);
                // Negative sides become 0 before the cast, and the clamp then makes them 1; cast
                // directly, -5 would turn into a huge number and end up as 10,000. A stored 20,000
                // becomes 10,000.
                show_export_mode(kel_clamp_export_side(static_cast<std::uint64_t>(std::max<std::int32_t>(w, 0))),
                                 kel_clamp_export_side(static_cast<std::uint64_t>(std::max<std::int32_t>(h, 0))));
            }
        }
        // Must follow the size: show_export_mode refits the page and so replaces the scale, and
        // set_scale multiplies the paper by it. An image 600 pixels wide at scale 2 gives a page
        // 1,200 world units wide.
        if (const kel_data_tree* s = typed_child(*S, "scale", kel_dt_double)) (void)set_scale(s->get_double());
        // Must follow the scale, because set_scale centres the page on the content and would undo
        // the move.
        if (const kel_data_tree* p = typed_child(*S, "page_bl_pos", kel_dt_vector)) {
            const kel_vector* v = p->vector_value();
            // A copy, so the view's page stays as it is until place_page accepts the moved
            // rectangle.
            kel_bounds P = page_->page_bounds;
            if (v && std::isfinite(v->x) && std::isfinite(v->y)) {
                // Moves by the difference and keeps the size: with min at (10, 20) and a stored
                // corner of (110, 70) the page shifts by (100, 50).
                P.translate(kel_vector(v->x - P.min.x, v->y - P.min.y, 0));
                // A corner so far out that the page's size is lost in it
                // is passed over: the page keeps its place.
                if (std::isfinite(P.max.x) && std::isfinite(P.max.y) && P.width() > 0 && P.height() > 0) {
                    place_page(P);
                    refresh_view();
                }
            }
        }
        bool grid = false;
        if (read_boolean(*S, "show_grid", grid)) {
            // The view gets the value before show_grid runs, so a window can read it from there.
            page_->show_grid = grid;
            show_grid();
            refresh_view();
        }
    }
    (void)page_->replay_undo_records(*root);
}

bool kel_write_page_settings(kel_page_layout& layout, kel_path* path) {
    if (!path) return false;
    // Null when the layout has no page view or a node could not be made; no file is touched then.
    kel_owned<kel_data_tree> tree(layout.save_settings());
    if (!tree) return false;
    kel_owned<kel_error> error = kel_make<kel_error>();
    return error && tree->write_file(path, error.get(), kel_charset_win);
}

kel_data_tree* kel_read_page_settings(kel_path* path) {
    if (!path) return nullptr;
    kel_owned<kel_error> error = kel_make<kel_error>();
    if (!error) return nullptr;
    kel_owned<kel_data_tree> tree(kel_data_tree_read_file(path, error.get()));
    // A reported error rejects the tree even if one was returned, and the owner frees it.
    // load_settings makes the same root check but ignores a wrong tree silently; here the caller
    // learns of it through null.
    if (!tree || error->has_error || !tree->is_type(kel_dt_untyped_list) || !tree->name ||
        !tree->name->equals_text(kel_page_settings_root, kel_charset_win))
        return nullptr;
    // From here the caller owns the tree.
    return tree.release();
}

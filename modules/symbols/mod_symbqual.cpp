/*
 * Draws symbols of one common size on the closed polygons, points and rectangles of a single
 * parent's map, choosing the picture, text or shape and its fill by the entity's class; a plain
 * map counts as one class. A run empties the results, reads the parent, settles class_nb, lists
 * the picture library, brings the per-class lists and fills to class_nb entries, then makes one
 * symbol per class and clones it onto the entities. The per-class lists are parallel: entry v - 1
 * of each describes class v. With a qualitative parent, v is the position of the class name in
 * user_qual, not the parent's class number. run_ borrows the parent's arrays, so it is reset by
 * every clearing and every failed run. Saving and loading carry the lists through a keyed tree,
 * and a loaded list may be shorter than class_nb until the next run completes it.
 */
#include "modules/symbols/mod_symbqual.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <type_traits>
#include <vector>

#include "base/containers/list_view.h"
#include "base/containers/table.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vtext.h"
#include "modules/area/prj/class_fills.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/symbol_shapes.h"
#include "modules/area/prj/tree_values.h"

namespace {

// A symbol code of the lists: an image, a text, a library picture or a
// built-in shape.
bool tq_symbqual_code_valid(std::int32_t code) { return code >= -3 && code < tq_builtin_symbol_count; }

}  // namespace

// The library folder is the one the proportional-symbol module uses. It may be null when there is
// no user folder, and that does not make the module invalid: list_library and make_class_symbol
// both test it before use.
tq_mod_symbqual::tq_mod_symbqual(dg_mod_group* group)
    : tq_mod_prj(group),
      library_folder_(tq_mod_symb::library_folder()),
      fills_(kel_make<kel_list>()),
      stroke_(kel_make<kel_gstroke>()),
      title_(kel_make<kel_string>()),
      text_color_(kel_make<kel_gstroke>()),
      caption_font_(kel_make<kel_string>(tq_default_font)) {
    set_codes(dg_family::representation, dg_module_type::qualitative_symbols);
    // The operands run in order, so the module's name is set before the title takes it as its
    // starting text. A single failure here clears valid.
    if (!fills_ || !stroke_ || !title_ || !text_color_ || !caption_font_ ||
        !set_name(kel_message_text("mod_symbqual_key")) || !title_->assign(get_name()))
        valid = false;
}

// The fills are discarded while the list still exists, since the members are destroyed only after
// this body has run.
tq_mod_symbqual::~tq_mod_symbqual() { clear_fills(); }

void tq_mod_symbqual::clear_fills() { tq_discard_fills(fills_.get()); }

// The list receives a copy, so the caller keeps its own fill and may change it afterwards.
bool tq_mod_symbqual::append_fill(const kel_gfill& fill) { return tq_append_fill_copy(fills_.get(), fill); }

// Positions count from 1, so the position is the class number v that make_class_symbol works with.
kel_gfill* tq_mod_symbqual::fill_at(std::uint32_t position) const { return tq_fill_at(fills_.get(), position); }

// Each of the three types is optional on its own, but the totals ask for exactly one input, so a
// quantified, a qualitative and a plain map parent exclude one another.
void tq_mod_symbqual::declare_ports() {
    tq_mod_prj::declare_ports();
    set_port_counts(dg_data_type::quantified, 0, 1);
    set_port_counts(dg_data_type::qualitative, 0, 1);
    set_port_counts(dg_data_type::map, 0, 1);
    set_input_totals(1, 1);
}

// Resetting run_ drops the pointers borrowed from the parent before they can outlive its results.
// The per-class lists, user_qual and class_nb are parameters and stay as they are.
void tq_mod_symbqual::clear_results() {
    tq_mod_prj::clear_results();
    input_type = tq_symbqual_input::none;
    run_ = tq_symbqual_run();
}

// ---- library

void tq_mod_symbqual::list_library() {
    // Without a folder the listing is emptied, so library_count gives 0; new classes then get
    // picture number 1 and an empty picture name.
    if (!library_folder_) {
        listing_.clear();
        return;
    }
    // A temporary copy of the path is listed, not library_folder_ itself. If the copy cannot be
    // made the listing is emptied, so entries of an earlier listing do not linger.
    kel_owned<kel_path> folder = kel_make<kel_path>();
    if (folder && folder->assign(library_folder_.get()))
        (void)listing_.list(folder.get());
    else
        listing_.clear();
}

// Counts the entries of the last listing, not the folder as it is now, so list_library has to run
// before the count is relied on.
std::uint32_t tq_mod_symbqual::library_count() const { return listing_.count(); }

const kel_path* tq_mod_symbqual::library_entry(std::uint32_t position) const { return listing_.at(position); }

// ---- class lists

void tq_mod_symbqual::adapt_class_lists() {
    // A negative class_nb counts as 0 and empties the lists. Each list is first cut to n and then
    // completed, so the entries of classes that remain are kept when the number of classes
    // changes.
    const std::size_t n = class_nb > 0 ? static_cast<std::size_t>(class_nb) : 0;
    const std::uint32_t library = library_count();
    try {
        // A new class takes the shape at its own index, starting again after the last built-in
        // one. With two entries and class_nb 4, classes 3 and 4 get codes 2 and 3; with 18 shapes,
        // class 19 gets code 0, the circle.
        symbols.resize(std::min(symbols.size(), n));
        while (symbols.size() < n)
            symbols.push_back(static_cast<tq_symb_kind>(symbols.size() % tq_builtin_symbol_count));

        // The numbers added start at picture 1 whatever the list already holds, and go round the
        // library: five missing entries with three pictures give 1, 2, 3, 1, 2.
        lib_symbols.resize(std::min(lib_symbols.size(), n));
        for (std::uint32_t j = 0; lib_symbols.size() < n; ++j)
            lib_symbols.push_back(library > 0 ? static_cast<std::int32_t>(j % library + 1) : 1);

        // The names added also start at the first picture but stay on the last one once the
        // library is used up: five missing entries with three pictures take pictures 1, 2, 3, 3,
        // 3. Only the last path component, the file name, is stored, and make_class_symbol joins
        // it to the folder again. With an empty library the name stays empty.
        name_symbols.resize(std::min(name_symbols.size(), n));
        for (std::uint32_t j = 1; name_symbols.size() < n; ++j) {
            kel_owned<kel_string> name = kel_make<kel_string>();
            if (!name) return;
            const kel_path* entry = library > 0 ? library_entry(std::min(j, library)) : nullptr;
            const std::uint32_t parts = entry ? entry->get_component_count() : 0;
            if (parts && !name->assign(entry->get_component(parts))) return;
            name_symbols.push_back(std::move(name));
        }

        // An empty path is a valid entry: it holds the class's place until a file is chosen, so
        // that later entries keep their class.
        path_symbols.resize(std::min(path_symbols.size(), n));
        while (path_symbols.size() < n) {
            kel_owned<kel_path> path = kel_make<kel_path>();
            if (!path) return;
            path_symbols.push_back(std::move(path));
        }
        symb_texts.resize(std::min(symb_texts.size(), n));
        while (symb_texts.size() < n) {
            kel_owned<kel_string> text = kel_make<kel_string>();
            if (!text) return;
            symb_texts.push_back(std::move(text));
        }
        symb_text_fonts.resize(std::min(symb_text_fonts.size(), n));
        while (symb_text_fonts.size() < n) {
            kel_owned<kel_string> font = kel_make<kel_string>(tq_default_font);
            if (!font) return;
            symb_text_fonts.push_back(std::move(font));
        }
    } catch (const std::bad_alloc&) {
        // The lists stay shorter; every reader bounds them.
    }
    // Codes are checked after completion, so values set from elsewhere are covered too. A code
    // below -3 or past the built-in shapes becomes the circle.
    for (tq_symb_kind& code : symbols)
        if (!tq_symbqual_code_valid(static_cast<std::int32_t>(code))) code = tq_symb_kind::circle;
    // A number past the end of the library, as when pictures were removed from the folder, goes
    // back to 1. With an empty library every number becomes 1.
    for (std::int32_t& number : lib_symbols)
        if (number < 1 || static_cast<std::uint32_t>(number) > library) number = 1;
}

// Needs class_nb settled first, as adapt_class_lists does. A negative count is taken as 0 before
// the conversion to unsigned, which would otherwise turn -1 into about four thousand million
// fills.
void tq_mod_symbqual::adapt_class_fills() {
    const std::uint32_t n = class_nb > 0 ? static_cast<std::uint32_t>(class_nb) : 0;
    (void)tq_adapt_fill_list(*fills_, n, tq_fill_completion::class_colours, false);
}

// The label's form comes from caption_text, which load_parameters keeps within its known values.
kel_string* tq_mod_symbqual::format_class_interval(const kel_string* low, const kel_string* high, bool last) const {
    return tq_make_class_label(caption_text, low, high, last);
}

// ---- symbols

kel_vgroup* tq_mod_symbqual::make_class_symbol(std::uint32_t v) const {
    // Looks up entry v - 1 of a per-class list and gives null for v 0 or beyond the list. The
    // lists can be shorter than class_nb after a memory shortage, so each lookup is bounded
    // separately.
    const auto at = [v](const auto& list) { return v >= 1 && v <= list.size() ? list[v - 1].get() : nullptr; };
    const tq_symb_kind code = v >= 1 && v <= symbols.size() ? symbols[v - 1] : tq_symb_kind::circle;
    kel_owned<kel_vgroup> group;
    switch (code) {
        case tq_symb_kind::library: {
            // The picture is found by its stored name, not by the number in lib_symbols, so a
            // change in the folder's order does not change the symbol. An empty name, a missing
            // folder or a missing file leaves the group null, and the circle takes its place
            // below.
            kel_owned<kel_string> name = tq_symbol_library_file_name(at(name_symbols));
            kel_owned<kel_path> file = kel_make<kel_path>();
            if (name && name->length() > 0 && file && library_folder_ && file->assign(library_folder_.get()) &&
                file->append_component(name.get()) && file->is_file())
                group.reset(make_image_symbol(file.get()));
            break;
        }
        case tq_symb_kind::text: {
            kel_owned<kel_vtext> text = kel_make<kel_vtext>();
            group = kel_make<kel_vgroup>();
            // Running out of memory ends in null here, without the circle: compute_symbols takes a
            // null symbol as a failed run.
            if (!text || !group) return nullptr;
            const kel_string empty;
            const kel_string* words = at(symb_texts);
            const kel_string* font = at(symb_text_fonts);
            const kel_string default_font(tq_default_font);
            // A class without a text or font entry is written as an empty text in the default font
            // rather than failing.
            text->set_text(words ? words : &empty);
            text->set_font(font ? font : &default_font);
            // The group takes over the text once the append succeeds, and only then is the local
            // owner released. Releasing earlier would leak the text on failure, and not releasing
            // would free it twice.
            if (!group->append(static_cast<kel_vect_object*>(text.get()))) return nullptr;
            (void)text.release();
            break;
        }
        case tq_symb_kind::image:
            group.reset(make_image_symbol(at(path_symbols)));
            break;
        default:
            group.reset(make_builtin_symbol(static_cast<std::int16_t>(code)));
            break;
    }
    // Nothing made (a library picture whose file is missing): the circle,
    // coloured as the shapes are.
    const bool picture = (code == tq_symb_kind::library || code == tq_symb_kind::image) && group;
    // The picture flag is worked out before this line, so a circle standing in for a missing
    // picture counts as a shape and takes the class's fill and the common stroke.
    if (!group) group.reset(make_builtin_symbol(0));
    if (!group) return nullptr;

    // Pictures keep their colours; texts and shapes take the class's.
    const kel_gfill* fill = v >= 1 ? fill_at(v) : nullptr;
    // A text is coloured through its stroke colour, with thickness 0 and no fill, so the class's
    // fill colour becomes the colour of the letters. Without a fill, or with has_fill off, the
    // text keeps the attributes it was made with. has_stroke plays no part for texts.
    if (code == tq_symb_kind::text) {
        if (has_fill && fill) {
            group->set_stroke_color(fill->color);
            group->set_thickness(0);
            group->remove_fill_color();
        }
    } else if (!picture) {
        // The hatch is added on top of the plain colour and only when the fill has one. A class
        // beyond the fill list is drawn hollow, as with has_fill off.
        if (has_fill && fill) {
            group->set_fill_color(fill->color);
            if (fill->has_hatch)
                group->set_hatch(fill->angle1, fill->angle2, fill->desc_list1, fill->desc_list2, fill->is_weft);
        } else {
            group->remove_fill_color();
        }
        // One stroke serves every class: only fills differ between classes. The thickness comes
        // from stroke_thickness, while the stroke object gives the colour and the dash.
        if (has_stroke && stroke_) {
            group->set_stroke_color(stroke_->color);
            group->set_thickness(stroke_thickness);
            if (stroke_->has_dash) group->set_dash(stroke_->desc_list);
        } else {
            group->remove_stroke_color();
        }
    }
    // The caller owns the group.
    return group.release();
}

// ---- compute

bool tq_mod_symbqual::compute() {
    progress = 0;
    clear_results();
    const bool ok = compute_symbols();
    // Any failure empties run_, so a reader never finds state of a run that did not finish.
    // input_type is left alone here: after a failure past the input checks it still tells which
    // kind of parent was read.
    if (!ok) run_ = tq_symbqual_run();
    return ok;
}

// Works in stages whose order matters: inputs are checked, then parameters are changed, then
// symbols are drawn. Expects clear_results to have run, since it only sets the run_ fields of the
// parent's own type and relies on the others being at their defaults.
bool tq_mod_symbqual::compute_symbols() {
    // Only the first parent is read; the port totals allow one. Without a parent the loop leaves
    // the pointer null and the shared check below reports it.
    tq_mod_gen* parent = nullptr;
    for (tq_mod_gen* p : parent_modules()) {
        parent = p;
        break;
    }
    const tq_results_view in = parent ? parent->results() : tq_results_view();
    if (parent) pass_on_map(in);
    bool input_error = false;
    if (parent && output_map && output_entities) {
        switch (parent->output_type()) {
            case dg_data_type::quantified: {
                run_.quantified = true;
                input_type = tq_symbqual_input::quantified;
                const tq_classes_view classes = in.classes();
                const tq_values_view thresholds = in.values();
                // Classes, thresholds and unavailable flags are all required: thresholds give the
                // number of classes, and class_of reads a flag for each entity. The break leaves
                // the switch with input_error set, so the message is issued in one place after it.
                input_error = !classes.filled() || !thresholds.filled() || !classes.has_flags();
                if (input_error) break;
                pass_on_classes(in);
                pass_on_values(in);
                pass_on_flags(in);
                // These are the parent's own arrays, not copies, and hold only as long as the
                // parent keeps its results.
                run_.thresholds = thresholds.data();
                run_.threshold_count = thresholds.size();
                run_.classes = classes.data();
                run_.class_count = classes.size();
                run_.unavailable = classes.flags().data();
                run_.unavailable_size = classes.flag_count();
                break;
            }
            case dg_data_type::qualitative: {
                run_.qualitative = true;
                input_type = tq_symbqual_input::qualitative;
                const tq_classes_view classes = in.classes();
                const tq_texts_view names = in.texts();
                // Here the class names take the place of the thresholds, since they link the
                // parent's class numbers to the entries of user_qual.
                input_error = !classes.filled() || !names.filled() || !classes.has_flags();
                if (input_error) break;
                pass_on_classes(in);
                pass_on_texts(in);
                pass_on_flags(in);
                run_.class_names = names.data();
                run_.class_name_count = names.size();
                run_.classes = classes.data();
                run_.class_count = classes.size();
                run_.unavailable = classes.flags().data();
                run_.unavailable_size = classes.flag_count();
                break;
            }
            // A plain map has no classes or flags, so nothing more is read and class_of must not
            // be used for it.
            case dg_data_type::map:
                run_.base_map = true;
                input_type = tq_symbqual_input::base_map;
                break;
            default:
                break;
        }
    }
    // A parent of another type sets none of the three kinds and so fails here as well. This is the
    // one failure that also empties input_type.
    if (!parent || !output_map || !output_entities || input_error ||
        !(run_.quantified || run_.qualitative || run_.base_map)) {
        add_error("err_mod_input_not_set");
        input_type = tq_symbqual_input::none;
        run_ = tq_symbqual_run();
        return false;
    }
    const bool classified = !run_.base_map;
    const tq_entities_view entities(output_entities);
    // The class number of an entity, 0 when it has none (unavailable, or
    // beyond the arrays).
    const auto class_of = [&](tq_map_position p) -> std::int32_t {
        // Gives -1 for an entity without data: no map position, a position beyond the flags or
        // classes, or a flag other than 0. Otherwise the parent's number is passed on as it is, so
        // a class 0 counts as available although it draws nothing.
        if (!p.names_object() || p.number() > run_.unavailable_size || run_.unavailable[p.index()] != 0 ||
            p.number() > run_.class_count)
            return -1;
        return run_.classes[p.index()];
    };

    // Every entity unavailable: fail before any parameter changes.
    if (classified) {
        // Class 0 is enough to pass this test, as it means the entity has data. An empty entity
        // list fails it.
        bool any = false;
        for (const tq_entity entity : entities) {
            if (class_of(entity.position) >= 0) {
                any = true;
                break;
            }
        }
        if (!any) {
            add_error("err_mod_input_all_unavail");
            return false;
        }
    }

    // The classes.
    if (run_.qualitative) {
        // The parent's names are taken only when the user has none, so an order chosen by the user
        // survives later runs. class_nb then follows user_qual, which may hold more or fewer names
        // than the parent: four user names against three parent classes give class_nb 4.
        if (user_qual.empty()) {
            for (std::uint32_t i = 0; i < run_.class_name_count; ++i) {
                kel_owned<kel_string> name = tq_copy_text(run_.class_names[i]);
                if (!name) return false;
                user_qual.push_back(std::move(name));
            }
        }
        class_nb = static_cast<std::int32_t>(user_qual.size());
    } else if (run_.quantified) {
        // Thresholds bound the classes on both sides, so five thresholds make four classes. The
        // test for 0 keeps the unsigned subtraction from wrapping round.
        class_nb = run_.threshold_count > 0 ? static_cast<std::int32_t>(run_.threshold_count - 1) : 0;
    } else {
        class_nb = 1;
    }
    const std::uint32_t count = entities.size();
    const double denominator = count ? double(count) : 1000000000.0;
    // The order is needed: the lists are completed from the library listing, so it must be fresh,
    // and both adaptations read the class_nb set just above.
    list_library();
    adapt_class_lists();
    adapt_class_fills();
    // The automatic size is written into the saved parameter and follows the map: a box of 400 by
    // 300 gives 20. With is_auto_size off the user's size is used untouched.
    if (is_auto_size) {
        const kel_bounds& box = output_map->bounds;
        size = std::max(box.width(), box.height()) / 20.0;
    }

    // One symbol per class, made on first use and cloned for each entity.
    std::vector<kel_owned<kel_vgroup>> made;
    std::vector<std::uint8_t> tried;
    try {
        // Sized by the symbol list rather than by class_nb, as that list may have stayed shorter
        // when memory ran out.
        made.resize(symbols.size());
        tried.assign(symbols.size(), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    kel_vect_list* drawing = map_drawing();
    if (!drawing) return false;
    // A plain map has no flags, so it counts as available from the start.
    bool any_available = !classified;
    bool any_suitable = false;
    bool stopped = false;
    std::uint32_t visited = 0;
    for (kel_list_node* node = output_entities->first_node(); node; node = output_entities->next_node(node)) {
        if (is_stop_requested()) {
            stopped = true;
            break;
        }
        // A percentage of entities visited, counted before any is skipped: the 50th of 200 gives
        // 25. Relaxed order is enough because nothing else is read on the strength of this value.
        progress.store(++visited / denominator * 100.0, std::memory_order_relaxed);
        const tq_map_position at(node->index);
        std::uint32_t v = 1;
        if (classified) {
            const std::int32_t c = class_of(at);
            if (c < 0) continue;
            // Set before the class tests, so entities that have data but no drawable class are not
            // reported as unavailable.
            any_available = true;
            // A class is drawn only when it has its descriptions and, for
            // qualities, its name.
            if (c < 1) continue;
            if (run_.quantified && static_cast<std::uint32_t>(c) > symbols.size()) continue;
            // This bound also protects the direct index into class_names further down, which is
            // not tested again.
            if (run_.qualitative && static_cast<std::uint32_t>(c) > run_.class_name_count) continue;
        }
        kel_vect_object* head = kel_list_item<kel_vect_object>(node);
        // Open lines draw nothing, as they have no surface to carry a symbol.
        if (!head || !((head->is_poly() && head->is_closed()) || head->is_point() || head->is_rect())) continue;
        any_suitable = true;
        if (run_.qualitative) {
            // The class goes from number to name to position in user_qual. If the parent's class 1
            // is "oak" and user_qual holds "pine", "oak", then v is 2 and the entity gets the
            // second symbol and fill. The first equal name wins, and a name missing from user_qual
            // draws nothing.
            const kel_string* name = run_.class_names[class_of(at) - 1];
            v = 0;
            for (std::uint32_t i = 0; name && i < user_qual.size(); ++i) {
                if (user_qual[i] && user_qual[i]->equals(name)) {
                    v = i + 1;
                    break;
                }
            }
            if (v == 0 || v > symbols.size()) continue;
        } else if (run_.quantified) {
            v = static_cast<std::uint32_t>(class_of(at));
        }
        // For a plain map this is the first bound on v: with an empty symbol list, v = 1 is
        // skipped instead of reading past the end of made and tried.
        if (v > made.size()) continue;
        // Making a symbol can mean reading a picture file, so it is done at most once per class,
        // and classes that no entity uses cost nothing.
        if (!tried[v - 1]) {
            tried[v - 1] = 1;
            made[v - 1].reset(make_class_symbol(v));
        }
        // A null symbol means that memory ran out, since a missing library picture has already
        // become a circle. The run fails without a message of its own.
        if (!made[v - 1]) return false;
        kel_owned<kel_vgroup> symbol(made[v - 1]->clone());
        if (!symbol) return false;
        // prj_delta shifts every symbol by the same offset from its entity's centroid. The clone
        // is then fitted to the common size, leaving the class's model untouched for the next
        // entity.
        symbol->move_centre_to(head->get_centroid() + prj_delta);
        symbol->fit_size_centred(size, size);
        // The symbol carries the identifier and name of its entity, so a drawn object can be
        // matched to the map object it stands for.
        if (const kel_gid* id = head->get_id()) symbol->set_id(id->text);
        if (const kel_gname* name = head->get_name()) symbol->set_name(name->text);
        // The drawing owns the symbol after a successful append; on failure the local owner still
        // frees it.
        if (!drawing->append(symbol.get())) return false;
        (void)symbol.release();
    }
    // Tested before the other outcomes, since a stopped loop may not have reached a suitable
    // entity and would then report a wrong error.
    if (stopped) return false;
    if (!any_available) {
        add_error("err_mod_input_all_unavail");
        return false;
    }
    // No entity that passed the class tests was a closed polygon, a point or a rectangle, as on a
    // plain map of open lines. A plain map without entities ends here too.
    if (!any_suitable) {
        add_error("err_map_not_surf");
        return false;
    }
    if (prj_show_caption) build_legend();
    return true;
}

// ---- parameters

namespace {

// The list child of that name when it is a list of the type (or untyped).
kel_data_tree* symbqual_list(kel_data_tree* tree, const char* key, kel_dt_type type) {
    // Null stands for an absent key as well as for a list of another type, so the readers treat
    // both as an empty list.
    kel_data_tree* list = tree->find_child_named(key);
    return list && (list->is_type(type) || list->is_type(kel_dt_untyped_list)) ? list : nullptr;
}

// The texts of a string list up to its first child of another type.
void symbqual_read_texts(kel_data_tree* tree, const char* key, tq_text_list& texts, bool skip_others) {
    // Emptied before the key is looked up, so a tree without the key leaves the list empty rather
    // than keeping its old texts.
    texts.clear();
    kel_data_tree* list = symbqual_list(tree, key, kel_dt_string_list);
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i) {
        kel_data_tree* item = list->child_at(i);
        if (!item->is_type(kel_dt_string)) {
            // For children "a", 5, "b" the reader gives "a", "b" when skip_others is on and only
            // "a" when it is off. The per-class symbol lists use the second way, and
            // adapt_class_lists completes them at the next run.
            if (skip_others) continue;
            break;
        }
        kel_owned<kel_string> copy = tq_copy_text(item->get_string());
        if (!copy) break;
        texts.push_back(std::move(copy));
    }
}

// The integers of a list up to its first child of another type.
std::vector<std::int32_t> symbqual_read_integers(kel_data_tree* tree, const char* key) {
    // Growing the vector may throw when memory runs out; load_parameters makes its calls inside a
    // try block for that reason.
    std::vector<std::int32_t> out;
    kel_data_tree* list = symbqual_list(tree, key, kel_dt_integer_list);
    for (std::uint32_t i = 1; list && i <= list->child_count(); ++i) {
        kel_data_tree* item = list->child_at(i);
        if (!item->is_type(kel_dt_integer)) break;
        out.push_back(item->get_integer());
    }
    return out;
}

bool symbqual_put_texts(kel_data_tree* root, const char* key, const tq_text_list& texts) {
    return tq_put_owned_texts(root, key, texts);
}

}  // namespace

kel_data_tree* tq_mod_symbqual::save_parameters() {
    namespace key = tq_symbqual_key;
    // The base module's keys come first and these are added to the same tree. The root stays owned
    // until the end, so every early return of null frees what was built so far.
    kel_owned<kel_data_tree> root(tq_mod_prj::save_parameters());
    if (!root) return nullptr;
    kel_data_tree* r = root.get();
    auto put_stroke = [&](const char* name, const kel_gstroke* stroke) {
        kel_data_tree* node = r->child_for(name);
        return node && node->set_stroke(stroke);
    };
    kel_data_tree* codes = tq_tree_put_list(r, key::symbols, kel_dt_integer_list);
    if (!codes) return nullptr;
    // List entries are written in class order without a class number, so the position alone ties
    // an entry to its class.
    for (const tq_symb_kind code : symbols)
        if (!tq_tree_append_integer(codes, static_cast<std::int32_t>(code))) return nullptr;
    kel_data_tree* numbers = tq_tree_put_list(r, key::lib_symbols, kel_dt_integer_list);
    if (!numbers) return nullptr;
    for (const std::int32_t number : lib_symbols)
        if (!tq_tree_append_integer(numbers, number)) return nullptr;
    if (!symbqual_put_texts(r, key::name_symbols, name_symbols)) return nullptr;
    kel_data_tree* paths = tq_tree_put_list(r, key::path_symbols, kel_dt_path_list);
    if (!paths) return nullptr;
    for (const auto& path : path_symbols) {
        kel_data_tree* entry = tq_tree_append_node(paths, "?", kel_dt_none);
        // A null path is written as an empty one instead of being left out, which would move the
        // following paths to the class before.
        const kel_path empty;
        if (!entry || !entry->set_path(path ? path.get() : &empty)) return nullptr;
    }
    if (!symbqual_put_texts(r, key::symb_texts, symb_texts) ||
        !symbqual_put_texts(r, key::symb_text_fonts, symb_text_fonts))
        return nullptr;
    kel_data_tree* fills = tq_tree_put_list(r, key::fill_list, kel_dt_fill_list);
    if (!fills) return nullptr;
    for (const kel_gfill* fill : kel_list_view<kel_gfill>(fills_.get())) {
        kel_data_tree* entry = tq_tree_append_node(fills, "?", kel_dt_none);
        if (!entry || !entry->set_fill(fill)) return nullptr;
    }
    // The chain writes the keys from left to right and stops at the first failure. input_type and
    // class_nb are written at the end, but load_parameters does not read them back.
    const bool ok =
        symbqual_put_texts(r, key::user_qual, user_qual) && r->set_child_vector(key::prj_delta, prj_delta) &&
        r->set_child_boolean(key::is_auto_size, is_auto_size) && r->set_child_double(key::size, size) &&
        r->set_child_double(key::stroke_thickness, stroke_thickness) && r->set_child_boolean(key::has_fill, has_fill) &&
        put_stroke(key::stroke, stroke_.get()) && r->set_child_boolean(key::has_stroke, has_stroke) &&
        r->set_child_boolean(key::prj_show_caption, prj_show_caption) &&
        r->set_child_string(key::prj_title_string, title_.get()) &&
        r->set_child_boolean(key::is_prec_auto, is_prec_auto) &&
        r->set_child_integer(key::prj_precision_before, prj_precision_before) &&
        r->set_child_integer(key::prj_precision_after, prj_precision_after) &&
        r->set_child_integer(key::halign, static_cast<std::int32_t>(halign)) &&
        r->set_child_integer(key::col_nb, col_nb) && put_stroke(key::text_color, text_color_.get()) &&
        r->set_child_boolean(key::has_back_square, has_back_square) &&
        r->set_child_boolean(key::right_pos, right_pos) &&
        r->set_child_string(key::caption_font, caption_font_.get()) &&
        r->set_child_boolean(key::caption_auto_height, caption_auto_height) &&
        r->set_child_double(key::caption_height, caption_height) &&
        r->set_child_integer(key::caption_space, static_cast<std::int32_t>(caption_space)) &&
        r->set_child_boolean(key::class_invert, class_invert) &&
        r->set_child_integer(key::caption_text, static_cast<std::int32_t>(caption_text)) &&
        r->set_child_boolean(key::prj_is_auto_strings, prj_is_auto_strings) &&
        symbqual_put_texts(r, key::prj_user_string, prj_user_string) &&
        r->set_child_integer(key::input_type, static_cast<std::int32_t>(input_type)) &&
        r->set_child_integer(key::class_nb, class_nb);
    return ok ? root.release() : nullptr;
}

bool tq_mod_symbqual::load_parameters(kel_data_tree* tree) {
    namespace key = tq_symbqual_key;
    // A null tree is the only failure, and it is found before anything is emptied.
    if (!tree) return false;
    (void)tq_mod_prj::load_parameters(tree);
    // The lists are emptied first because an absent key must not leave entries of the former
    // settings. The single values below keep their present value when their key is absent.
    symbols.clear();
    lib_symbols.clear();
    name_symbols.clear();
    path_symbols.clear();
    symb_texts.clear();
    symb_text_fonts.clear();
    clear_fills();
    user_qual.clear();

    const tq_saved_keys keys(tree);

    try {
        for (const std::int32_t code : symbqual_read_integers(tree, key::symbols))
            symbols.push_back(tq_symbqual_code_valid(code) ? static_cast<tq_symb_kind>(code) : tq_symb_kind::circle);
        // Library numbers are bounded by the library as it is now.
        list_library();
        // A number outside the library is replaced by a running one that goes round it. With three
        // pictures, the saved numbers 2, 9, 0, 7, 8 become 2, 1, 2, 3, 1. With an empty library
        // every number becomes 1.
        const std::uint32_t library = library_count();
        std::int32_t running = 1;
        for (std::int32_t number : symbqual_read_integers(tree, key::lib_symbols)) {
            if (number < 1 || static_cast<std::uint32_t>(number) > library) {
                number = running;
                running = static_cast<std::uint32_t>(running) >= library ? 1 : running + 1;
            }
            lib_symbols.push_back(number);
        }
    } catch (const std::bad_alloc&) {
    }
    symbqual_read_texts(tree, key::name_symbols, name_symbols, false);
    if (kel_data_tree* list = symbqual_list(tree, key::path_symbols, kel_dt_path_list)) {
        for (std::uint32_t i = 1; i <= list->child_count(); ++i) {
            kel_data_tree* item = list->child_at(i);
            if (!item->is_type(kel_dt_path)) break;
            kel_owned<kel_path> path = kel_make<kel_path>();
            // An entry without a path value loads as an empty path and so keeps its class's place.
            // An entry of another type ends the list.
            if (!path || (item->path_value() && !path->assign(item->path_value()))) break;
            path_symbols.push_back(std::move(path));
        }
    }
    symbqual_read_texts(tree, key::symb_texts, symb_texts, false);
    symbqual_read_texts(tree, key::symb_text_fonts, symb_text_fonts, false);
    if (kel_data_tree* list = symbqual_list(tree, key::fill_list, kel_dt_fill_list)) {
        for (std::uint32_t i = 1; i <= list->child_count(); ++i) {
            kel_data_tree* item = list->child_at(i);
            // A child that is not a fill is passed over, so the fills after it move up one class;
            // only a failed append ends the reading.
            const kel_gfill* fill = item->is_type(kel_dt_fill) ? item->fill_value() : nullptr;
            if (fill && !append_fill(*fill)) break;
        }
    }
    symbqual_read_texts(tree, key::user_qual, user_qual, true);

    keys.vector(key::prj_delta, prj_delta);
    keys.boolean(key::is_auto_size, is_auto_size);
    keys.number(key::size, size);
    keys.number(key::stroke_thickness, stroke_thickness);
    keys.boolean(key::has_fill, has_fill);
    keys.stroke(key::stroke, *stroke_);
    keys.boolean(key::has_stroke, has_stroke);
    keys.boolean(key::prj_show_caption, prj_show_caption);
    keys.text(key::prj_title_string, *title_);
    keys.boolean(key::is_prec_auto, is_prec_auto);
    keys.integer(key::prj_precision_before, prj_precision_before);
    keys.integer(key::prj_precision_after, prj_precision_after);
    // Enumerated settings are read into plain integers that start from the present value, so an
    // absent key changes nothing. They are turned back into enumerators only after the range
    // checks at the end.
    std::int32_t align = static_cast<std::int32_t>(halign);
    keys.integer(key::halign, align);
    keys.integer(key::col_nb, col_nb);
    keys.stroke(key::text_color, *text_color_);
    keys.boolean(key::has_back_square, has_back_square);
    keys.boolean(key::right_pos, right_pos);
    keys.text(key::caption_font, *caption_font_);
    keys.boolean(key::caption_auto_height, caption_auto_height);
    keys.number(key::caption_height, caption_height);
    std::int32_t space = static_cast<std::int32_t>(caption_space);
    keys.integer(key::caption_space, space);
    keys.boolean(key::class_invert, class_invert);
    std::int32_t form = static_cast<std::int32_t>(caption_text);
    keys.integer(key::caption_text, form);
    keys.boolean(key::prj_is_auto_strings, prj_is_auto_strings);
    // Unlike user_qual, the list is touched only when the key is there with the right type,
    // because the reader would empty it otherwise.
    if (kel_data_tree* c = kel_dt_typed_child(tree, key::prj_user_string, kel_dt_string_list); c)
        symbqual_read_texts(tree, key::prj_user_string, prj_user_string, true);

    // Without a parent the class names stand for the classes.
    if (has_no_parents()) {
        // The legend strings are replaced only when they are automatic, so texts typed by the user
        // are kept. class_nb becomes the number of names, which is 0 when user_qual is empty; with
        // a parent it is left for the next run to settle.
        if (prj_is_auto_strings && !user_qual.empty()) {
            prj_user_string.clear();
            for (const auto& name : user_qual)
                if (kel_owned<kel_string> copy = tq_copy_text(name.get())) prj_user_string.push_back(std::move(copy));
        }
        class_nb = static_cast<std::int32_t>(user_qual.size());
    }

    // A document's text can hold "nan" or "inf": such sizes count as none.
    if (!(size > 0) || !std::isfinite(size)) {
        size = 0;
        is_auto_size = true;
    }
    // Zero is a valid thickness, unlike a zero size, so only negative and non-finite values are
    // replaced.
    if (!(stroke_thickness >= 0) || !std::isfinite(stroke_thickness)) stroke_thickness = 0;
    prj_precision_before = std::clamp<std::int16_t>(prj_precision_before, 1, 10);
    prj_precision_after = std::clamp<std::int16_t>(prj_precision_after, 0, 10);
    if (!(caption_height > 0) || !std::isfinite(caption_height)) {
        caption_height = 0;
        caption_auto_height = true;
    }
    // Values outside an enumeration go to its default rather than to the nearest end: an alignment
    // of 7 becomes automatic, not 3.
    halign = align >= 1 && align <= 3 ? static_cast<tq_legend_halign>(align) : tq_legend_halign::automatic;
    caption_space = space >= 0 && space <= 2 ? static_cast<tq_legend_space>(space) : tq_legend_space::normal;
    caption_text = form >= 20 && form <= 23 ? static_cast<tq_class_label_form>(form) : tq_class_label_form::brackets;
    return true;
}

const char* const* tq_mod_symbqual::icon_picture() {
    // An XPM picture: the first row gives 24 columns, 24 rows, 4 colours and 1 character per
    // pixel, so it must change with the rows below. The array is static, so the returned pointer
    // stays valid and the caller must not free it.
    static const char* const picture[] = {"24 24 4 1",
                                          "  c None",
                                          ". c #1F2F5F",
                                          "a c #E8643C",
                                          "b c #3C8CE8",
                                          "                        ",
                                          "                        ",
                                          "    ......              ",
                                          "    .aaaa.              ",
                                          "    .aaaa.       .      ",
                                          "    .aaaa.      .b.     ",
                                          "    .aaaa.     .bbb.    ",
                                          "    ......    .bbbbb.   ",
                                          "             .bbbbbbb.  ",
                                          "            ........... ",
                                          "                        ",
                                          "                        ",
                                          "       ....             ",
                                          "      .bbbb.            ",
                                          "     .bbbbbb.   ......  ",
                                          "     .bbbbbb.   .aaaa.  ",
                                          "     .bbbbbb.   .aaaa.  ",
                                          "      .bbbb.    .aaaa.  ",
                                          "       ....     .aaaa.  ",
                                          "                ......  ",
                                          "                        ",
                                          "                        ",
                                          "                        ",
                                          "                        ",
                                          nullptr};
    return picture;
}

/*
 * Draws the values or classes of one or two inputs on a map: closed shapes, rectangles and points
 * receive a copy of a template symbol, open lines a copy of themselves with a new width. A run
 * first merges the unavailable flags of the inputs into one count per map position, then settles
 * classes, fills and sizes, and last builds the objects and hands them to the drawing. The run_
 * member carries what the inputs gave from the first stage to the later ones and is reset when a
 * run fails. The template is built outside the drawing loops, so a change of symbol kind, text or
 * path needs rebuild_template before the next run. Parameters are saved and loaded under matching
 * keys, and loading brings numbers back into range before they are used.
 */
#include "modules/symbols/mod_symb.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>

#include "base/containers/list_view.h"
#include "base/containers/table.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/files.h"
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
#include "modules/area/prj/symbol_library.h"
#include "modules/area/prj/symbol_shapes.h"
#include "modules/area/prj/tree_values.h"

tq_mod_symb::tq_mod_symb(dg_mod_group* group)
    : tq_mod_prj(group),
      lib_symbol_name_(kel_make<kel_string>()),
      symbol_text_(kel_make<kel_string>()),
      symbol_text_font_(kel_make<kel_string>(tq_default_font)),
      fills_(kel_make<kel_list>()),
      stroke_(kel_make<kel_gstroke>()),
      title_(kel_make<kel_string>()),
      text_color_(kel_make<kel_gstroke>()),
      caption_font_(kel_make<kel_string>(tq_default_font)),
      prop_title_(kel_make<kel_string>()),
      symbol_template_(make_builtin_symbol(0)) {
    set_codes(dg_family::representation, dg_module_type::symbols);
    // The count of unavailable inputs per map position is the module's own.
    unavailable_owned = true;
    // The chain stops at the first missing object, so the assignments at its end meet existing
    // strings. The name is set before the titles, because both titles copy it. A failure marks the
    // module invalid instead of throwing.
    if (!lib_symbol_name_ || !symbol_text_ || !symbol_text_font_ || !fills_ || !stroke_ || !title_ || !text_color_ ||
        !caption_font_ || !prop_title_ || !symbol_template_ || !set_name(kel_message_text("mod_symb_key")) ||
        !title_->assign(get_name()) || !prop_title_->assign(get_name()))
        valid = false;
}

// The body runs before the members are destroyed, so the list still exists while its fills are
// discarded.
tq_mod_symb::~tq_mod_symb() { clear_fills(); }

void tq_mod_symb::clear_fills() { tq_discard_fills(fills_.get()); }

bool tq_mod_symb::append_fill(const kel_gfill& fill) { return tq_append_fill_copy(fills_.get(), fill); }

// Positions count from 1, like class numbers, so class 1 takes the first fill. Callers treat a
// null result as a position without a fill.
kel_gfill* tq_mod_symb::fill_at(std::uint32_t position) const { return tq_fill_at(fills_.get(), position); }

// A type can come in once at most, with one or two inputs in total. Values can thus be joined by
// classes, while accepts_parent rules out quantified together with qualitative.
void tq_mod_symb::declare_ports() {
    tq_mod_prj::declare_ports();
    set_port_counts(dg_data_type::numeric, 0, 1);
    set_port_counts(dg_data_type::quantified, 0, 1);
    set_port_counts(dg_data_type::qualitative, 0, 1);
    set_input_totals(1, 2);
}

void tq_mod_symb::clear_results() {
    tq_mod_prj::clear_results();
    input_types.clear();
    // run_ holds plain pointers into the arrays of the inputs, so it is emptied together with the
    // results rather than kept until the next run.
    run_ = tq_symb_run();
}

// Quantified and qualitative inputs both fill run_.classes, so one would overwrite the other; the
// pair is refused in either order of connection. Comparing with the first parent is enough, as
// there are at most two inputs.
bool tq_mod_symb::accepts_parent(dg_mod_gen* candidate) {
    if (!tq_mod_prj::accepts_parent(candidate)) return false;
    if (!candidate || has_no_parents()) return true;
    const tq_mod_gen* first = nullptr;
    for (tq_mod_gen* parent : parent_modules()) {
        first = parent;
        break;
    }
    if (!first) return true;
    const dg_data_type mine = first->output_type();
    const dg_data_type theirs = candidate->output_type();
    if (theirs == dg_data_type::qualitative && mine == dg_data_type::quantified) return false;
    if (theirs == dg_data_type::quantified && mine == dg_data_type::qualitative) return false;
    return true;
}

// ---- symbol

kel_path* tq_mod_symb::library_folder() { return tq_symbol_library_folder(); }

// The new symbol is built aside and replaces the template at the end. A source that gives nothing,
// such as a missing file, leads to an empty group, and compute_symbols then draws no symbols but
// still draws lines. The old template stays if even the empty group cannot be made.
void tq_mod_symb::rebuild_template() {
    kel_owned<kel_vgroup> group;
    switch (symbol_nb) {
        case tq_symb_kind::library: {
            // This path is a private copy for the rest of the case: append_component below turns
            // the folder into the path of the file.
            kel_owned<kel_path> folder(library_folder());
            if (!folder) break;
            if (lib_symbol_name_->length() == 0) {
                // The first entry of the folder in name order.
                tq_symbol_listing listing;
                (void)listing.list(folder.get());
                // Both the listing and the path components count from 1, so the last component is
                // the file name. With an empty listing the name stays empty and no picture is
                // made. The name found is stored in the parameter, so a later save keeps it.
                const kel_path* first = listing.at(1);
                const std::uint32_t parts = first ? first->get_component_count() : 0;
                if (parts) (void)lib_symbol_name_->assign(first->get_component(parts));
            }
            kel_owned<kel_string> name = tq_symbol_library_file_name(lib_symbol_name_.get());
            // The order matters: is_file must look at the path after the file name has been added
            // to the folder.
            if (name && name->length() > 0 && folder->append_component(name.get()) && folder->is_file())
                group.reset(make_image_symbol(folder.get()));
            break;
        }
        case tq_symb_kind::text: {
            kel_owned<kel_vtext> text = kel_make<kel_vtext>();
            group = kel_make<kel_vgroup>();
            if (!text || !group) break;
            text->set_text(symbol_text_.get());
            text->set_font(symbol_text_font_.get());
            // The group owns the text once append succeeds. Giving it up earlier would leak the
            // text when append fails.
            if (group->append(static_cast<kel_vect_object*>(text.get()))) (void)text.release();
            break;
        }
        case tq_symb_kind::image:
            group.reset(make_image_symbol(path_symbol_.get()));
            break;
        default:
            // The value of the kind is itself the index of the built-in symbol, which is why
            // load_parameters bounds it by tq_builtin_symbol_count.
            group.reset(make_builtin_symbol(static_cast<std::int16_t>(symbol_nb)));
            break;
    }
    if (!group) group = kel_make<kel_vgroup>();
    if (group) symbol_template_ = std::move(group);
}

// On failure it reports two messages itself, with an empty path text when no path is set, and the
// caller adds its own after them.
bool tq_mod_symb::check_image_file() {
    if (path_symbol_ && path_symbol_->get_component_count() > 0 && path_symbol_->is_file()) return true;
    const std::string text = path_symbol_ ? kel_native_of(path_symbol_.get()) : std::string();
    add_error("err_regular_file", text.c_str());
    add_error("err_file_info", text.c_str());
    return false;
}

// The old path is replaced after the copy has succeeded, so a failure leaves it as it was; null
// changes nothing. The template is not rebuilt here.
void tq_mod_symb::set_image_path(const kel_path* path) {
    if (!path) return;
    kel_owned<kel_path> copy = kel_make<kel_path>();
    if (copy && copy->assign(path)) path_symbol_ = std::move(copy);
}

kel_string* tq_mod_symb::format_class_interval(const kel_string* low, const kel_string* high, bool last) const {
    return tq_make_class_label(caption_text, low, high, last);
}

// The comparison is strict, so neither of two equal areas comes before the other, as a sort
// predicate requires.
bool tq_mod_symb::compare_symbol_areas(const kel_vect_object* a, const kel_vect_object* b) {
    return a->bounds.width() * a->bounds.height() > b->bounds.width() * b->bounds.height();
}

// Needs class_nb and run_ to be settled first. Classes take one fill each and win over values when
// both are present; values alone take two, the first for zero and above, the second for negatives.
// With six thresholds class_nb is 5, so five fills are asked for.
void tq_mod_symb::adapt_fill_list() {
    std::uint32_t n = 1;
    if (run_.quantified || run_.qualitative)
        n = class_nb > 0 ? static_cast<std::uint32_t>(class_nb) : 0;
    else if (run_.numeric)
        n = 2;
    (void)tq_adapt_fill_list(*fills_, n, run_.quantified ? tq_fill_completion::ramp : tq_fill_completion::class_colours,
                             auto_palette);
}

// ---- compute

void tq_mod_symb::fail_inputs() {
    // Forgets what was learnt of the inputs, including the pointers into their arrays. The map and
    // the counts already passed on are not touched here.
    input_types.clear();
    run_ = tq_symb_run();
}

// Wraps compute_symbols so that its many early returns need no cleanup of run_ and input_types of
// their own.
bool tq_mod_symb::compute() {
    progress = 0;
    clear_results();
    const bool ok = compute_symbols();
    if (!ok) fail_inputs();
    return ok;
}

// Works in a fixed order: merge the inputs, check them, settle the parameters, build the objects,
// then hand them over. A false return comes with an error message for bad inputs, but without one
// when memory runs out or a stop is requested.
bool tq_mod_symb::compute_symbols() {
    // The first parent gives the map and the entities.
    tq_mod_gen* first = nullptr;
    for (tq_mod_gen* parent : parent_modules()) {
        first = parent;
        break;
    }
    // Without a parent this is an empty view, so the single test below covers a missing parent as
    // well as a parent without a map.
    const tq_results_view first_in = first ? first->results() : tq_results_view();
    pass_on_map(first_in);
    if (!first || !output_map || !output_entities) {
        add_error("err_mod_input_not_set");
        return false;
    }
    const kel_vect_list* map = output_map;
    const std::uint32_t objects = output_map->count();
    output_unavailable = new_array<std::uint8_t>(objects);
    unavailable_count = output_unavailable ? objects : 0;
    // A null array counts as a failure only when the map has objects; an empty map needs no
    // counts.
    if (objects && !output_unavailable) return false;
    std::uint8_t* counts = output_unavailable;

    // Each input adds its unavailable items to the counts; a position past
    // one of its arrays counts as unavailable.
    bool all_null = false;
    bool all_unavailable = false;
    tq_values_view values;
    tq_classes_view classes;
    for (tq_mod_gen* parent : parent_modules()) {
        const tq_results_view in = parent->results();
        // The inputs must share the very same list object, since one position indexes the map, the
        // counts and the arrays of both inputs. An equal map in another list is refused.
        if (in.map().list() != map) {
            add_error("err_mod_input_not_set");
            return false;
        }
        std::span<const std::uint8_t> flags;
        bool has_flags = false;
        // The loop below counts from 0 while map positions count from 1, hence the + 1.
        auto items_at = [](auto view, std::uint32_t index) { return view.contains(tq_map_position(index + 1)); };
        // Each supported type replaces this test with one on its own view. The view is captured by
        // value because the local one is gone by the time the loop below calls the test.
        std::function<bool(std::uint32_t)> has_item = [](std::uint32_t) { return true; };
        switch (parent->output_type()) {
            case dg_data_type::quantified: {
                const tq_classes_view c = in.classes();
                const tq_values_view t = in.values();
                pass_on_classes(in);
                if (c.filled()) {
                    classes = c;
                    run_.quantified = true;
                    run_.classes = c.data();
                    run_.class_count = c.size();
                    run_.thresholds = t.data();
                    run_.threshold_count = t.filled() ? t.size() : 0;
                }
                // The type is recorded even when the classes are empty; run_.quantified tells
                // whether they can be used. Values differ: they are recorded once a usable maximum
                // is known.
                input_types.push_back(tq_symb_input::quantified);
                has_flags = c.has_flags();
                flags = c.flags();
                has_item = [c, items_at](std::uint32_t i) { return items_at(c, i); };
                break;
            }
            case dg_data_type::qualitative: {
                const tq_classes_view c = in.classes();
                pass_on_classes(in);
                // Must come before the class names are read, because run_.class_names borrows
                // output_texts, which is set by this call.
                pass_on_texts(in);
                if (c.filled()) {
                    classes = c;
                    run_.qualitative = true;
                    run_.classes = c.data();
                    run_.class_count = c.size();
                    run_.class_names = output_texts;
                    run_.class_name_count = output_texts ? text_count : 0;
                }
                input_types.push_back(tq_symb_input::qualitative);
                has_flags = c.has_flags();
                flags = c.flags();
                has_item = [c, items_at](std::uint32_t i) { return items_at(c, i); };
                break;
            }
            case dg_data_type::numeric: {
                const tq_values_view v = in.values();
                pass_on_values(in);
                if (v.filled()) {
                    values = v;
                    run_.numeric = true;
                    run_.values = v.data();
                    run_.value_count = v.size();
                    run_.min_position = parent->minimum_index;
                    run_.max_position = parent->maximum_index;
                    // Positions outside the values give nothing.
                    const auto at = [&](std::int32_t p) {
                        return p >= 1 && static_cast<std::uint32_t>(p) <= v.size() ? std::fabs(v[p - 1]) : 0.0;
                    };
                    // The largest size without sign lies at one of the two extremes: with a
                    // minimum of -30 and a maximum of 12 the reference is 30.
                    run_.reference_max = std::max(at(run_.min_position), at(run_.max_position));
                    // Written as a negated > so that NaN fails too. The reference becomes a
                    // divisor in size_at, so a zero or infinite one ends the run as all null.
                    if (!(run_.reference_max > 0) || !std::isfinite(run_.reference_max)) {
                        run_.numeric = false;
                        run_.reference_max = 0;
                        all_null = true;
                    } else {
                        input_types.push_back(tq_symb_input::numeric);
                    }
                }
                has_flags = v.has_flags();
                flags = v.flags();
                has_item = [v, items_at](std::uint32_t i) { return items_at(v, i); };
                break;
            }
            default:
                break;
        }
        // Also catches a parent whose output type has no case above, as its flags stay unset.
        if (!has_flags) {
            add_error("err_mod_input_not_set");
            return false;
        }
        bool every_flag_set = true;
        for (std::uint32_t i = 0; i < objects; ++i) {
            const bool unavailable = i >= flags.size() || flags[i] != 0 || !has_item(i);
            // The count stops at 255, because a byte that wrapped round to 0 would read as
            // available.
            if (!unavailable)
                every_flag_set = false;
            else if (counts[i] < 255)
                ++counts[i];
        }
        // Tells the two causes of a zero maximum apart: values that are all unavailable get the
        // unavailable message, while available zeros get the null message.
        if (all_null && every_flag_set) all_unavailable = true;
        if (all_unavailable || all_null) break;
    }
    if (all_unavailable) {
        add_error("err_mod_input_all_unavail");
        return false;
    }
    if (all_null) {
        add_error("err_mod_input_all_null");
        return false;
    }
    if (symbol_nb == tq_symb_kind::image) {
        if (!path_symbol_ || path_symbol_->get_component_count() == 0) {
            add_error("err_mod_param_not_set");
            return false;
        }
        if (!check_image_file()) {
            add_error("err_image_file_not_openable", kel_native_of(path_symbol_.get()).c_str());
            return false;
        }
    }
    if (!run_.quantified && !run_.qualitative && !run_.numeric) {
        add_error("err_mod_input_not_set");
        return false;
    }
    // Nothing available: fail before any parameter changes.
    bool any_available = false;
    for (std::uint32_t i = 0; i < objects && !any_available; ++i) any_available = counts[i] == 0;
    if (!any_available) {
        add_error("err_mod_input_all_unavail");
        return false;
    }

    // Classes.
    if (run_.qualitative) {
        // The names are taken from the input only while the list is empty. A loaded list keeps its
        // own order, and with it the fill that belongs to each name.
        if (user_qual.empty()) {
            for (std::uint32_t i = 0; i < run_.class_name_count; ++i) {
                kel_owned<kel_string> name = tq_copy_text(run_.class_names[i]);
                if (!name) return false;
                user_qual.push_back(std::move(name));
            }
        }
        class_nb = static_cast<std::int32_t>(user_qual.size());
    } else if (run_.quantified) {
        // Thresholds are the limits of the classes, so six give five classes. The test for zero
        // keeps the unsigned subtraction from wrapping.
        class_nb = run_.threshold_count > 0 ? static_cast<std::int32_t>(run_.threshold_count - 1) : 0;
    }
    // Pictures need a value to be sized by; classes alone draw circles.
    if (!run_.numeric && (symbol_nb == tq_symb_kind::library || symbol_nb == tq_symb_kind::image)) {
        // This changes the parameter itself, so a later save stores the circle. The template has
        // to follow, as the loop below clones it and does not look at the kind.
        symbol_nb = tq_symb_kind::circle;
        rebuild_template();
    }
    const std::uint32_t entities = output_entities->count();
    // Progress runs over both loops together: with 30 entities and 50 objects the first loop ends
    // at 37.5 percent. The large fallback avoids dividing by zero when both are empty.
    const double denominator = entities + objects ? double(entities) + double(objects) : 1000000000.0;
    adapt_fill_list();

    if (is_auto_size) {
        is_max_size = true;
        const kel_bounds& box = output_map->bounds;
        // The largest symbol takes a twentieth of the longer side of the map, so a map of 2000 by
        // 1000 gives 100.
        max_size = std::max(box.width(), box.height()) / 20.0;
    }
    // Keeps the stored reference equal to the one in use, so that switching is_max_size off
    // afterwards leaves the sizes unchanged for the same data.
    if (is_max_size) value = run_.reference_max;

    const bool quantified = run_.quantified;
    const bool qualitative = run_.qualitative;
    const bool numeric = run_.numeric;
    // The size of the value at a position, as an area side or linear.
    const auto size_at = [&](tq_map_position at, bool linear) {
        // Classes alone carry no magnitude, so everything gets the same size.
        if (!numeric) return max_size;
        const double v = values[at];
        // Stays 0 when the chosen reference value is 0, which gives a size of 0 instead of a
        // division by zero.
        double ratio = 0.0;
        if (is_max_size)
            ratio = std::fabs(v) / run_.reference_max;
        else if (value != 0)
            ratio = std::fabs(v / value);
        // The square root makes the area follow the value, since a symbol grows in two directions.
        // For a value of 25 against a reference of 100 and a max_size of 40, the side is 20, while
        // a linear width is 10.
        return (linear ? ratio : std::sqrt(ratio)) * max_size;
    };
    // The fill of a position; false when it draws nothing.
    const auto fill_for = [&](tq_map_position at, const kel_gfill*& fill) {
        fill = nullptr;
        if (qualitative) {
            const std::int32_t cls = classes[at];
            if (cls < 1 || static_cast<std::uint32_t>(cls) > run_.class_name_count) return false;
            const kel_string* name = run_.class_names[cls - 1];
            std::uint32_t position = 0;
            // Classes are matched to fills by name, not by number. If the input lists forest, lake
            // and user_qual lists lake, forest, class 1 is forest, found at position 2, and takes
            // the second fill. A name that is not in the list draws nothing.
            for (std::uint32_t i = 0; name && i < user_qual.size(); ++i) {
                if (user_qual[i] && user_qual[i]->equals(name)) {
                    position = i + 1;
                    break;
                }
            }
            fill = position ? fill_at(position) : nullptr;
            return fill != nullptr;
        }
        if (quantified) {
            const std::int32_t cls = classes[at];
            fill = cls >= 1 ? fill_at(static_cast<std::uint32_t>(cls)) : nullptr;
            return fill != nullptr;
        }
        // With fewer than two fills the pointer stays null but the result is still true: the
        // object is drawn, without a fill colour of its own.
        if (fills_->count() >= 2) fill = fill_at(numeric && values[at] < 0 ? 2 : 1);
        return true;
    };
    const bool is_text = symbol_nb == tq_symb_kind::text;
    const auto style = [&](kel_vect_object& symbol, const kel_gfill* fill) {
        // Letters are coloured through their stroke, so a text symbol takes the fill colour there
        // and ignores has_fill and has_stroke.
        if (is_text) {
            if (fill) symbol.set_stroke_color(fill->color);
            symbol.set_thickness(0);
            symbol.remove_fill_color();
            return;
        }
        if (has_stroke) {
            symbol.set_stroke_color(stroke_->color);
            symbol.set_thickness(stroke_thickness);
            if (stroke_->has_dash) symbol.set_dash(stroke_->desc_list);
        } else {
            symbol.remove_stroke_color();
        }
        if (has_fill && fill) {
            symbol.set_fill_color(fill->color);
            if (fill->has_hatch)
                symbol.set_hatch(fill->angle1, fill->angle2, fill->desc_list1, fill->desc_list2, fill->is_weft);
        } else {
            symbol.remove_fill_color();
        }
    };

    // The symbols until they reach the drawing.
    std::vector<kel_vect_object*> drawn;
    // The box area of each, as drawn: a symbol's from its size and the
    // template's proportions (the same for symbols of one size, whatever
    // the rounding of their boxes), a line's from its box.
    std::vector<double> areas;
    // Runs on every way out of the function and discards what has not reached the drawing. It
    // holds a reference to the vector, so it also follows the swap made by the sorting.
    struct disposer {
        std::vector<kel_vect_object*>& objects;
        ~disposer() {
            for (kel_vect_object* o : objects) kel_object::discard(o);
        }
    } dispose{drawn};
    try {
        // An entity adds at most one symbol and a map object at most one line, so this is enough
        // for both loops: push_back does not reallocate there and cannot throw while it takes over
        // an object.
        drawn.reserve(entities + objects);
        areas.reserve(entities + objects);
    } catch (const std::bad_alloc&) {
        return false;
    }

    std::uint32_t visited = 0;
    std::uint32_t available = 0;
    bool stopped = false;
    const bool template_empty = symbol_template_->count() == 0;
    // The template's smaller side over its larger: a symbol fitted into
    // s x s covers s x s times this.
    const kel_bounds& shape = static_cast<const kel_vect_object&>(*symbol_template_).bounds;
    const double long_side = std::max(shape.width(), shape.height());
    // A template of 40 by 10 gives 0.25, so a symbol fitted to a side of 20 counts as 400 * 0.25 =
    // 100. A template without extent counts as square.
    const double proportion = long_side > 0 ? std::min(shape.width(), shape.height()) / long_side : 1.0;
    for (kel_list_node* node = output_entities->first_node(); node; node = output_entities->next_node(node)) {
        if (is_stop_requested()) {
            stopped = true;
            break;
        }
        progress.store(++visited / denominator * 100.0, std::memory_order_relaxed);
        const tq_map_position at(node->index);
        // The bounds are tested before the count is read. An entity on a position that any input
        // marks as unavailable is left out.
        if (!at.names_object() || at.number() > objects || counts[at.index()] != 0) continue;
        // Counted before the tests on shape, size and fill, so an entity that is available but not
        // drawn does not lead to the unavailable error.
        ++available;
        kel_vect_object* head = kel_list_item<kel_vect_object>(node);
        // Open lines are passed over here and get their width in the second loop, which walks the
        // map itself.
        if (!head || !((head->is_poly() && head->is_closed()) || head->is_point() || head->is_rect())) continue;
        const double s = size_at(at, false);
        // A size equal to min_size is not drawn, and the negated form also drops NaN.
        if (!(s > min_size)) continue;
        const kel_gfill* fill = nullptr;
        if (!fill_for(at, fill) || template_empty) continue;
        kel_owned<kel_vgroup> symbol(symbol_template_->clone());
        if (!symbol) return false;
        symbol->move_centre_to(head->get_centroid() + prj_delta);
        symbol->fit_size_centred(s, s);
        style(*symbol, fill);
        if (const kel_gid* id = head->get_id()) symbol->set_id(id->text);
        if (const kel_gname* name = head->get_name()) symbol->set_name(name->text);
        // From here the disposer answers for the symbol, so later returns need not free it.
        drawn.push_back(symbol.release());
        areas.push_back(s * s * proportion);
        run_.area_symbols = true;
    }
    std::uint32_t k = 0;
    for (kel_vect_object* object : *output_map) {
        if (stopped || is_stop_requested()) {
            stopped = true;
            break;
        }
        // Advances before any continue, so that the position stays in step with the object, null
        // entries included.
        const tq_map_position at(++k);
        progress.store(++visited / denominator * 100.0, std::memory_order_relaxed);
        if (counts[at.index()] != 0) continue;
        ++available;
        if (!object || !object->is_poly() || object->is_closed()) continue;
        // Linear, without the square root, because the width is the one dimension that carries the
        // value; twice the value gives twice the width.
        const double w = size_at(at, true);
        if (!(w > min_size)) continue;
        const kel_gfill* fill = nullptr;
        if (!fill_for(at, fill)) continue;
        kel_vect_object* line = object->clone();
        if (!line) return false;
        // Stored before it is styled, so the disposer already covers it.
        drawn.push_back(line);
        line->set_thickness(w);
        // A line has no inside to fill, so the class or sign colour goes to its stroke; the stroke
        // parameters do not apply to it.
        if (has_fill && fill) line->set_stroke_color(fill->color);
        areas.push_back(line->bounds.width() * line->bounds.height());
        run_.line_widths = true;
    }
    // A stopped run hands nothing over: the disposer frees the finished objects, and no error is
    // added.
    if (stopped) return false;
    if (available == 0) {
        add_error("err_mod_input_all_unavail");
        return false;
    }
    if (size_sorting) try {
            // Larger areas first, equal areas in the order they came.
            std::vector<std::uint32_t> order(drawn.size());
            // Indices are sorted instead of the objects, because areas is addressed by the
            // original position. Areas of 100, 400, 100 give the order 1, 0, 2.
            for (std::uint32_t i = 0; i < order.size(); ++i) order[i] = i;
            std::stable_sort(order.begin(), order.end(),
                             [&](std::uint32_t a, std::uint32_t b) { return areas[a] > areas[b]; });
            std::vector<kel_vect_object*> sorted(drawn.size());
            for (std::size_t i = 0; i < order.size(); ++i) sorted[i] = drawn[order[i]];
            drawn.swap(sorted);
        } catch (const std::bad_alloc&) {
            return false;
        }
    kel_vect_list* drawing = map_drawing();
    if (!drawing) return false;
    for (std::size_t i = 0; i < drawn.size(); ++i) {
        if (!drawing->append(drawn[i])) {
            // The drawing owns those appended; the disposer the rest.
            drawn.erase(drawn.begin(), drawn.begin() + static_cast<std::ptrdiff_t>(i));
            return false;
        }
    }
    // The drawing owns every object now, so the vector is emptied to leave the disposer nothing to
    // discard.
    drawn.clear();
    if (prj_show_caption) build_legend();
    return true;
}

// ---- parameters

kel_data_tree* tq_mod_symb::save_parameters() {
    // The base class makes the root and its own keys, and this class adds to the same tree. The
    // partial tree is freed on any failed step, and the caller receives either a complete tree or
    // null. A key renamed here must be renamed in load_parameters too.
    kel_owned<kel_data_tree> root(tq_mod_prj::save_parameters());
    if (!root) return nullptr;
    kel_data_tree* r = root.get();
    auto put_stroke = [&](const char* key, const kel_gstroke* stroke) {
        kel_data_tree* node = r->child_for(key);
        return node && node->set_stroke(stroke);
    };
    // The chain stops at the first key that cannot be written. An unset picture path writes no key
    // and is no failure.
    bool ok = r->set_child_integer("symbol_nb", static_cast<std::int32_t>(symbol_nb)) &&
              r->set_child_integer("lib_symbol_nb", lib_symbol_nb) &&
              r->set_child_string("lib_symbol_name", lib_symbol_name_.get()) &&
              (!path_symbol_ || r->set_child_path("path_symbol", path_symbol_.get())) &&
              r->set_child_string("symbol_text", symbol_text_.get()) &&
              r->set_child_string("symbol_text_font", symbol_text_font_.get()) &&
              r->set_child_vector("prj_delta", prj_delta) && r->set_child_boolean("is_auto_size", is_auto_size) &&
              r->set_child_boolean("is_max_size", is_max_size) && r->set_child_double("max_size", max_size) &&
              r->set_child_double("value", value) && r->set_child_double("min_size", min_size) &&
              r->set_child_double("stroke_thickness", stroke_thickness) &&
              r->set_child_boolean("size_sorting", size_sorting) && r->set_child_boolean("auto_palette", auto_palette);
    if (!ok) return nullptr;
    kel_data_tree* fills = tq_tree_put_list(r, "fill_list", kel_dt_fill_list);
    if (!fills) return nullptr;
    for (const kel_gfill* fill : kel_list_view<kel_gfill>(fills_.get())) {
        // Entries need no name of their own, since loading reads them by position.
        kel_data_tree* entry = tq_tree_append_node(fills, "?", kel_dt_none);
        if (!entry || !entry->set_fill(fill)) return nullptr;
    }
    ok = r->set_child_boolean("has_fill", has_fill) && put_stroke("stroke", stroke_.get()) &&
         r->set_child_boolean("has_stroke", has_stroke) && tq_put_owned_texts(r, "user_qual", user_qual) &&
         r->set_child_boolean("prj_show_caption", prj_show_caption) &&
         r->set_child_string("prj_title_string", title_.get()) && r->set_child_boolean("is_prec_auto", is_prec_auto) &&
         r->set_child_integer("prj_precision_before", prj_precision_before) &&
         r->set_child_integer("prj_precision_after", prj_precision_after) &&
         r->set_child_integer("halign", static_cast<std::int32_t>(halign)) && r->set_child_integer("col_nb", col_nb) &&
         put_stroke("text_color", text_color_.get()) && r->set_child_boolean("has_back_square", has_back_square) &&
         r->set_child_boolean("right_pos", right_pos) && r->set_child_string("caption_font", caption_font_.get()) &&
         r->set_child_boolean("caption_auto_height", caption_auto_height) &&
         r->set_child_double("caption_height", caption_height) &&
         r->set_child_integer("caption_space", static_cast<std::int32_t>(caption_space)) &&
         r->set_child_integer("caption_pres", static_cast<std::int32_t>(caption_pres)) &&
         r->set_child_string("prop_title", prop_title_.get()) && r->set_child_boolean("empty_symb", empty_symb) &&
         r->set_child_boolean("prop_invert", prop_invert) && r->set_child_integer("prj_steps", prj_steps) &&
         r->set_child_boolean("is_auto_values", is_auto_values);
    if (!ok) return nullptr;
    if (!tq_put_user_values(r, user_values)) return nullptr;
    ok = r->set_child_integer("caption_symb", static_cast<std::int32_t>(caption_symb)) &&
         r->set_child_boolean("class_invert", class_invert) &&
         r->set_child_integer("caption_text", static_cast<std::int32_t>(caption_text)) &&
         r->set_child_boolean("prj_is_auto_strings", prj_is_auto_strings) &&
         tq_put_owned_texts(r, "prj_user_string", prj_user_string);
    if (!ok) return nullptr;
    // load_parameters does not read this list or class_nb back from their keys; a run fills both
    // again from its inputs.
    kel_data_tree* types = tq_tree_put_list(r, "input_types", kel_dt_integer_list);
    if (!types) return nullptr;
    for (const tq_symb_input type : input_types)
        if (!tq_tree_append_integer(types, static_cast<std::int32_t>(type))) return nullptr;
    if (!r->set_child_integer("class_nb", class_nb)) return nullptr;
    return root.release();
}

// Reads raw values first and brings them into range at the end, so rules that depend on several
// keys see the final values. Null is the one input it refuses; damaged or missing entries fall
// back.
bool tq_mod_symb::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    // Emptied first because the saved fills are appended one by one; otherwise a second load would
    // add to the fills of the first.
    clear_fills();
    user_values.clear();
    (void)tq_mod_prj::load_parameters(tree);

    const tq_saved_keys keys(tree);

    // Enumerations are read as plain integers that start from the current value, and are cast
    // after their range has been checked.
    std::int32_t kind = static_cast<std::int32_t>(symbol_nb);
    keys.integer("symbol_nb", kind);
    keys.integer("lib_symbol_nb", lib_symbol_nb);
    keys.text("lib_symbol_name", *lib_symbol_name_);
    if (kel_data_tree* c = kel_dt_typed_child(tree, "path_symbol", kel_dt_path)) set_image_path(c->path_value());
    keys.text("symbol_text", *symbol_text_);
    keys.text("symbol_text_font", *symbol_text_font_);
    keys.vector("prj_delta", prj_delta);
    keys.boolean("is_auto_size", is_auto_size);
    keys.boolean("is_max_size", is_max_size);
    keys.number("max_size", max_size);
    keys.number("value", value);
    keys.number("min_size", min_size);
    keys.number("stroke_thickness", stroke_thickness);
    keys.boolean("size_sorting", size_sorting);
    // An absent key switches the automatic palette off.
    kel_data_tree* palette = kel_dt_typed_child(tree, "auto_palette", kel_dt_boolean);
    auto_palette = palette && palette->get_boolean() != 0;
    kel_data_tree* fills = tree->find_child_named("fill_list");
    if (fills && (fills->is_type(kel_dt_fill_list) || fills->is_type(kel_dt_untyped_list))) {
        for (std::uint32_t i = 1; i <= fills->child_count(); ++i) {
            kel_data_tree* child = fills->child_at(i);
            // An entry that is not a fill is skipped and moves the later ones up by one position,
            // while a fill that cannot be stored ends the reading.
            const kel_gfill* fill = child->is_type(kel_dt_fill) ? child->fill_value() : nullptr;
            if (fill && !append_fill(*fill)) break;
        }
    }
    keys.boolean("has_fill", has_fill);
    keys.stroke("stroke", *stroke_);
    keys.boolean("has_stroke", has_stroke);
    tq_read_owned_texts(tree, "user_qual", user_qual);
    keys.boolean("prj_show_caption", prj_show_caption);
    keys.text("prj_title_string", *title_);
    keys.boolean("is_prec_auto", is_prec_auto);
    keys.integer("prj_precision_before", prj_precision_before);
    keys.integer("prj_precision_after", prj_precision_after);
    std::int32_t align = static_cast<std::int32_t>(halign);
    keys.integer("halign", align);
    keys.integer("col_nb", col_nb);
    keys.stroke("text_color", *text_color_);
    keys.boolean("has_back_square", has_back_square);
    keys.boolean("right_pos", right_pos);
    keys.text("caption_font", *caption_font_);
    keys.boolean("caption_auto_height", caption_auto_height);
    keys.number("caption_height", caption_height);
    std::int32_t space = static_cast<std::int32_t>(caption_space);
    keys.integer("caption_space", space);
    std::int32_t pres = static_cast<std::int32_t>(caption_pres);
    keys.integer("caption_pres", pres);
    keys.text("prop_title", *prop_title_);
    keys.boolean("empty_symb", empty_symb);
    keys.boolean("prop_invert", prop_invert);
    keys.integer("prj_steps", prj_steps);
    keys.boolean("is_auto_values", is_auto_values);
    tq_read_user_values(tree, user_values);
    std::int32_t legend_symbol = static_cast<std::int32_t>(caption_symb);
    keys.integer("caption_symb", legend_symbol);
    keys.boolean("class_invert", class_invert);
    std::int32_t form = static_cast<std::int32_t>(caption_text);
    keys.integer("caption_text", form);
    keys.boolean("prj_is_auto_strings", prj_is_auto_strings);
    tq_read_owned_texts(tree, "prj_user_string", prj_user_string);

    // Without a parent the class names stand for the classes.
    if (has_no_parents()) {
        // Automatic strings are replaced by copies of the class names, so the two lists can change
        // independently.
        if (prj_is_auto_strings && !user_qual.empty()) {
            prj_user_string.clear();
            for (const auto& name : user_qual)
                if (kel_owned<kel_string> copy = tq_copy_text(name.get())) prj_user_string.push_back(std::move(copy));
        }
        class_nb = static_cast<std::int32_t>(user_qual.size());
    }

    symbol_nb = kind >= -3 && kind < tq_builtin_symbol_count ? static_cast<tq_symb_kind>(kind) : tq_symb_kind::circle;
    // Comes after the symbol texts, the library name and the picture path have been read, as the
    // template is built from them.
    rebuild_template();

    // Automatic sizing relies on the largest value as its reference, the same rule that
    // compute_symbols applies.
    if (is_auto_size) is_max_size = true;
    // A document's text can hold "nan" or "inf": such sizes count as none.
    if (!(max_size > 0) || !std::isfinite(max_size)) {
        // Zero is a placeholder here: automatic sizing, switched on with it, derives the real size
        // from the map in the next run.
        max_size = 0;
        is_auto_size = true;
        is_max_size = true;
    }
    if (!std::isfinite(value)) value = 0;
    // The negated form catches NaN as well as negative numbers; the second test catches infinity.
    if (!(min_size >= 0) || !std::isfinite(min_size)) min_size = 0;
    if (!(stroke_thickness >= 0) || !std::isfinite(stroke_thickness)) stroke_thickness = 0;
    // Precisions move to the nearest limit instead of a default: 14 becomes 10, and 0 digits
    // before the point become 1.
    prj_precision_before = std::clamp<std::int16_t>(prj_precision_before, 1, 10);
    prj_precision_after = std::clamp<std::int16_t>(prj_precision_after, 0, 10);
    if (!(caption_height > 0) || !std::isfinite(caption_height)) {
        caption_height = 0;
        caption_auto_height = true;
    }
    // A number outside the known values is replaced by a default before the cast, so a stored 7
    // becomes automatic. The settings below follow the same pattern with their own ranges.
    halign = align >= 1 && align <= 3 ? static_cast<tq_legend_halign>(align) : tq_legend_halign::automatic;
    caption_space = space >= 0 && space <= 2 ? static_cast<tq_legend_space>(space) : tq_legend_space::normal;
    caption_pres = pres >= 0 && pres <= 2 ? static_cast<tq_prop_legend_pres>(pres) : tq_prop_legend_pres::aligned;
    caption_symb = legend_symbol >= 10 && legend_symbol <= 12 ? static_cast<tq_class_legend_symbol>(legend_symbol)
                                                              : tq_class_legend_symbol::real;
    caption_text = form >= 20 && form <= 23 ? static_cast<tq_class_label_form>(form) : tq_class_label_form::brackets;
    return true;
}

// Three circles of growing size.
const char* const* tq_mod_symb::icon_picture() {
    // An XPM image: the first string gives 24 columns, 24 rows, 3 colours and 1 character per
    // pixel, followed by the colours, the rows and a closing null. The rows must match these
    // counts. The array is static, so the returned pointer stays valid.
    static const char* const picture[] = {"24 24 3 1",
                                          "  c None",
                                          ". c #1F2F5F",
                                          "a c #E8643C",
                                          "                        ",
                                          "                        ",
                                          "               ......   ",
                                          "             ..aaaaaa.. ",
                                          "            .aaaaaaaaaa.",
                                          "            .aaaaaaaaaa.",
                                          "           .aaaaaaaaaaaa",
                                          "           .aaaaaaaaaaaa",
                                          "           .aaaaaaaaaaaa",
                                          "     ....  .aaaaaaaaaaaa",
                                          "    .aaaa.  .aaaaaaaaaa.",
                                          "   .aaaaaa. .aaaaaaaaaa.",
                                          "   .aaaaaa.  ..aaaaaa.. ",
                                          "   .aaaaaa.    ......   ",
                                          "    .aaaa.              ",
                                          "     ....               ",
                                          " ..                     ",
                                          ".aa.                    ",
                                          ".aa.                    ",
                                          " ..                     ",
                                          "                        ",
                                          "                        ",
                                          "                        ",
                                          "                        ",
                                          nullptr};
    return picture;
}

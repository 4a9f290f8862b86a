/*
 * Draws the values of each input as a cloud of small symbols scattered inside the surfaces of a
 * map, and saves and loads the settings for it. A run takes the map from the first parent, checks
 * and merges the inputs, fits the per-input lists, groups surfaces by identifier, turns values
 * into counts and places copies of one model symbol per input. Fills, codes, library numbers,
 * names and paths are parallel lists indexed by input. Loading may leave them with different
 * lengths, so compute calls fit_lists before a symbol is made. Input values are borrowed from the
 * parents, not copied.
 */
#include "modules/labels/cloud/mod_cloud.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/algorithms/scatter_hull.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "geometry/objects/vgroup.h"
#include "modules/area/prj/class_fills.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/symbol_shapes.h"
#include "modules/area/prj/tree_values.h"
#include "modules/labels/cloud/cloud_counts.h"

namespace mod_cloud {

namespace {

// A null object gives false, so callers need no check of their own. An open polyline has no inside
// to scatter points in and does not count.
bool is_surface(const kel_vect_object* object) {
    return object && ((object->is_poly() && object->is_closed()) || object->is_rect());
}

// The identifier text of an object; empty when it has none.
std::string id_text(const kel_vect_object* object) {
    // Both the identifier and its text may be missing. The empty result matters to place_all,
    // which then keeps the surface in a group of its own instead of joining all the unnamed ones.
    const kel_gid* id = object ? object->get_id() : nullptr;
    return id && id->text ? id->text->to_utf8() : std::string();
}

// A library name that names a file of the library folder itself.
bool plain_file_name(const kel_string* name) {
    // The name can come from a loaded document and is appended to the library folder's path.
    // Refusing separators of both kinds, "." and ".." keeps the result a direct entry of that
    // folder: "star.png" passes, "../star.png" does not.
    if (!name || name->length() == 0) return false;
    const std::string text = name->to_utf8();
    return text != "." && text != ".." && text.find('/') == std::string::npos && text.find('\\') == std::string::npos;
}

}  // namespace

}  // namespace mod_cloud

tq_mod_cloud::tq_mod_cloud(dg_mod_group* group)
    : tq_mod_prj(group),
      folder_(tq_symbol_library_folder()),
      fills_(kel_make<kel_list>()),
      stroke_(kel_make<kel_gstroke>()),
      text_color_(kel_make<kel_gstroke>()),
      title_(kel_make<kel_string>()),
      font_(kel_make<kel_string>(tq_default_font)) {
    // The codes come before the name, and the title starts as a copy of that name, so set_name has
    // to run before the assign in the check below.
    set_codes(dg_family::representation, dg_module_type::clouds);
    // compute allocates the flag array itself and merges the flags of all parents into it, instead
    // of pointing at the array of one of them.
    unavailable_owned = true;
    // Listed at once, so that library numbers read before the first run are
    // checked against the library the user has.
    refresh_listing();
    // A constructor cannot return a failure, so a missing member or name is reported through
    // valid. The null tests come first, which lets title_ be used at the end of the same
    // condition.
    if (!fills_ || !stroke_ || !text_color_ || !title_ || !font_ || !set_name(kel_message_text("mod_cloud_key")) ||
        !title_->assign(get_name()))
        valid = false;
}

// Members are destroyed after this body, so the list still exists while its fills are discarded.
tq_mod_cloud::~tq_mod_cloud() { clear_fills(); }

void tq_mod_cloud::clear_fills() { tq_discard_fills(fills_.get()); }

bool tq_mod_cloud::append_fill(const kel_gfill& fill) { return tq_append_fill_copy(fills_.get(), fill); }

// The outcome is ignored on purpose: a library that cannot be listed stops neither construction
// nor a run, and the symbol falls back to the square where a picture is not found.
void tq_mod_cloud::refresh_listing() { (void)listing_.list(folder_.get()); }

void tq_mod_cloud::declare_ports() {
    tq_mod_prj::declare_ports();
    set_port_counts(dg_data_type::numeric, 0, 101);
    // The maximum of 100 inputs is also the limit "most" in load_parameters. Raise both together,
    // or the saved entries beyond the old limit are dropped on loading.
    set_input_totals(1, 100);
}

void tq_mod_cloud::clear_results() {
    // inputs_ points into the results of the parents, so it is emptied along with the module's own
    // results and gather_inputs fills it from nothing at the next run.
    tq_mod_prj::clear_results();
    inputs_.clear();
}

// ---- the per-input lists

void tq_mod_cloud::fit_lists(std::uint32_t n) {
    // Brings each per-input list to n entries: longer lists are cut, shorter ones get defaults,
    // and entries already there keep their place. A failed allocation ends the work early without
    // an error, which is why make_input_symbol checks its index against each list.
    if (fills_) (void)tq_adapt_fill_list(*fills_, n, tq_fill_completion::class_colours, false);
    const std::uint32_t library = library_count();
    try {
        // The first default depends on how many codes exist, the next ones count upwards, and 18
        // wraps to 3. An empty list with n = 4 becomes 3, 4, 5, 6. A list with one code gets 6, 7,
        // 8 after it. With 13 codes the next would be 18 and becomes 3.
        if (symbols.size() > n) symbols.resize(n);
        while (symbols.size() < n) {
            std::int32_t code = symbols.empty() ? 3 : static_cast<std::int32_t>(symbols.size()) + 5;
            if (code > 17) code = 3;
            symbols.push_back(static_cast<std::int16_t>(code));
            // The codes that follow count upwards from the one just added.
            while (symbols.size() < n) {
                code = symbols.back() + 1;
                if (code > 17) code = 3;
                symbols.push_back(static_cast<std::int16_t>(code));
            }
        }
        // New numbers continue from the position in the list, and those past the end of the
        // library become 1. With 3 library entries and 2 numbers present, n = 5 adds 3, 1, 1.
        if (lib_symbols.size() > n) lib_symbols.resize(n);
        for (std::uint32_t number = static_cast<std::uint32_t>(lib_symbols.size()) + 1; lib_symbols.size() < n;
             ++number)
            lib_symbols.push_back(static_cast<std::uint16_t>(number > library ? 1 : number));
        if (name_symbols.size() > n) name_symbols.resize(n);
        // Past the end of the listing the last entry is repeated, unlike the numbers above, which
        // go back to 1. An empty list with 3 library entries and n = 5 gets entries 1, 2, 3, 3, 3.
        // The last component of the entry's path is the name stored.
        for (std::uint32_t i = 1; name_symbols.size() < n; ++i) {
            const kel_path* entry = listing_.at(std::min(i, library));
            const std::uint32_t parts = entry ? entry->get_component_count() : 0;
            kel_owned<kel_string> name = tq_copy_text(parts ? entry->get_component(parts) : nullptr);
            if (!name) return;
            name_symbols.push_back(std::move(name));
        }
        if (path_symbols.size() > n) path_symbols.resize(n);
        while (path_symbols.size() < n) {
            kel_owned<kel_path> path = kel_make<kel_path>();
            if (!path) return;
            path_symbols.push_back(std::move(path));
        }
    } catch (const std::bad_alloc&) {
        return;
    }
    // Checks old entries as well as new ones, since the library may have shrunk since the numbers
    // were read. An unknown code becomes the square, 3, and a number outside the library becomes
    // 1.
    for (std::int16_t& code : symbols)
        if (!tq_cloud_code_valid(code)) code = 3;
    for (std::uint16_t& number : lib_symbols)
        if (number < 1 || number > library) number = 1;
}

// ---- symbols

kel_vgroup* tq_mod_cloud::make_input_symbol(std::uint32_t k) const {
    // Builds the model symbol of input k, counted from 0, and hands ownership to the caller. Null
    // is returned only when not even the square could be made, and place_all treats that as a
    // failed run.
    const std::int16_t code = k < symbols.size() ? symbols[k] : std::int16_t{3};
    kel_owned<kel_vgroup> symbol;
    if (code == static_cast<std::int16_t>(tq_cloud_code::library)) {
        const kel_string* name = k < name_symbols.size() ? name_symbols[k].get() : nullptr;
        // The library picture is found by its stored name, not by its number in lib_symbols, so a
        // changed order of the folder does not change the symbol. The file must exist and have a
        // known picture format before it is opened.
        if (folder_ && mod_cloud::plain_file_name(name)) {
            kel_owned<kel_path> file = kel_make<kel_path>();
            if (file && file->assign(folder_.get()) && file->append_component(name) && file->is_file() &&
                tq_image_symbol_format_of(file.get()) != tq_image_symbol_format::none)
                symbol.reset(make_image_symbol(file.get()));
        }
    } else if (code == static_cast<std::int16_t>(tq_cloud_code::image_file)) {
        const kel_path* file = k < path_symbols.size() ? path_symbols[k].get() : nullptr;
        // is_file is not callable on a const path, hence the cast.
        if (file && file->get_component_count() > 0 && const_cast<kel_path*>(file)->is_file())
            symbol.reset(make_image_symbol(file));
    } else {
        // The text code has no shape here and is drawn as the square.
        symbol.reset(make_builtin_symbol(code == static_cast<std::int16_t>(tq_cloud_code::text) ? 3 : code));
    }
    // A picture that could not be had gives the square, coloured as the
    // built-in shapes are (an uncoloured square would not show).
    const bool picture = symbol && (code == static_cast<std::int16_t>(tq_cloud_code::library) ||
                                    code == static_cast<std::int16_t>(tq_cloud_code::image_file));
    if (!symbol) symbol.reset(make_builtin_symbol(3));
    if (!symbol) return nullptr;
    // Pictures keep their own colours; fill and stroke apply to shapes, including the square that
    // replaces a picture. Fills are counted from 1, so input 0 uses fill 1.
    if (!picture) {
        if (const kel_gfill* fill = tq_fill_at(fills_.get(), k + 1)) symbol->set_fill_color(fill->color);
        if (has_stroke) {
            symbol->set_stroke_color(stroke_->color);
            symbol->set_thickness(thickness);
            if (stroke_->has_dash) symbol->set_dash(stroke_->desc_list);
        } else {
            symbol->remove_stroke_color();
        }
    }
    return symbol.release();
}

// ---- compute

bool tq_mod_cloud::gather_inputs() {
    // compute must have set output_map, unavailable_count and the flag array before this call.
    // Each parent needs one value and one flag per map object and must refer to the very same map
    // list, since values are matched to objects by position alone.
    const std::uint32_t n = unavailable_count;
    for (tq_mod_gen* parent : parent_modules()) {
        if (!parent) return false;
        const tq_results_view in = parent->results();
        const tq_values_view values = in.values();
        if (!values.filled() || values.size() != n || !values.has_flags() || values.flag_count() < n ||
            in.map().list() != output_map)
            return false;
        const std::span<const std::uint8_t> theirs = values.flags();
        // Flags are merged over all inputs: an object that one input marks unavailable, or for
        // which it has NaN or an infinity, gets no symbol of any input. Only 1 is ever written
        // here, so the array must start out zeroed.
        for (std::uint32_t i = 0; i < n; ++i)
            if (theirs[i] != 0 || !std::isfinite(values[i])) output_unavailable[i] = 1;
        try {
            inputs_.push_back({parent, values.data(), values.size()});
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    // Without a parent this fails, which lets compute use inputs_.back() afterwards.
    return !inputs_.empty();
}

bool tq_mod_cloud::compute() {
    progress = 0;
    // The listing is renewed before fit_lists, which checks numbers and takes default names
    // against it. Files added to or removed from the folder since the last run are thus taken into
    // account.
    refresh_listing();
    clear_results();

    tq_mod_gen* first = parent_modules().first();
    if (first) pass_on_map(first->results());
    if (!output_map || !output_entities) {
        add_error("err_mod_input_not_set");
        return false;
    }
    const std::uint32_t n = output_map->count();
    if (n > 0) {
        output_unavailable = new_array<std::uint8_t>(n);
        if (!output_unavailable) return false;
    }
    // gather_inputs and place_all both read the number of objects from here, so it is set before
    // either of them runs.
    unavailable_count = n;
    if (!gather_inputs()) {
        add_error("err_mod_input_not_set");
        return false;
    }
    // The last input's values, as the module's own (borrowed).
    output_values = const_cast<double*>(inputs_.back().values);
    value_count = inputs_.back().count;

    // Two cases get separate errors: no object has usable values, or some have but none of those
    // is a surface. The index moves on inside the test, so it stays in step with the map even for
    // skipped objects.
    bool available = false;
    bool surface = false;
    std::uint32_t i = 0;
    for (const kel_vect_object* object : *output_map) {
        if (output_unavailable[i++] != 0) continue;
        available = true;
        if (mod_cloud::is_surface(object)) surface = true;
    }
    if (!available) {
        add_error("err_mod_input_all_unavail");
        return false;
    }
    if (!surface) {
        add_error("err_map_not_surf");
        return false;
    }

    // The number of inputs is known only now, and place_all needs the lists fitted.
    fit_lists(static_cast<std::uint32_t>(inputs_.size()));
    // The automatic size is a fiftieth of the map's longer side: a map of 1000 by 600 gives 20. It
    // overwrites the stored size, so save_parameters writes the computed value afterwards.
    if (is_auto_size) size = std::max(output_map->bounds.width(), output_map->bounds.height()) / 50.0;

    if (!place_all()) {
        tq_mod_prj::clear_results();
        return false;
    }
    // Placing can succeed without drawing anything, for example when every count is 0. That is
    // reported as an error instead of showing an empty map.
    if (map_drawing()->count() == 0) {
        add_error("err_mod_input_all_null");
        return false;
    }
    if (prj_show_caption) build_legend();
    return true;
}

bool tq_mod_cloud::place_all() {
    // Works in three steps: group the surfaces, make one model per input, then share out and place
    // group by group. It returns false for a requested stop, a failed allocation or a count out of
    // range; only the last adds an error message.
    const std::uint32_t n = unavailable_count;
    const auto m = static_cast<std::uint32_t>(inputs_.size());
    std::vector<kel_vect_object*> objects;
    try {
        objects.reserve(n);
        for (kel_vect_object* object : *output_map) objects.push_back(object);
    } catch (const std::bad_alloc&) {
        return false;
    }

    // The entities in the order of their first objects: surfaces with the
    // same identifier text go together, a surface without one is alone.
    std::vector<std::vector<std::uint32_t>> groups;
    // by_id maps an identifier to its index in groups. Identifiers A, B, A at positions 0, 1, 2
    // give the groups {0, 2} and {1}. Groups are thus ordered by their first position, on which
    // the progress value relies.
    try {
        std::unordered_map<std::string, std::size_t> by_id;
        for (std::uint32_t i = 0; i < n; ++i) {
            if (output_unavailable[i] != 0 || !mod_cloud::is_surface(objects[i])) continue;
            std::string id = mod_cloud::id_text(objects[i]);
            if (id.empty()) {
                groups.push_back({i});
                continue;
            }
            const auto [at, added] = by_id.try_emplace(std::move(id), groups.size());
            if (added)
                groups.push_back({i});
            else
                groups[at->second].push_back(i);
        }
    } catch (const std::bad_alloc&) {
        return false;
    }

    // The symbols of each input, made once and copied for every point.
    std::vector<kel_owned<kel_vgroup>> models;
    // A picture file is read once per input here, not once per point.
    try {
        for (std::uint32_t k = 0; k < m; ++k) {
            kel_owned<kel_vgroup> symbol(make_input_symbol(k));
            if (!symbol) return false;
            models.push_back(std::move(symbol));
        }
    } catch (const std::bad_alloc&) {
        return false;
    }

    std::vector<double> areas;
    std::vector<std::vector<std::uint32_t>> counts(m);
    std::vector<std::uint32_t> share;
    kel_vect_list& drawing = *map_drawing();
    for (const std::vector<std::uint32_t>& group : groups) {
        if (is_stop_requested()) return false;
        // The first positions of the groups rise, so progress never goes back. A group starting at
        // position 24 of 50 objects gives 25 / 50 * 100 = 50.
        progress.store(static_cast<double>(group.front() + 1) / n * 100.0, std::memory_order_relaxed);
        try {
            areas.clear();
            for (const std::uint32_t i : group) areas.push_back(objects[i]->get_surface());
            bool no_area = false;
            for (std::uint32_t k = 0; k < m; ++k) {
                // The value of the group's first object stands for the whole entity; those of its
                // other parts are not read. counts[k][j] then belongs to the object group[j], so
                // areas must keep the order of the group.
                const tq_cloud_share_result r = tq_cloud_share(areas, inputs_[k].values[group.front()], counts[k]);
                if (r == tq_cloud_share_result::no_area) {
                    no_area = true;
                    break;
                }
                if (r == tq_cloud_share_result::bad_count) {
                    // The first entity whose count is out of range, and its value.
                    kel_string entity;
                    tq_append_entity_label(&entity, objects[group.front()]);
                    add_error("err_cloud_bad_point_nb", static_cast<double>(tq_cloud_max_count), &entity,
                              inputs_[k].values[group.front()]);
                    return false;
                }
            }
            // A group without area is left out for all inputs, and the run goes on with the next
            // group.
            if (no_area) continue;
        } catch (const std::bad_alloc&) {
            return false;
        }
        for (std::size_t j = 0; j < group.size(); ++j) {
            if (is_stop_requested()) return false;
            kel_vect_object* polygon = objects[group[j]];
            const kel_gid* id = polygon->get_id();
            const kel_gname* name = polygon->get_name();
            for (std::uint32_t k = 0; k < m; ++k) {
                const std::uint32_t c = counts[k][j];
                if (c == 0) continue;
                const kel_point_block points = scatter_points_in_polygon(polygon, c);
                // A polygon for which no points were found is passed over and does not fail the
                // run.
                if (!points) continue;
                for (std::uint32_t p = 0; p < c; ++p) {
                    kel_owned<kel_vgroup> symbol(models[k]->clone());
                    if (!symbol) return false;
                    symbol->move_centre_to(points[p]);
                    symbol->fit_size_centred(size, size);
                    // Each symbol carries the identifier and name of its polygon, which ties it to
                    // the entity it stands for.
                    if (id) symbol->set_id(id->text);
                    if (name) symbol->set_name(name->text);
                    // The drawing owns the symbol once it is appended. Releasing it only after
                    // success means that a failed append still frees it here.
                    if (!drawing.append_object(symbol.get())) return false;
                    (void)symbol.release();
                }
            }
        }
    }
    progress.store(100.0, std::memory_order_relaxed);
    return true;
}

// ---- parameters

kel_data_tree* tq_mod_cloud::save_parameters() {
    // The caller owns the returned tree. Until the end root holds it, so each early return frees
    // what was built so far and gives null.
    kel_owned<kel_data_tree> root(tq_mod_prj::save_parameters());
    if (!root) return nullptr;
    kel_data_tree* r = root.get();
    auto put_stroke = [&](const char* key, const kel_gstroke* stroke) {
        kel_data_tree* node = r->child_for(key);
        return node && node->set_stroke(stroke);
    };
    kel_data_tree* codes = tq_tree_put_list(r, "symbols", kel_dt_integer_list);
    if (!codes) return nullptr;
    for (const std::int16_t code : symbols)
        if (!tq_tree_append_integer(codes, code)) return nullptr;
    kel_data_tree* numbers = tq_tree_put_list(r, "lib_symbols", kel_dt_integer_list);
    if (!numbers) return nullptr;
    for (const std::uint16_t number : lib_symbols)
        if (!tq_tree_append_integer(numbers, number)) return nullptr;
    if (!tq_put_owned_texts(r, "name_symbols", name_symbols)) return nullptr;
    kel_data_tree* paths = tq_tree_put_list(r, "path_symbols", kel_dt_path_list);
    if (!paths) return nullptr;
    for (const kel_owned<kel_path>& path : path_symbols) {
        kel_data_tree* entry = tq_tree_append_node(paths, "?", kel_dt_none);
        if (!entry || !entry->set_path(path.get())) return nullptr;
    }
    bool ok = r->set_child_boolean("is_auto_size", is_auto_size) && r->set_child_double("size", size) &&
              r->set_child_double("thickness", thickness);
    if (!ok) return nullptr;
    kel_data_tree* fills = tq_tree_put_list(r, "fill_list", kel_dt_fill_list);
    if (!fills) return nullptr;
    for (const kel_gfill* fill : kel_list_view<kel_gfill>(fills_.get())) {
        kel_data_tree* entry = tq_tree_append_node(fills, "?", kel_dt_none);
        if (!entry || !entry->set_fill(fill)) return nullptr;
    }
    // The chain stops at the first failure, and then no tree is returned. elem_nb is the current
    // number of parents, not the length of a list. The panel takes its number of rows from it, and
    // load_parameters uses it to repeat a single saved code.
    ok = put_stroke("stroke", stroke_.get()) && r->set_child_boolean("has_stroke", has_stroke) &&
         r->set_child_boolean("prj_show_caption", prj_show_caption) &&
         r->set_child_string("prj_title_string", title_.get()) && r->set_child_integer("col_nb", col_nb) &&
         put_stroke("text_color", text_color_.get()) && r->set_child_boolean("has_back_square", has_back_square) &&
         r->set_child_boolean("right_pos", right_pos) && r->set_child_string("caption_font", font_.get()) &&
         r->set_child_boolean("caption_auto_height", caption_auto_height) &&
         r->set_child_double("caption_height", caption_height) &&
         r->set_child_integer("caption_space", caption_space) && r->set_child_boolean("class_invert", class_invert) &&
         r->set_child_boolean("prj_is_auto_strings", prj_is_auto_strings) &&
         tq_put_owned_texts(r, "prj_user_string", prj_user_string) &&
         r->set_child_integer("elem_nb", static_cast<std::int32_t>(parent_count()));
    return ok ? root.release() : nullptr;
}

bool tq_mod_cloud::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_prj::load_parameters(tree);
    // The per-input lists are emptied first, so a list missing from the tree stays empty until
    // fit_lists gives it defaults. Column count and legend spacing, by contrast, keep their
    // present values when their keys are missing.
    clear_fills();
    symbols.clear();
    lib_symbols.clear();
    name_symbols.clear();
    path_symbols.clear();

    const tq_saved_keys keys(tree);
    // A list of a document may be huge; one entry per input at most.
    constexpr std::uint32_t most = 100;
    const std::uint32_t library = library_count();
    auto valid_code = [](std::int32_t code) { return static_cast<std::int16_t>(tq_cloud_code_valid(code) ? code : 3); };

    try {
        // The fills are looked up before the symbols because the oldest form of the document has
        // no count of inputs, and the number of fills stands in for it.
        kel_data_tree* fills = tree->find_child_named("fill_list");
        const bool fills_listed = fills && (fills->is_type(kel_dt_fill_list) || fills->is_type(kel_dt_untyped_list));
        // Older documents: one symbol for every input.
        if (kel_data_tree* c = kel_dt_typed_child(tree, "symbol", kel_dt_integer)) {
            // The old key is a yes or no: nonzero gives code 3, zero gives 13. The first code is
            // pushed here and the loop starts at 2, so 4 fills give 4 codes in total.
            const std::int16_t code = c->get_integer() != 0 ? 3 : 13;
            symbols.push_back(code);
            for (std::uint32_t i = 2; fills_listed && i <= std::min(fills->child_count(), most); ++i)
                symbols.push_back(code);
        }
        if (kel_data_tree* c = kel_dt_typed_child(tree, "symbol_nb", kel_dt_integer)) {
            // One code for all inputs, repeated by elem_nb: a count of 5 gives this code and 4
            // more. Without elem_nb there is one code, and fit_lists adds the rest.
            const std::int16_t code = valid_code(c->get_integer());
            symbols.push_back(code);
            if (kel_data_tree* count = kel_dt_typed_child(tree, "elem_nb", kel_dt_integer))
                for (std::int32_t i = 1; i < std::min<std::int32_t>(count->get_integer(), most); ++i)
                    symbols.push_back(code);
        }
        if (kel_data_tree* list = kel_dt_typed_child(tree, "symbols", kel_dt_integer_list)) {
            for (std::uint32_t i = 1; i <= list->child_count() && symbols.size() < most; ++i) {
                kel_data_tree* item = list->child_at(i);
                // Reading stops at the first entry of another type. Skipping it would move the
                // later codes to the wrong inputs.
                if (!item->is_type(kel_dt_integer)) break;
                symbols.push_back(valid_code(item->get_integer()));
            }
        }
        if (kel_data_tree* c = kel_dt_typed_child(tree, "lib_symbol_nb", kel_dt_integer)) {
            const std::int32_t v = c->get_integer();
            lib_symbols.push_back(
                static_cast<std::uint16_t>(v >= 1 && static_cast<std::uint32_t>(v) <= library ? v : 1));
        }
        if (kel_data_tree* list = kel_dt_typed_child(tree, "lib_symbols", kel_dt_integer_list)) {
            // Numbers outside the library are replaced by a counter that goes round the library.
            // With 2 library entries, the saved numbers 9, 2, 8, 7 are read as 1, 2, 2, 1. With an
            // empty library the counter stays at 1.
            std::uint32_t running = 1;
            for (std::uint32_t i = 1; i <= list->child_count() && lib_symbols.size() < most; ++i) {
                kel_data_tree* item = list->child_at(i);
                if (!item->is_type(kel_dt_integer)) break;
                const std::int32_t v = item->get_integer();
                if (v >= 1 && static_cast<std::uint32_t>(v) <= library) {
                    lib_symbols.push_back(static_cast<std::uint16_t>(v));
                } else {
                    lib_symbols.push_back(static_cast<std::uint16_t>(running));
                    running = running + 1 > std::max<std::uint32_t>(library, 1) ? 1 : running + 1;
                }
            }
        }
        if (kel_data_tree* list = kel_dt_typed_child(tree, "name_symbols", kel_dt_string_list)) {
            for (std::uint32_t i = 1; i <= list->child_count() && name_symbols.size() < most; ++i) {
                kel_data_tree* item = list->child_at(i);
                if (!item->is_type(kel_dt_string)) break;
                kel_owned<kel_string> name = tq_copy_text(item->get_string());
                if (!name) break;
                name_symbols.push_back(std::move(name));
            }
        }
        if (kel_data_tree* list = kel_dt_typed_child(tree, "path_symbols", kel_dt_path_list)) {
            for (std::uint32_t i = 1; i <= list->child_count() && path_symbols.size() < most; ++i) {
                kel_data_tree* item = list->child_at(i);
                if (!item->is_type(kel_dt_path) || !item->path_value()) break;
                kel_owned<kel_path> path = kel_make<kel_path>();
                if (!path || !path->assign(item->path_value())) break;
                path_symbols.push_back(std::move(path));
            }
        }
        keys.boolean("is_auto_size", is_auto_size);
        keys.number("size", size);
        keys.number("thickness", thickness);
        if (fills_listed) {
            for (std::uint32_t i = 1; i <= fills->child_count() && i <= most; ++i) {
                kel_data_tree* child = fills->child_at(i);
                const kel_gfill* fill = child->is_type(kel_dt_fill) ? child->fill_value() : nullptr;
                if (!fill) continue;
                if (!append_fill(*fill)) break;
                // The hatch is removed from the copy just appended, so the tree keeps its own fill
                // unchanged.
                if (kel_gfill* last = tq_fill_at(fills_.get(), fills_->count())) last->set_has_hatch(0);
            }
        }
    } catch (const std::bad_alloc&) {
    }
    // Running out of memory above does not end the loading: the entries read so far stay, the
    // settings below are still read, and fit_lists completes the lists at the next run.
    keys.stroke("stroke", *stroke_);
    keys.boolean("has_stroke", has_stroke);
    keys.boolean("prj_show_caption", prj_show_caption);
    keys.text("prj_title_string", *title_);
    if (kel_data_tree* c = kel_dt_typed_child(tree, "col_nb", kel_dt_integer))
        col_nb = static_cast<std::uint16_t>(std::clamp(c->get_integer(), 1, 12));
    keys.stroke("text_color", *text_color_);
    keys.boolean("has_back_square", has_back_square);
    keys.boolean("right_pos", right_pos);
    keys.text("caption_font", *font_);
    keys.boolean("caption_auto_height", caption_auto_height);
    keys.number("caption_height", caption_height);
    // Held in 32 bits until the range check at the end. Narrowed at once, a saved 65538 would turn
    // into 2 and pass as valid; here it gives 1.
    std::int32_t space = caption_space;
    if (kel_data_tree* c = kel_dt_typed_child(tree, "caption_space", kel_dt_integer)) space = c->get_integer();
    keys.boolean("class_invert", class_invert);
    keys.boolean("prj_is_auto_strings", prj_is_auto_strings);
    tq_read_owned_texts(tree, "prj_user_string", prj_user_string);

    // Written as a negation so that NaN is caught along with zero and negative sizes. Automatic
    // size is then switched on, and compute works out a usable size. The legend height below
    // follows the same pattern.
    if (!(size > 0)) {
        size = 0;
        is_auto_size = true;
    }
    if (thickness < 0) thickness = 0;
    if (!(caption_height > 0)) {
        caption_height = 0;
        caption_auto_height = true;
    }
    caption_space = space >= 0 && space <= 2 ? static_cast<std::uint16_t>(space) : 1;
    return true;
}

// A window holding scattered dots of two colours.
const char* const* tq_mod_cloud::icon_picture() {
    // XPM picture data: 24 by 24 pixels, 5 colours, 2 characters per pixel. Each row therefore
    // needs 48 characters, and a pixel has to be edited as a pair. Being static, the array
    // outlives the call.
    static const char* const picture[] = {"24 24 5 2",
                                          "   c None",
                                          ".. c #404040",
                                          "tt c #3F5FBF",
                                          "ww c #FFFFFF",
                                          "rr c #D03020",
                                          "                                                ",
                                          "  ............................................  ",
                                          "  ..tttttttttttttttttttttttttttttttttttttttt..  ",
                                          "  ..tttttttttttttttttttttttttttttttttttttttt..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwwwrrrrwwwwwwwwwwwwwwww....wwwwwwwwwwww..  ",
                                          "  ..wwwwrrrrwwwwwwww....wwww....wwwwrrrrwwww..  ",
                                          "  ..wwwwwwwwwwwwwwww....wwwwwwwwwwwwrrrrwwww..  ",
                                          "  ..wwwwwwwwww....wwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwwwww....wwwwwwwwrrrrwwwwwwwwwwwwww..  ",
                                          "  ..wwrrrrwwwwwwwwwwwwwwwwrrrrwwwwww....wwww..  ",
                                          "  ..wwrrrrwwwwwwwwwwwwwwwwwwwwwwwwww....wwww..  ",
                                          "  ..wwwwwwwwwwwwww....wwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwww....ww....wwwwwwwwrrrrwwwwwwwwww..  ",
                                          "  ..wwwwwwww....wwwwwwwwwwwwwwrrrrwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwrrrrwwwwwwwwww....ww..  ",
                                          "  ..wwwwrrrrwwwwwwwwwwwwrrrrwwwwwwwwww....ww..  ",
                                          "  ..wwwwrrrrwwwwwwww....wwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwww....wwwwwwww....wwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwww....wwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ..wwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwwww..  ",
                                          "  ............................................  ",
                                          "                                                "};
    return picture;
}

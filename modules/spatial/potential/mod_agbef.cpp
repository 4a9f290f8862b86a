/*
 * Runs the potential analysis from the parent modules' results to the finished drawing, and reads
 * and writes its settings. A run pairs each input with the saved settings of the same name, then
 * has the grid build, fill, combine, smooth, classify and outline its cells, and finally draws the
 * classes with the networks after them. Loading fills saved_ and a run only reads it; a run puts
 * its own settings in current_, and ran_ tells saving which of the two to write. current_ and
 * input_maps_ share one index, the input order.
 */
#include "modules/spatial/potential/mod_agbef.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vgroup.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/symbol_library.h"
#include "modules/spatial/spatial_rules.h"

namespace {

// Both ends count: 0.1 and -10 pass, while 0 and 0.05 do not. NaN fails every comparison and is
// refused too.
bool agbef_coefficient_allowed(double c) { return (c >= 0.1 && c <= 10) || (c >= -10 && c <= -0.1); }

const kel_color* agbef_black() { return kel_color_pool_get_rgb(0, 0, 0); }

}  // namespace

// Fields that are not taken over keep their old value: with uses_symbol set, color stays as it
// was, and for a data type the symbol, colour and size all stay.
void tq_agbef_info::copy_from(const tq_agbef_info& other) {
    type = other.type;
    coefficient = other.coefficient;
    uses_symbol = other.uses_symbol;
    if (tq_agbef_is_network(other.type)) {
        if (other.uses_symbol)
            symbol = other.symbol;
        else
            color = other.color;
        size = other.size;
    }
}

tq_mod_agbef::tq_mod_agbef(dg_mod_group* group) : tq_mod_prj(group), fill_(kel_make<kel_gfill>()) {
    set_codes(dg_family::representation, dg_module_type::potential_analysis);
    if (!fill_ || !set_name(kel_message_text("mod_agbef_key"))) {
        valid = false;
        return;
    }
    // The starting gradient colour, the same brown that draw() falls back on; load_parameters may
    // replace it.
    fill_->set_color(kel_color_pool_get_rgb(128, 64, 0));
}

tq_mod_agbef::~tq_mod_agbef() = default;

// Either kind of input may be missing altogether; the total is what demands at least one parent
// and at most most_inputs. compute_potential checks the same limits again.
void tq_mod_agbef::declare_ports() {
    tq_mod_prj::declare_ports();
    set_port_counts(dg_data_type::numeric, 0, dg_unlimited);
    set_port_counts(dg_data_type::map, 0, dg_unlimited);
    set_input_totals(1, most_inputs);
}

// Leaves current_ and ran_ alone, so save_parameters can still write the last run's settings once
// the results are gone. The map pointers are only borrowed and are simply dropped.
void tq_mod_agbef::clear_results() {
    tq_mod_prj::clear_results();
    grid_.clear();
    input_maps_.clear();
}

// k must lie in 1 to 10. Class 1 gives 9 x 220 / 9 + 25 = 245, class 5 gives 147.2, cut to 147,
// and class 10 gives 25; k = 0 would give 269, which does not fit the byte.
std::uint8_t tq_mod_agbef::class_lightness(std::int32_t k) {
    return static_cast<std::uint8_t>(std::trunc((10 - k) * 220.0 / 9 + 25));
}

// ---- parameters

kel_data_tree* tq_mod_agbef::save_parameters() {
    // Owned until the last line, so each early return frees the half-written tree.
    kel_owned<kel_data_tree> root(tq_mod_prj::save_parameters());
    if (!root) return nullptr;
    kel_data_tree* list = tq_tree_put_list(root.get(), "dad_info_list", kel_dt_untyped_list);
    if (!list) return nullptr;
    // ran_ is set as soon as the inputs are gathered, so the run's settings are written even when
    // the grid or the drawing failed afterwards.
    for (const tq_agbef_named_info& item : ran_ ? current_ : saved_) {
        kel_data_tree* node = tq_tree_append_node(list, "dad_info", kel_dt_untyped_list);
        if (!node) return nullptr;
        const kel_string name(item.name.c_str());
        const tq_agbef_info& info = item.info;
        if (!node->set_child_string("dad_name", &name) ||
            !node->set_child_integer("dad_type", static_cast<std::int32_t>(info.type)) ||
            !node->set_child_double("dad_coeff", info.coefficient))
            return nullptr;
        if (!tq_agbef_is_network(info.type)) continue;
        // Only one of the two style keys is written, and loading works out uses_symbol from which
        // one it finds.
        if (info.uses_symbol) {
            const kel_string symbol(info.symbol.c_str());
            if (!node->set_child_string("dad_symbol", &symbol)) return nullptr;
        } else {
            kel_owned<kel_gfill> colour = kel_make<kel_gfill>();
            kel_data_tree* child = node->child_for("dad_color");
            if (!colour || !child) return nullptr;
            // A null colour is written as real black, so it comes back from loading as a colour
            // and no longer as null.
            colour->set_color(info.color ? info.color : agbef_black());
            if (!child->set_fill(colour.get())) return nullptr;
        }
        if (!node->set_child_integer("dad_size", static_cast<std::int32_t>(info.size))) return nullptr;
    }
    kel_data_tree* colour = root->child_for("prj_color");
    if (!colour || !colour->set_fill(fill_.get()) ||
        !root->set_child_integer("action_ray_size", static_cast<std::int32_t>(ray_)) ||
        !root->set_child_boolean("calc_quick", quick_ ? 1 : 0))
        return nullptr;
    return root.release();
}

// Only a null tree gives false; the base's own result is ignored. The list of infos is replaced as
// a whole, whereas a missing or unusable fill, ray size or quick flag leaves the present value in
// place.
bool tq_mod_agbef::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_prj::load_parameters(tree);
    saved_.clear();
    // Without this, saving after a load would still write the settings of the earlier run.
    ran_ = false;
    if (const kel_data_tree* list = kel_dt_typed_child(tree, "dad_info_list", kel_dt_untyped_list)) {
        // Children are numbered from 1, so the count itself is the last index.
        for (std::uint32_t i = 1; i <= list->child_count(); ++i) {
            const kel_data_tree* node = list->child_at(i);
            if (!node || !node->is_type(kel_dt_untyped_list)) continue;
            tq_agbef_named_info item;
            tq_agbef_info& info = item.info;
            if (const kel_data_tree* n = kel_dt_typed_child(node, "dad_name", kel_dt_string))
                if (const kel_string* text = n->string_value()) item.name = text->to_utf8();
            // The type has to be read before the coefficient, whose fallback depends on it.
            if (const kel_data_tree* n = kel_dt_typed_child(node, "dad_type", kel_dt_integer)) {
                const std::int32_t t = n->get_integer();
                if (t >= 0 && t <= 5) info.type = static_cast<tq_agbef_type>(t);
            }
            if (const kel_data_tree* n = kel_dt_typed_child(node, "dad_coeff", kel_dt_double)) {
                const double c = n->get_double();
                // A refused 0.05 becomes 0 for a blocking network; for another type the default of
                // 1 stays.
                if (agbef_coefficient_allowed(c))
                    info.coefficient = c;
                else if (info.type == tq_agbef_type::blocking)
                    info.coefficient = 0;
            }
            if (const kel_data_tree* n = kel_dt_typed_child(node, "dad_symbol", kel_dt_string))
                if (const kel_string* text = n->string_value(); text && text->length() > 0)
                    info.symbol = text->to_utf8();
            if (const kel_data_tree* n = kel_dt_typed_child(node, "dad_color", kel_dt_fill)) {
                if (const kel_gfill* f = n->fill_value(); f && f->color) {
                    // uses_symbol starts out true and only a colour clears it. An entry holding
                    // both keys therefore ends up drawn in its colour.
                    info.uses_symbol = false;
                    // Fetched from the pool by its components, so the info does not point into the
                    // tree.
                    info.color = kel_color_pool_get_rgb(f->color->red, f->color->green, f->color->blue);
                }
            }
            if (const kel_data_tree* n = kel_dt_typed_child(node, "dad_size", kel_dt_integer)) {
                const std::int32_t s = n->get_integer();
                // A size out of range leaves the default, small, unlike the medium that a run
                // gives a network without saved settings.
                if (s >= 0 && s <= 2) info.size = static_cast<tq_agbef_size>(s);
            }
            // Entries without a name and with repeated names are kept; the lookup in a run takes
            // the first match.
            saved_.push_back(std::move(item));
        }
    }
    if (const kel_data_tree* n = kel_dt_typed_child(tree, "prj_color", kel_dt_fill))
        if (const kel_gfill* f = n->fill_value()) (void)fill_->assign(f);
    if (const kel_data_tree* n = kel_dt_typed_child(tree, "action_ray_size", kel_dt_integer)) {
        const std::int32_t r = n->get_integer();
        if (r >= 0 && r <= 2) ray_ = static_cast<tq_action_ray>(r);
    }
    if (const kel_data_tree* n = kel_dt_typed_child(tree, "calc_quick", kel_dt_boolean)) quick_ = n->get_boolean() != 0;
    return true;
}

// ---- the run

bool tq_mod_agbef::compute() {
    try {
        return compute_potential();
    } catch (const std::bad_alloc&) {
        // Out of memory in the grid: nothing half built is left.
        clear_results();
        return false;
    }
}

// Gathers and checks all inputs before any grid work. A failure while gathering leaves current_
// empty and ran_ false, so saving falls back on saved_.
bool tq_mod_agbef::compute_potential() {
    progress = 0;
    clear_results();
    current_.clear();
    ran_ = false;
    data_map_ = nullptr;
    bounds_ = kel_bounds();

    const auto fail = [this] {
        add_error("err_mod_input_not_set");
        return false;
    };
    std::vector<tq_mod_gen*> parents;
    for (tq_mod_gen* parent : parent_modules()) parents.push_back(parent);
    if (parents.empty() || parents.size() > most_inputs) return fail();

    // Every input's settings, map and data, in input order; nothing of the
    // saved settings changes here.
    std::vector<tq_agbef_named_info> infos;
    // inputs, infos and input_maps_ grow together, one entry per parent, and are later matched by
    // index.
    std::vector<tq_potential_input> inputs;
    std::vector<const kel_vect_object*> objects;
    bool first_numeric = true;
    for (std::size_t i = 0; i < parents.size(); ++i) {
        tq_mod_gen* parent = parents[i];
        const tq_results_view in = parent->results();
        const kel_vect_list* map = in.map().list();
        if (i == 0) {
            if (!map) return fail();
            // The union starts from the first map's box and not from a default one, which is why a
            // missing first map has to fail here already.
            bounds_ = map->bounds;
        }
        const kel_string* name_text = parent->get_name();
        const std::string name = name_text ? name_text->to_utf8() : std::string();
        // A module without a name counts as having an empty one, so two such inputs clash as well.
        for (const tq_agbef_named_info& seen : infos)
            if (seen.name == name) {
                set_headline("err_same_dad_names_alert");
                return fail();
            }
        if (!map || !in.entities().filled()) return fail();
        // The casts only suit the inherited pointers' type; the lists are borrowed from the parent
        // and must not be changed through them.
        output_map = const_cast<kel_vect_list*>(map);
        output_entities = const_cast<kel_list*>(in.entities().list());

        tq_agbef_named_info item{name, {}};
        const auto saved =
            std::find_if(saved_.begin(), saved_.end(), [&](const tq_agbef_named_info& s) { return s.name == name; });
        tq_potential_input input;
        input.map = map;
        if (parent->output_type() == dg_data_type::numeric) {
            // Compares addresses: numeric inputs must share the very same map object, and an equal
            // copy is refused.
            if (data_map_ && data_map_ != map) return fail();
            data_map_ = map;
            const tq_values_view values = in.values();
            if (!values.filled() || !values.has_flags()) return fail();
            pass_on_values(in);
            pass_on_flags(in);
            // Saved settings count only if they are of the same kind. A name that used to belong
            // to a network leaves a numeric input with the defaults.
            if (saved != saved_.end() && !tq_agbef_is_network(saved->info.type)) item.info.copy_from(saved->info);
            input.numeric = true;
            // The span does not copy, so the parent's values must stay in place until the grid has
            // used them.
            input.values = std::span<const double>(values.data(), values.size());
            input.unavailable = values.flags();
            // The numeric inputs share one map, so its objects are taken once, while each network
            // adds its own. Three numeric inputs on 50 objects and a network of 20 give 70
            // entries, not 170.
            if (first_numeric)
                for (const kel_vect_object* o : *map) objects.push_back(o);
            first_numeric = false;
        } else {
            const kel_vect_object* first = map->first_object();
            // An empty map counts as not being points and gets lines. Saved network settings
            // override this choice below.
            item.info.uses_symbol = first && first->is_point();
            if (saved != saved_.end() && tq_agbef_is_network(saved->info.type)) {
                item.info.copy_from(saved->info);
            } else {
                // Type and size must be set here, as the struct's own defaults are a data type and
                // small.
                item.info.type = tq_agbef_type::attractive;
                item.info.coefficient = 1.0;
                item.info.size = tq_agbef_size::medium;
            }
            for (const kel_vect_object* o : *map) objects.push_back(o);
        }
        input.type = item.info.type;
        input.coefficient = item.info.coefficient;
        inputs.push_back(input);
        input_maps_.push_back(map);
        infos.push_back(std::move(item));
        bounds_.extend_to_bounds(map->bounds);
    }
    // Must come before the grid is built, because input_count() below is the size of current_.
    current_ = std::move(infos);
    ran_ = true;

    if (bounds_.is_degenerate()) {
        add_error("err_draw_no_map");
        return false;
    }
    const tq_potential_frame frame = tq_potential_frame_of(bounds_, quick_, ray_);
    cell_size_ = frame.cell_size;
    centre_ = frame.centre;
    radius_ = frame.action_radius;
    const tq_potential_watch watch{[this] { return is_stop_requested(); }, &progress};
    // Returns true when the step failed. Failures other than these two, such as a stop, end the
    // run without a message from here.
    const auto failed = [this](tq_potential_failure f) {
        if (f == tq_potential_failure::no_cells) add_error("err_square_empty");
        if (f == tq_potential_failure::no_polygons) add_error("err_isolin_empty");
        return f != tq_potential_failure::none;
    };
    // The steps depend on this order, each one working on what the earlier ones left in the grid.
    // front() is valid since at least one parent was required above.
    if (failed(grid_.build_grid(objects, *input_maps_.front(), frame, input_count(), watch))) return false;
    if (failed(grid_.compute_cell_values(inputs, watch))) return false;
    grid_.combine(inputs);
    grid_.smooth();
    if (failed(grid_.classify_cells(watch))) return false;
    if (failed(grid_.build_class_polygons(watch))) return false;
    if (!draw()) return false;
    progress = 100;
    return true;
}

// ---- the drawing

kel_owned<kel_path> tq_mod_agbef::symbol_file(const std::string& name) const {
    // An empty name, which a network with default settings has, skips the lookup and leads to the
    // built-in symbol.
    if (name.empty()) return nullptr;
    const kel_string text(name.c_str());
    kel_owned<kel_path> folder(tq_symbol_library_folder());
    return tq_symbol_library_find(folder.get(), &text);
}

// The caller must have checked that the drawing exists. With symbols, one pattern is made first
// and cloned for each object; a picture that cannot be found or made gives way to built-in symbol
// 0.
bool tq_mod_agbef::draw_network(const kel_vect_list& map, const tq_agbef_info& info, double symbol_side,
                                double line_width) {
    kel_vect_list* drawing = map_drawing();
    const kel_color* blue = kel_color_pool_get_rgb(0, 0, 255);
    const kel_color* colour = info.color ? info.color : agbef_black();
    kel_owned<kel_vgroup> symbol;
    if (info.uses_symbol) {
        if (kel_owned<kel_path> file = symbol_file(info.symbol)) symbol.reset(make_image_symbol(file.get()));
        if (!symbol) symbol.reset(make_builtin_symbol(0));
        if (!symbol) return false;
    }
    for (kel_vect_object* object : map) {
        if (!object) continue;
        kel_owned<kel_vect_object> copy;
        if (info.uses_symbol) {
            kel_owned<kel_vgroup> placed(symbol->clone());
            if (!placed) return false;
            placed->move_centre_to(object->get_centroid());
            placed->fit_size_centred(symbol_side, symbol_side);
            placed->set_thickness(0);
            // Symbols get a black outline and blue fill whatever the info's colour is.
            placed->set_stroke_color(agbef_black());
            placed->set_fill_color(blue);
            // The clone comes from the pattern and knows nothing of the object, so id and name are
            // carried over by hand.
            if (const kel_gid* id = object->get_id()) placed->set_id(id->text);
            if (const kel_gname* name = object->get_name()) placed->set_name(name->text);
            copy.reset(placed.release());
        } else {
            copy.reset(object->clone());
            if (!copy) return false;
            copy->set_stroke_color(colour);
            copy->set_fill_color(colour);
            copy->set_thickness(line_width);
        }
        // Ownership passes with release(), so the copy must not be touched after this call.
        if (!drawing->append_or_discard(copy.release())) return false;
    }
    return true;
}

// Class outlines are appended before the networks, which puts the networks on top.
bool tq_mod_agbef::draw() {
    kel_vect_list* drawing = map_drawing();
    const kel_vect_list* classes = grid_.class_polygons();
    if (!drawing || !classes) return false;
    const kel_color* base = fill_->color ? fill_->color : kel_color_pool_get_rgb(128, 64, 0);
    const kel_color* shades[tq_potential_grid::class_count] = {};
    for (std::int32_t k = 1; k <= tq_potential_grid::class_count; ++k) {
        kel_color c;
        // Only the lightness differs between classes, and it is the middle argument.
        c.set_hsl(base->hue, class_lightness(k), base->saturation);
        shades[k - 1] = kel_color_pool_get(c);
        if (!shades[k - 1]) return false;
    }
    for (const kel_vect_object* polygon : *classes) {
        const std::int32_t k = polygon->get_index();
        kel_owned<kel_vect_object> copy(polygon->clone());
        if (!copy) return false;
        // A class number out of range would read past the shades, so such a polygon keeps the fill
        // it was cloned with.
        if (k >= 1 && k <= tq_potential_grid::class_count) copy->set_fill_color(shades[k - 1]);
        copy->set_index(k);
        if (!drawing->append_or_discard(copy.release())) return false;
    }
    const double m = std::max(bounds_.width(), bounds_.height());
    double side = 0, width = 0;
    for (std::size_t j = 0; j < current_.size() && j < input_maps_.size(); ++j) {
        const tq_agbef_info& info = current_[j].info;
        if (!tq_agbef_is_network(info.type)) continue;
        switch (info.size) {
            case tq_agbef_size::small:
                side = m / 40, width = m / 400;
                break;
            case tq_agbef_size::medium:
                side = m / 20, width = m / 200;
                break;
            case tq_agbef_size::big:
                side = m / 10, width = m / 100;
                break;
        }
        if (!draw_network(*input_maps_[j], info, side, width)) return false;
    }
    // Comes after the last append, since symbols can reach beyond the maps' own boxes.
    drawing->update_bounds();
    return true;
}

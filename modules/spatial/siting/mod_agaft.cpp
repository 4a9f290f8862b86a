/*
 * Runs the site simulation on top of a potential analysis. compute() drops the old results, takes
 * the site map and the grid from the two parents, sums the inputs around each point and stores one
 * record per site in sites_. draw() and build_site_legend() then turn these records into circles,
 * symbols and legend texts, and both index settings_ by site, so it must first be brought to the
 * length of sites_. Parameters travel through a data tree: save_parameters() also writes the last
 * run's results, which load_parameters() leaves unread.
 */
#include "modules/spatial/siting/mod_agaft.h"

#include <algorithm>
#include <cmath>
#include <new>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/varc.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vpoint.h"
#include "modules/area/prj/legend_tree.h"
#include "modules/area/prj/symbol_library.h"
#include "modules/spatial/potential/mod_agbef.h"
#include "modules/spatial/siting/site_sums.h"

namespace {

// Goes by the type alone, while the run takes its list from summable_inputs(), which is given the
// grid as well. An input of one of these types that is not in that list is still saved with a
// "dad_sum", namely the starting value that compute_sites() never added to.
bool agaft_summable(tq_agbef_type type) { return type == tq_agbef_type::absolute || type == tq_agbef_type::simulation; }

// A circle around `centre`, stroked in the fill's colour.
kel_owned<kel_varc> agaft_circle(const kel_vector& centre, double radius, double width, const kel_gfill& fill) {
    // Null when the arc cannot be made or refuses its angles or radii; draw() then fails as a
    // whole.
    kel_owned<kel_varc> arc = kel_make<kel_varc>();
    if (!arc || !arc->set_angles(0, 360) || !arc->set_radii(radius, radius)) return nullptr;
    arc->move_centre_to(centre);
    // A fill may come without a colour; pure red stands in, so the outline has a colour in either
    // case.
    arc->set_stroke_color(fill.color ? fill.color : kel_color_pool_get_rgb(255, 0, 0));
    arc->set_thickness(width);
    // Left without a fill, the circle does not cover the potential and the sites inside it.
    arc->remove_fill_color();
    arc->update_bounds();
    return arc;
}

}  // namespace

tq_mod_agaft::tq_mod_agaft(dg_mod_group* group) : tq_mod_prj(group) {
    set_codes(dg_family::representation, dg_module_type::site_simulation);
    // A constructor has no result to return, so a name that could not be set is told through
    // `valid`.
    if (!set_name(kel_message_text("mod_agaft_key"))) valid = false;
}

tq_mod_agaft::~tq_mod_agaft() = default;

void tq_mod_agaft::declare_ports() {
    tq_mod_prj::declare_ports();
    set_port_counts(dg_data_type::drawing, 1, 0);
    set_port_counts(dg_data_type::map, 1, 0);
    // Lower and upper limit are both 2: together with the two counts above, this asks for one
    // drawing and one map.
    set_input_totals(2, 2);
}

bool tq_mod_agaft::accepts_parent(dg_mod_gen* m) {
    if (!tq_mod_prj::accepts_parent(m)) return false;
    // compute_sites() casts the drawing's module to tq_mod_agbef, so a drawing of another kind is
    // turned away here, before a run could fail on it. For other data types the base class's
    // answer stands.
    if (m->output_type() == dg_data_type::drawing) return m->type() == dg_module_type::potential_analysis;
    return true;
}

// infos_, the map sizes and the parameters stay as they are. compute_sites() therefore resets the
// infos and sizes itself at its start.
void tq_mod_agaft::clear_results() {
    tq_mod_prj::clear_results();
    sites_.clear();
}

// The search ends at the first parent that gives a drawing. If that parent is no tq_mod_agbef the
// result is null, and later parents are not tried.
tq_mod_agbef* tq_mod_agaft::find_potential_parent() const {
    for (tq_mod_gen* parent : parent_modules())
        if (parent->output_type() == dg_data_type::drawing) return dynamic_cast<tq_mod_agbef*>(parent);
    return nullptr;
}

// ---- parameters

kel_data_tree* tq_mod_agaft::save_parameters() {
    // `root` owns the tree until the release() at the end, so an early return frees whatever was
    // built so far and the caller gets a whole tree or null.
    kel_owned<kel_data_tree> root(tq_mod_prj::save_parameters());
    if (!root) return nullptr;
    const kel_string objective_name(objective_data_.c_str());
    if (!root->set_child_integer("option", static_cast<std::int32_t>(option_)) ||
        !root->set_child_double("distance_val", distance_) ||
        !root->set_child_string("objective_data", &objective_name) ||
        !root->set_child_double("objective_val", objective_))
        return nullptr;
    kel_data_tree* list = tq_tree_put_list(root.get(), "sites_settings", kel_dt_untyped_list);
    if (!list) return nullptr;
    for (const tq_agaft_site_settings& s : settings_) {
        kel_data_tree* node = tq_tree_append_node(list, "site_set", kel_dt_untyped_list);
        // valid() is asked before the two fills are handed to the tree further down.
        if (!node || !s.valid()) return nullptr;
        const kel_string symbol(s.symbol.c_str());
        kel_data_tree* circle = nullptr;
        kel_data_tree* shadow = nullptr;
        if (!node->set_child_string("symbol", &symbol) ||
            !node->set_child_integer("size", static_cast<std::int32_t>(s.size)) ||
            !(circle = node->child_for("circle_color")) || !circle->set_fill(s.circle_fill.get()) ||
            !(shadow = node->child_for("circle_shadow")) || !shadow->set_fill(s.shadow_fill.get()))
            return nullptr;
    }
    kel_data_tree* site_list = tq_tree_put_list(root.get(), "site_info_list", kel_dt_untyped_list);
    if (!site_list) return nullptr;
    for (const auto& site : sites_)
        if (!site->to_tree(site_list)) return nullptr;
    kel_data_tree* dads = tq_tree_put_list(root.get(), "data_dads_infos", kel_dt_untyped_list);
    if (!dads) return nullptr;
    for (const tq_agaft_named_info& item : infos_) {
        kel_data_tree* node = tq_tree_append_node(dads, "dad_info", kel_dt_untyped_list);
        const kel_string name(item.name.c_str());
        if (!node || !node->set_child_string("dad_name", &name) ||
            !node->set_child_integer("dad_type", static_cast<std::int32_t>(item.info.type)))
            return nullptr;
        // The key is left out for other types, so a reader must expect a "dad_info" without it.
        if (agaft_summable(item.info.type) && !node->set_child_double("dad_sum", item.info.sum)) return nullptr;
    }
    if (!root->set_child_double("dad_map_width", map_width_) || !root->set_child_double("dad_map_height", map_height_))
        return nullptr;
    return root.release();
}

// Only a null tree gives false. A missing key leaves its member at the present value, except for
// the settings: they are emptied first, so a tree without "sites_settings" ends with none and the
// next run fills in defaults.
bool tq_mod_agaft::load_parameters(kel_data_tree* tree) {
    if (!tree) return false;
    (void)tq_mod_prj::load_parameters(tree);
    settings_.clear();
    if (const kel_data_tree* n = kel_dt_typed_child(tree, "option", kel_dt_integer)) {
        // Any option but the objective draws at the distance.
        option_ = n->get_integer() == 1 ? tq_agaft_option::objective : tq_agaft_option::distance;
    }
    if (const kel_data_tree* n = kel_dt_typed_child(tree, "distance_val", kel_dt_double)) distance_ = n->get_double();
    if (const kel_data_tree* n = kel_dt_typed_child(tree, "objective_data", kel_dt_string))
        if (const kel_string* text = n->string_value()) objective_data_ = text->to_utf8();
    if (const kel_data_tree* n = kel_dt_typed_child(tree, "objective_val", kel_dt_double)) objective_ = n->get_double();
    const kel_data_tree* list = kel_dt_typed_child(tree, "sites_settings", kel_dt_untyped_list);
    if (!list) return true;
    // Children are numbered from 1, hence the loop up to and including child_count().
    for (std::uint32_t i = 1; i <= list->child_count(); ++i) {
        const kel_data_tree* node = list->child_at(i);
        // A child of another type is skipped without leaving a gap: if the second of three is
        // skipped, the third becomes the entry of the second site.
        if (!node || !node->is_type(kel_dt_untyped_list)) continue;
        tq_agaft_site_settings s;
        if (!s.valid()) return true;
        if (const kel_data_tree* n = kel_dt_typed_child(node, "symbol", kel_dt_string))
            if (kel_owned<kel_string> file = tq_symbol_library_file_name(n->string_value())) s.symbol = file->to_utf8();
        if (const kel_data_tree* n = kel_dt_typed_child(node, "size", kel_dt_integer)) {
            // Checked before the cast, because another number would match no case in draw() and
            // leave the symbol's side at 0. A refused number keeps the default size.
            const std::int32_t size = n->get_integer();
            if (size >= 0 && size <= 2) s.size = static_cast<tq_agaft_size>(size);
        }
        if (const kel_data_tree* n = kel_dt_typed_child(node, "circle_color", kel_dt_fill))
            if (const kel_gfill* f = n->fill_value()) (void)s.circle_fill->assign(f);
        if (const kel_data_tree* n = kel_dt_typed_child(node, "circle_shadow", kel_dt_fill))
            if (const kel_gfill* f = n->fill_value()) (void)s.shadow_fill->assign(f);
        settings_.push_back(std::move(s));
    }
    return true;
}

// ---- the run

bool tq_mod_agaft::compute() {
    // The run's vectors, strings and make_unique() calls throw when memory runs out; here that
    // becomes an ordinary false.
    try {
        return compute_sites();
    } catch (const std::bad_alloc&) {
        // The exception may have come between two sites, with part of the results already stored.
        clear_results();
        return false;
    }
}

// Bad inputs leave through fail(), which adds the error message. A stop request, or a site,
// drawing or legend that cannot be built, returns false without adding one.
bool tq_mod_agaft::compute_sites() {
    progress = 0;
    clear_results();
    infos_.clear();
    map_width_ = map_height_ = 0.0;
    const auto fail = [this] {
        add_error("err_mod_input_not_set");
        return false;
    };

    // The site map and the potential analysis, with what can be summed.
    const kel_vect_list* site_map = nullptr;
    tq_mod_agbef* potential = nullptr;
    // Noted rather than returned at once, so the loop still visits the other parent and the error
    // is added once, after it.
    bool failed = false;
    for (tq_mod_gen* parent : parent_modules()) {
        const tq_results_view in = parent->results();
        if (parent->output_type() == dg_data_type::map) {
            site_map = in.map().list();
            if (!site_map || !in.entities().filled()) {
                failed = true;
                continue;
            }
            // The site map is passed on as this module's own output: the same list and entities,
            // not copies. The casts only drop the const that the view puts on them.
            output_map = const_cast<kel_vect_list*>(site_map);
            output_entities = const_cast<kel_list*>(in.entities().list());
        } else if (parent->output_type() == dg_data_type::drawing) {
            potential = dynamic_cast<tq_mod_agbef*>(parent);
            if (!potential || !in.map().list()) failed = true;
        }
    }
    if (failed || !site_map || !potential) return fail();

    // Read after the loop on purpose: asking for the map there may run the potential analysis, and
    // its grid and infos come from that run.
    const tq_potential_grid& grid = potential->grid();
    std::vector<tq_agbef_type> types;
    for (const tq_agbef_named_info& item : potential->current_infos()) types.push_back(item.info.type);
    // Holds positions in the input order of the potential analysis. The same positions index
    // `types`, infos_ and the grid's totals, so none of these may be sorted or filtered.
    const std::vector<std::uint32_t> summable = summable_inputs(grid, types);
    std::uint32_t position = 0;
    // Parents and infos are walked in step, the nth parent belonging to the nth info. Parents
    // beyond the last info are ignored.
    for (tq_mod_gen* parent : potential->parent_modules()) {
        if (position >= potential->current_infos().size()) break;
        tq_agaft_named_info item{potential->current_infos()[position].name, {}};
        item.info.type = types[position];
        if (std::find(summable.begin(), summable.end(), position) != summable.end()) {
            const tq_values_view values = parent->results().values();
            const std::span<const std::uint8_t> flags = values.flags();
            // A value counts only if it has a flag and that flag is 0. Values 5, 7 and 9 with
            // flags 0, 1 and 0 add up to 14.
            for (std::uint32_t i = 0; i < values.size(); ++i)
                if (i < flags.size() && flags[i] == 0) item.info.sum += values[i];
        }
        infos_.push_back(std::move(item));
        ++position;
    }
    if (const kel_vect_list* data = potential->data_map()) {
        map_width_ = data->bounds.width();
        map_height_ = data->bounds.height();
    }

    // Only points make sites.
    if (site_map->count() == 0) return fail();
    // The static_cast to kel_vpoint in the site loop relies on this test; the type is not asked
    // again there.
    for (const kel_vect_object* object : *site_map)
        if (!object || !object->is_point()) return fail();

    // The objective: an absolute input with a total above 0, else the
    // distance for every site.
    std::uint32_t objective_input = 0;
    {
        // Inputs are found by name, so the first one wins if two share it.
        const auto named = std::find_if(infos_.begin(), infos_.end(),
                                        [this](const tq_agaft_named_info& i) { return i.name == objective_data_; });
        const bool absolute = named != infos_.end() && named->info.type == tq_agbef_type::absolute;
        // Without a match this equals infos_.size(). That index is not used: `absolute` is then
        // false, and the option falls back to the distance.
        objective_input = static_cast<std::uint32_t>(named - infos_.begin());
        const bool empty_total =
            absolute && !(objective_input < grid.total().size() && grid.total()[objective_input] > 0);
        // Tested whatever the option is, so an unusable name is emptied even when the distance was
        // chosen. The members themselves change, and a later save writes the new state.
        if (!absolute || empty_total) {
            // The note quotes the name, so it has to come before the clear() below.
            if (empty_total) notes().add_detail_line("tqagaft_objective_total_zero", objective_data_.c_str());
            option_ = tq_agaft_option::distance;
            objective_data_.clear();
        }
    }
    if (summable.empty()) return fail();

    // Measured on the potential's drawing, unlike map_width_ and map_height_, which come from its
    // data map. This extent goes into the radius estimate and sets the size of symbols and legend.
    const kel_vect_list* drawing = potential->map_drawing();
    const kel_bounds box = drawing ? drawing->bounds : kel_bounds();
    const tq_siting_extent extent{box.width(), box.height()};
    // A distance read from a document may be no usable radius: no circle
    // then, rather than a failed drawing.
    const double distance = std::isfinite(distance_) && distance_ > 0 ? distance_ : 0.0;
    for (kel_vect_object* object : *site_map) {
        // Asked once per site, so a stop takes effect between two sites.
        if (is_stop_requested()) return false;
        auto site = std::make_unique<kel_agaft_info>();
        if (!site->set_point(*static_cast<const kel_vpoint*>(object))) return false;
        const kel_vector at = object->get_centroid();
        // Set first for both options. With the objective, a site for which no radius is found gets
        // the distance as well: at a distance of 500, an empty estimate gives 500.
        site->radius = distance;
        if (option_ == tq_agaft_option::objective)
            site->radius = objective_radius(grid, at, objective_, objective_input, extent).value_or(distance);
        const std::vector<double> sums = sums_within_radius(grid, at, site->radius, summable);
        // sums[i] belongs to the input at summable[i], not to input i. With summable = {0, 2}, the
        // second sum carries the name of infos_[2].
        for (std::size_t i = 0; i < sums.size(); ++i) site->data.push_back({infos_[summable[i]].name, sums[i]});
        sites_.push_back(std::move(site));
    }

    // The settings follow the sites: the first ones keep their places.
    while (settings_.size() > sites_.size()) settings_.pop_back();
    // With 3 loaded entries and 5 sites, entries 0 to 2 stay and two default ones are added.
    while (settings_.size() < sites_.size()) {
        settings_.emplace_back();
        // An entry whose fills could not be made is treated like any other lack of memory:
        // compute() catches this.
        if (!settings_.back().valid()) throw std::bad_alloc();
    }
    // A drawing of 400 x 300 gives 400: a medium symbol is then fitted to 20, a legend symbol is
    // 10 square and the legend text 6.8 high.
    const double e = std::max(extent.width, extent.height);
    if (!draw(e) || !build_site_legend(e)) {
        clear_results();
        return false;
    }
    progress = 100;
    return true;
}

// ---- the drawing

kel_owned<kel_vgroup> tq_mod_agaft::make_site_symbol(std::size_t index, double side) const {
    const tq_agaft_site_settings& s = settings_[index];
    kel_owned<kel_vgroup> symbol;
    if (!s.symbol.empty()) {
        const kel_string name(s.symbol.c_str());
        kel_owned<kel_path> folder(tq_symbol_library_folder());
        if (kel_owned<kel_path> file = tq_symbol_library_find(folder.get(), &name))
            symbol.reset(make_image_symbol(file.get()));
    }
    // Reached for an empty name, a file that is not found and a picture that yields no symbol, so
    // a lost picture does not fail the run. Failing to make the built-in symbol does.
    if (!symbol) {
        symbol.reset(make_builtin_symbol(0));
        if (!symbol) return nullptr;
        symbol->set_thickness(0);
        symbol->set_stroke_color(kel_color_pool_get_rgb(0, 0, 0));
        symbol->set_fill_color(kel_color_pool_get_rgb(0, 143, 0));
    }
    // A side of 0 keeps the symbol's own size; the legend asks for that and sets the size itself.
    if (side > 0) symbol->fit_size_centred(side, side);
    const kel_vpoint* point = sites_[index]->point();
    kel_vect_object* original = const_cast<kel_vpoint*>(point);
    // Moved after the sizing, so that the final shape is the one centred on the site.
    symbol->move_centre_to(original->get_centroid());
    // The symbol takes over the point's id and name, and so still tells in the drawing which site
    // it stands for.
    if (const kel_gid* id = point->get_id()) symbol->set_id(id->text);
    if (const kel_gname* name = point->get_name()) symbol->set_name(name->text);
    return symbol;
}

bool tq_mod_agaft::draw(double extent) {
    kel_vect_list* drawing = map_drawing();
    if (!drawing) return false;
    for (std::size_t i = 0; i < sites_.size(); ++i) {
        // Stays 0 only for a size outside the three cases, which loading keeps out.
        double side = 0;
        switch (settings_[i].size) {
            case tq_agaft_size::small:
                side = extent / 40;
                break;
            case tq_agaft_size::medium:
                side = extent / 20;
                break;
            case tq_agaft_size::big:
                side = extent / 10;
                break;
        }
        kel_owned<kel_vgroup> symbol = make_site_symbol(i, side);
        if (!symbol) return false;
        // The symbol was centred on the site.
        const kel_vector centre = const_cast<kel_vpoint*>(sites_[i]->point())->get_centroid();
        // With r = 100 and strokes centred on their circles, the shadow covers 94.5 to 99.5 and
        // the circle 97.5 to 102.5. They overlap, and 3 units of shadow stay visible on the inner
        // side.
        const double r = sites_[i]->radius;
        kel_owned<kel_varc> shadow = agaft_circle(centre, 0.97 * r, 0.05 * r, *settings_[i].shadow_fill);
        kel_owned<kel_varc> circle = agaft_circle(centre, r, 0.05 * r, *settings_[i].circle_fill);
        if (!shadow || !circle) return false;
        // Appended in the order shadow, circle, symbol. Each object is released just before its
        // own append, so when one fails, those not yet released are still freed by their owners
        // here.
        if (!drawing->append_or_discard(shadow.release()) || !drawing->append_or_discard(circle.release()) ||
            !drawing->append_or_discard(symbol.release()))
            return false;
    }
    // Once for the whole drawing, after the last circle has gone in.
    drawing->update_bounds();
    return true;
}

bool tq_mod_agaft::build_site_legend(double extent) {
    // Without this, a second run would add its element beside the old one.
    clear_legend();
    kel_data_tree* element = tq_legend_add_element(legend_tree(), "agency_after");
    kel_owned<kel_gstroke> black = kel_make<kel_gstroke>();
    kel_data_tree* text_color = nullptr;
    // The two lists and the text settings are put in place before the loop that adds the symbols
    // and texts.
    if (!element || !black || !tq_tree_put_list(element, "symb_pos", kel_dt_integer_list) ||
        !tq_tree_put_list(element, "strings", kel_dt_string_list) || !(text_color = element->child_for("text_color")) ||
        !text_color->set_stroke(black.get()) || !element->set_child_boolean("right_pos", 1) ||
        !element->set_child_boolean("back_square", 1) || !element->set_child_double("height", extent * 1.7 / 100))
        return false;
    const double side = extent / 40;
    for (std::size_t i = 0; i < sites_.size(); ++i) {
        kel_owned<kel_vgroup> symbol = make_site_symbol(i, 0);
        kel_owned<kel_string> text = site_text(*sites_[i]);
        if (!symbol || !text) return false;
        symbol->set_size_centred(side, side);
        // Symbol and text go in as a pair, in site order, so the nth text explains the nth symbol.
        // The symbol is handed over, while the text stays owned here.
        if (!tq_legend_add_symbol(element, legend_graphics(), symbol.release()) ||
            !tq_legend_add_text(element, text.get()))
            return false;
    }
    return true;
}

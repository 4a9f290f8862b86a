/*
 * Answers what a module code stands for from a constant table, and builds modules and parameter
 * panels through makers registered at run time. Each request reduces its family and type to one
 * key, which serves both the table search and the two maker maps, so a maker registered under one
 * type of a typeless family is found under any other. The table decides what may be registered;
 * the maps decide what can be built. Registration therefore has to come before the first request
 * for a module or a panel, while names need the table alone.
 */
#include "engine/factory/module_factory.h"

#include <iterator>

#include "base/text/error.h"
#include "base/text/intern.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "engine/module/mod_gen.h"

namespace {

// Every module code the program knows. In the families other than 103 and
// 104 the type is 0 and stands for any type.
constexpr tq_module_code module_codes[] = {
    {dg_family::map, dg_module_type::none, "mod_map_key", true, true},
    {dg_family::data, dg_module_type::none, "mod_dat_key", true, true},
    {dg_family::processing, dg_module_type::calculator, "mod_calc_key", true, true},
    {dg_family::processing, dg_module_type::quantization, "mod_quant_key", true, true},
    {dg_family::processing, dg_module_type::regression, "mod_regress_key", true, true},
    {dg_family::processing, dg_module_type::square_grid, "mod_square_key", true, true},
    {dg_family::processing, dg_module_type::length, "mod_length_key", true, false},
    {dg_family::processing, dg_module_type::surface, "mod_surface_key", true, false},
    {dg_family::processing, dg_module_type::minimum_distance, "mod_mindist_key", true, true},
    {dg_family::processing, dg_module_type::polarisation, "mod_polar_key", true, true},
    {dg_family::processing, dg_module_type::isolines, "mod_isolin_key", true, true},
    {dg_family::processing, dg_module_type::intersection, "mod_inters_key", true, true},
    {dg_family::processing, dg_module_type::bertin_matrix, "mod_bertin_key", true, true},
    {dg_family::processing, dg_module_type::box_whiskers, "mod_bw_key", true, true},
    {dg_family::processing, dg_module_type::filter, "mod_filter_key", true, true},
    {dg_family::processing, dg_module_type::zone_union, "mod_union_key", true, false},
    {dg_family::processing, dg_module_type::aggregation, "mod_agreg_key", true, true},
    {dg_family::processing, dg_module_type::correspondence_analysis, "mod_afc_key", true, true},
    {dg_family::processing, dg_module_type::inclusion, "mod_inclus_key", true, true},
    {dg_family::processing, dg_module_type::principal_components, "mod_acp_key", true, true},
    {dg_family::processing, dg_module_type::surface_grouping, "mod_groupsurf_key", true, true},
    {dg_family::processing, dg_module_type::triangle_diagram, "mod_triangle_key", true, true},
    {dg_family::processing, dg_module_type::matrix_operations, "mod_matope_key", true, true},
    {dg_family::processing, dg_module_type::clustering, "mod_cah_key", true, true},
    {dg_family::processing, dg_module_type::colouring, "mod_color_key", true, true},
    {dg_family::processing, dg_module_type::sector_grouping, "mod_weight_key", true, true},
    {dg_family::processing, dg_module_type::pole_selection, "mod_select_key", true, true},
    {dg_family::processing, dg_module_type::flying_distance, "mod_flydist_key", true, true},
    {dg_family::processing, dg_module_type::winner, "mod_winner_key", true, false},
    {dg_family::processing, dg_module_type::trade_areas, "mod_trade_key", true, true},
    {dg_family::representation, dg_module_type::symbols, "mod_symb_key", true, true},
    {dg_family::representation, dg_module_type::fill, "mod_fill_key", true, true},
    {dg_family::representation, dg_module_type::outlines, "mod_dress_key", true, true},
    {dg_family::representation, dg_module_type::background_image, "mod_bkimage_key", true, true},
    {dg_family::representation, dg_module_type::portions, "mod_port_key", true, true},
    {dg_family::representation, dg_module_type::histograms, "mod_hist_key", true, true},
    {dg_family::representation, dg_module_type::flows, "mod_flow_key", true, true},
    {dg_family::representation, dg_module_type::values, "mod_value_key", true, true},
    {dg_family::representation, dg_module_type::pies, "mod_pie_key", true, true},
    {dg_family::representation, dg_module_type::vectors, "mod_vect_key", true, true},
    {dg_family::representation, dg_module_type::elevation, "mod_3d_key", true, true},
    {dg_family::representation, dg_module_type::clouds, "mod_cloud_key", true, true},
    {dg_family::representation, dg_module_type::qualitative_symbols, "mod_symbqual_key", true, true},
    {dg_family::representation, dg_module_type::cartogram, "mod_cartog_key", true, true},
    {dg_family::representation, dg_module_type::sea_urchins, "mod_seaurchin_key", true, true},
    {dg_family::representation, dg_module_type::potential_analysis, "mod_agbef_key", true, true},
    {dg_family::representation, dg_module_type::site_simulation, "mod_agaft_key", true, true},
    {dg_family::page, dg_module_type::none, "mod_draw_key", true, true},
    {dg_family::projection_test, dg_module_type::none, "mod_test_proj_key", false, false},
    {dg_family::map_archive, dg_module_type::none, "mod_mapcdrom_key", false, false},
    {dg_family::data_archive, dg_module_type::none, "mod_datcdrom_key", false, false},
    {dg_family::partner_map, dg_module_type::none, "mod_mapstar_key", true, false},
    {dg_family::partner_data, dg_module_type::none, "mod_datstar_key", true, true},
};

// The two families whose rows differ by type. Typed rows added for another family would also need
// that family here, or key_of folds their type to none and the search never matches them.
bool type_matters(dg_family family) { return family == dg_family::processing || family == dg_family::representation; }

}  // namespace

// Folds a code to its lookup form: (map, filter) becomes (map, none), while (processing, filter)
// stays as it is. Search, registration and creation must all go through it, since a raw pair would
// miss what was stored under the folded one.
std::pair<dg_family, dg_module_type> tq_mod_builder::key_of(dg_family family, dg_module_type type) {
    return {family, type_matters(family) ? type : dg_module_type::none};
}

// Walks the table from the top and returns the first match, so a second row with the same code
// could never be reached. The result points into the constant table: it stays good for the whole
// run and must not be deleted. A processing or representation code with type none matches no row
// and gives null.
const tq_module_code* tq_mod_builder::find_code(dg_family family, dg_module_type type) {
    const auto key = key_of(family, type);
    for (const tq_module_code& code : module_codes)
        if (code.family == key.first && code.type == key.second) return &code;
    return nullptr;
}

// The table is asked before the map is touched, so a refused call leaves an earlier maker in
// place. The projection_test, map_archive and data_archive rows have no class and are refused here
// even with a good maker.
bool tq_mod_builder::register_module(dg_family family, dg_module_type type, tq_module_maker maker) {
    const tq_module_code* code = find_code(family, type);
    if (!code || !code->has_class || !maker) return false;
    // Assignment through the index overwrites an existing entry; insert would silently keep the
    // old maker.
    makers_[key_of(family, type)] = maker;
    return true;
}

bool tq_mod_builder::is_available(dg_family family, dg_module_type type) const {
    return makers_.find(key_of(family, type)) != makers_.end();
}

// Looks at the panel flag alone, so a panel may be registered before its module class, or without
// it. The surface and length modules, for instance, are refused because their rows have no panel.
bool tq_mod_builder::register_panel(dg_family family, dg_module_type type, tq_panel_maker maker) {
    if (!has_parameter_panel(family, type) || !maker) return false;
    panel_makers_[key_of(family, type)] = maker;
    return true;
}

// The code is read from the module itself, so the caller cannot ask for a panel of another kind.
// Nothing is done to the frame before the maker runs, which is what leaves it untouched when no
// panel is registered.
dg_panel* tq_mod_builder::create_param_dialog(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) {
    if (!frame || !module) return nullptr;
    const auto found = panel_makers_.find(key_of(module->family(), module->type()));
    if (found == panel_makers_.end()) return nullptr;
    return found->second(frame, module, icon);
}

// A request passes three gates: a table row with a class, a registered maker, and a module that
// comes through its own construction. Only the second gate writes to the report here; failures at
// the other two show as a plain null.
dg_mod_gen* tq_mod_builder::create_module(dg_family family, dg_module_type type, dg_mod_group* group,
                                          kel_error* report) {
    const tq_module_code* code = find_code(family, type);
    if (!code || !code->has_class) return nullptr;
    const auto found = makers_.find(key_of(family, type));
    if (found == makers_.end()) {
        if (report)
            report->add_detail_line("err_mod_not_available", kel_message_text(code->name_key), dg_code(family),
                                    dg_code(type));
        return nullptr;
    }
    dg_mod_gen* module = found->second(group);
    // The maker gives null when memory runs out, so this test has to come before the fields are
    // read.
    if (!module) return nullptr;
    // The order counts: on_constructed is the second construction step and runs only on a module
    // that the first one left valid.
    if (!module->valid || !module->on_constructed()) {
        // With a group, the module may already stand in the group's list, so it has to be deleted
        // here and not just forgotten.
        kel_object::discard(module);
        return nullptr;
    }
    return module;
}

// Needs no registered maker, so a code that is only named, such as map_archive, still gets its
// key.
const kel_string* tq_mod_builder::module_name_key(dg_family family, dg_module_type type) {
    const tq_module_code* code = find_code(family, type);
    return code ? kel_intern_string(code->name_key) : nullptr;
}

const kel_string* tq_mod_builder::module_name(dg_family family, dg_module_type type) {
    const tq_module_code* code = find_code(family, type);
    return code ? kel_message_text(code->name_key) : nullptr;
}

bool tq_mod_builder::has_parameter_panel(dg_family family, dg_module_type type) {
    const tq_module_code* code = find_code(family, type);
    return code && code->has_panel;
}

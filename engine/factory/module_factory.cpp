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
    {101, 0, "mod_map_key", true, true},         {102, 0, "mod_dat_key", true, true},
    {103, 501, "mod_calc_key", true, true},      {103, 502, "mod_quant_key", true, true},
    {103, 503, "mod_regress_key", true, true},   {103, 504, "mod_square_key", true, true},
    {103, 505, "mod_length_key", true, false},   {103, 506, "mod_surface_key", true, false},
    {103, 507, "mod_mindist_key", true, true},   {103, 508, "mod_polar_key", true, true},
    {103, 510, "mod_isolin_key", true, true},    {103, 511, "mod_inters_key", true, true},
    {103, 512, "mod_bertin_key", true, true},    {103, 513, "mod_bw_key", true, true},
    {103, 514, "mod_filter_key", true, true},    {103, 515, "mod_union_key", true, false},
    {103, 517, "mod_agreg_key", true, true},     {103, 518, "mod_afc_key", true, true},
    {103, 519, "mod_inclus_key", true, true},    {103, 520, "mod_acp_key", true, true},
    {103, 521, "mod_groupsurf_key", true, true}, {103, 522, "mod_triangle_key", true, true},
    {103, 526, "mod_matope_key", true, true},    {103, 527, "mod_cah_key", true, true},
    {103, 528, "mod_color_key", true, true},     {103, 529, "mod_weight_key", true, true},
    {103, 530, "mod_select_key", true, true},    {103, 531, "mod_flydist_key", true, true},
    {103, 532, "mod_winner_key", true, false},   {103, 533, "mod_trade_key", true, true},
    {104, 601, "mod_symb_key", true, true},      {104, 602, "mod_fill_key", true, true},
    {104, 603, "mod_dress_key", true, true},     {104, 604, "mod_bkimage_key", true, true},
    {104, 605, "mod_port_key", true, true},      {104, 606, "mod_hist_key", true, true},
    {104, 607, "mod_flow_key", true, true},      {104, 608, "mod_value_key", true, true},
    {104, 609, "mod_pie_key", true, true},       {104, 610, "mod_vect_key", true, true},
    {104, 611, "mod_3d_key", true, true},        {104, 612, "mod_cloud_key", true, true},
    {104, 613, "mod_symbqual_key", true, true},  {104, 614, "mod_cartog_key", true, true},
    {104, 615, "mod_seaurchin_key", true, true}, {104, 616, "mod_agbef_key", true, true},
    {104, 617, "mod_agaft_key", true, true},     {105, 0, "mod_draw_key", true, true},
    {108, 0, "mod_test_proj_key", false, false}, {109, 0, "mod_mapcdrom_key", false, false},
    {110, 0, "mod_datcdrom_key", false, false},  {111, 0, "mod_mapstar_key", true, false},
    {112, 0, "mod_datstar_key", true, true},
};

bool type_matters(std::uint16_t family) { return family == dg_family_processing || family == dg_family_representation; }

}  // namespace

std::pair<std::uint16_t, std::uint16_t> tq_mod_builder::key_of(std::uint16_t family, std::uint16_t type) {
    return {family, type_matters(family) ? type : std::uint16_t{0}};
}

const tq_module_code* tq_mod_builder::find_code(std::uint16_t family, std::uint16_t type) {
    const auto key = key_of(family, type);
    for (const tq_module_code& code : module_codes)
        if (code.family == key.first && code.type == key.second) return &code;
    return nullptr;
}

bool tq_mod_builder::register_module(std::uint16_t family, std::uint16_t type, tq_module_maker maker) {
    const tq_module_code* code = find_code(family, type);
    if (!code || !code->has_class || !maker) return false;
    makers_[key_of(family, type)] = maker;
    return true;
}

bool tq_mod_builder::is_available(std::uint16_t family, std::uint16_t type) const {
    return makers_.find(key_of(family, type)) != makers_.end();
}

bool tq_mod_builder::register_panel(std::uint16_t family, std::uint16_t type, tq_panel_maker maker) {
    if (!has_parameter_panel(family, type) || !maker) return false;
    panel_makers_[key_of(family, type)] = maker;
    return true;
}

dg_panel* tq_mod_builder::create_param_dialog(dg_param* frame, dg_mod_gen* module, dg_diagicon* icon) {
    if (!frame || !module) return nullptr;
    const auto found = panel_makers_.find(key_of(module->family(), module->type()));
    if (found == panel_makers_.end()) return nullptr;
    return found->second(frame, module, icon);
}

dg_mod_gen* tq_mod_builder::create_module(std::uint16_t family, std::uint16_t type, dg_mod_group* group,
                                          kel_error* report) {
    const tq_module_code* code = find_code(family, type);
    if (!code || !code->has_class) return nullptr;
    const auto found = makers_.find(key_of(family, type));
    if (found == makers_.end()) {
        if (report) report->add_detail_line("err_mod_not_available", kel_message_text(code->name_key), family, type);
        return nullptr;
    }
    dg_mod_gen* module = found->second(group);
    if (!module) return nullptr;
    if (!module->valid || !module->on_constructed()) {
        kel_object::discard(module);
        return nullptr;
    }
    return module;
}

const kel_string* tq_mod_builder::module_name_key(std::uint16_t family, std::uint16_t type) {
    const tq_module_code* code = find_code(family, type);
    return code ? kel_intern_string(code->name_key) : nullptr;
}

const kel_string* tq_mod_builder::module_name(std::uint16_t family, std::uint16_t type) {
    const tq_module_code* code = find_code(family, type);
    return code ? kel_message_text(code->name_key) : nullptr;
}

bool tq_mod_builder::has_parameter_panel(std::uint16_t family, std::uint16_t type) {
    const tq_module_code* code = find_code(family, type);
    return code && code->has_panel;
}

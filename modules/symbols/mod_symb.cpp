#include "modules/symbols/mod_symb.h"

#include "base/containers/list_view.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/vgroup.h"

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
      symbol_template_(kel_make<kel_vgroup>()) {
    set_codes(dg_family::representation, dg_module_type::symbols);
    if (!lib_symbol_name_ || !symbol_text_ || !symbol_text_font_ || !fills_ || !stroke_ || !title_ || !text_color_ ||
        !caption_font_ || !prop_title_ || !symbol_template_ || !set_name(kel_message_text("mod_symb_key")) ||
        !title_->assign(get_name()) || !prop_title_->assign(get_name()))
        valid = false;
}

tq_mod_symb::~tq_mod_symb() { clear_fills(); }

void tq_mod_symb::clear_fills() {
    if (fills_) kel_discard_items<kel_gfill>(fills_.get());
}

bool tq_mod_symb::append_fill(const kel_gfill& fill) {
    kel_owned<kel_gfill> copy = kel_make<kel_gfill>();
    if (!copy || !copy->assign(&fill) || !fills_ || !fills_->append(copy.get())) return false;
    (void)copy.release();
    return true;
}

kel_gfill* tq_mod_symb::fill_at(std::uint32_t position) const {
    return kel_list_view<kel_gfill>(fills_.get()).at(position);
}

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
    run_ = tq_symb_run();
}

bool tq_mod_symb::accepts_parent(dg_mod_gen* candidate) { return tq_mod_prj::accepts_parent(candidate); }

bool tq_mod_symb::compute() { return false; }

kel_data_tree* tq_mod_symb::save_parameters() { return tq_mod_prj::save_parameters(); }

bool tq_mod_symb::load_parameters(kel_data_tree* tree) { return tq_mod_prj::load_parameters(tree); }

const char* const* tq_mod_symb::icon_picture() { return nullptr; }

void tq_mod_symb::adapt_fill_list() {}

bool tq_mod_symb::check_image_file() { return false; }

void tq_mod_symb::set_image_path(const kel_path* path) { (void)path; }

kel_string* tq_mod_symb::format_class_interval(const kel_string* low, const kel_string* high, bool last) const {
    return tq_make_class_label(caption_text, low, high, last);
}

bool tq_mod_symb::compare_symbol_areas(const kel_vect_object* a, const kel_vect_object* b) {
    (void)a;
    (void)b;
    return false;
}

kel_path* tq_mod_symb::library_folder() { return nullptr; }

#include "modules/symbols/mod_symbqual.h"

#include "base/containers/list_view.h"
#include "base/containers/table.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"

tq_mod_symbqual::tq_mod_symbqual(dg_mod_group* group)
    : tq_mod_prj(group),
      library_folder_(tq_mod_symb::library_folder()),
      fills_(kel_make<kel_list>()),
      stroke_(kel_make<kel_gstroke>()),
      title_(kel_make<kel_string>()),
      text_color_(kel_make<kel_gstroke>()),
      caption_font_(kel_make<kel_string>(tq_default_font)) {
    set_codes(dg_family::representation, dg_module_type::qualitative_symbols);
    if (!fills_ || !stroke_ || !title_ || !text_color_ || !caption_font_ ||
        !set_name(kel_message_text("mod_symbqual_key")) || !title_->assign(get_name()))
        valid = false;
}

tq_mod_symbqual::~tq_mod_symbqual() { clear_fills(); }

void tq_mod_symbqual::clear_fills() {
    if (fills_) kel_discard_items<kel_gfill>(fills_.get());
}

bool tq_mod_symbqual::append_fill(const kel_gfill& fill) {
    kel_owned<kel_gfill> copy = kel_make<kel_gfill>();
    if (!copy || !copy->assign(&fill) || !fills_ || !fills_->append(copy.get())) return false;
    (void)copy.release();
    return true;
}

kel_gfill* tq_mod_symbqual::fill_at(std::uint32_t position) const {
    return kel_list_view<kel_gfill>(fills_.get()).at(position);
}

void tq_mod_symbqual::declare_ports() {
    tq_mod_prj::declare_ports();
    set_port_counts(dg_data_type::quantified, 0, 1);
    set_port_counts(dg_data_type::qualitative, 0, 1);
    set_port_counts(dg_data_type::map, 0, 1);
    set_input_totals(1, 1);
}

void tq_mod_symbqual::clear_results() {
    tq_mod_prj::clear_results();
    input_type = tq_symbqual_input::none;
    run_ = tq_symbqual_run();
}

bool tq_mod_symbqual::compute() {
    clear_results();
    return compute_symbols();
}

bool tq_mod_symbqual::compute_symbols() { return false; }

kel_data_tree* tq_mod_symbqual::save_parameters() { return tq_mod_prj::save_parameters(); }

bool tq_mod_symbqual::load_parameters(kel_data_tree* tree) { return tq_mod_prj::load_parameters(tree); }

void tq_mod_symbqual::build_legend() { clear_legend(); }

bool tq_mod_symbqual::export_web_map(const dg_mod_gen* view, kel_data_tree* module_tree, kel_data_tree* web_tree,
                                     tq_web_maps* maps, const kel_path* folder, std::uint16_t map_number,
                                     const kel_string* base_name) {
    return tq_mod_prj::export_web_map(view, module_tree, web_tree, maps, folder, map_number, base_name);
}

void tq_mod_symbqual::adapt_class_lists() {}

void tq_mod_symbqual::adapt_class_fills() {}

kel_string* tq_mod_symbqual::format_class_interval(const kel_string* low, const kel_string* high, bool last) const {
    return tq_make_class_label(caption_text, low, high, last);
}

void tq_mod_symbqual::list_library() {}

std::uint32_t tq_mod_symbqual::library_count() const { return listing_ ? listing_->count() : 0; }

const kel_path* tq_mod_symbqual::library_entry(std::uint32_t position) const {
    if (!listing_ || position < 1 || position > listing_->count()) return nullptr;
    return static_cast<const kel_path*>(listing_->get(position));
}

const char* const* tq_mod_symbqual::icon_picture() {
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

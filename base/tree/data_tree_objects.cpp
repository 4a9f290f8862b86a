// Values of the object types written as generated sub-nodes one level
// below their node, and built back from those sub-nodes when read.
#include <charconv>
#include <cstdlib>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/system/date.h"
#include "base/text/error.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "base/tree/data_tree_internal.h"

using kel_dt_detail::raise;
using kel_dt_detail::write_temporary;

namespace {

// A fresh temporary node of that name; null when out of memory.
kel_data_tree* temp(const char* name) {
    kel_data_tree* n = kel_create<kel_data_tree>();
    if (n) n->set_name(name);
    return n;
}

kel_data_tree* temp_integer(const char* name, std::int32_t v) {
    kel_data_tree* n = temp(name);
    if (n) n->set_integer(v);
    return n;
}

kel_data_tree* temp_double(const char* name, double v) {
    kel_data_tree* n = temp(name);
    if (n) n->set_double(v);
    return n;
}

kel_data_tree* temp_boolean(const char* name, std::uint8_t v) {
    kel_data_tree* n = temp(name);
    if (n) n->set_boolean(v);
    return n;
}

kel_data_tree* temp_vector(const char* name, const kel_vector& v) {
    kel_data_tree* n = temp(name);
    if (n && !n->set_vector(v)) n = (kel_object::discard(n), nullptr);
    return n;
}

kel_data_tree* temp_hatch(const char* name, const kel_ghatch* h) {
    kel_data_tree* n = temp(name);
    if (n && !n->set_hatch(h)) n = (kel_object::discard(n), nullptr);
    return n;
}

kel_data_tree* temp_dash(const char* name, const kel_gdash* d) {
    kel_data_tree* n = temp(name);
    if (n && !n->set_dash(d)) n = (kel_object::discard(n), nullptr);
    return n;
}

// The double whose shortest text is the shortest text of the float, so
// that a length such as 0.1f is written "0.1" and read back as 0.1f.
double widen(float f) {
    char text[64];
    const std::to_chars_result r = std::to_chars(text, text + sizeof text - 1, f);
    if (r.ec != std::errc()) return f;
    *r.ptr = 0;
    return std::strtod(text, nullptr);
}

// A "double_list" of the lengths, entries named "?".
kel_data_tree* temp_float_list(const char* name, const kel_list* lengths) {
    kel_data_tree* n = temp(name);
    if (!n) return nullptr;
    n->set_list_type(kel_dt_double_list);
    const std::uint32_t count = lengths ? lengths->count() : 0;
    kel_list_node* node = count ? lengths->first_node() : nullptr;
    for (std::uint32_t i = 0; i < count; ++i, node = lengths->next_node(node)) {
        kel_data_tree* entry = kel_create<kel_data_tree>();
        if (!entry || !entry->set_double(widen(kel_word_to_float(node->data))) || !n->add_child(entry)) {
            if (entry) kel_object::discard(entry);
            return (kel_object::discard(n), nullptr);
        }
    }
    return n;
}

kel_data_tree* temp_color(const char* name, kel_dt_type t, const kel_color* c) {
    kel_data_tree* n = temp(name);
    if (!n) return nullptr;
    bool ok;
    if (t == kel_dt_fill_color) {
        kel_gfill_color fc;
        fc.set_color(c);
        ok = n->set_fill_color(&fc);
    } else {
        kel_gstroke_color sc;
        sc.set_color(c);
        ok = n->set_stroke_color(&sc);
    }
    return ok ? n : (kel_object::discard(n), nullptr);
}

}  // namespace

bool kel_data_tree::write_object_lines(kel_list* lines, kel_error* error, std::int16_t at_level) {
    const auto sub = static_cast<std::int16_t>(at_level + 1);
    auto put = [&](kel_data_tree* node) { return write_temporary(node, sub, lines, error); };
    switch (type_index_) {
        case kel_dt_path:
            return write_path_lines(lines, error, at_level);
        case kel_dt_date: {
            const kel_global_date* d = date_value();
            if (!d) return false;
            return put(temp_integer("year", d->year)) && put(temp_integer("month", d->month)) &&
                   put(temp_integer("day", d->day)) && put(temp_integer("hour", d->hour)) &&
                   put(temp_integer("minute", d->minute)) && put(temp_integer("second", d->second));
        }
        case kel_dt_fill: {
            const kel_gfill* f = fill_value();
            if (!f) return false;
            return put(temp_color("fill_color", kel_dt_fill_color, f->color)) && put(temp_hatch("hatch", f)) &&
                   put(temp_boolean("has_hatch", f->has_hatch));
        }
        case kel_dt_stroke: {
            const kel_gstroke* s = stroke_value();
            if (!s) return false;
            return put(temp_color("stroke_color", kel_dt_stroke_color, s->color)) && put(temp_dash("dash", s)) &&
                   put(temp_boolean("has_dash", s->has_dash));
        }
        case kel_dt_fill_color:
        case kel_dt_stroke_color: {
            const kel_gfill_color* fc = fill_color_value();
            const kel_gstroke_color* sc = stroke_color_value();
            if (!fc && !sc) return false;
            const kel_color* c = fc ? fc->color : sc->color;
            if (!c) c = fc ? kel_color_white : kel_color_black;
            if (!c) return false;
            return put(temp_integer("red255", c->red)) && put(temp_integer("green255", c->green)) &&
                   put(temp_integer("blue255", c->blue)) && put(temp_integer("hue360", c->hue)) &&
                   put(temp_integer("light255", c->lightness)) && put(temp_integer("saturation255", c->saturation));
        }
        case kel_dt_hatch: {
            const kel_ghatch* h = hatch_value();
            if (!h) return false;
            return put(temp_double("angle1", h->angle1)) && put(temp_double("angle2", h->angle2)) &&
                   put(temp_float_list("desc_list1", h->desc_list1)) &&
                   put(temp_float_list("desc_list2", h->desc_list2)) && put(temp_boolean("is_weft", h->is_weft));
        }
        case kel_dt_dash: {
            const kel_gdash* d = dash_value();
            return d && put(temp_float_list("desc_list", d->desc_list));
        }
        case kel_dt_vector: {
            const kel_vector* v = vector_value();
            return v && put(temp_double("x_val", v->x)) && put(temp_double("y_val", v->y)) &&
                   put(temp_double("z_val", v->z));
        }
        case kel_dt_bounds: {
            const kel_bounds* b = bounds_value();
            return b && put(temp_vector("bottom_left", b->min)) && put(temp_vector("top_right", b->max));
        }
        case kel_dt_space: {
            const kel_space* s = space_value();
            return s && put(temp_vector("center2d", s->center2d)) && put(temp_vector("center3d", s->center3d)) &&
                   put(temp_double("teta", s->teta)) && put(temp_double("phi", s->phi)) &&
                   put(temp_double("ray", s->ray));
        }
        default:
            return true;
    }
}

// ---------------------------------------------------------------- reading

kel_data_tree* kel_data_tree::take_sub(const char* sub_name, kel_dt_type t, kel_error* error,
                                       std::int32_t* blame_line) {
    kel_data_tree* c = find_child_named(sub_name);
    if (!c) {
        *blame_line = line_number;
        return nullptr;
    }
    remove_node(find_node(c));
    renumber();
    c->parent = nullptr;
    if (c->type_index_ != t) {
        *blame_line = c->line_number;
        kel_object::discard(c);
        return nullptr;
    }
    if (!c->parse_values(error)) {
        *blame_line = 0;
        kel_object::discard(c);
        return nullptr;
    }
    return c;
}

namespace {

void raise_at(kel_error* error, const char* key, std::int32_t line) {
    if (!error) return;
    error->add_error(key);
    if (line > 0) error->add_detail_line("line_position", line);
}

using sub_ptr = kel_owned<kel_data_tree>;

// The entries of a "double_list" narrowed to floats.
template <class Add>
void add_floats(const kel_data_tree* list, Add add) {
    for (kel_list_node* n = list->first_node(); n; n = list->next_node(n))
        add(static_cast<float>(kel_data_tree::of_node(n)->get_double()));
}

}  // namespace

bool kel_data_tree::parse_object_value(kel_error* error) {
    std::int32_t blame = 0;
    auto take = [&](const char* n, kel_dt_type t) { return sub_ptr(take_sub(n, t, error, &blame)); };
    const kel_dt_type t = type_index_;
    switch (t) {
        case kel_dt_path:
            return parse_path_value(error);

        case kel_dt_xmltag: {
            kel_data_tree* first = child_at(1);
            if (!first || first->name != kel_intern_string("attributes") || first->type_index_ != kel_dt_string_list) {
                raise_at(error, "dtt_bad_xmlval", first ? first->line_number : line_number);
                return false;
            }
            remove_node(first_node());
            renumber();
            const bool attributes_ok = first->parse_values(error);
            first->parent = this;
            xml_attributes = first;
            if (!attributes_ok) {
                raise_at(error, "dtt_bad_xmlval", 0);
                return false;
            }
            for (kel_list_node* n = first_node(); n; n = next_node(n)) {
                kel_data_tree* child = of_node(n);
                if (!child->parse_values(error)) {
                    delete_child(child);
                    raise_at(error, "dtt_bad_xmlval", 0);
                    return false;
                }
            }
            return true;
        }

        case kel_dt_date: {
            kel_global_date* d = kel_create<kel_global_date>();
            adopt_value(t, d);
            if (!d) return false;
            bool ok = child_count() >= 3;
            if (!ok) blame = line_number;
            std::int32_t field[6] = {0, 1, 1, 0, 0, 0};  // year, month, day, hour, minute, second
            static const char* const names[6] = {"year", "month", "day", "hour", "minute", "second"};
            static const std::uint16_t limit_low[6] = {0, 1, 1, 0, 0, 0};
            static const std::uint16_t limit_high[6] = {65535, 12, 31, 23, 59, 59};
            for (int i = 0; ok && i < 6; ++i) {
                if (i >= 3 && !find_child_named(names[i])) continue;  // optional: counts 0
                sub_ptr s = take(names[i], kel_dt_integer);
                if (!s) {
                    ok = false;
                    break;
                }
                const auto v = static_cast<std::uint16_t>(s->get_integer());
                if (v < limit_low[i] || v > limit_high[i]) {
                    blame = s->line_number;
                    ok = false;
                    break;
                }
                field[i] = i == 0 ? static_cast<std::int16_t>(s->get_integer()) : static_cast<std::int32_t>(v);
            }
            if (!ok) {
                raise_at(error, "dtt_bad_dateval", blame);
                return false;
            }
            d->set_all(static_cast<std::int8_t>(field[5]), static_cast<std::int8_t>(field[4]),
                       static_cast<std::int8_t>(field[3]), static_cast<std::int8_t>(field[2]),
                       static_cast<std::int8_t>(field[1]), field[0]);
            return true;
        }

        case kel_dt_fill: {
            kel_gfill* f = kel_create<kel_gfill>();
            adopt_value(t, f);
            if (!f) return false;
            sub_ptr color = take("fill_color", kel_dt_fill_color);
            sub_ptr hatch = color ? take("hatch", kel_dt_hatch) : nullptr;
            sub_ptr has = hatch ? take("has_hatch", kel_dt_boolean) : nullptr;
            if (color && color->fill_color_value()) f->set_color(color->fill_color_value()->color);
            // A hatch that cannot be copied fails the value, like the fill itself.
            if (hatch && hatch->hatch_value() && !f->assign(static_cast<const kel_ghatch*>(hatch->hatch_value())))
                return false;
            if (!has) {
                raise_at(error, "dtt_bad_filval", blame);
                return false;
            }
            f->set_has_hatch(has->get_boolean());
            return true;
        }

        case kel_dt_stroke: {
            kel_gstroke* s = kel_create<kel_gstroke>();
            adopt_value(t, s);
            if (!s) return false;
            sub_ptr color = take("stroke_color", kel_dt_stroke_color);
            sub_ptr dash = color ? take("dash", kel_dt_dash) : nullptr;
            sub_ptr has = dash ? take("has_dash", kel_dt_boolean) : nullptr;
            if (color && color->stroke_color_value()) s->set_color(color->stroke_color_value()->color);
            // A dash that cannot be copied fails the value, like the stroke itself.
            if (dash && dash->dash_value() && !s->assign(static_cast<const kel_gdash*>(dash->dash_value())))
                return false;
            if (!has) {
                raise_at(error, "dtt_bad_stkval", blame);
                return false;
            }
            s->set_has_dash(has->get_boolean());
            return true;
        }

        case kel_dt_fill_color:
        case kel_dt_stroke_color: {
            const bool fill = t == kel_dt_fill_color;
            const char* key = fill ? "dtt_bad_filcval" : "dtt_bad_stkcval";
            kel_gfill_color* fc = fill ? kel_create<kel_gfill_color>() : nullptr;
            kel_gstroke_color* sc = fill ? nullptr : kel_create<kel_gstroke_color>();
            if (fill)
                adopt_value(t, fc);
            else
                adopt_value(t, sc);
            if (!fc && !sc) return false;
            kel_color c;
            const std::uint32_t n = child_count();
            bool ok = n == 3 || n == 6;
            if (!ok) blame = line_number;
            if (ok && find_child_named("red255")) {
                sub_ptr r = take("red255", kel_dt_integer);
                sub_ptr g = r ? take("green255", kel_dt_integer) : nullptr;
                sub_ptr b = g ? take("blue255", kel_dt_integer) : nullptr;
                ok = b != nullptr;
                if (ok) {
                    c.red = static_cast<std::uint8_t>(r->get_integer());
                    c.green = static_cast<std::uint8_t>(g->get_integer());
                    c.blue = static_cast<std::uint8_t>(b->get_integer());
                }
            } else if (ok) {
                // The older layout: channels from 0 to 1.
                sub_ptr r = take("red", kel_dt_double);
                sub_ptr g = r ? take("green", kel_dt_double) : nullptr;
                sub_ptr b = g ? take("blue", kel_dt_double) : nullptr;
                ok = b != nullptr;
                auto channel = [](double v) {
                    const double scaled = v * 255.0;
                    if (!(scaled > -2147483648.0 && scaled < 2147483648.0)) return std::uint8_t(0);
                    return static_cast<std::uint8_t>(static_cast<std::int32_t>(scaled));
                };
                if (ok) {
                    c.red = channel(r->get_double());
                    c.green = channel(g->get_double());
                    c.blue = channel(b->get_double());
                }
            }
            if (ok && find_child_named("hue360")) {
                sub_ptr h = take("hue360", kel_dt_integer);
                sub_ptr l = h ? take("light255", kel_dt_integer) : nullptr;
                sub_ptr s = l ? take("saturation255", kel_dt_integer) : nullptr;
                ok = s != nullptr;
                if (ok) {
                    c.hue = static_cast<std::uint16_t>(h->get_integer());
                    c.lightness = static_cast<std::uint8_t>(l->get_integer());
                    c.saturation = static_cast<std::uint8_t>(s->get_integer());
                }
            } else if (ok) {
                c.update_hsl_from_rgb();
            }
            const kel_color* shared = ok ? kel_color_pool_get(c) : nullptr;
            if (!shared) {
                raise_at(error, key, ok ? line_number : blame);
                return false;
            }
            if (fc)
                fc->set_color(shared);
            else
                sc->set_color(shared);
            return true;
        }

        case kel_dt_hatch: {
            kel_ghatch* h = kel_create<kel_ghatch>();
            adopt_value(t, h);
            if (!h) return false;
            sub_ptr a1 = take("angle1", kel_dt_double);
            sub_ptr a2 = a1 ? take("angle2", kel_dt_double) : nullptr;
            if (a2) h->set_angles(a1->get_double(), a2->get_double());
            sub_ptr l1 = a2 ? take("desc_list1", kel_dt_double_list) : nullptr;
            if (l1) add_floats(l1.get(), [h](float f) { h->add_line1(f); });
            sub_ptr l2 = l1 ? take("desc_list2", kel_dt_double_list) : nullptr;
            if (l2) add_floats(l2.get(), [h](float f) { h->add_line2(f); });
            if (!l2) {
                raise_at(error, "dtt_bad_hatchval", blame);
                return false;
            }
            // A length that memory could not hold fails the value rather than
            // giving a shorter hatch.
            if (h->desc_list1->count() != l1->child_count() || h->desc_list2->count() != l2->child_count())
                return false;
            // Optional: absent, of another type or unreadable gives 0, with no
            // error.
            std::uint8_t weft = 0;
            if (kel_data_tree* w = find_child_named("is_weft"); w && w->type_index_ == kel_dt_boolean) {
                remove_node(find_node(w));
                renumber();
                sub_ptr owned(w);
                if (w->parse_values(nullptr)) weft = w->get_boolean();
            }
            h->set_is_weft(weft);
            return true;
        }

        case kel_dt_dash: {
            kel_gdash* d = kel_create<kel_gdash>();
            adopt_value(t, d);
            if (!d) return false;
            sub_ptr list = take("desc_list", kel_dt_double_list);
            if (!list) {
                raise_at(error, "dtt_bad_dashval", blame);
                return false;
            }
            add_floats(list.get(), [d](float f) { d->add_length(f); });
            // A length that memory could not hold fails the value rather than
            // giving a shorter dash.
            return d->length_count() == list->child_count();
        }

        case kel_dt_vector: {
            auto* v = new (std::nothrow) kel_vector();
            adopt_value(t, v);
            if (!v) return false;
            sub_ptr x = take("x_val", kel_dt_double);
            if (x) v->x = x->get_double();
            sub_ptr y = x ? take("y_val", kel_dt_double) : nullptr;
            if (y) v->y = y->get_double();
            sub_ptr z = y ? take("z_val", kel_dt_double) : nullptr;
            if (z) v->z = z->get_double();
            if (!z) {
                raise_at(error, "dtt_bad_vectval", blame);
                return false;
            }
            return true;
        }

        case kel_dt_bounds: {
            auto* b = new (std::nothrow) kel_bounds();
            adopt_value(t, b);
            if (!b) return false;
            sub_ptr lo = take("bottom_left", kel_dt_vector);
            sub_ptr hi = lo ? take("top_right", kel_dt_vector) : nullptr;
            if (!hi || !lo->vector_value() || !hi->vector_value()) {
                raise_at(error, "dtt_bad_bndsval", blame);
                return false;
            }
            b->set_min_max(*lo->vector_value(), *hi->vector_value());
            return true;
        }

        case kel_dt_space: {
            kel_space* s = kel_create<kel_space>();
            adopt_value(t, s);
            if (!s) return false;
            sub_ptr c2 = take("center2d", kel_dt_vector);
            if (c2 && c2->vector_value()) s->center2d = *c2->vector_value();
            sub_ptr c3 = c2 ? take("center3d", kel_dt_vector) : nullptr;
            if (c3 && c3->vector_value()) s->center3d = *c3->vector_value();
            sub_ptr teta = c3 ? take("teta", kel_dt_double) : nullptr;
            sub_ptr phi = teta ? take("phi", kel_dt_double) : nullptr;
            sub_ptr ray = phi ? take("ray", kel_dt_double) : nullptr;
            if (!ray) {
                raise_at(error, "dtt_bad_spaceval", blame);
                return false;
            }
            s->set_view(phi->get_double(), teta->get_double(), ray->get_double());
            return true;
        }

        default:
            return true;
    }
}

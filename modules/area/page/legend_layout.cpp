// The arrangement of one legend element (an entry of a representation
// module's legend tree, see modules/area/prj/legend_tree.h) as one group:
// a title, one symbol and one text per row, guide lines for the curve and
// the proportional presentations, an optional back square and a reference
// point named after the element.
//
// The group is put into the legend layer before anything is placed, so
// that the texts are measured in the view. Everything is placed around a
// cursor starting at (0, 0); the group is then moved to its page position.
//
// Sizes: h is the text height, the title 1.3 h, the spacing s is h / 3, h
// or 2 h by "space" (0, 1, 2), e is a text's extent above its position with
// anchor 0. The k-th text belongs to the k-th symbol ("invert_order"
// reverses both lists). A legend of automatic height ("auto_height") takes
// the page's legend text height, 1.7 u (half the title's), whatever the
// size of the map its module drew on or of its symbols: every legend of a
// page reads at one size. Only a height the user set ("height" without
// "auto_height") is taken as it is; without either, 1.7 u. Symbols fitted
// to the text ("symb_auto_size") fill a square of 2 h; a text symbol (the
// sample of the value labels) takes the text height h itself.
//
// Legends never lie on one another, on the page items nor on the drawings of
// the modules (settle_legends, once every legend is arranged), but where the
// user put one over a map. What the composition cannot move stands first:
// the page items and every object of the shown maps and the map frame. Then
// the legends at a kept place (the reference point found in the last legend
// layer, or the position table's entry of a module that comes back or of a
// document just read): those the user placed by hand, the last placed first,
// then those the page remembers from its own placing and those a document
// brought, in the page's order. Each keeps its place unless that place meets
// what stands already; it is then placed as a new one. A legend counts as
// placed by hand once its reference point is found elsewhere than the last
// composition left it; the drawings the page showed then (the maps by their
// modules, the frame) are what the user dropped it over, and it keeps its
// place over them, however a recompute redraws them: only a drawing that
// came since pushes it off, as a page item or a legend placed later does. A
// document's place is the user's layout as well: the first composition that
// lays the legend out from it keeps it over the drawings it meets there (not
// over a legend or a page item: a document saved with legends on one another
// is mended), and it counts as placed by hand from then on, over those
// drawings. Then the legends at their default place, in the page's order:
// one that meets something moves off it, right of another module's legends
// or of a drawing, 2 u away, as the modules' legends stand side by side;
// above its own module's, as they stack; below the title (or above a page
// item under it) while it stays within the page's height. Where none of that
// frees it, it goes beside the page's legends: in their row, u above the
// map's bottom, right of every legend, and right of everything when even
// that is taken. Every box is taken as large as it may be drawn: a text is
// measured at its size rounded to whole points of the view, so on a device
// of another scale it may come out up to a ninth wider (tq_page::drawn_box);
// the boxes are kept apart at that size.
//
// Robustness: a column count below 1 counts as 1; a symbol without its
// text is laid out without a label; the curve and the proportional
// presentations leave out symbols without height, and lay out nothing
// when the largest symbol has none.
#include <algorithm>
#include <cmath>
#include <deque>
#include <new>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/graphics/color.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vrect.h"
#include "geometry/objects/vtext.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/area/page/mod_export.h"
#include "modules/area/page/page_support.h"

namespace {

// Text alignments of the list layouts.
enum class text_align : std::int32_t { none = 0, left = 1, right = 2, decimal = 3, range = 4 };

// Presentations.
enum class presentation : std::int32_t { list = 0, curve = 1, nested = 2, side_by_side = 3 };

// The sort record of the proportional presentations: a symbol's 1-based
// position in the symbol list and a copy of its box.
struct drw_idx_symb {
    std::uint32_t position = 0;
    kel_bounds bounds;
    double area() const { return bounds.width() * bounds.height(); }
    // Larger area first.
    static bool compare_by_area(const drw_idx_symb& a, const drw_idx_symb& b) { return a.area() > b.area(); }
};

kel_data_tree* child(kel_data_tree* element, const char* key, kel_dt_type type) {
    kel_data_tree* c = element->find_child_named(key);
    return c && c->is_type(type) ? c : nullptr;
}

bool boolean_key(kel_data_tree* element, const char* key, bool absent) {
    kel_data_tree* c = child(element, key, kel_dt_boolean);
    return c ? c->get_boolean() != 0 : absent;
}

std::int32_t integer_key(kel_data_tree* element, const char* key, std::int32_t absent) {
    kel_data_tree* c = child(element, key, kel_dt_integer);
    return c ? c->get_integer() : absent;
}

// The width of a text's part before its first separator (found at a
// character after the first); `found` tells whether one was.
double lead_width(kel_vtext& text, const std::vector<const kel_string*>& separators, bool& found) {
    found = false;
    const kel_string* s = text.get_text();
    if (!s) return text.bounds.width();
    for (const kel_string* separator : separators) {
        if (!separator || separator->length() == 0) continue;
        const std::uint32_t p = s->find(separator, 1);
        if (p == 0) continue;
        if (p > 1) {
            kel_bounds part;
            text.measure_substring(1, static_cast<std::uint16_t>(std::min<std::uint32_t>(p - 1, 0xFFFF)), part);
            found = true;
            return part.width();
        }
        break;
    }
    return text.bounds.width();
}

struct separators {
    kel_string point{"."};
    kel_string power{" x 10^"};
    kel_string semicolon{" ; "};
    kel_string dash{" - "};
    std::vector<const kel_string*> decimal() const { return {&point, &power}; }
    std::vector<const kel_string*> range() const { return {&semicolon, kel_message_text("symb_text_to"), &dash}; }
};

}  // namespace

void tq_mod_export::arrange_legend_element(std::uint16_t new_layer, std::int32_t previous_layer, double& right_edge,
                                           kel_vector& position, double u, const kel_vect_list* graphics,
                                           kel_data_tree* element, const kel_string* module_name,
                                           const kel_bounds& map_bounds) {
    if (!view_ || !element || !graphics) return;
    const kel_bounds zone = tq_page::accepting_zone(map_bounds);

    kel_data_tree* symbol_positions = element->find_child_named("symb_pos");
    kel_data_tree* strings = element->find_child_named("strings");
    if (!symbol_positions || !strings || symbol_positions->child_count() == 0 || strings->child_count() == 0) return;

    // ---- sizes
    const std::int32_t columns = std::max<std::int32_t>(1, integer_key(element, "col_nb", 1));
    double h = 1.7 * u;
    if (kel_data_tree* c = child(element, "height", kel_dt_double);
        c && c->get_double() > 0 && std::isfinite(c->get_double()) && !boolean_key(element, "auto_height", false))
        h = c->get_double();
    const double title_height = 1.3 * h;
    const std::int32_t space = integer_key(element, "space", 1);
    const double s = space == 0 ? h / 3 : space == 2 ? 2 * h : h;
    std::int32_t halign = integer_key(element, "halign", 1);
    if (halign < 2 || halign > 4) halign = 1;
    const auto align = static_cast<text_align>(halign);
    const auto pres = static_cast<presentation>(integer_key(element, "pres", 0));
    const bool invert = boolean_key(element, "invert_order", false);
    const bool auto_size = boolean_key(element, "symb_auto_size", false);
    const kel_string* font = nullptr;
    if (kel_data_tree* c = child(element, "font", kel_dt_string)) font = c->get_string();
    const kel_color* colour = nullptr;
    if (kel_data_tree* c = child(element, "text_color", kel_dt_stroke); c && c->stroke_value())
        colour = c->stroke_value()->color;

    // ---- a kept position, and whether the user put the legend there by
    // hand: its reference point (or the table's entry of a module that
    // comes back) stands elsewhere than the last composition left it, or
    // the table's entry is a document's that no composition laid out yet.
    const std::string key = legend_key(module_name, element->name);
    const kel_vector default_corner = position;
    bool kept = false;
    std::uint64_t by_hand = 0;
    const drawing_set* accepted = nullptr;  // what it was dropped over, when by hand
    // Laid out now: a document's place serves this composition only.
    const bool document_place = document_places_.erase(key) > 0;
    bool from_document = false;
    {
        kel_vector candidate;
        bool have = false;
        kel_vect_object* ref = nullptr;
        if (previous_layer > 0 && previous_layer <= 0xFFFF &&
            view_->find_reference_point(static_cast<std::uint16_t>(previous_layer), element->name, ref)) {
            candidate = ref->get_anchor_point();
            have = true;
        } else if (const auto table = legend_positions_.find(key); table != legend_positions_.end()) {
            candidate = table->second.position;
            have = true;
            from_document = document_place;
        }
        if (have && tq_page::inside_2d(candidate, zone)) {
            position = candidate;
            kept = true;
            // A document's place is the user's layout: settle_legends tells
            // what it stands over.
            const legend_place* known = from_document ? nullptr : note_legend_place(key, candidate, 1e-6 * u);
            if (known && known->by_hand) {
                by_hand = known->by_hand;
                accepted = &known->accepted;
            }
        } else {
            from_document = false;
        }
    }

    // ---- the objects
    kel_vgroup* group = kel_create<kel_vgroup>();
    if (!group) return;
    std::deque<kel_vect_object*> symbols;
    std::deque<kel_vtext*> texts;
    kel_vrect* square = nullptr;
    if (boolean_key(element, "back_square", false)) {
        square = tq_page::make_back_square(kel_vector_zero);
        if (square && !group->append(static_cast<kel_vect_object*>(square))) {
            kel_object::discard(square);
            square = nullptr;
        }
    }
    for (std::uint32_t i = 1; i <= symbol_positions->child_count(); ++i) {
        kel_data_tree* entry = symbol_positions->child_at(i);
        if (!entry->is_type(kel_dt_integer) || entry->get_integer() < 1) continue;
        const kel_vect_object* source =
            kel_vect_list::get_node_data(graphics->node_at(static_cast<std::uint32_t>(entry->get_integer())));
        kel_vect_object* copy = source ? source->clone() : nullptr;
        if (!copy) continue;
        if (auto_size) {
            if (auto* text = dynamic_cast<kel_vtext*>(copy))
                text->set_size(1.0, h);
            else
                copy->fit_size(2 * h, 2 * h);
        }
        if (invert)
            symbols.push_front(copy);
        else
            symbols.push_back(copy);
    }
    for (std::uint32_t i = 1; i <= strings->child_count(); ++i) {
        kel_data_tree* entry = strings->child_at(i);
        kel_vtext* text =
            tq_page::make_text(entry->is_type(kel_dt_string) ? entry->get_string() : nullptr, font, colour, h);
        if (!text) continue;
        if (invert)
            texts.push_front(text);
        else
            texts.push_back(text);
    }

    // The proportional presentations hand the symbols over largest first.
    // An object the group refuses (out of memory) is left out.
    std::vector<drw_idx_symb> sorted;
    for (std::uint32_t i = 0; i < symbols.size(); ++i) sorted.push_back({i + 1, symbols[i]->bounds});
    std::stable_sort(sorted.begin(), sorted.end(), drw_idx_symb::compare_by_area);
    std::vector<bool> refused(symbols.size(), false);
    auto hand_over = [&](std::size_t k) {
        if (group->append(symbols[k])) return;
        kel_object::discard(symbols[k]);
        refused[k] = true;
    };
    if (pres != presentation::list) {
        for (const drw_idx_symb& r : sorted) hand_over(r.position - 1);
    } else {
        for (std::size_t k = 0; k < symbols.size(); ++k) hand_over(k);
    }
    kel_vtext* title = nullptr;
    if (kel_data_tree* c = child(element, "title", kel_dt_string)) {
        title = tq_page::make_text(c->get_string(), font, colour, title_height);
        if (title && !group->append(static_cast<kel_vect_object*>(title))) {
            kel_object::discard(title);
            title = nullptr;
        }
    }
    std::erase_if(texts, [&](kel_vtext* t) {
        if (group->append(static_cast<kel_vect_object*>(t))) return false;
        kel_object::discard(t);
        return true;
    });
    if (std::find(refused.begin(), refused.end(), true) != refused.end()) {
        std::deque<kel_vect_object*> kept;
        for (std::size_t k = 0; k < symbols.size(); ++k)
            if (!refused[k]) kept.push_back(symbols[k]);
        symbols = std::move(kept);
        sorted.clear();
        for (std::uint32_t i = 0; i < symbols.size(); ++i) sorted.push_back({i + 1, symbols[i]->bounds});
        std::stable_sort(sorted.begin(), sorted.end(), drw_idx_symb::compare_by_area);
    }
    if (!tq_page::add_group_to_layer(*view_, new_layer, group)) return;

    // Measured in the view from here on.
    std::vector<double> extent(texts.size());  // e of each text
    for (std::size_t k = 0; k < texts.size(); ++k) extent[k] = texts[k]->bounds.max.y - texts[k]->get_position().y;
    auto add_line = [&](const std::vector<kel_vector>& points) {
        kel_vpoly* line =
            tq_page::make_polyline(points.data(), static_cast<std::uint32_t>(points.size()), kel_color_black, 0.0);
        if (line && !group->append(static_cast<kel_vect_object*>(line))) kel_object::discard(line);
    };
    const std::size_t pairs = std::min(symbols.size(), texts.size());
    separators seps;

    switch (pres) {
        case presentation::list: {
            if (boolean_key(element, "inset", false)) {
                // Texts between the symbols: a column of symbols centred on
                // x = 0, the thresholds to their right.
                double w = -1e30;
                for (const kel_vect_object* o : symbols) w = std::max(w, o->bounds.width());
                double cy = 0;
                std::size_t k = 0;
                for (; k < pairs; ++k) {
                    kel_vtext* t = texts[k];
                    t->move_to_with_anchor(kel_anchor_baseline_left, {w / 2 + s, cy - 0.3 * extent[k], 0});
                    kel_vect_object* o = symbols[k];
                    o->move_centre_to({0, t->bounds.min.y - o->bounds.height() / 2 - s, 0});
                    cy = o->bounds.min.y - s - t->bounds.height();
                }
                if (k == symbols.size() && k < texts.size())
                    texts[k]->move_to_with_anchor(kel_anchor_baseline_left, {w / 2 + s, cy - 0.3 * extent[k], 0});
                break;
            }
            // Every symbol has its row; a symbol beyond the texts has no
            // label.
            const std::size_t entries = symbols.size();
            const auto text_of = [&](std::size_t k) { return k < texts.size() ? texts[k] : nullptr; };
            const auto text_width = [&](std::size_t k) { return k < texts.size() ? texts[k]->bounds.width() : 0.0; };
            const auto text_height = [&](std::size_t k) { return k < texts.size() ? texts[k]->bounds.height() : 0.0; };
            const std::size_t rows = (entries + columns - 1) / columns;
            const auto column_of = [&](std::size_t k) { return k % static_cast<std::size_t>(columns); };
            const auto row_of = [&](std::size_t k) { return k / static_cast<std::size_t>(columns); };
            if (!boolean_key(element, "right_pos", true)) {
                // Texts under the symbols.
                std::vector<double> col_w(columns, 0), row_s(rows, 0), row_t(rows, 0);
                for (std::size_t k = 0; k < entries; ++k) {
                    const std::size_t c = column_of(k), r = row_of(k);
                    col_w[c] = std::max({col_w[c], symbols[k]->bounds.width(), text_width(k)});
                    row_s[r] = std::max(row_s[r], symbols[k]->bounds.height());
                    row_t[r] = std::max(row_t[r], text_height(k));
                }
                double cx = 0, cy = 0;
                for (std::size_t k = 0; k < entries; ++k) {
                    const std::size_t c = column_of(k), r = row_of(k);
                    symbols[k]->move_centre_to({cx, cy, 0});
                    if (kel_vtext* t = text_of(k))
                        t->move_to_with_anchor(kel_anchor_baseline_centre,
                                               {cx, cy - row_s[r] / 2 - s / 2 - extent[k], 0});
                    cx += col_w[c] + s;
                    if (c + 1 == static_cast<std::size_t>(columns) || k + 1 == entries) {
                        cx = 0;
                        if (r + 1 < rows)
                            cy -= row_t[r] / 2 + row_s[r] / 2 + row_s[r + 1] / 2 + row_t[r + 1] / 2 + 1.5 * s;
                    }
                }
                break;
            }
            // Texts to the right of the symbols.
            std::vector<double> col_s(columns, 0), col_t(columns, 0), col_p(columns, 0), row_h(rows, 0);
            std::vector<double> own_lead(entries, 0);
            for (std::size_t k = 0; k < entries; ++k) {
                const std::size_t c = column_of(k), r = row_of(k);
                col_s[c] = std::max(col_s[c], symbols[k]->bounds.width());
                col_t[c] = std::max(col_t[c], text_width(k));
                row_h[r] = std::max({row_h[r], symbols[k]->bounds.height(), text_height(k)});
                if (k < texts.size() && (align == text_align::decimal || align == text_align::range)) {
                    bool found = false;
                    const double lead =
                        lead_width(*texts[k], align == text_align::decimal ? seps.decimal() : seps.range(), found);
                    col_p[c] = std::max(col_p[c], lead);
                    if (align == text_align::range && found) own_lead[k] = lead;
                }
            }
            double cx = 0, cy = 0;
            for (std::size_t k = 0; k < entries; ++k) {
                const std::size_t c = column_of(k), r = row_of(k);
                symbols[k]->move_centre_to({cx, cy, 0});
                const double tx = cx + col_s[c] / 2 + s;
                const double y = k < texts.size() ? cy - 0.3 * extent[k] : cy;
                switch (k < texts.size() ? align : text_align::none) {
                    case text_align::none:
                        break;
                    case text_align::right:
                        texts[k]->move_to_with_anchor(kel_anchor_baseline_right, {tx + col_t[c], y, 0});
                        break;
                    case text_align::decimal:
                        texts[k]->move_to_with_anchor(kel_anchor_decimal, {tx + col_p[c], y, 0});
                        break;
                    case text_align::range:
                        texts[k]->move_to_with_anchor(kel_anchor_baseline_left, {tx + col_p[c] - own_lead[k], y, 0});
                        break;
                    case text_align::left:
                        texts[k]->move_to_with_anchor(kel_anchor_baseline_left, {tx, y, 0});
                        break;
                }
                cx = tx + col_t[c] + s;
                if (c + 1 < static_cast<std::size_t>(columns)) cx += col_s[c + 1] / 2;
                if (c + 1 == static_cast<std::size_t>(columns) || k + 1 == entries) {
                    cx = 0;
                    if (r + 1 < rows) cy -= s + row_h[r] / 2 + row_h[r + 1] / 2;
                }
            }
            break;
        }
        case presentation::curve: {
            // The symbols on a square-root curve: a symbol of height hk stands
            // on the axis where the curve is hk above it.
            std::vector<drw_idx_symb> tall;
            for (const drw_idx_symb& r : sorted)
                if (symbols[r.position - 1]->bounds.height() > 0) tall.push_back(r);
            if (tall.empty()) break;
            const double h_max = symbols[tall.front().position - 1]->bounds.height();
            const double w = 4 * h_max;
            const double y0 = (title ? title->bounds.min.y : 0.0) - s - h_max;
            std::vector<kel_vector> curve;
            for (int i = 0; i <= 100; ++i) curve.push_back({i * w / 100, y0 + h_max * std::sqrt(i / 100.0), 0});
            add_line(curve);
            add_line({{0, y0, 0}, {w, y0, 0}});
            std::vector<kel_bounds> placed;
            for (auto it = tall.rbegin(); it != tall.rend(); ++it) {
                kel_vect_object* o = symbols[it->position - 1];
                const double hk = o->bounds.height(), wk = o->bounds.width();
                const double xk = w * hk * hk / (h_max * h_max);
                o->move_to({xk - wk / 2, y0, 0});
                if (it->position > texts.size()) continue;
                kel_vtext* t = texts[it->position - 1];
                const double e = extent[it->position - 1];
                double ty = y0 - (e + s);
                t->move_to_with_anchor(kel_anchor_baseline_centre, {xk, ty, 0});
                bool moved = false;
                auto meets_placed = [&] {
                    return std::any_of(placed.begin(), placed.end(),
                                       [&](const kel_bounds& b) { return t->bounds.intersects(b); });
                };
                while (e + s > 0 && meets_placed()) {
                    ty -= e + s;
                    t->move_to_with_anchor(kel_anchor_baseline_centre, {xk, ty, 0});
                    moved = true;
                }
                placed.push_back(t->bounds);
                if (moved) {
                    const double centre_x = (o->bounds.min.x + o->bounds.max.x) / 2;
                    add_line({{xk, t->bounds.max.y, 0}, {centre_x, o->bounds.min.y - s / 2, 0}});
                }
            }
            break;
        }
        case presentation::nested:
        case presentation::side_by_side: {
            const bool nested = pres == presentation::nested;
            double t_max = 0, p_max = 0;
            for (kel_vtext* t : texts) {
                t_max = std::max(t_max, t->bounds.width());
                if (align == text_align::decimal) {
                    bool found = false;
                    p_max = std::max(p_max, lead_width(*t, seps.decimal(), found));
                }
            }
            std::vector<drw_idx_symb> shown;
            for (const drw_idx_symb& r : sorted)
                if (symbols[r.position - 1]->bounds.height() > 0 && (nested || r.position <= texts.size()))
                    shown.push_back(r);
            if (shown.empty()) break;
            double x0 = 0, right = 0;
            if (nested) {
                x0 = symbols[shown.front().position - 1]->bounds.width() / 2 + s;
            } else {
                double sum = 0;
                for (const drw_idx_symb& r : shown) sum += symbols[r.position - 1]->bounds.width();
                x0 = sum + s;
                right = sum;
            }
            const double xl = x0 - s / 5;
            const kel_vtext* previous = nullptr;
            for (auto it = shown.rbegin(); it != shown.rend(); ++it) {
                kel_vect_object* o = symbols[it->position - 1];
                const double hk = o->bounds.height(), wk = o->bounds.width();
                kel_vector start;
                if (nested) {
                    o->move_centre_to({0, hk / 2, 0});
                    start = {0, hk, 0};
                } else {
                    o->move_to({right - wk, 0, 0});
                    right -= wk;
                    start = {o->bounds.max.x, o->bounds.max.y, 0};
                }
                if (it->position > texts.size()) continue;
                kel_vtext* t = texts[it->position - 1];
                const double e = extent[it->position - 1];
                double y = o->bounds.max.y - 0.3 * e;
                bool shifted = false;
                if (previous && y < previous->bounds.max.y) {
                    y = previous->bounds.max.y + s / 2;
                    shifted = true;
                }
                switch (align) {
                    case text_align::right:
                        t->move_to_with_anchor(kel_anchor_baseline_right, {x0 + t_max, y, 0});
                        break;
                    case text_align::decimal:
                        t->move_to_with_anchor(kel_anchor_decimal, {x0 + p_max, y, 0});
                        break;
                    default:
                        t->move_to_with_anchor(kel_anchor_baseline_left, {x0, y, 0});
                        break;
                }
                if (shifted)
                    add_line({start, {x0 - 3 * s / 5, start.y, 0}, {xl, y + 0.3 * e, 0}});
                else
                    add_line({start, {xl, start.y, 0}});
                previous = t;
            }
            break;
        }
        default:
            break;  // the symbols and texts stay where they were made
    }

    // ---- title, back square, page position, reference point
    if (title) {
        const kel_bounds all = tq_page::members_box(*group);
        title->move_to_with_anchor(kel_anchor_baseline_left, {all.min.x, all.max.y + 2 * s, 0});
    }
    if (square) {
        kel_bounds all = tq_page::members_box(*group);
        all.min.x -= s;
        all.min.y -= s;
        all.max.x += s;
        all.max.y += s;
        square->fit_into_box(all);
    }
    tq_page::set_group_box(*group, tq_page::members_box(*group));
    group->move_to(position);
    if (kel_vref* ref = kel_create<kel_vref>()) {
        ref->set_id(element->name);
        ref->move_to(position);
        if (!group->append(static_cast<kel_vect_object*>(ref))) kel_object::discard(ref);
    }
    const kel_bounds box = tq_page::members_box(*group);
    tq_page::set_group_box(*group, box);
    position.y = box.max.y + s;
    if (!kept) right_edge = box.max.x;
    try {
        placed_legends_.push_back({group, module_name, key, kept, by_hand, from_document,
                                   accepted ? *accepted : drawing_set{}, default_corner, s, 2 * u,
                                   tq_page::drawn_box(*group, *view_)});
    } catch (const std::bad_alloc&) {
        // Left where it stands.
    }
}

const tq_mod_export::legend_place* tq_mod_export::note_legend_place(const std::string& key, const kel_vector& anchor,
                                                                    double tolerance) {
    const auto known = legend_places_.find(key);
    if (known == legend_places_.end()) return nullptr;
    legend_place& place = known->second;
    if (std::fabs(place.composed.x - anchor.x) > tolerance || std::fabs(place.composed.y - anchor.y) > tolerance) {
        place.composed = anchor;
        place.by_hand = ++hand_placements_;
        try {
            place.accepted = shown_drawings_;
        } catch (const std::bad_alloc&) {
            // Dropped over nothing: it comes off the drawings it meets.
            place.accepted = {};
        }
    }
    return &place;
}

std::optional<kel_bounds> tq_mod_export::settle_legends(const kel_bounds& map_bounds) {
    place_tolerance_ = 1e-6 * tq_page::layout_unit(map_bounds);
    // What stands on the page before the legends come: the page items, each
    // with the box it may cover when drawn at another scale
    // (tq_page::drawn_box), and the drawings of the modules (the objects of
    // every shown map layer, and the map frame), which nothing moves.
    struct settled_box {
        kel_bounds box;                      // as measured
        kel_bounds reach;                    // as it may be drawn
        const kel_string* module = nullptr;  // a legend's module; null: a page item
    };
    struct drawing {
        kel_bounds box;  // the layer's extent
        const kel_vect_list* objects = nullptr;
        bool frame = false;  // the map frame's, or
        std::string module;  // the map of the module of that name
    };
    std::vector<settled_box> settled;
    std::vector<drawing> drawings;
    if (view_) {
        const auto layer_at = [&](std::int32_t number) -> const kel_vlayer* {
            return number > 0 && number <= 0xFFFF ? view_->find_layer(static_cast<std::uint16_t>(number)) : nullptr;
        };
        for (std::size_t i = 0; i < items_.size(); ++i) {
            if (static_cast<tq_page_item>(i) == tq_page_item::map_frame) continue;
            const kel_vlayer* layer = layer_at(items_[i].item_layer);
            if (!layer || !layer->objects) continue;
            for (kel_vect_object* o : *layer->objects)
                if (auto* g = dynamic_cast<kel_vgroup*>(o))
                    settled.push_back({tq_page::members_box(*g), tq_page::drawn_box(*g, *view_), nullptr});
        }
        std::vector<std::pair<std::int32_t, const kel_string*>> drawn{
            {items_[static_cast<std::size_t>(tq_page_item::map_frame)].item_layer, nullptr}};
        for (const auto& record : records_)
            if (record->visible) drawn.emplace_back(record->map_layer, &record->name);
        for (const auto& [number, module] : drawn) {
            const kel_vlayer* layer = layer_at(number);
            kel_bounds box;
            if (layer && layer->objects && view_->get_layer_extent(layer->number, box))
                drawings.push_back({box, layer->objects, !module, module ? module->to_utf8() : std::string()});
        }
    }
    const auto among = [](const drawing& d, const drawing_set& set) {
        return d.frame ? set.frame : std::find(set.modules.begin(), set.modules.end(), d.module) != set.modules.end();
    };
    const auto overlap = [](const kel_bounds& a, const kel_bounds& b) {
        return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
    };
    // The right edge of the drawn objects the box or the reach meets, the
    // drawings of `accepted` left aside; -infinity when it meets none.
    const auto drawn_right = [&](const kel_bounds& box, const kel_bounds& reach, const drawing_set& accepted) {
        double right = -HUGE_VAL;
        for (const drawing& d : drawings) {
            if ((!overlap(box, d.box) && !overlap(reach, d.box)) || among(d, accepted)) continue;
            for (const kel_vect_object* o : *d.objects)
                if (o && (overlap(box, o->bounds) || overlap(reach, o->bounds)))
                    right = std::max(right, o->bounds.max.x);
        }
        return right;
    };
    const auto move_group = [&](placed_legend& p, kel_bounds& box, double x, double y) {
        const kel_vector d(x - box.min.x, y - box.min.y, 0);
        p.group->move_to({x, y, 0});
        box = tq_page::members_box(*p.group);
        tq_page::set_group_box(*p.group, box);
        p.reach.translate(d);
    };

    // The drawings whose objects the box or the reach meets.
    const auto drawings_met = [&](const kel_bounds& box, const kel_bounds& reach) {
        drawing_set met;
        try {
            for (const drawing& d : drawings) {
                if (!overlap(box, d.box) && !overlap(reach, d.box)) continue;
                bool meets = false;
                for (const kel_vect_object* o : *d.objects)
                    meets = meets || (o && (overlap(box, o->bounds) || overlap(reach, o->bounds)));
                if (!meets) continue;
                if (d.frame)
                    met.frame = true;
                else
                    met.modules.push_back(d.module);
            }
        } catch (const std::bad_alloc&) {
            // Those left out push the legend off.
        }
        return met;
    };

    // The legends at a kept place: those the user placed by hand first,
    // the last placed first, then the places the page remembers and those
    // a document brought, in the page's order. A document's place is the
    // user's layout: the legend stands over the drawings it meets there, as
    // one the user dropped there. Each keeps its place unless that place
    // meets what stands already (but for the drawings the user dropped it
    // over); then it is placed as a new one, from its default place.
    std::vector<placed_legend*> kept;
    for (placed_legend& p : placed_legends_)
        if (p.kept) kept.push_back(&p);
    std::stable_sort(kept.begin(), kept.end(),
                     [](const placed_legend* a, const placed_legend* b) { return a->by_hand > b->by_hand; });
    std::uint64_t opened = 0;  // the placement of the document's legends
    for (placed_legend* p : kept) {
        kel_bounds box = tq_page::members_box(*p->group);
        if (p->from_document) p->accepted = drawings_met(box, p->reach);
        bool taken = drawn_right(box, p->reach, p->accepted) != -HUGE_VAL;
        for (const settled_box& other : settled)
            taken = taken || overlap(box, other.box) || overlap(p->reach, other.reach);
        if (!taken) {
            // A document's legends count as placed by hand together, in the
            // page's order.
            if (p->from_document) p->by_hand = opened ? opened : (opened = ++hand_placements_);
            settled.push_back({box, p->reach, p->module});
            continue;
        }
        p->kept = false;
        p->by_hand = 0;
        p->accepted = {};
        move_group(*p, box, p->default_corner.x, p->default_corner.y);
    }

    const double row = map_bounds.min.y + tq_page::layout_unit(map_bounds);
    const kel_bounds page = page_extent(map_bounds);
    std::vector<std::pair<const kel_string*, kel_vector>> shifts;  // per module
    const auto shift_of = [&](const kel_string* module) -> kel_vector& {
        for (auto& [m, d] : shifts)
            if (m == module) return d;
        shifts.emplace_back(module, kel_vector_zero);
        return shifts.back().second;
    };
    std::optional<kel_bounds> new_legends;
    for (placed_legend& p : placed_legends_) {
        if (p.kept) continue;
        kel_bounds box = tq_page::members_box(*p.group);
        const auto move_to = [&](double x, double y) { move_group(p, box, x, y); };
        // How far its reach goes beyond its box.
        const double left_spill = box.min.x - p.reach.min.x, bottom_spill = box.min.y - p.reach.min.y;
        const double top_spill = p.reach.max.y - box.max.y;
        const auto meets = [&](const settled_box& other) {
            return overlap(box, other.box) || overlap(p.reach, other.reach);
        };
        // Where its box's corner stands right of the other, above it, below it.
        const auto right_of = [&](const settled_box& other) {
            return std::max(other.box.max.x + p.gap, other.reach.max.x + left_spill);
        };
        const auto right_of_drawn = [&](double right) { return right + std::max(p.gap, left_spill); };
        const auto above = [&](const settled_box& other, double gap) {
            return std::max(other.box.max.y + gap, other.reach.max.y + bottom_spill);
        };
        const auto below = [&](const settled_box& other) {
            return std::min(other.box.min.y - p.gap, other.reach.min.y - top_spill) - box.height();
        };
        // Moves off what it meets: above its own module's legends (they
        // stack), right of another module's (side by side) or of a drawing,
        // below a page item over it (a legend grown into the title) or above
        // one under it, while it stays within the page's height. Whether it
        // came free within so many moves.
        const auto settle = [&]() {
            for (std::size_t moves = 0; moves <= 2 * (settled.size() + drawings.size()); ++moves) {
                double right = -HUGE_VAL, top = -HUGE_VAL, down = HUGE_VAL, up = -HUGE_VAL;
                if (const double drawn = drawn_right(box, p.reach, {}); drawn != -HUGE_VAL)
                    right = right_of_drawn(drawn);
                for (const settled_box& other : settled) {
                    if (!meets(other)) continue;
                    if (other.module == p.module)
                        top = std::max(top, above(other, p.spacing));
                    else if (other.module)
                        right = std::max(right, right_of(other));
                    else if (other.box.min.y + other.box.max.y > box.min.y + box.max.y)
                        down = std::min(down, below(other));
                    else
                        up = std::max(up, above(other, p.gap));
                }
                if (right != -HUGE_VAL) {
                    move_to(right, box.min.y);
                } else if (top != -HUGE_VAL) {
                    move_to(box.min.x, top);
                } else if (down != HUGE_VAL || up != -HUGE_VAL) {
                    if (down != HUGE_VAL && up != -HUGE_VAL) return false;  // no room between them
                    const double y = down != HUGE_VAL ? down : up;
                    if (y - bottom_spill < page.min.y || y + box.height() + top_spill > page.max.y) return false;
                    move_to(box.min.x, y);
                } else {
                    return true;
                }
            }
            return false;
        };
        const kel_vector start(box.min.x, box.min.y, 0);
        kel_vector& shift = shift_of(p.module);
        if (shift.x != 0 || shift.y != 0) move_to(box.min.x + shift.x, box.min.y + shift.y);
        if (!settle()) {
            // No free place among them: beside the page's legends, in their
            // row, u above the map's bottom, right of every legend.
            double x = box.min.x;
            for (const settled_box& other : settled)
                if (other.module) x = std::max(x, right_of(other));
            move_to(x, row);
            if (!settle()) {
                // Right of everything on the page.
                for (const settled_box& other : settled) x = std::max(x, right_of(other));
                for (const drawing& d : drawings) x = std::max(x, right_of_drawn(d.box.max.x));
                move_to(x, row);
            }
        }
        // The module's later legends go along.
        shift = {box.min.x - start.x, box.min.y - start.y, 0};
        settled.push_back({box, p.reach, p.module});
        if (new_legends)
            new_legends->extend_to_bounds(p.reach);
        else
            new_legends = p.reach;
    }

    // Where each legend now stands, for the next composition to tell the
    // user's moves from its own places, and the drawings the user sees
    // while dragging them.
    for (placed_legend& p : placed_legends_) {
        for (const kel_vect_object* o : static_cast<const kel_vect_list&>(*p.group)) {
            if (!o || !o->is_ref()) continue;
            try {
                legend_places_[p.key] = legend_place{o->get_anchor_point(), p.by_hand, std::move(p.accepted)};
            } catch (const std::bad_alloc&) {
                // The old record stays: the next composition may take this
                // place for one the user chose.
            }
            break;
        }
    }
    shown_drawings_ = {};
    try {
        for (const drawing& d : drawings) {
            if (d.frame)
                shown_drawings_.frame = true;
            else
                shown_drawings_.modules.push_back(d.module);
        }
    } catch (const std::bad_alloc&) {
        // Those left out count as come since: a legend dropped over them
        // comes off them.
    }
    placed_legends_.clear();
    return new_legends;
}

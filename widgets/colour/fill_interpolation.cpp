/*
 * Spreads the look of the two end fills over a class list and builds diverging palettes from four
 * colours. kel_interpolate_fills copies the first and last fill into two fill_end records, then
 * walks the list once and overwrites the fills in place. The copies must be taken before the walk,
 * because its first step already rewrites the first fill. kel_double_gradient_colours touches no
 * list and shares no state with it. Both compute in hue, lightness and saturation, then exchange
 * the converted red, green and blue for a shared pool colour.
 */
#include "widgets/colour/fill_interpolation.h"

#include <cstdint>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"

namespace {

// What an end of the list contributes.
struct fill_end {
    // An end without a colour keeps these three values: hue 0 at full lightness and saturation.
    std::uint16_t hue = 0;
    std::uint8_t lightness = 255;
    std::uint8_t saturation = 255;
    bool usable_hatch = false;
    double angle1 = 0.0;
    double angle2 = 0.0;
    float line1[2] = {0.0f, 0.0f};
    float line2[2] = {0.0f, 0.0f};
    std::uint8_t is_weft = 1;
};

// Positions count from 1; a null list or a position without a node reads as 0.
float value_at(const kel_list* list, std::uint32_t position) {
    const kel_list_node* node = list ? list->node_at(position) : nullptr;
    return node ? kel_word_to_float(node->data) : 0.0f;
}

fill_end read_end(const kel_gfill* fill) {
    fill_end end;
    if (fill->color) {
        end.hue = fill->color->hue;
        end.lightness = fill->color->lightness;
        end.saturation = fill->color->saturation;
    }
    end.is_weft = fill->is_weft;
    // Two values are required because positions 1 and 2 are read below. An unusable end returns
    // with angles and lines at 0, which the caller then leaves unread.
    end.usable_hatch = fill->has_hatch != 0 && fill->desc_list1 && fill->desc_list1->count() >= 2;
    if (!end.usable_hatch) return end;
    end.angle1 = fill->angle1;
    end.angle2 = fill->angle2;
    end.line1[0] = value_at(fill->desc_list1, 1);
    end.line1[1] = value_at(fill->desc_list1, 2);
    const bool own_line2 = fill->desc_list2 && fill->desc_list2->count() >= 2;
    end.line2[0] = own_line2 ? value_at(fill->desc_list2, 1) : end.line1[0];
    end.line2[1] = own_line2 ? value_at(fill->desc_list2, 2) : end.line1[1];
    return end;
}

// a + (b - a) t, truncated toward zero.
int truncated_step(int a, int b, double t) { return static_cast<int>((b - a) * t + a); }

double step(double a, double b, double t) { return a + (b - a) * t; }

}  // namespace

void kel_interpolate_fills(kel_list* fills) {
    if (!fills || fills->count() == 0) return;
    const kel_list_view<kel_gfill> items(fills);
    const kel_gfill* first_fill = items.first();
    const kel_gfill* last_fill = items.last();
    if (!first_fill || !last_fill) return;
    const fill_end first = read_end(first_fill);
    const fill_end last = read_end(last_fill);
    const std::uint32_t n = fills->count();

    std::uint32_t i = 0;
    for (kel_gfill* fill : items) {
        ++i;
        if (!fill) continue;
        // Five fills give t = 0, 0.25, 0.5, 0.75, 1. A null fill skipped above has still advanced
        // i, so the others keep their place in the gradient. A single fill takes t = 0 to avoid
        // dividing by zero.
        const double t = n > 1 ? static_cast<double>(i - 1) / static_cast<double>(n - 1) : 0.0;

        kel_color colour;
        colour.set_hsl(static_cast<std::uint16_t>(truncated_step(first.hue, last.hue, t)),
                       static_cast<std::uint8_t>(truncated_step(first.lightness, last.lightness, t)),
                       static_cast<std::uint8_t>(truncated_step(first.saturation, last.saturation, t)));
        // The local colour serves the conversion alone; the fill must get the pool's pointer,
        // since the local one dies with this pass.
        if (const kel_color* shared = kel_color_pool_get_rgb(colour.red, colour.green, colour.blue))
            fill->color = shared;

        if (first.usable_hatch && last.usable_hatch) {
            // Ends with angles 0/90 and 90/0 meet at 45/45 when t is 0.5, so that fill gets no
            // second line list. The exact comparison below works for ends whose own two angles are
            // equal, because both steps then do the same arithmetic.
            const double angle1 = step(first.angle1, last.angle1, t);
            const double angle2 = step(first.angle2, last.angle2, t);
            // The qualified name picks the kel_ghatch version even if a derived class has its own.
            // The old hatch has to go before the flag and the new lines are set.
            fill->kel_ghatch::reset();
            fill->set_has_hatch(1);
            for (int k = 0; k < 2; ++k)
                fill->kel_ghatch::add_line1(static_cast<float>(step(first.line1[k], last.line1[k], t)));
            // Equal angles draw one family of lines: list 2 stays empty.
            if (angle1 != angle2) {
                for (int k = 0; k < 2; ++k)
                    fill->kel_ghatch::add_line2(static_cast<float>(step(first.line2[k], last.line2[k], t)));
            }
            fill->angle1 = angle1;
            fill->angle2 = angle2;
            fill->is_weft = first.is_weft;
        } else if (!first.usable_hatch && !last.usable_hatch) {
            fill->kel_ghatch::reset();
            fill->set_has_hatch(0);
        }
    }
}

std::vector<const kel_color*> kel_double_gradient_colours(std::uint32_t n, const kel_color& a, const kel_color& b,
                                                          const kel_color& c, const kel_color& d) {
    struct hsl {
        int hue = 0;
        int lightness = 0;
        int saturation = 0;
    };
    const auto hsl_of = [](const kel_color& k) { return hsl{k.hue, k.lightness, k.saturation}; };
    // Each of hue, lightness and saturation trunc(start + t (end - start)).
    const auto between = [](const hsl& from, const hsl& to, double t) {
        auto step = [t](int x, int y) { return static_cast<int>(x + t * (y - x)); };
        return hsl{step(from.hue, to.hue), step(from.lightness, to.lightness), step(from.saturation, to.saturation)};
    };
    const hsl ha = hsl_of(a), hb = hsl_of(b), hc = hsl_of(c), hd = hsl_of(d);
    // Last index of the first half, or the middle index of an odd count. Six colours give m = 3
    // and t = 0, 0.5, 1 in each half; five give m = 3, t = 0, 1 on each side and the mean colour
    // at i = 3. With one colour per half the span is 0, so the first half falls back to t = 0
    // (colour a) and the second to t = 1 (colour d).
    const std::uint32_t m = (n + 1) / 2;
    std::vector<const kel_color*> colours;
    colours.reserve(n);
    for (std::uint32_t i = 1; i <= n; ++i) {
        hsl value;
        if (n == 1) {
            value = ha;
        } else if (n % 2 == 0) {
            const double span = m > 1 ? double(m - 1) : 0.0;
            if (i <= m)
                value = between(ha, hb, span > 0 ? (i - 1) / span : 0.0);
            else
                value = between(hc, hd, span > 0 ? (i - m - 1) / span : 1.0);
        } else {
            const double span = m > 2 ? double(m - 2) : 0.0;
            if (i < m)
                value = between(ha, hb, span > 0 ? (i - 1) / span : 0.0);
            else if (i == m)
                value = {(hb.hue + hc.hue) / 2, 250, (hb.saturation + hc.saturation) / 2};
            else
                value = between(hc, hd, span > 0 ? (i - m - 1) / span : 1.0);
        }
        kel_color k;
        k.set_hsl(static_cast<std::uint16_t>(value.hue), static_cast<std::uint8_t>(value.lightness),
                  static_cast<std::uint8_t>(value.saturation));
        // A null from the pool is stored too, so the result has n entries and entry i - 1 belongs
        // to step i.
        colours.push_back(kel_color_pool_get_rgb(k.red, k.green, k.blue));
    }
    return colours;
}

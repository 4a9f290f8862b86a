/*
 * Writes a laid-out text as metafile records. The font size is found first by measuring one line
 * in trial fonts, then the final font is created at that size and the text's angle, and each line
 * is written from a point on its baseline. kel_emf_text_font builds both trial and final fonts, so
 * they differ only in size and angle.
 */
#include "geometry/devices/emf_text.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <string>

#include "base/graphics/color.h"
#include "base/text/string.h"
#include "geometry/devices/emf_painter.h"
#include "geometry/devices/painter.h"
#include "geometry/devices/text_fit.h"
#include "geometry/text/text_measure.h"

namespace {

// Infinities give 0 here like NaN, whereas kel_emf_trunc holds them at the limits. The bounds lie
// inside the 32-bit range, so the cast is always defined.
std::int32_t clamped_int(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<std::int32_t>(std::trunc(std::clamp(v, -2147483520.0, 2147483520.0)));
}

// UTF-8 to UTF-16, lower-cased (the face names are ASCII in practice; other
// characters are kept as they are).
std::u16string lower_utf16(std::string_view utf8) {
    kel_string s(std::string(utf8).c_str());
    std::u16string out = kel_emf_writer::to_utf16(&s);
    for (char16_t& ch : out)
        if (ch < 128) ch = static_cast<char16_t>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
}

}  // namespace

kel_emf_log_font kel_emf_text_font(const kel_text_block& text, double height, double angle) {
    kel_emf_log_font font;
    const std::string_view family = !text.named_family.empty() ? text.named_family
                                    : text.face                ? std::string_view(text.face->family)
                                                               : std::string_view();
    font.face_name = lower_utf16(family);
    const bool bold = text.face && text.face->bold;
    const bool italic = text.face && text.face->italic;
    font.weight = bold ? kel_emf_font::weight_bold : kel_emf_font::weight_default;
    font.italic = italic ? 1 : 0;
    font.height = clamped_int(height);
    // A metafile font takes its angle in tenths of a degree: 12.5 becomes 125.
    font.escapement = clamped_int(angle * 10.0);
    return font;
}

void kel_emf_draw_text(kel_emf_writer& metafile, std::int32_t page_height, const kel_text_block& t) {
    kel_emf_writer* emf = &metafile;
    if (!emf->is_open() || t.lines.empty() || !t.face) return;
    const kel_string* fit_text = t.lines[std::min(t.fit_line, t.lines.size() - 1)].text;
    if (!fit_text || fit_text->length() == 0) return;  // no line has text
    const std::u16string fit_units = kel_emf_writer::to_utf16(fit_text);

    const int points = kel_fit_font_size(t.size, t.fit_width, t.fit_height, [&](int p, double& w, double& h) {
        // Each trial selects the earlier font back before deleting its own, so no trial font is
        // left behind however many sizes are tried.
        const kel_emf_handle font = emf->ext_create_font_indirect_w(kel_emf_text_font(t, p, 0.0));
        if (!font) return false;
        const kel_emf_handle previous = emf->select_object(font);
        const kel_emf_point extent = emf->get_text_extent(fit_units);
        if (previous) (void)emf->select_object(previous);
        (void)emf->delete_object(font);
        w = extent.x;
        h = extent.y;
        return true;
    });

    const kel_emf_handle font = emf->ext_create_font_indirect_w(kel_emf_text_font(t, points, t.angle));
    if (!font) return;
    const kel_emf_handle previous = emf->select_object(font);
    (void)emf->set_text_align(kel_emf_text_align::baseline);
    (void)emf->set_bk_mode(kel_emf_bk_mode::transparent);
    static const kel_color black(0, 0, 0);
    const kel_color& c = t.color ? *t.color : kel_color_black ? *kel_color_black : black;
    const double height = page_height;
    for (const kel_text_line_box& line : t.lines) {
        if (!line.text || line.text->length() == 0) continue;
        const double f = line.descent_ratio;
        // Moves up the left side by the descent share, which also holds for turned text: with f
        // 0.2, bottom (100, 50) and top (80, 50), the baseline starts at (96, 50).
        const double bx = line.bottom_left.x + (line.top_left.x - line.bottom_left.x) * f;
        const double by = line.bottom_left.y + (line.top_left.y - line.bottom_left.y) * f;
        (void)emf->set_text_color(kel_emf_rgb(c.red, c.green, c.blue));
        // Breaking instead of returning lets the font clean-up below still run. The y is truncated
        // after the flip: on a page 1000 high, 104.5 gives 895.
        if (!emf->ext_text_out_w(clamped_int(bx), clamped_int(height - by), line.text)) break;
    }
    if (previous) (void)emf->select_object(previous);
    (void)emf->delete_object(font);
}

void kel_emf_painter::draw_text(const kel_text_block& text) {
    if (metafile_) kel_emf_draw_text(*metafile_, height_, text);
}

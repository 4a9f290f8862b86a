// The text primitive of every painter: how each device draws the lines of
// a laid-out text (kel_painter::draw_text).
#include <gd.h>
#include <gdfontmb.h>
#include <hpdf.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <new>
#include <numbers>
#include <string>

#include "base/charsets/utf8_text.h"
#include "base/graphics/color.h"
#include "base/graphics/swf_device.h"
#include "base/text/string.h"
#include "geometry/devices/pdf_painter.h"
#include "geometry/devices/ps_painter.h"
#include "geometry/devices/raster_painter.h"
#include "geometry/devices/raster_text.h"
#include "geometry/devices/screen_painter.h"
#include "geometry/devices/swf_painter.h"
#include "geometry/devices/text_fit.h"
#include "geometry/text/text_measure.h"

namespace {

constexpr const char* no_face_postscript_name = "TimesNewRomanPSMT";

std::string bytes_of(const kel_string* text, std::int16_t charset) {
    if (!text || text->length() == 0) return {};
    kel_string copy;
    if (!copy.assign(text)) return {};
    const char* bytes = copy.get_text(charset);
    return bytes ? std::string(bytes) : std::string();
}

std::string cp1252_of(const kel_string* text) { return bytes_of(text, kel_charset_win); }

// The height of a line's box in device units (its sides may be turned).
double box_height(const kel_text_line_box& line) {
    return std::hypot(line.top_left.x - line.bottom_left.x, line.top_left.y - line.bottom_left.y);
}

double box_width(const kel_text_line_box& line) {
    return std::hypot(line.bottom_right.x - line.bottom_left.x, line.bottom_right.y - line.bottom_left.y);
}

const kel_color& text_color(const kel_text_block& text) {
    static const kel_color black(0, 0, 0);
    return text.color ? *text.color : kel_color_black ? *kel_color_black : black;
}

int clamped_text_int(double v) {
    if (!std::isfinite(v)) return 0;
    return static_cast<int>(std::clamp(v, -1e8, 1e8));
}

}  // namespace

// ------------------------------------------------------------------ raster

namespace {

// GD reads its text as UTF-8 in which "&#...;" and named entities stand for
// characters; every "&" is written as an entity so the text is drawn as it
// is.
std::string gd_escaped(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    for (char c : utf8) {
        if (c == '&')
            out += "&#38;";
        else
            out.push_back(c);
    }
    return out;
}

// The box GD gives the text (UTF-8 as it is), from the text cache, else
// from GD itself.
bool gd_measure(const std::string& file, int points, const std::string& utf8, int box[8]) {
    std::fill(box, box + 8, 0);
    if (kel_raster_text_box(file, points, utf8, box)) return true;
    std::string escaped = gd_escaped(utf8);
    return gdImageStringFT(nullptr, box, 0, const_cast<char*>(file.c_str()), points, 0.0, 0, 0, escaped.data()) ==
           nullptr;
}

}  // namespace

void kel_raster_painter::draw_text(const kel_text_block& t) {
    if (!im_ || t.lines.empty()) return;
    const kel_color& c = text_color(t);
    const int colour = gdImageColorResolve(im_, c.red, c.green, c.blue);

    if (!t.face || t.face->file.empty()) {
        // No font file at all on this system: GD's own bitmap font, its
        // top-left corner at each box's bottom-left corner.
        for (const kel_text_line_box& line : t.lines) {
            std::string bytes = bytes_of(line.text, kel_charset_latin1);
            if (bytes.empty()) continue;
            gdImageString(im_, gdFontGetMediumBold(), clamped_text_int(std::trunc(line.bottom_left.x)),
                          clamped_text_int(std::trunc(height_ - line.bottom_left.y)),
                          reinterpret_cast<unsigned char*>(bytes.data()), colour);
        }
        return;
    }

    const std::string& file = t.face->file;
    const std::string fit_text = kel_utf8_of(t.lines[std::min(t.fit_line, t.lines.size() - 1)].text);
    if (fit_text.empty()) return;  // no line has text
    const int points = kel_fit_font_size(t.size, t.fit_width, t.fit_height, [&](int p, double& w, double& h) {
        int box[8];
        if (!gd_measure(file, p, fit_text, box)) return false;
        w = -box[0] + box[4];
        h = -box[5] + box[1];
        return true;
    });

    // The baseline's share of a box: the face's own, from a sample that
    // reaches both ascent and descent.
    int sample[8];
    double share = -1.0;
    if (gd_measure(file, points, "Ajk!", sample) && sample[1] - sample[5] > 0)
        share = static_cast<double>(sample[1]) / (sample[1] - sample[5]);

    const double radians = t.angle * std::numbers::pi / 180.0;
    const int blending = im_->alphaBlendingFlag;
    gdImageAlphaBlending(im_, 1);
    for (const kel_text_line_box& line : t.lines) {
        const std::string utf8 = kel_utf8_of(line.text);
        if (utf8.empty()) continue;
        const double f = share >= 0 ? share : line.descent_ratio;
        const double bx = line.bottom_left.x + (line.top_left.x - line.bottom_left.x) * f;
        const double by = line.bottom_left.y + (line.top_left.y - line.bottom_left.y) * f;
        const int x = clamped_text_int(std::trunc(bx)), y = clamped_text_int(std::trunc(height_ - by));
        if (kel_raster_text_draw(im_, colour, file, points, radians, x, y, utf8)) continue;
        std::string text = gd_escaped(utf8);
        int box[8];
        gdImageStringFT(im_, box, colour, const_cast<char*>(file.c_str()), points, radians, x, y, text.data());
    }
    gdImageAlphaBlending(im_, blending);
}

// -------------------------------------------------------------- PostScript

void kel_ps_append_show(std::string& out, std::string_view bytes) {
    out.push_back('(');
    for (char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        if (b > 127 || b < 32) {
            char octal[5];
            std::snprintf(octal, sizeof octal, "\\%03o", b);
            out += octal;
        } else {
            if (b == '(' || b == ')' || b == '\\') out.push_back('\\');
            out.push_back(ch);
        }
    }
    out += ") show\n";
}

namespace {

// A PostScript name: as a literal when every character may stand in one,
// else made from a string.
void append_font_name(std::string& out, const std::string& name) {
    const bool plain = std::all_of(name.begin(), name.end(), [](char ch) {
        const auto b = static_cast<unsigned char>(ch);
        return b > 32 && b < 127 && !std::strchr("()<>[]{}/%", b);
    });
    if (plain) {
        out += "/" + name;
    } else {
        std::string literal;
        kel_ps_append_show(literal, name);
        out += literal.substr(0, literal.size() - 6) + " cvn";  // without " show\n"
    }
}

}  // namespace

void kel_ps_painter::draw_text(const kel_text_block& t) {
    if (t.lines.empty()) return;
    std::string name = t.face ? t.face->postscript_name : std::string();
    if (name.empty()) {
        kel_text_face fallback;
        if (kel_find_text_face(nullptr, fallback)) name = fallback.postscript_name;
    }
    if (name.empty()) name = no_face_postscript_name;
    number(t.em);
    append_font_name(out_, name);
    out_ += " sf\n";
    const kel_color& c = text_color(t);
    for (const kel_text_line_box& line : t.lines) {
        color(c);
        out_ += "gs\n";
        number(line.bottom_left.x);
        number(line.bottom_left.y);
        out_ += "tr\n";
        number(t.angle);
        out_ += "rt\n";
        number(0);
        number(box_height(line) * line.descent_ratio);
        out_ += "mt\n";
        kel_ps_append_show(out_, cp1252_of(line.text));
        out_ += "gr\n";
    }
}

// --------------------------------------------------------------------- PDF

namespace {

void HPDF_STDCALL ignore_pdf_error(HPDF_STATUS, HPDF_STATUS, void*) {}

// While loading a font, errors are the loader's to handle: the document's
// own handler (which fails the export) is set aside, and an error raised
// meanwhile is cleared.
class quiet_pdf_errors {
public:
    explicit quiet_pdf_errors(HPDF_Doc doc) : doc_(doc), saved_(doc->error.error_fn), before_(HPDF_GetError(doc)) {
        HPDF_SetErrorHandler(doc_, ignore_pdf_error);
    }
    ~quiet_pdf_errors() {
        if (before_ == HPDF_OK && HPDF_GetError(doc_) != HPDF_OK) HPDF_ResetError(doc_);
        HPDF_SetErrorHandler(doc_, saved_);
    }
    quiet_pdf_errors(const quiet_pdf_errors&) = delete;
    quiet_pdf_errors& operator=(const quiet_pdf_errors&) = delete;

private:
    HPDF_Doc doc_;
    HPDF_Error_Handler saved_;
    HPDF_STATUS before_;
};

// The document's font for the face: its TrueType file embedded with the
// cp1252 encoding, loaded once per document; Helvetica when there is no
// face or the file cannot be loaded. Null only when neither can be had.
HPDF_Font text_font(kel_pdf_dc& dc, const kel_text_face* face) {
    HPDF_Doc doc = dc.document;
    if (face && !face->file.empty()) {
        auto known = dc.text_fonts.find(face->file);
        if (known == dc.text_fonts.end()) {
            HPDF_Font font = nullptr;
            {
                quiet_pdf_errors quiet(doc);
                if (const char* name = HPDF_LoadTTFontFromFile(doc, face->file.c_str(), HPDF_TRUE))
                    font = HPDF_GetFont(doc, name, "CP1252");
            }
            known = dc.text_fonts.emplace(face->file, font).first;
        }
        if (known->second) return known->second;
    }
    // The key no font file has.
    auto helvetica = dc.text_fonts.find(std::string());
    if (helvetica == dc.text_fonts.end()) {
        quiet_pdf_errors quiet(doc);
        helvetica = dc.text_fonts.emplace(std::string(), HPDF_GetFont(doc, "Helvetica", "WinAnsiEncoding")).first;
    }
    return helvetica->second;
}

HPDF_REAL pdf_real(double v) { return std::isfinite(v) ? static_cast<HPDF_REAL>(v) : 0.0f; }

}  // namespace

void kel_pdf_painter::draw_text(const kel_text_block& t) {
    if (!page_ || !dc_ || !dc_->document || t.lines.empty()) return;
    if (!std::isfinite(t.em) || !(t.em > 0)) return;
    HPDF_Font font = text_font(*dc_, t.face);
    if (!font) return;
    // libharu takes font sizes up to HPDF_MAX_FONTSIZE: a larger em is
    // reached by scaling the text's frame.
    const double size = std::min(t.em, static_cast<double>(HPDF_MAX_FONTSIZE));
    const double k = t.em / size;
    // A size that is 0 as the library's float is refused by it (and would
    // damage the page): such a text is too small to show.
    const HPDF_REAL font_size = pdf_real(size);
    if (!(font_size > 0)) return;
    HPDF_Page_SetFontAndSize(page_, font, font_size);
    const double r = t.angle * 0.017453292519943295;
    const double cr = std::isfinite(r) ? std::cos(r) : 1.0;
    const double sr = std::isfinite(r) ? std::sin(r) : 0.0;
    const kel_color& c = text_color(t);
    for (const kel_text_line_box& line : t.lines) {
        const std::string bytes = cp1252_of(line.text);
        if (bytes.empty()) continue;
        HPDF_Page_SetRGBFill(page_, c.red / 255.0f, c.green / 255.0f, c.blue / 255.0f);
        HPDF_Page_GSave(page_);
        HPDF_Page_Concat(page_, 1, 0, 0, 1, pdf_real(line.bottom_left.x), pdf_real(line.bottom_left.y));
        HPDF_Page_Concat(page_, pdf_real(cr * k), pdf_real(sr * k), pdf_real(-sr * k), pdf_real(cr * k), 0, 0);
        HPDF_Page_BeginText(page_);
        HPDF_Page_MoveTextPos(page_, 0, pdf_real(box_height(line) * line.descent_ratio / k));
        HPDF_Page_ShowText(page_, bytes.c_str());
        HPDF_Page_EndText(page_);
        HPDF_Page_GRestore(page_);
    }
}

// --------------------------------------------------------------------- SWF

void kel_swf_painter::draw_text(const kel_text_block& t) {
    if (!object_ || t.lines.empty()) return;
    const std::string name = !t.named_family.empty() ? std::string(t.named_family)
                             : t.face                ? t.face->family
                                                     : std::string();
    if (name.empty()) return;
    // One device font per family and movie.
    kel_swf_font* font = nullptr;
    for (std::uint32_t i = 1; i <= dc_.fonts.count() && !font; ++i) {
        auto* known = static_cast<kel_swf_font*>(dc_.fonts.get(i));
        if (known && known->name() == name) font = known;
    }
    if (!font) font = dc_.record(new (std::nothrow) kel_swf_font(name));
    if (!font) return;
    const kel_color& c = text_color(t);
    for (const kel_text_line_box& line : t.lines) {
        const std::string text = kel_utf8_of(line.text);
        if (text.empty()) continue;
        kel_swf_sprite* sprite = new_sprite();
        kel_swf_text_field* field = dc_.record(new (std::nothrow) kel_swf_text_field());
        if (!sprite || !field) return;
        field->set_font(font);
        field->set_height(t.em);
        field->set_bounds(box_width(line), box_height(line));
        field->set_color(c.red, c.green, c.blue, 255);
        field->add_utf8_string(text);
        if (kel_swf_display_item* item = dc_.record(sprite->add(*field)))
            item->move_to(line.top_left.x, height_ - line.top_left.y);
        sprite->next_frame();
        place(*object_, *sprite, depth_++);
    }
}

// ------------------------------------------------------------------ screen

void kel_screen_painter::draw_text(const kel_text_block& t) {
    if (t.lines.empty()) return;
    kel_screen_font font;
    if (t.face) {
        font.face_name = t.face->family;
        font.bold = t.face->bold;
        font.italic = t.face->italic;
    }
    font.point_size = std::max(1, clamped_text_int(std::floor(t.size + 0.5)));
    font.em = t.em;
    device_.set_font(font);
    const kel_screen_color colour = kel_screen_color_of(text_color(t));
    for (const kel_text_line_box& line : t.lines) {
        const std::string text = kel_utf8_of(line.text);
        device_.set_text_foreground(colour);
        if (text.empty()) continue;
        const std::int32_t x = clamped_text_int(std::floor(line.top_left.x + 0.5));
        const std::int32_t y = clamped_text_int(std::floor(line.top_left.y + 0.5));
        if (t.angle == 0.0)
            device_.draw_text(text, x, y);
        else
            device_.draw_rotated_text(text, x, y, t.angle);
    }
}

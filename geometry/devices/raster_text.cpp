/*
 * Measures text and draws it into a true-colour GD image through FreeType, following GD's layout
 * and keeping the results between calls. Both entry points take the lock of one process-wide cache
 * and go through place_text, which trims the cache, opens the face, makes its two sizes, sets the
 * angle and lays the text out, in that order. Layout works in metric units at 300 dpi with y
 * growing downwards; drawing turns the pen positions, scales them to 96 dpi and blends cached
 * glyph bitmaps there. References into the cache hold while the lock is held and until the next
 * trim or drop. Failures come back as false.
 */
#include "geometry/devices/raster_text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_SIZES_H
#include <gd.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <unordered_map>
#include <vector>

namespace {

// The resolutions GD works at: positions and boxes at the first, pixels at
// the second (its screen resolution).
constexpr int metric_dpi = 300;
// Metric units are 1/64 of a pixel at 300 dpi, so 64 * 300 / 96 = 200 of them make one pixel of
// the image.
constexpr int pixel_dpi = 96;
// GD's spacing of the lines of one call, a share of the font size.
constexpr double line_spacing = 1.05;

// Here face is the address of the face_entry, and angle the bit pattern of the radians, so two
// angles share glyphs when their doubles are bit for bit the same.
struct glyph_key {
    const void* face;
    int points;
    std::uint64_t angle;
    FT_UInt glyph;
    bool operator==(const glyph_key&) const = default;
};
struct glyph_key_hash {
    std::size_t operator()(const glyph_key& k) const {
        std::size_t h = std::hash<const void*>()(k.face);
        for (const std::uint64_t v : {std::uint64_t(std::uint32_t(k.points)), k.angle, std::uint64_t(k.glyph)})
            h = (h ^ std::hash<std::uint64_t>()(v)) * 0x9E3779B97F4A7C15ull;
        return h;
    }
};

// A glyph at the metric size: what the box and the pen need.
struct glyph_metrics {
    // A glyph that failed to load is cached with ok false, so it is not tried again until the
    // cache is dropped.
    bool ok = false;
    FT_Pos bearing_x = 0, bearing_y = 0, height = 0, advance = 0;
};

// A glyph rendered at the pixel size.
struct glyph_bitmap {
    bool ok = false;
    int left = 0, top = 0;
    unsigned rows = 0, width = 0;
    int pitch = 0;
    // The number of grey levels; the drawing divides by grays - 1, so bitmap_of accepts a grey
    // bitmap only with more than one.
    unsigned short grays = 0;
    unsigned char mode = 0;
    std::vector<unsigned char> pixels;
};

// A text laid out at one size and angle: per glyph its index and pen
// position (metric units), and its box.
struct laid_text {
    bool ok = false;
    // This and the next three vectors run parallel, one element per code point, line breaks
    // included.
    std::vector<FT_UInt> glyphs;
    std::vector<unsigned char> breaks;  // a carriage return or a line feed: no glyph drawn
    std::vector<FT_Pos> pen_x, pen_y;
    // With y growing downwards, low is the top left corner of the box and high the bottom right,
    // relative to the start of the first baseline.
    FT_Vector low{0, 0}, high{0, 0};
};

// Both sizes belong to the face and are freed with it by FT_Done_Face.
struct size_pair {
    FT_Size metric = nullptr;
    FT_Size pixel = nullptr;
};

struct face_entry {
    // Null when the file could not be opened or has no usable charmap; the entry stays in the
    // cache to remember the failure.
    FT_Face face = nullptr;
    bool symbol = false;  // the charmap GD picks is a symbol one
    std::unordered_map<int, size_pair> sizes;
};

// The members and the functions that take a text_cache do no locking of their own: the caller
// holds lock throughout, also while it uses what they return.
struct text_cache {
    std::mutex lock;
    FT_Library library = nullptr;
    // Set once FreeType fails to start, and not reset by drop_faces: later calls fail at once
    // instead of trying again.
    bool library_failed = false;
    std::unordered_map<std::string, std::unique_ptr<face_entry>> faces;
    std::unordered_map<glyph_key, glyph_metrics, glyph_key_hash> metrics;
    std::unordered_map<glyph_key, glyph_bitmap, glyph_key_hash> bitmaps;
    std::unordered_map<std::string, laid_text> texts;

    ~text_cache() { drop_faces(); }

    // Everything goes together because glyph keys hold the address of a face_entry: a new entry
    // could get the address of a freed one, and glyphs left behind would then answer for the wrong
    // face.
    void drop_faces() {
        metrics.clear();
        bitmaps.clear();
        texts.clear();
        for (auto& [file, entry] : faces)
            if (entry && entry->face) FT_Done_Face(entry->face);  // its sizes with it
        faces.clear();
    }
    // The caches start again when they have grown past the bound.
    void bound() {
        // Faces are not counted but go with the rest. As this frees what earlier calls returned,
        // it may run only before pointers into the cache are taken; one text can push the total
        // past the bound until the next call.
        if (metrics.size() + bitmaps.size() + texts.size() <= kel_raster_text_max_entries) return;
        drop_faces();
    }

    // Opens the file on first use and answers from the cache after that; null when the face cannot
    // be used.
    face_entry* face_of(const std::string& file) {
        if (!library && !library_failed && FT_Init_FreeType(&library) != 0) {
            library = nullptr;
            library_failed = true;
        }
        if (!library) return nullptr;
        const auto found = faces.find(file);
        if (found != faces.end()) return found->second.get();
        auto entry = std::make_unique<face_entry>();
        if (FT_New_Face(library, file.c_str(), 0, &entry->face) != 0) {
            entry->face = nullptr;
        } else {
            // The first charmap of the kinds GD looks for, selected by its
            // encoding as GD selects it.
            FT_CharMap chosen = nullptr;
            for (int i = 0; i < entry->face->num_charmaps; ++i) {
                FT_CharMap c = entry->face->charmaps[i];
                if (c->encoding == FT_ENCODING_MS_SYMBOL || c->encoding == FT_ENCODING_UNICODE ||
                    c->encoding == FT_ENCODING_ADOBE_CUSTOM || c->encoding == FT_ENCODING_ADOBE_STANDARD) {
                    chosen = c;
                    break;
                }
            }
            // Selecting by encoding lets FreeType choose among several charmaps of that encoding,
            // so the active one need not be the one found above; the encoding, which decides
            // symbol, is the same.
            if (!chosen || FT_Select_Charmap(entry->face, chosen->encoding) != 0) {
                FT_Done_Face(entry->face);
                entry->face = nullptr;
            } else {
                entry->symbol = chosen->encoding == FT_ENCODING_MS_SYMBOL;
            }
        }
        face_entry* answer = entry.get();
        faces.emplace(file, std::move(entry));
        return answer->face ? answer : nullptr;
    }
};

text_cache& cache() {
    static text_cache* shared = new text_cache;  // never torn down: used until the process ends
    return *shared;
}

// The two sizes of a face at a font size; false when FreeType refuses.
bool sizes_of(face_entry& f, int points, size_pair& out) {
    // A pair with a null member is a refusal remembered from an earlier call.
    const auto found = f.sizes.find(points);
    if (found != f.sizes.end()) {
        out = found->second;
        return out.metric && out.pixel;
    }
    size_pair made;
    // FreeType takes the size in 1/64 points: 12 points give 768, which is an em of 50 pixels at
    // 300 dpi and 16 at 96.
    const auto char_size = static_cast<FT_F26Dot6>(double(points) * 64);
    if (FT_New_Size(f.face, &made.metric) != 0) made.metric = nullptr;
    // FT_Set_Char_Size changes the active size of the face, so the new size has to be activated
    // first, or another cached size would be overwritten.
    if (made.metric &&
        (FT_Activate_Size(made.metric) != 0 || FT_Set_Char_Size(f.face, 0, char_size, metric_dpi, metric_dpi) != 0)) {
        FT_Done_Size(made.metric);
        made.metric = nullptr;
    }
    if (made.metric && FT_New_Size(f.face, &made.pixel) != 0) made.pixel = nullptr;
    if (made.pixel &&
        (FT_Activate_Size(made.pixel) != 0 || FT_Set_Char_Size(f.face, 0, char_size, pixel_dpi, pixel_dpi) != 0)) {
        FT_Done_Size(made.pixel);
        made.pixel = nullptr;
    }
    f.sizes.emplace(points, made);
    out = made;
    return out.metric && out.pixel;
}

// Sets a counterclockwise turn in 16.16 fixed point. The transform belongs to the face, not to a
// size, and stays until the next call, so it must be set before glyphs are loaded for an angle.
void set_angle(FT_Face face, double radians) {
    FT_Matrix matrix;
    matrix.xx = static_cast<FT_Fixed>(std::cos(radians) * (1 << 16));
    matrix.yx = static_cast<FT_Fixed>(std::sin(radians) * (1 << 16));
    matrix.xy = -matrix.yx;
    matrix.yy = matrix.xx;
    FT_Set_Transform(face, &matrix, nullptr);
}

// The code points of the text as GD reads UTF-8 (a byte that starts no
// complete sequence stands for itself).
std::vector<std::uint32_t> code_points(std::string_view text, bool symbol) {
    std::vector<std::uint32_t> out;
    out.reserve(text.size());
    // Past the end this gives 0, which fails the continuation test, so a sequence cut off by the
    // end of the text falls back to its single first byte.
    const auto byte = [&](std::size_t i) -> std::uint32_t {
        return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u;
    };
    for (std::size_t i = 0; i < text.size();) {
        const std::uint32_t b0 = byte(i);
        std::uint32_t ch = b0;
        std::size_t len = 1;
        if (b0 >= 0xC0 && b0 < 0xE0) {
            if ((byte(i + 1) & 0xC0) == 0x80) ch = ((b0 & 0x1F) << 6) | (byte(i + 1) & 0x3F), len = 2;
        } else if (b0 >= 0xE0 && b0 < 0xF0) {
            // For example E2 82 AC gives 0x2000 | 0x80 | 0x2C = 0x20AC and moves on by three
            // bytes, while E9 followed by a plain letter stays 0xE9 and moves on by one.
            if ((byte(i + 1) & 0xC0) == 0x80 && (byte(i + 2) & 0xC0) == 0x80)
                ch = ((b0 & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F), len = 3;
        } else if (b0 >= 0xF0 && b0 < 0xF8) {
            if ((byte(i + 1) & 0xC0) == 0x80 && (byte(i + 2) & 0xC0) == 0x80 && (byte(i + 3) & 0xC0) == 0x80)
                ch = ((b0 & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) | ((byte(i + 2) & 0x3F) << 6) |
                     (byte(i + 3) & 0x3F),
                len = 4;
        }
        // Symbol charmaps hold their characters from 0xF000 up: 0x41 is looked up as 0xF041.
        if (symbol) ch |= 0xF000;
        out.push_back(ch);
        i += len;
    }
    return out;
}

// Expects the face's transform to be set to angle already. The reference outlasts later
// insertions, since unordered_map does not move its elements. A miss leaves the metric size
// active.
const glyph_metrics& metrics_of(text_cache& c, face_entry& f, const size_pair& sizes, int points, std::uint64_t angle,
                                FT_UInt glyph) {
    const glyph_key key{&f, points, angle, glyph};
    const auto found = c.metrics.find(key);
    if (found != c.metrics.end()) return found->second;
    glyph_metrics m;
    if (FT_Activate_Size(sizes.metric) == 0 && FT_Load_Glyph(f.face, glyph, FT_LOAD_DEFAULT) == 0) {
        const FT_Glyph_Metrics& g = f.face->glyph->metrics;
        m = {true, g.horiBearingX, g.horiBearingY, g.height, g.horiAdvance};
    }
    return c.metrics.emplace(key, m).first->second;
}

// Same preconditions and lifetime as metrics_of, but a miss leaves the pixel size active, so
// whoever needs the metric size next must activate it.
const glyph_bitmap& bitmap_of(text_cache& c, face_entry& f, const size_pair& sizes, int points, std::uint64_t angle,
                              FT_UInt glyph) {
    const glyph_key key{&f, points, angle, glyph};
    const auto found = c.bitmaps.find(key);
    if (found != c.bitmaps.end()) return found->second;
    glyph_bitmap b;
    FT_Glyph image = nullptr;
    if (FT_Activate_Size(sizes.pixel) == 0 && FT_Load_Glyph(f.face, glyph, FT_LOAD_DEFAULT) == 0 &&
        FT_Get_Glyph(f.face->glyph, &image) == 0) {
        // A glyph that is a bitmap already needs no rendering. Otherwise the conversion frees the
        // outline and puts the bitmap in image; if it fails, image still holds the outline, and
        // the FT_Done_Glyph below frees whichever is there.
        if (image->format == FT_GLYPH_FORMAT_BITMAP ||
            FT_Glyph_To_Bitmap(&image, FT_RENDER_MODE_NORMAL, nullptr, 1) == 0) {
            const auto* bm = reinterpret_cast<FT_BitmapGlyph>(image);
            const FT_Bitmap& bitmap = bm->bitmap;
            b.left = bm->left;
            b.top = bm->top;
            b.rows = bitmap.rows;
            b.width = bitmap.width;
            b.pitch = bitmap.pitch;
            b.grays = bitmap.num_grays;
            b.mode = bitmap.pixel_mode;
            const bool known = bitmap.pixel_mode == FT_PIXEL_MODE_GRAY || bitmap.pixel_mode == FT_PIXEL_MODE_MONO;
            // The drawing reads rows from the top down and knows grey and one-bit pixels, so a
            // negative pitch or another pixel mode leaves ok false. The pixels are copied because
            // the buffer goes with image.
            if (bitmap.pitch >= 0 && known && (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.num_grays > 1)) {
                const std::size_t bytes = std::size_t(bitmap.rows) * std::size_t(bitmap.pitch);
                b.pixels.assign(bitmap.buffer, bitmap.buffer + bytes);
                b.ok = true;
            }
        }
    }
    if (image) FT_Done_Glyph(image);
    return c.bitmaps.emplace(key, std::move(b)).first->second;
}

// The text laid out as GD lays it out: glyphs, kerning, pen positions and
// box at the metric size.
const laid_text& layout_of(text_cache& c, const std::string& file, face_entry& f, const size_pair& sizes, int points,
                           double radians, std::string_view text) {
    const std::uint64_t angle = std::bit_cast<std::uint64_t>(radians);
    // The file name ends at the zero byte, the two numbers have fixed lengths and the text comes
    // last, so different inputs cannot run together into one key.
    std::string key = file;
    key.push_back('\0');
    key.append(reinterpret_cast<const char*>(&points), sizeof points);
    key.append(reinterpret_cast<const char*>(&angle), sizeof angle);
    key.append(text);
    const auto found = c.texts.find(key);
    if (found != c.texts.end()) return found->second;

    laid_text t;
    const std::vector<std::uint32_t> chars = code_points(text, f.symbol);
    std::vector<FT_Pos> advances(chars.size());
    t.glyphs.resize(chars.size());
    bool ok = FT_Activate_Size(sizes.metric) == 0;
    const bool kerning = !FT_IS_FIXED_WIDTH(f.face) && FT_HAS_KERNING(f.face);
    FT_UInt previous = 0;
    // A first pass settles the advances, because kerning with the next glyph still changes the
    // advance of the one before; the second pass then places the pen.
    for (std::size_t i = 0; ok && i < chars.size(); ++i) {
        const FT_UInt glyph = FT_Get_Char_Index(f.face, chars[i]);
        FT_Vector delta{0, 0};
        if (kerning && previous && glyph) FT_Get_Kerning(f.face, previous, glyph, FT_KERNING_DEFAULT, &delta);
        const glyph_metrics& m = metrics_of(c, f, sizes, points, angle, glyph);
        ok = m.ok;
        t.glyphs[i] = glyph;
        // Here i is at least 1: delta is non-zero only when previous is, and previous starts at 0.
        // An advance of 2240 with a kerning of -64 becomes 2176.
        if (delta.x != 0) advances[i - 1] += delta.x;
        advances[i] = m.advance;
        previous = chars[i] == '\r' || chars[i] == '\n' ? 0 : glyph;
        // The kerning reads the metric size, which the metrics may have
        // left for another.
        if (ok) ok = FT_Activate_Size(sizes.metric) == 0;
    }
    FT_Vector pen{0, 0};
    t.pen_x.assign(chars.size(), 0);
    t.pen_y.assign(chars.size(), 0);
    t.breaks.assign(chars.size(), 0);
    for (std::size_t i = 0; ok && i < chars.size(); ++i) {
        if (chars[i] == '\r' || chars[i] == '\n') {
            t.breaks[i] = 1;
            pen.x = 0;
            if (chars[i] == '\n') {
                // At 12 points this adds about 1.05 * 12 * 64 * 300 / 72 = 3360, which the mask
                // below cuts to the whole metric pixel 3328, or 16.64 image pixels. A carriage
                // return alone goes back to the left without moving down.
                pen.y += static_cast<FT_Pos>(line_spacing * points * 64 * metric_dpi / 72);
                pen.y &= ~63;
            }
            continue;
        }
        // Answered from the cache, as the first pass has loaded each of these glyphs.
        const glyph_metrics& m = metrics_of(c, f, sizes, points, angle, t.glyphs[i]);
        const FT_Vector low{pen.x + m.bearing_x, pen.y - m.bearing_y};
        // The right edge is the kerned advance, not the edge of the ink, so trailing spaces widen
        // the box.
        const FT_Vector high{pen.x + advances[i], low.y + m.height};
        // The box starts from the first character's, or from the origin
        // when the text starts with a line break.
        if (i == 0) {
            t.low = low;
            t.high = high;
        } else {
            t.low.x = std::min(t.low.x, low.x);
            t.low.y = std::min(t.low.y, low.y);
            t.high.x = std::max(t.high.x, high.x);
            t.high.y = std::max(t.high.y, high.y);
        }
        t.pen_x[i] = pen.x;
        t.pen_y[i] = pen.y;
        pen.x += advances[i];
    }
    t.ok = ok;
    // A failed layout is stored too, with ok false, and place_text turns it into no result.
    return c.texts.emplace(std::move(key), std::move(t)).first->second;
}

// A text's face and sizes at the angle, and the text laid out with them,
// the cache's lock held; none when the face, its sizes or the layout fail.
struct placed_text {
    face_entry* face = nullptr;
    size_pair sizes;
    const laid_text* laid = nullptr;
};
std::optional<placed_text> place_text(text_cache& c, const std::string& file, int points, double radians,
                                      std::string_view text) {
    // Comes first, as it may free the faces and layouts that the pointers in p are about to refer
    // to.
    c.bound();
    placed_text p;
    p.face = c.face_of(file);
    if (!p.face || !sizes_of(*p.face, points, p.sizes)) return std::nullopt;
    // Needed even when the layout is cached: bitmaps may still have to be loaded from this face,
    // and its transform may be left from another angle.
    set_angle(p.face->face, radians);
    p.laid = &layout_of(c, file, *p.face, p.sizes, points, radians, text);
    if (!p.laid->ok) return std::nullopt;
    return p;
}

}  // namespace

// Fills box with the x, y pairs of the bottom left, bottom right, top right and top left corners
// in image pixels, y down, relative to the start of the baseline. On false, box is left as it was.
bool kel_raster_text_box(const std::string& file, int points, std::string_view text, int box[8]) {
    text_cache& c = cache();
    const std::lock_guard<std::mutex> hold(c.lock);
    try {
        const std::optional<placed_text> placed = place_text(c, file, points, 0.0, text);
        if (!placed) return false;
        const laid_text& t = *placed->laid;
        // This is 1 / 200 pixel per metric unit. The casts below cut towards zero: a right edge of
        // 3350 gives 16.75 and so 16, a left edge of -150 gives -0.75 and so 0.
        const double scale = double(pixel_dpi) / (64 * metric_dpi);
        // As GD writes them: (x, y) + the corners turned by 0, truncated.
        box[0] = static_cast<int>(0 + (double(t.low.x) * 1.0 + double(t.high.y) * 0.0) * scale);
        box[1] = static_cast<int>(0 - (double(t.low.x) * 0.0 - double(t.high.y) * 1.0) * scale);
        box[2] = static_cast<int>(0 + (double(t.high.x) * 1.0 + double(t.high.y) * 0.0) * scale);
        box[3] = static_cast<int>(0 - (double(t.high.x) * 0.0 - double(t.high.y) * 1.0) * scale);
        box[4] = static_cast<int>(0 + (double(t.high.x) * 1.0 + double(t.low.y) * 0.0) * scale);
        box[5] = static_cast<int>(0 - (double(t.high.x) * 0.0 - double(t.low.y) * 1.0) * scale);
        box[6] = static_cast<int>(0 + (double(t.low.x) * 1.0 + double(t.low.y) * 0.0) * scale);
        box[7] = static_cast<int>(0 - (double(t.low.x) * 0.0 - double(t.low.y) * 1.0) * scale);
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

bool kel_raster_text_draw(gdImageStruct* im, int colour, const std::string& file, int points, double radians, int x,
                          int y, std::string_view text) {
    // GD takes a negative colour as a request for text without antialiasing, which is not done
    // here; a true-colour value with its 7-bit alpha is not negative.
    if (!im || !im->trueColor || colour < 0) return false;
    text_cache& c = cache();
    const std::lock_guard<std::mutex> hold(c.lock);
    try {
        const std::optional<placed_text> placed = place_text(c, file, points, radians, text);
        if (!placed) return false;
        const laid_text& t = *placed->laid;
        const std::uint64_t angle = std::bit_cast<std::uint64_t>(radians);
        // Every bitmap first: a glyph that cannot be drawn leaves the
        // picture untouched, for GD to draw the whole text.
        std::vector<const glyph_bitmap*> bitmaps(t.glyphs.size(), nullptr);
        for (std::size_t i = 0; i < t.glyphs.size(); ++i) {
            if (t.breaks[i]) continue;
            // The pointers stay good while further glyphs are added, because the map's elements do
            // not move.
            bitmaps[i] = &bitmap_of(c, *placed->face, placed->sizes, points, angle, t.glyphs[i]);
            if (!bitmaps[i]->ok) return false;
        }
        const double sin_a = std::sin(radians), cos_a = std::cos(radians);
        const int alpha = gdTrueColorGetAlpha(colour);
        const int rgb = colour & 0xFFFFFF;
        // All allocation and glyph loading is over by now, so a false result means that no pixel
        // was changed.
        for (std::size_t i = 0; i < t.glyphs.size(); ++i) {
            const glyph_bitmap* b = bitmaps[i];
            if (!b) continue;
            const FT_Pos px = t.pen_x[i], py = t.pen_y[i];
            // The pen is laid out unturned and is turned here; the bitmap is already turned by the
            // face's transform. At angle 0, x = 10, px = 2240 and left = 1 give 10 + 11.2 + 1 =
            // 22.2, so column 22. The sum is truncated once, at the end.
            const int left = static_cast<int>(
                x + (double(px) * cos_a + double(py) * sin_a) * pixel_dpi / (metric_dpi * 64) + b->left);
            const int top = static_cast<int>(
                y - (double(px) * sin_a - double(py) * cos_a) * pixel_dpi / (metric_dpi * 64) - b->top);
            for (unsigned row = 0; row < b->rows; ++row) {
                const int yy = top + int(row);
                // The clip rectangle includes its edges; this test and the one on xx keep the
                // indices into tpixels inside it.
                if (yy > im->cy2 || yy < im->cy1) continue;
                const unsigned char* line = b->pixels.data() + std::size_t(row) * std::size_t(b->pitch);
                for (unsigned col = 0; col < b->width; ++col) {
                    int level;
                    // Here level is coverage, from 0 for none to 127 for full, the reverse of GD's
                    // alpha. With 256 greys, 128 gives 128 * 127 / 255 = 63. One-bit pixels are
                    // read from the highest bit down, column 0 being bit 7.
                    if (b->mode == FT_PIXEL_MODE_GRAY)
                        level = line[col] * gdAlphaMax / (b->grays - 1);
                    else
                        level = (line[col >> 3] & (1 << (~col & 0x07))) ? gdAlphaTransparent : gdAlphaOpaque;
                    if (level == 0) continue;
                    // The coverage is scaled by the colour's opacity and then turned into an
                    // alpha: coverage 63 with a colour alpha of 64 gives 63 * 63 / 127 = 31, so
                    // alpha 96.
                    level = level * (gdAlphaMax - alpha) / gdAlphaMax;
                    level = gdAlphaMax - level;
                    const int xx = left + int(col);
                    if (xx > im->cx2 || xx < im->cx1) continue;
                    int& pixel = im->tpixels[yy][xx];
                    const int ink = (level << 24) + rgb;
                    // A fully transparent pixel has no colour worth mixing, so the ink replaces
                    // it, alpha included. With blending off each touched pixel is replaced, also
                    // at the partly covered edges.
                    if (im->alphaBlendingFlag && gdTrueColorGetAlpha(pixel) != gdAlphaTransparent)
                        pixel = gdAlphaBlend(pixel, ink);
                    else
                        pixel = ink;
                }
            }
        }
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

// Closes the faces and empties the caches, waiting for a call in progress to finish; the FreeType
// library stays open. Must not be called with the lock held, as std::mutex is not recursive.
void kel_raster_text_forget() {
    text_cache& c = cache();
    const std::lock_guard<std::mutex> hold(c.lock);
    c.drop_faces();
}

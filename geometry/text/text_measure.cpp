/*
 * Measures text from the font files themselves, in unscaled font units, so no window or screen is
 * needed. A font description is resolved to a file, the file to an open face, and glyph advances
 * and kerning are then summed and scaled. Sizes come out either in units of 1/96 inch for a given
 * point size or as fractions of the em. One measurer, shared by the three public functions at the
 * end, holds the caches of files and faces, and its mutex is held for all work on them.
 */
#include "geometry/text/text_measure.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_ADVANCES_H
#include <fontconfig/fontconfig.h>

#include <map>
#include <mutex>
#include <string>

#include "base/charsets/utf8_text.h"
#include "base/graphics/font_catalogue.h"
#include "base/io/path.h"
#include "base/text/string.h"

namespace {

constexpr const char* default_descriptor = "family:Arial-face:medium";
constexpr double device_units_per_inch = 96.0;

// The code points of UTF-8 text; a malformed sequence counts as one U+FFFD
// per byte.
std::u32string decode_utf8(const std::string& s) {
    std::u32string out;
    out.reserve(s.size());
    const std::size_t n = s.size();
    for (std::size_t i = 0; i < n;) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        std::size_t extra;
        char32_t cp;
        if (c < 0x80) {
            extra = 0;
            cp = c;
        } else if ((c >> 5) == 0x6) {
            extra = 1;
            cp = c & 0x1F;
        } else if ((c >> 4) == 0xE) {
            extra = 2;
            cp = c & 0x0F;
        } else if ((c >> 3) == 0x1E) {
            extra = 3;
            cp = c & 0x07;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        // The whole sequence must fit in the text before its bytes are read. A text ending in E2
        // 82 fails here with 0 + 2 < 2, gives one U+FFFD, and the stray 82 gives another on the
        // next turn.
        bool ok = i + extra < n;
        for (std::size_t k = 1; ok && k <= extra; ++k) {
            const unsigned char b = static_cast<unsigned char>(s[i + k]);
            if ((b & 0xC0) != 0x80)
                ok = false;
            else
                cp = (cp << 6) | (b & 0x3F);
        }
        if (!ok) {
            out.push_back(0xFFFD);
            // Only the first byte is passed over, so a valid character right after a broken start
            // is still decoded.
            ++i;
            continue;
        }
        out.push_back(cp);
        i += extra + 1;
    }
    return out;
}

// The font file of a catalogue face, read from a copy of its path so that
// the face's own path (whose text form is built on demand) is not written.
std::string file_of(const kel_font_info* face) {
    if (!face) return {};
    kel_path copy;
    if (!copy.assign(&face->font_file)) return {};
    const char* text = copy.get_native_text();
    return text ? std::string(text) : std::string();
}

class freetype_measurer final : public kel_text_measurer {
public:
    ~freetype_measurer() override {
        // Faces must go before the library, which would otherwise free them itself and leave these
        // pointers dangling. A null entry stands for a file that could not be opened.
        for (auto& [file, face] : faces_)
            if (face) FT_Done_Face(face);
        if (library_) FT_Done_FreeType(library_);
    }

    bool measure(const kel_string* font_description, int point_size, const kel_string* text,
                 kel_text_extent& out) override {
        out = kel_text_extent();
        if (point_size < 1) return false;
        const std::string description = kel_utf8_of(font_description);
        const std::u32string chars = decode_utf8(kel_utf8_of(text));

        // Decoding is done before the lock is taken; from here on the caches and the face are in
        // use, and a face must not be used by two threads at once.
        std::lock_guard<std::mutex> hold(mutex_);
        FT_Face face = face_for(description);
        // A face that is not scalable can have an em of 0, which would be a division by zero
        // below.
        if (!face || face->units_per_EM == 0) return false;
        // At 12 points the em is 12 * 96 / 72 = 16 units; with 2048 font units to the em, k is
        // 0.0078125 and an advance of 1024 measures 8.
        const double k = point_size * device_units_per_inch / 72.0 / face->units_per_EM;
        // The descender is negative below the baseline, so subtracting it adds its depth, and the
        // descent is returned as a positive number.
        out.height = (static_cast<double>(face->ascender) - face->descender) * k;
        out.descent = -static_cast<double>(face->descender) * k;
        const bool kerning = FT_HAS_KERNING(face);
        FT_UInt previous = 0;
        double width = 0.0;
        for (char32_t c : chars) {
            const FT_UInt glyph = FT_Get_Char_Index(face, c);
            FT_Fixed advance = 0;
            if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) == 0) width += static_cast<double>(advance);
            // Index 0 is the glyph for a missing character: its advance counts, but no kerning is
            // asked for on either side of it.
            if (kerning && previous && glyph) {
                FT_Vector delta{0, 0};
                if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &delta) == 0)
                    width += static_cast<double>(delta.x);
            }
            previous = glyph;
        }
        out.width = width * k;
        return true;
    }

    // Works as measure does, but gives one advance per character in fractions of the em, so the
    // caller can scale them to any size. The result always has as many entries as the text, and a
    // glyph whose advance cannot be read keeps 0.
    bool advances(const kel_string* font_description, std::u32string_view text, kel_text_advances& out) {
        out = kel_text_advances();
        const std::string description = kel_utf8_of(font_description);
        std::lock_guard<std::mutex> hold(mutex_);
        FT_Face face = face_for(description);
        if (!face || face->units_per_EM == 0) return false;
        const double k = 1.0 / face->units_per_EM;
        out.ascent = static_cast<double>(face->ascender) * k;
        out.descent = -static_cast<double>(face->descender) * k;
        out.advances.assign(text.size(), 0.0);
        const bool kerning = FT_HAS_KERNING(face);
        FT_UInt previous = 0;
        for (std::size_t i = 0; i < text.size(); ++i) {
            const FT_UInt glyph = FT_Get_Char_Index(face, text[i]);
            FT_Fixed advance = 0;
            if (FT_Get_Advance(face, glyph, FT_LOAD_NO_SCALE, &advance) == 0)
                out.advances[i] = static_cast<double>(advance) * k;
            if (kerning && previous && glyph && i > 0) {
                FT_Vector delta{0, 0};
                if (FT_Get_Kerning(face, previous, glyph, FT_KERNING_UNSCALED, &delta) == 0)
                    out.advances[i - 1] += static_cast<double>(delta.x) * k;
            }
            previous = glyph;
        }
        return true;
    }

    bool face_of(const kel_string* font_description, kel_text_face& out) {
        out = kel_text_face();
        const std::string description = kel_utf8_of(font_description);
        std::lock_guard<std::mutex> hold(mutex_);
        FT_Face face = face_for(description);
        if (!face) return false;
        // A face was found, so face_for has an entry for this description and the lookup inserts
        // nothing.
        out.file = file_by_description_[description];
        if (const char* ps = FT_Get_Postscript_Name(face)) out.postscript_name = ps;
        if (face->family_name) out.family = face->family_name;
        out.bold = (face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        out.italic = (face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        return true;
    }

private:
    // Called with the mutex held.
    FT_Face face_for(const std::string& description) {
        // Two caches in a row: descriptions that resolve to the same file share one open face.
        // Failures are kept too, as an empty file name or a null face, so a missing font is not
        // searched for again at each call.
        auto known = file_by_description_.find(description);
        std::string file;
        if (known != file_by_description_.end()) {
            file = known->second;
        } else {
            file = resolve_file(description);
            file_by_description_.emplace(description, file);
        }
        if (file.empty()) return nullptr;
        auto open = faces_.find(file);
        if (open != faces_.end()) return open->second;
        FT_Face face = nullptr;
        // The library is started at the first face needed; if that fails, the pointer is left null
        // so that no face is opened with it.
        if (!library_ && FT_Init_FreeType(&library_) != 0) library_ = nullptr;
        if (library_ && FT_New_Face(library_, file.c_str(), 0, &face) != 0) face = nullptr;
        faces_.emplace(file, face);
        return face;
    }

    // Tries the catalogue for the description, then for the default face, and only then
    // fontconfig. A description unknown to the catalogue therefore gets the default face whenever
    // that has a file, not a system font of its own family.
    static std::string resolve_file(const std::string& description) {
        if (!description.empty())
            if (std::string f = file_of(kel_font_find(description.c_str())); !f.empty()) return f;
        if (std::string f = file_of(kel_font_find(default_descriptor)); !f.empty()) return f;
        // Not in the catalogue: ask fontconfig for the family, then for the
        // sans-serif face.
        std::string family;
        if (!description.empty()) {
            kel_string d(description.c_str());
            if (kel_owned<kel_string> part{kel_font_family_from_descriptor(&d)}) family = part->get_utf8();
        }
        // Liberation Sans has the same advance widths as Arial, so the layout keeps its widths
        // with the substitute.
        if (family.empty() || family == "Arial" || family == "ARIAL" || family == "arial") family = "Liberation Sans";
        if (std::string f = fontconfig_file(family); !f.empty()) return f;
        return fontconfig_file("sans-serif");
    }

    static std::string fontconfig_file(const std::string& family) {
        std::string file;
        FcPattern* pattern = FcPatternCreate();
        if (!pattern) return file;
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
        // Both substitutions must come before the match, which expects a completed pattern. The
        // match is the nearest font, so the file may be of another family than the one asked for.
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcChar8* path = nullptr;
            // The path belongs to the matched pattern, so it is copied into the string before the
            // pattern is destroyed.
            if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch && path)
                file = reinterpret_cast<const char*>(path);
            FcPatternDestroy(match);
        }
        FcPatternDestroy(pattern);
        return file;
    }

    std::mutex mutex_;
    FT_Library library_ = nullptr;
    std::map<std::string, std::string> file_by_description_;
    std::map<std::string, FT_Face> faces_;
};

}  // namespace

namespace {

// Built on first use, which the language makes safe between threads, and shared so that all
// callers profit from the same open faces.
freetype_measurer& the_measurer() {
    static freetype_measurer measurer;
    return measurer;
}

}  // namespace

kel_text_measurer& kel_headless_text_measurer() { return the_measurer(); }

bool kel_measure_advances(const kel_string* font_description, std::u32string_view text, kel_text_advances& out) {
    return the_measurer().advances(font_description, text, out);
}

bool kel_find_text_face(const kel_string* font_description, kel_text_face& out) {
    return the_measurer().face_of(font_description, out);
}

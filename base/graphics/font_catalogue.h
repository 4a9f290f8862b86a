// The font catalogue: every font file of the font folders by family and
// face, and by file; a cache text file with a folder of preview pictures
// so that a normal start opens no font file; text drawn and measured with
// a face through GD's FreeType functions.
//
// Graphic attributes name a font by a descriptor text
// "family:<family>-face:<face>". Lookups ignore case. The family "Arial",
// when no font of that name is installed, resolves to Liberation Sans, the
// font of the same measures; descriptors keep the name as written.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/containers/hash_table.h"
#include "base/io/path.h"
#include "base/system/object.h"
#include "base/text/string.h"

class kel_color;
class kel_image;

// One face of a font family.
class kel_font_info : public virtual kel_object {
public:
    kel_font_info();
    ~kel_font_info() override;

    // Draws the text with its baseline origin at (x, y) pixels, turned by
    // the angle in degrees. Nothing for size 0.
    void draw_text(std::uint16_t size, const kel_string* text, kel_image* image, int x, int y, const kel_color* color,
                   double angle);
    // Measures the text from its baseline origin without drawing. True when
    // the measure worked. When nothing could be measured, ascent is the size
    // and right half the size per character.
    bool measure_text(std::uint16_t size, const kel_string* text, std::int16_t* left, std::int16_t* ascent,
                      std::int16_t* right, std::int16_t* descent);
    // The same with UTF-8 text and the colour's channels.
    void draw_text(std::uint16_t size, const std::string& text, kel_image& image, int x, int y, std::uint8_t red,
                   std::uint8_t green, std::uint8_t blue, double angle);
    bool measure_text(std::uint16_t size, const std::string& text, std::int16_t* left, std::int16_t* ascent,
                      std::int16_t* right, std::int16_t* descent);

    kel_string family;             // upper-cased, charset 3; the family's key
    kel_string face;               // upper-cased, charset 3; the face's key in its family
    kel_string descriptor;         // with the names in the font's own case
    std::uint8_t style_flags = 0;  // 4 bold + 2 italic
    kel_path font_file;
    kel_path preview_file;       // PNG preview; no components until the cache is written or read
    kel_string postscript_name;  // empty when the font has none
    // Objects users attach to the face; disposed of with it.
    kel_hash_table cache;
};

inline constexpr std::uint8_t kel_font_bold = 4;
inline constexpr std::uint8_t kel_font_italic = 2;

// Limits of the cache file, shared by its writer and its reader.
inline constexpr unsigned long kel_font_cache_max_families = 50000;
inline constexpr unsigned long kel_font_cache_max_faces = 50;

// 0 to 100 while the cache is written; read by the wait dialog.
extern std::atomic<double> kel_font_catalogue_progress;

// Start-up: FreeType, GD's font cache, the tables, the cache paths in the
// current user folder, then a load of the cache. True unless FreeType
// cannot start (a missing cache is no failure).
[[nodiscard]] bool kel_font_catalogue_init();
void kel_font_catalogue_cleanup();

// The cache moves to the folder ("venmark.fonts" and "venmark.fontimages")
// and the catalogue is reloaded from it.
[[nodiscard]] bool kel_font_catalogue_set_cache_folder(kel_path* folder);
[[nodiscard]] bool kel_font_catalogue_set_cache_folder(const std::string& folder);
// True when the catalogue must be built: the cache file is missing, or the
// last load rejected it.
bool kel_font_cache_missing();
[[nodiscard]] bool kel_font_catalogue_load_cache();
[[nodiscard]] bool kel_font_catalogue_write_cache();
// Scans every font folder, sub-folders included, holding their lock.
[[nodiscard]] bool kel_font_catalogue_scan_all();
// Adds every font file of the folder and of its sub-folders.
[[nodiscard]] bool kel_font_catalogue_scan_folder(kel_path* folder);
[[nodiscard]] bool kel_font_catalogue_scan_folder(const std::string& folder);
// Records the first face of one font file.
[[nodiscard]] bool kel_font_catalogue_add_file(kel_path* path);
[[nodiscard]] bool kel_font_catalogue_add_file(const std::string& path);

// The face for a descriptor, owned by the catalogue; null when the family
// is unknown. A missing face falls back to the family's first regular face.
kel_font_info* kel_font_find(const kel_string* descriptor);
kel_font_info* kel_font_find(const char* utf8_descriptor);
// New strings (caller owns) with the family or face part of a descriptor,
// in its charset; empty when there is none. "\" characters are dropped,
// and a part ends at the first "-".
[[nodiscard]] kel_string* kel_font_family_from_descriptor(const kel_string* descriptor);
[[nodiscard]] kel_string* kel_font_face_from_descriptor(const kel_string* descriptor);
// The file table: the text of a face's font file to the face, for
// iterating over every face.
kel_hash_table* kel_get_font_files();

/*
 * Keeps a catalogue of the fonts on the machine, finds faces by descriptor, and measures and draws
 * text with them through gd. Faces live in a table per family, and a second table finds them by
 * font file without owning them. The catalogue is filled either from a text cache or by scanning
 * folders with FreeType; writing the cache also draws a preview picture of each face listed.
 * kel_font_catalogue_init must come first, since it creates the tables that the rest works on.
 */
#include "base/graphics/font_catalogue.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include <gd.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <utility>

#include "base/charsets/utf8_text.h"
#include "base/containers/table.h"
#include "base/graphics/color.h"
#include "base/graphics/image.h"
#include "base/io/files.h"
#include "base/io/path.h"
#include "base/io/safe_write.h"

// Percentage done by kel_font_catalogue_write_cache, atomic so that another thread can read it
// meanwhile. It ends at 100 even when saving the file fails, but stays at 0 when the function
// returns before the first face.
std::atomic<double> kel_font_catalogue_progress{0.0};

namespace {

constexpr const char* cache_name = "venmark.fonts";
constexpr const char* preview_name = "venmark.fontimages";
constexpr const char* label_descriptor = "family:Arial-face:medium";
constexpr std::int16_t names_charset = kel_charset_win;

// Families that documents name but Linux systems ship under another name
// with the same measures.
constexpr std::pair<const char*, const char*> family_aliases[] = {
    {"ARIAL", "LIBERATION SANS"},
};

struct catalogue_state {
    FT_Library freetype = nullptr;
    bool gd_cache = false;
    kel_hash_table* families = nullptr;  // family -> face table (owned)
    kel_hash_table* files = nullptr;     // font file text -> face (not owned)
    std::string cache_file;              // native file names
    std::string preview_folder;
    // Set when a cache file could be opened but not read to its end. A file that cannot be opened
    // leaves it false; kel_font_cache_missing checks for the file separately.
    bool last_load_failed = false;
};

catalogue_state& state() {
    static catalogue_state s;
    return s;
}

// A key of the catalogue: the name in charset 3, upper-cased.
kel_owned<kel_string> name_key(const std::string& utf8) {
    // Stored keys are upper-cased as well, so lookups ignore case. If the key cannot be made the
    // result is empty, which get_key treats as not found.
    auto key = kel_make<kel_string>(utf8.c_str(), names_charset);
    if (key) key->to_upper();
    return key;
}

std::string blank_controls(std::string s) {
    // The cache holds one value per line, so a line break inside a font name would split its
    // record.
    for (char& c : s)
        if (c == '\t' || c == '\r' || c == '\n') c = ' ';
    return s;
}

std::size_t utf8_length(const std::string& s) {
    std::size_t n = 0;
    for (char c : s)
        if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) ++n;
    return n;
}

void* get_key(kel_hash_table* t, const kel_string* key) {
    return t && key && key->raw_data() ? t->get_object_key(key) : nullptr;
}

// Unlike get_key, this does not check the table for null; the caller must have one.
bool put_key(kel_hash_table* t, const kel_string* key, void* value) {
    return key && key->raw_data() && t->insert_object_key(key, value) != nullptr;
}

// The file table's key of a face: the text of its font file.
kel_string* file_key(kel_font_info* face) { return face->font_file.build_string(kel_path::slash_style); }

// Takes a face out of the file table (when it is the one filed there) and
// disposes of it.
void dispose_face(kel_font_info* face) {
    kel_hash_table* files = state().files;
    kel_string* key = file_key(face);
    // Another face may be filed under the same file text, and its entry must stay. The lookup
    // comes before the discard because the key is built from the face itself.
    if (files && get_key(files, key) == face) files->remove_object_key(key);
    kel_object::discard(face);
}

void dispose_face_table(kel_hash_table* faces) {
    for (kel_hash_entry* e = faces->first_entry(); e; e = faces->next_entry(e))
        dispose_face(static_cast<kel_font_info*>(e->value));
    kel_object::discard(faces);
}

void empty_catalogue() {
    catalogue_state& s = state();
    if (s.families) {
        for (kel_hash_entry* e = s.families->first_entry(); e; e = s.families->next_entry(e))
            dispose_face_table(static_cast<kel_hash_table*>(e->value));
        // The entries still point to tables just disposed of, so they must go before anything
        // walks or searches the families again.
        s.families->remove_all();
    }
    if (s.files) s.files->remove_all();
}

// Needed after a scan because add_font_file does not file faces here and may give an existing face
// a different font file, which leaves its old key stale.
void rebuild_file_table() {
    catalogue_state& s = state();
    s.files->remove_all();
    for (kel_hash_entry* f = s.families->first_entry(); f; f = s.families->next_entry(f)) {
        auto* faces = static_cast<kel_hash_table*>(f->value);
        for (kel_hash_entry* e = faces->first_entry(); e; e = faces->next_entry(e)) {
            auto* face = static_cast<kel_font_info*>(e->value);
            put_key(s.files, file_key(face), face);
        }
    }
}

// The value runs from the tag to the next hyphen or to the end, and backslashes are dropped. For
// "family:Arial-face:medium" the tag "family:" gives "Arial" and "face:" gives "medium". A missing
// tag gives an empty string.
std::string descriptor_part(const std::string& descriptor, const char* tag) {
    std::size_t at = descriptor.find(tag);
    if (at == std::string::npos) return {};
    std::size_t start = at + std::strlen(tag);
    std::size_t end = descriptor.find('-', start);
    std::string part = descriptor.substr(start, end == std::string::npos ? std::string::npos : end - start);
    part.erase(std::remove(part.begin(), part.end(), '\\'), part.end());
    return part;
}

kel_hash_table* family_table(const std::string& family) {
    auto key = name_key(family);
    auto* faces = static_cast<kel_hash_table*>(get_key(state().families, key.get()));
    // A family that is really in the catalogue wins over its alias. Only when ARIAL is absent does
    // a request for it get the faces of LIBERATION SANS.
    if (faces || !key) return faces;
    std::string upper_name = key->get_text(names_charset);
    for (const auto& [name, alias] : family_aliases)
        if (upper_name == name) return static_cast<kel_hash_table*>(get_key(state().families, name_key(alias).get()));
    return nullptr;
}

// Falls back within the family when the named face is absent, so the result need not be the face
// asked for. Null means that the family is unknown or has no faces.
kel_font_info* find_face(const std::string& descriptor) {
    kel_hash_table* faces = family_table(descriptor_part(descriptor, "family:"));
    if (!faces) return nullptr;
    auto key = name_key(descriptor_part(descriptor, "face:"));
    auto* face = static_cast<kel_font_info*>(get_key(faces, key.get()));
    if (face) return face;
    for (kel_hash_entry* e = faces->first_entry(); e; e = faces->next_entry(e)) {
        face = static_cast<kel_font_info*>(e->value);
        // The first face that is neither bold nor italic is preferred. If there is none, the loop
        // ends with the last face visited, which is then returned.
        if (face->style_flags == 0) break;
    }
    return face;
}

bool add_font_file(const std::string& path);

// Walks the folder and its subfolders. The device and inode numbers in seen identify a folder
// whatever its path, so a link that leads back to a parent cannot cause endless recursion. The set
// is shared by the whole scan.
void scan_tree(const std::string& folder, std::set<std::pair<dev_t, ino_t>>& seen) {
    struct stat info;
    if (::stat(folder.c_str(), &info) != 0 || !seen.insert({info.st_dev, info.st_ino}).second)
        return;  // unreadable, or already scanned through a link
    auto listing = kel_fs::list_directory(folder, kel_fs::list_all);
    if (!listing) return;
    // When two files carry the same family and face, the later one replaces the data of the
    // earlier. Sorting makes that choice independent of the order in which the file system lists
    // them.
    std::sort(listing->begin(), listing->end());
    for (const std::string& path : *listing) {
        if (kel_fs::is_directory(path))
            scan_tree(path, seen);
        else
            add_font_file(path);
    }
}

bool read_line(std::istream& in, std::string& line) {
    if (!std::getline(in, line)) return false;
    // Accepts lines ending in CR LF too. Otherwise the blank line that closes a face would hold a
    // CR and not be recognised.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
}

// A decimal count within 1..max, else 0.
unsigned long parse_count(const std::string& text, unsigned long max) {
    // strtoul would accept leading blanks and a sign, and turn "-1" into a huge number, so the
    // first character must be a digit. Characters after the digits are ignored: "12x" gives 12.
    if (text.empty() || text[0] < '0' || text[0] > '9') return 0;
    char* end = nullptr;
    unsigned long n = std::strtoul(text.c_str(), &end, 10);
    if (n < 1 || n > max) return 0;
    return n;
}

// Draws the preview of a face: its name in the label font, then in itself
// from x = 200.
bool write_preview(kel_font_info& face, kel_font_info& label_font) {
    kel_string label;
    if (!label.assign(&face.family) || !label.append_text(" ", names_charset) || !label.append(&face.face))
        return false;
    label.capitalize_words();
    std::int16_t ld, ad, rd, dd, lf, af, rf, df;
    label_font.measure_text(10, &label, &ld, &ad, &rd, &dd);
    face.measure_text(12, &label, &lf, &af, &rf, &df);
    // The face starts at x = 200, needs room on both sides of its origin and gets 5 pixels of
    // margin: extents of 1 and 90 give a width of 296. The height is that of the taller of the two
    // texts.
    auto width = static_cast<std::uint16_t>(lf + rf + 205);
    auto height = static_cast<std::uint16_t>(std::max(ad + dd, af + df));
    kel_image image;
    if (!image.create(true, width, height)) return false;
    // Local colours stand in when the shared ones are null, so previews do not depend on the
    // colour pool.
    const kel_color white_color(255, 255, 255), black_color(0, 0, 0);
    const kel_color* white_shared = kel_color_white ? kel_color_white : &white_color;
    const kel_color* black = kel_color_black ? kel_color_black : &black_color;
    int white = image.resolve_color(white_shared);
    gdImageFilledRectangle(image.gd_image, 0, 0, width, height, white);
    label_font.draw_text(10, &label, &image, ld, ad, black, 0.0);
    // Clears everything from x = 200 onward, because a long name in the label font may run into
    // the space of the sample. It must come after the first text and before the second.
    gdImageFilledRectangle(image.gd_image, 200, 0, width, height, white);
    face.draw_text(12, &label, &image, 200 + lf, af, black, 0.0);
    return image.save_png(&face.preview_file);
}

}  // namespace

// ------------------------------------------------------------------ faces

kel_font_info::kel_font_info() {
    // A face cannot be used without its cache table, so its validity follows that of the table.
    if (!cache.valid) valid = false;
}

kel_font_info::~kel_font_info() {
    // The cached objects belong to the face. The entries are removed afterwards so that the table,
    // destroyed after this body, holds no pointers to discarded objects.
    for (kel_hash_entry* e = cache.first_entry(); e; e = cache.next_entry(e))
        kel_object::discard(static_cast<kel_object*>(e->value));
    cache.remove_all();
}

// Extents are distances from the origin on the baseline, positive outward: left and ascent are
// negated because gd's x grows rightward and y downward. A box with lower left (-2, 3) and upper
// right (40, -11) gives left 2, ascent 11, right 40, descent 3. Empty text gives zeros and true.
bool kel_font_info::measure_text(std::uint16_t size, const std::string& text, std::int16_t* left, std::int16_t* ascent,
                                 std::int16_t* right, std::int16_t* descent) {
    *left = *ascent = *right = *descent = 0;
    if (text.empty()) return true;
    std::string file = kel_native_of(&font_file);
    int box[8] = {};
    // With a null image gd only computes the bounding box and draws nothing.
    char* error = gdImageStringFT(nullptr, box, 0, const_cast<char*>(file.c_str()), size, 0.0, 0, 0,
                                  const_cast<char*>(text.c_str()));
    // Each corner must fit 16 bits before it is narrowed below. The limit of 32767 on both sides
    // also keeps the negated values in range.
    bool ok = !error && std::abs(box[0]) <= 32767 && std::abs(box[5]) <= 32767 && std::abs(box[4]) <= 32767 &&
              std::abs(box[1]) <= 32767;
    if (ok) {
        *left = static_cast<std::int16_t>(-box[0]);
        *ascent = static_cast<std::int16_t>(-box[5]);
        *right = static_cast<std::int16_t>(box[4]);
        *descent = static_cast<std::int16_t>(box[1]);
    }
    // Gives callers a usable size when gd failed or reported an empty box: each character counts
    // as half the size wide, so four characters at size 10 give ascent 10 and right 20. A false
    // result can therefore come with non-zero extents.
    if (*left == 0 && *ascent == 0 && *right == 0 && *descent == 0) {
        *ascent = static_cast<std::int16_t>(size);
        *right = static_cast<std::int16_t>(utf8_length(text) * size / 2);
    }
    return ok;
}

bool kel_font_info::measure_text(std::uint16_t size, const kel_string* text, std::int16_t* left, std::int16_t* ascent,
                                 std::int16_t* right, std::int16_t* descent) {
    return measure_text(size, kel_utf8_of(text), left, ascent, right, descent);
}

// y is the baseline, not the top of the text, and angle is in degrees, turned into the radians gd
// expects. Size 0, empty text or an image without gd data draws nothing.
void kel_font_info::draw_text(std::uint16_t size, const std::string& text, kel_image& image, int x, int y,
                              std::uint8_t red, std::uint8_t green, std::uint8_t blue, double angle) {
    if (size == 0 || !image.gd_image || text.empty()) return;
    gdImagePtr im = image.gd_image;
    std::string file = kel_native_of(&font_file);
    int color = gdImageColorResolve(im, red, green, blue);
    // Blending is needed for the smoothed edges of the letters to mix with the background. The
    // image's own setting is put back afterwards.
    int blending = im->alphaBlendingFlag;
    gdImageAlphaBlending(im, 1);
    int box[8];
    gdImageStringFT(im, box, color, const_cast<char*>(file.c_str()), size, angle * 3.141592653589793 / 180.0, x, y,
                    const_cast<char*>(text.c_str()));
    gdImageAlphaBlending(im, blending);
}

void kel_font_info::draw_text(std::uint16_t size, const kel_string* text, kel_image* image, int x, int y,
                              const kel_color* color, double angle) {
    if (!image || !color) return;
    draw_text(size, kel_utf8_of(text), *image, x, y, color->red, color->green, color->blue, angle);
}

// -------------------------------------------------------------- catalogue

bool kel_font_catalogue_init() {
    // Each step is skipped when its result already exists, so the call can be repeated after a
    // failure. The cache is loaded again each time, which replaces the current catalogue.
    catalogue_state& s = state();
    if (!s.freetype && FT_Init_FreeType(&s.freetype) != 0) {
        s.freetype = nullptr;
        return false;
    }
    // The gd font cache is optional: a failure is only noted, so that cleanup does not shut down
    // what was never set up.
    if (!s.gd_cache) s.gd_cache = gdFontCacheSetup() == 0;
    if (!s.families) s.families = kel_create<kel_hash_table>(false);
    if (!s.files) s.files = kel_create<kel_hash_table>(false);
    if (!s.families || !s.files) return false;
    std::string folder = kel_fs::user_folder();
    s.cache_file = kel_fs::join(folder, cache_name);
    s.preview_folder = kel_fs::join(folder, preview_name);
    // A missing or rejected cache is no failure: kel_font_cache_missing
    // tells the application to build the catalogue.
    (void)kel_font_catalogue_load_cache();
    return true;
}

void kel_font_catalogue_cleanup() {
    catalogue_state& s = state();
    // Must run while both tables exist, since disposing of a face looks it up in the file table.
    // Everything is reset to null or empty, so init can start afresh.
    empty_catalogue();
    kel_object::discard(s.families);
    kel_object::discard(s.files);
    s.families = s.files = nullptr;
    s.cache_file.clear();
    s.preview_folder.clear();
    s.last_load_failed = false;
    if (s.gd_cache) gdFontCacheShutdown();
    s.gd_cache = false;
    if (s.freetype) FT_Done_FreeType(s.freetype);
    s.freetype = nullptr;
}

// Loading empties the catalogue first, so face pointers obtained earlier end here, even if the new
// folder has no cache.
bool kel_font_catalogue_set_cache_folder(const std::string& folder) {
    state().cache_file = kel_fs::join(folder, cache_name);
    state().preview_folder = kel_fs::join(folder, preview_name);
    return kel_font_catalogue_load_cache();
}

bool kel_font_catalogue_set_cache_folder(kel_path* folder) {
    return folder && kel_font_catalogue_set_cache_folder(kel_native_of(folder));
}

bool kel_font_cache_missing() { return state().last_load_failed || !kel_fs::is_file(state().cache_file); }

namespace {

// Reads one font file and creates or updates its face. Only the face at index 0 is read, so a
// collection file adds just its first. Files that FreeType cannot open are refused, which lets
// scan_tree offer every file it meets.
bool add_font_file(const std::string& path) {
    catalogue_state& s = state();
    if (!s.freetype || !s.families || !kel_fs::is_file(path)) return false;
    FT_Face ft = nullptr;
    if (FT_New_Face(s.freetype, path.c_str(), 0, &ft) != 0) return false;
    if (!ft->family_name || !*ft->family_name) {
        FT_Done_Face(ft);
        return false;
    }
    // The names belong to the FreeType face, so they are copied into strings before FT_Done_Face.
    // A font without a style name is filed as "regular".
    std::string family = blank_controls(ft->family_name);
    std::string face_name = blank_controls(ft->style_name && *ft->style_name ? ft->style_name : "regular");
    const char* ps = FT_Get_Postscript_Name(ft);
    std::string postscript = ps ? ps : "";
    std::uint8_t flags = 0;
    if (ft->style_flags & FT_STYLE_FLAG_BOLD) flags += kel_font_bold;
    if (ft->style_flags & FT_STYLE_FLAG_ITALIC) flags += kel_font_italic;
    FT_Done_Face(ft);

    // FreeType gives the names as 8-bit text.
    kel_string descriptor;
    // The descriptor keeps the font's own spelling, while the keys made below are upper-cased.
    if (!descriptor.set_text(("family:" + family + "-face:" + face_name).c_str(), names_charset)) return false;
    kel_string family_key, face_key;
    if (!family_key.set_text(family.c_str(), names_charset) || !face_key.set_text(face_name.c_str(), names_charset))
        return false;
    family_key.to_upper();
    face_key.to_upper();

    auto* faces = static_cast<kel_hash_table*>(get_key(s.families, &family_key));
    if (!faces) {
        faces = kel_create<kel_hash_table>(false);
        if (!faces) return false;
        // Until the insertion succeeds the new table has no owner but this function. Once it is
        // in, a later failure may leave the family without faces, which
        // kel_font_catalogue_write_cache skips.
        if (!put_key(s.families, &family_key, faces)) {
            kel_object::discard(faces);
            return false;
        }
    }
    auto* face = static_cast<kel_font_info*>(get_key(faces, &face_key));
    // A known face is updated in place instead of being replaced, so pointers to it stay valid
    // over a new scan.
    if (!face) {
        face = kel_create<kel_font_info>();
        if (!face) return false;
        if (!put_key(faces, &face_key, face)) {
            kel_object::discard(face);
            return false;
        }
    }
    bool ok = face->family.assign(&family_key) && face->face.assign(&face_key) &&
              face->descriptor.assign(&descriptor) && face->font_file.set_native_text(path.c_str());
    // An older preview may show another font file, so the face has none until
    // kel_font_catalogue_write_cache draws it anew.
    const kel_path no_preview;
    (void)face->preview_file.assign(&no_preview);  // copies no component: cannot fail
    if (!postscript.empty()) ok = face->postscript_name.set_text(postscript.c_str(), names_charset) && ok;
    face->style_flags = flags;
    return ok;
}

}  // namespace

bool kel_font_catalogue_add_file(const std::string& path) { return add_font_file(path); }

bool kel_font_catalogue_add_file(kel_path* path) {
    return path && path->get_component_count() > 0 && add_font_file(kel_native_of(path));
}

// Adds to the catalogue without emptying it first. False means only that the tables do not exist;
// an unreadable folder is passed over and still gives true.
bool kel_font_catalogue_scan_folder(const std::string& folder) {
    if (!state().files) return false;
    std::set<std::pair<dev_t, ino_t>> seen;
    scan_tree(folder, seen);
    rebuild_file_table();
    return true;
}

bool kel_font_catalogue_scan_folder(kel_path* folder) {
    return folder && kel_font_catalogue_scan_folder(kel_native_of(folder));
}

bool kel_font_catalogue_scan_all() {
    if (!state().files) return false;
    // One set serves all the folders, so a folder that is listed twice or lies below another
    // listed one is scanned only once.
    std::set<std::pair<dev_t, ino_t>> seen;
    // The table of folders takes precedence when there is one. Otherwise the list of kel_fs is
    // used, with its mutex held until the scan is over.
    if (kel_table* folders = kel_get_font_folders()) {
        folders->lock();
        for (std::uint32_t i = 1; i <= folders->count(); ++i)
            if (auto* folder = static_cast<kel_path*>(folders->get(i))) scan_tree(kel_native_of(folder), seen);
        folders->unlock();
    } else {
        std::lock_guard<std::recursive_mutex> hold(kel_fs::font_folders_mutex());
        for (const std::string& folder : kel_fs::font_folders()) scan_tree(folder, seen);
    }
    rebuild_file_table();
    return true;
}

// Makes a new string on each call, in the descriptor's charset. Nothing here keeps it, so it is
// the caller's to dispose of.
kel_string* kel_font_family_from_descriptor(const kel_string* descriptor) {
    std::string part = descriptor_part(kel_utf8_of(descriptor), "family:");
    return kel_create<kel_string>(part.c_str(), descriptor ? descriptor->charset_id() : names_charset);
}

kel_string* kel_font_face_from_descriptor(const kel_string* descriptor) {
    std::string part = descriptor_part(kel_utf8_of(descriptor), "face:");
    return kel_create<kel_string>(part.c_str(), descriptor ? descriptor->charset_id() : names_charset);
}

kel_font_info* kel_font_find(const kel_string* descriptor) {
    return descriptor ? find_face(kel_utf8_of(descriptor)) : nullptr;
}

kel_font_info* kel_font_find(const char* utf8_descriptor) {
    return utf8_descriptor ? find_face(utf8_descriptor) : nullptr;
}

// The table remains the catalogue's own: scans and loads refill it, and cleanup discards it.
kel_hash_table* kel_get_font_files() { return state().files; }

// Expects a family count, then for each family a line ">n" and n faces, each a run of lines like "
// F:ARIAL" closed by a blank line. The old catalogue is dropped first. If the file breaks off or
// is malformed, the families completed so far stay, and kel_font_cache_missing reports true.
bool kel_font_catalogue_load_cache() {
    catalogue_state& s = state();
    if (!s.families || !s.files) return false;
    empty_catalogue();
    s.last_load_failed = false;
    std::ifstream in(s.cache_file, std::ios::binary);
    if (!in) return false;
    s.last_load_failed = true;  // until the whole file has been read
    kel_path preview_folder;
    if (!preview_folder.set_native_text(s.preview_folder.c_str())) return false;
    std::string line;
    if (!read_line(in, line)) return false;
    // A leading '#' marks the newer format, whose font file paths are native file names. Without
    // it the first line is already the family count and paths are slash-style text.
    bool version2 = !line.empty() && line[0] == '#';
    if (version2 && !read_line(in, line)) return false;
    unsigned long families = parse_count(line, kel_font_cache_max_families);
    if (families == 0) return false;
    for (unsigned long f = 0; f < families; ++f) {
        if (!read_line(in, line) || line.size() < 2 || line[0] != '>') return false;
        unsigned long count = parse_count(line.substr(1), kel_font_cache_max_faces);
        if (count == 0) return false;
        kel_hash_table* faces = kel_create<kel_hash_table>(false);
        if (!faces) return false;
        bool ok = true;
        kel_font_info* last = nullptr;
        for (unsigned long k = 0; k < count && ok; ++k) {
            kel_font_info* face = kel_create<kel_font_info>();
            if (!face) {
                ok = false;
                break;
            }
            bool ended = false;
            while (read_line(in, line)) {
                if (line.empty()) {
                    ended = true;
                    break;
                }
                // For "  F:ARIAL" the tag is at index 2, the colon at 3 and the value starts at 4.
                // Lines of another shape and unknown tags are skipped without rejecting the file.
                if (line.size() < 4 || line[0] != ' ' || line[1] != ' ' || line[3] != ':') continue;
                const char* value = line.c_str() + 4;
                switch (line[2]) {
                    case 'F':
                        // The setter stands before && ok in these cases so that it runs even after
                        // an earlier failure, while the failure is still remembered.
                        ok = face->family.set_text(value, names_charset) && ok;
                        break;
                    case 'f':
                        ok = face->face.set_text(value, names_charset) && ok;
                        break;
                    case 's':
                        ok = face->descriptor.set_text(value, names_charset) && ok;
                        break;
                    case 't':
                        face->style_flags = static_cast<std::uint8_t>(std::strtoul(value, nullptr, 10));
                        break;
                    case 'p':
                        ok = (version2 ? face->font_file.set_native_text(value)
                                       : face->font_file.set_text(value, kel_path::slash_style, names_charset)) &&
                             ok;
                        break;
                    case 'P':
                        ok = face->postscript_name.set_text(value, names_charset) && ok;
                        break;
                    case 'i':
                        // The cache stores just the picture's file name. Joining it to the current
                        // preview folder lets the cache and pictures move together.
                        ok = face->preview_file.assign(&preview_folder) &&
                             face->preview_file.append_component_text(value, names_charset) && ok;
                        break;
                    default:
                        break;
                }
            }
            // Reaching the end of the file without the closing blank line means that it was cut
            // short. The face is in no table yet, so a plain discard is enough.
            if (!ended || !ok) {
                kel_object::discard(face);
                ok = false;
                break;
            }
            // A face listed twice replaces the first one. Names serve as keys just as read, so the
            // file must hold them upper-cased, the way kel_font_catalogue_write_cache writes them.
            if (auto* old = static_cast<kel_font_info*>(get_key(faces, &face->face))) dispose_face(old);
            if (!put_key(faces, &face->face, face)) {
                kel_object::discard(face);
                ok = false;
                break;
            }
            put_key(s.files, file_key(face), face);
            last = face;
        }
        if (ok && last) {
            if (auto* old = static_cast<kel_hash_table*>(get_key(s.families, &last->family))) dispose_face_table(old);
            // The family key comes from the last face read, as the \">n\" line carries no name.
            ok = put_key(s.families, &last->family, faces);
        }
        if (!ok) {
            // Also takes the family's faces out of the file table, where they were already entered
            // one by one.
            dispose_face_table(faces);
            return false;
        }
    }
    s.last_load_failed = false;
    return true;
}

// Draws the previews and writes the text that kel_font_catalogue_load_cache reads back. It needs
// at least one face, and it sets each listed face's preview_file as it goes.
bool kel_font_catalogue_write_cache() {
    catalogue_state& s = state();
    kel_font_catalogue_progress = 0.0;
    if (!s.families || !s.files) return false;
    // The captions need one readable font. If neither Arial nor its alias is present, the first
    // face in the file table serves.
    kel_font_info* label = kel_font_find(label_descriptor);
    if (!label) {
        kel_hash_entry* first = s.files->first_entry();
        label = first ? static_cast<kel_font_info*>(first->value) : nullptr;
    }
    if (!label || s.families->entry_count() == 0) return false;
    kel_path preview_folder;
    if (!preview_folder.set_native_text(s.preview_folder.c_str()) || !preview_folder.create_directories()) return false;
    // Picture names start with a running number that may change from one run to the next, so old
    // pictures would not be overwritten reliably and are removed beforehand.
    if (auto old = kel_fs::list_directory(s.preview_folder, kel_fs::list_all))
        for (const std::string& path : *old) (void)kel_fs::remove(path);  // a file left behind is only unused

    // What goes into the file: at most the number of families and of faces
    // per family that the reader accepts.
    std::vector<std::vector<kel_font_info*>> families;
    std::size_t total = 0;
    for (kel_hash_entry* f = s.families->first_entry(); f && families.size() < kel_font_cache_max_families;
         f = s.families->next_entry(f)) {
        auto* table = static_cast<kel_hash_table*>(f->value);
        std::vector<kel_font_info*> faces;
        for (kel_hash_entry* e = table->first_entry(); e && faces.size() < kel_font_cache_max_faces;
             e = table->next_entry(e))
            faces.push_back(static_cast<kel_font_info*>(e->value));
        // An empty family would be written as ">0", which parse_count refuses, and the reader
        // would then reject the whole file.
        if (faces.empty()) continue;
        total += faces.size();
        families.push_back(std::move(faces));
    }
    if (families.empty()) return false;

    std::string text = "#v2#\n";
    text.append(std::to_string(families.size())).append("\n");
    std::size_t n = 0;
    for (const auto& faces : families) {
        text.append(">").append(std::to_string(faces.size())).append("\n");
        for (kel_font_info* face : faces) {
            // n counts the faces already done: with n = 2 of 4 this is 50. total cannot be 0
            // because empty families were left out.
            kel_font_catalogue_progress = static_cast<double>(n) / static_cast<double>(total) * 100.0;
            kel_string name;
            // The number keeps names unique even when two faces give the same text. Face 3,
            // LIBERATION SANS with BOLD, becomes "i3_liberation_sansbold.png". A slash is replaced
            // because it would separate folders.
            std::string prefix = "i";
            prefix.append(std::to_string(n)).append("_");
            bool named = name.set_text(prefix.c_str(), names_charset) && name.append(&face->family) &&
                         name.append(&face->face) && name.append_text(".png", names_charset);
            name.to_lower();
            name.replace_char(' ', '_', names_charset);
            name.replace_char('/', '_', names_charset);
            std::string name_text = name.get_text(names_charset);
            if (!named || !face->preview_file.assign(&preview_folder) ||
                !face->preview_file.append_component_text(name_text.c_str(), names_charset)) {
                const kel_path no_preview;
                (void)face->preview_file.assign(&no_preview);  // copies no component: cannot fail
            }
            text.append("  F:").append(face->family.get_text(names_charset)).append("\n");
            text.append("  f:").append(face->face.get_text(names_charset)).append("\n");
            text.append("  s:").append(face->descriptor.get_text(names_charset)).append("\n");
            text.append("  t:").append(std::to_string(face->style_flags)).append("\n");
            text.append("  p:").append(kel_native_of(&face->font_file)).append("\n");
            text.append("  P:").append(face->postscript_name.get_text(names_charset)).append("\n");
            // The second line break makes the blank line that ends the face's record.
            text.append("  i:").append(name_text).append("\n\n");
            // The result is ignored: a picture that cannot be drawn does not keep the face out of
            // the cache.
            if (named) write_preview(*face, *label);
            ++n;
        }
    }
    kel_safe_file out;
    // The text is complete before the file is opened, and commit is reached only when all of it
    // has been written.
    bool ok = out.open(s.cache_file.c_str()) && out.write(text.data(), text.size()) && out.commit();
    kel_font_catalogue_progress = 100.0;
    // A cache rejected earlier has now been replaced, so kel_font_cache_missing stops asking for a
    // rebuild.
    if (ok) s.last_load_failed = false;
    return ok;
}

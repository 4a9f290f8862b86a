/*
 * Tests the font catalogue along its whole path: scanning folders, finding a face by its
 * descriptor, writing a text cache with preview images and reading it back, then measuring and
 * drawing text. The fixture makes a scratch folder the user folder, so that cache and previews
 * land there, and starts the colour pool before the catalogue and ends them in reverse. The tests
 * use installed fonts, renamed copies of them or cache files written by hand. Where the Liberation
 * fonts are not installed, the tests of this fixture are skipped.
 */
#include <gtest/gtest.h>

#include <gd.h>

#include <fstream>
#include <map>
#include <sstream>

#include "base/graphics/color.h"
#include "base/graphics/font_catalogue.h"
#include "base/graphics/image.h"
#include "base/io/files.h"
#include "tests/support/fixtures.h"
#include "tests/support/renamed_font.h"
#include "tests/support/scratch_folder.h"

namespace {

const std::string liberation = "/usr/share/fonts/truetype/liberation";
const std::string dejavu = "/usr/share/fonts/truetype/dejavu";
const std::string sans_regular = liberation + "/LiberationSans-Regular.ttf";
const std::string sans_bold = liberation + "/LiberationSans-Bold.ttf";

std::string u8(kel_string& s) { return s.get_utf8(); }
std::string native(kel_path& p) { return p.get_native_text(); }

std::string upper(std::string s) {
    // toupper is undefined for negative values other than EOF, and a plain char above 127 may be
    // negative, hence the cast to unsigned char first.
    for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

class FontCatalogue : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping ends SetUp at once, but gtest still calls TearDown, so the two cleanup calls
        // there can run without their matching start.
        if (!kel_fs::is_file(sans_regular)) GTEST_SKIP() << "fonts-liberation is not installed";
        // This has to come before the catalogue starts, because starting it already reads the
        // cache from the user folder.
        kel_fs::set_user_folder(folder.path());
        ASSERT_TRUE(kel_color_pool_init());
        ASSERT_TRUE(kel_font_catalogue_init());
    }
    void TearDown() override {
        kel_font_catalogue_cleanup();
        kel_color_pool_cleanup();
    }

    std::string cache_file() const { return folder / "venmark.fonts"; }
    void scan_system_fonts() {
        ASSERT_TRUE(kel_font_catalogue_scan_folder(liberation));
        if (kel_fs::is_directory(dejavu)) {
            ASSERT_TRUE(kel_font_catalogue_scan_folder(dejavu));
        }
    }
    // Every face by its file.
    std::map<std::string, kel_font_info*> faces_by_file() const {
        // The map refers to the catalogue's own records and is of no use after a cleanup.
        // CacheWrittenAndReadBack therefore saves the fields as strings first.
        std::map<std::string, kel_font_info*> out;
        kel_hash_table* files = kel_get_font_files();
        for (kel_hash_entry* e = files->first_entry(); e; e = files->next_entry(e)) {
            auto* face = static_cast<kel_font_info*>(e->value);
            out[native(face->font_file)] = face;
        }
        return out;
    }

    scratch_folder folder;
};

}  // namespace

TEST_F(FontCatalogue, FamiliesAndStylesAgreeWithFcScan) {
    scan_system_fonts();
    auto faces = faces_by_file();
    std::ifstream listing(ostrel_test::fixture_file("fonts/fc_listing.txt"));
    ASSERT_TRUE(listing);
    std::string line;
    int checked = 0;
    while (std::getline(listing, line)) {
        std::stringstream fields(line);
        // A line of the listing is file|family|style, with the names in the font's own spelling.
        std::string file, family, style;
        std::getline(fields, file, '|');
        std::getline(fields, family, '|');
        std::getline(fields, style, '|');
        if (!kel_fs::is_file(file)) continue;  // a package not installed here
        auto it = faces.find(file);
        ASSERT_NE(it, faces.end()) << file;
        // Family and face are kept in capitals, while the descriptor keeps the spelling of the
        // font. LiberationSans-Bold.ttf, for example, has the descriptor "family:Liberation
        // Sans-face:Bold".
        EXPECT_EQ(u8(it->second->family), upper(family)) << file;
        EXPECT_EQ(u8(it->second->face), upper(style)) << file;
        EXPECT_EQ(u8(it->second->descriptor), "family:" + family + "-face:" + style) << file;
        EXPECT_EQ(it->second->family.charset_id(), kel_charset_win);
        ++checked;
    }
    // Files that are not installed were passed over above. This lower bound keeps the test from
    // passing with hardly anything compared.
    EXPECT_GE(checked, 12);
    // Looking up a file the map lacks inserts a null entry, so the pointer has to be checked
    // before use.
    kel_font_info* bold_italic = faces[liberation + "/LiberationSerif-BoldItalic.ttf"];
    ASSERT_NE(bold_italic, nullptr);
    EXPECT_EQ(bold_italic->style_flags, kel_font_bold + kel_font_italic);
    EXPECT_EQ(u8(bold_italic->postscript_name), "LiberationSerif-BoldItalic");
    EXPECT_EQ(faces[sans_regular]->style_flags, 0);
}

// A descriptor is matched without regard to case. An unknown face falls back to the regular face
// of its family, but an unknown family or a descriptor without a family gives null and no
// substitute font.
TEST_F(FontCatalogue, LookupIgnoresCaseFallsBackToRegularAndMapsArial) {
    scan_system_fonts();
    // No face "medium": the regular face. "Arial" is Liberation Sans here.
    kel_font_info* f = kel_font_find("family:Arial-face:medium");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(native(f->font_file), sans_regular);
    EXPECT_EQ(f->style_flags, 0);
    kel_string bold_descriptor("family:arial-face:bold", kel_charset_win);
    f = kel_font_find(&bold_descriptor);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(native(f->font_file), sans_bold);
    EXPECT_EQ(u8(f->descriptor), "family:Liberation Sans-face:Bold");  // the font's own names
    f = kel_font_find("family:liberation serif-face:BOLD ITALIC");
    ASSERT_NE(f, nullptr);
    // 6 is the sum of the bold and italic flags, checked by name for this same face in the test
    // above.
    EXPECT_EQ(f->style_flags, 6);
    EXPECT_EQ(kel_font_find("family:No Such Font-face:regular"), nullptr);
    EXPECT_EQ(kel_font_find("face:regular"), nullptr);
}

// The family runs from "family:" to the first "-", and backslashes are dropped. The face is found
// by its own label, so "family:Semi-Bold Sans-face:x" gives the shortened family "Semi" but still
// the right face "x".
TEST(FontDescriptor, FamilyAndFaceParts) {
    struct {
        const char* descriptor;
        const char* family;
        const char* face;
    } cases[] = {
        {"family:Times-face:italic", "Times", "italic"},
        {"face:italic", "", "italic"},
        {"family:Ti\\mes-face:x", "Times", "x"},
        {"family:-face:bold", "", "bold"},
        {"family:Liberation Sans Narrow-face:Bold Italic", "Liberation Sans Narrow", "Bold Italic"},
        {"family:Semi-Bold Sans-face:x", "Semi", "x"},  // cut at the first "-"
        {"nothing", "", ""},
    };
    for (const auto& c : cases) {
        kel_string descriptor(c.descriptor, kel_charset_win);
        kel_owned<kel_string> family(kel_font_family_from_descriptor(&descriptor));
        kel_owned<kel_string> face(kel_font_face_from_descriptor(&descriptor));
        // A missing part comes back as an empty string and not as null. Both results are new
        // strings owned by the caller, which kel_owned deletes.
        ASSERT_TRUE(family && face) << c.descriptor;
        EXPECT_EQ(u8(*family), c.family) << c.descriptor;
        EXPECT_EQ(u8(*face), c.face) << c.descriptor;
        EXPECT_EQ(family->charset_id(), kel_charset_win);
    }
}

TEST_F(FontCatalogue, CacheWrittenAndReadBack) {
    EXPECT_TRUE(kel_font_cache_missing());
    EXPECT_FALSE(kel_font_catalogue_write_cache());  // empty catalogue
    scan_system_fonts();
    auto before = faces_by_file();
    ASSERT_TRUE(kel_font_catalogue_write_cache());
    EXPECT_EQ(kel_font_catalogue_progress.load(), 100.0);
    EXPECT_FALSE(kel_font_cache_missing());
    std::string text = read_bytes(cache_file());
    // rfind with start 0 can match only at the very beginning, so this tests that the file starts
    // with the version mark.
    EXPECT_EQ(text.rfind("#v2#\n", 0), 0u);

    // One preview per face, named by its place, family and face.
    auto previews = kel_fs::list_directory(folder / "venmark.fontimages", kel_fs::list_files);
    ASSERT_TRUE(previews);
    EXPECT_EQ(previews->size(), before.size());
    kel_font_info* bold = before[sans_bold];
    // The end of the name is the family in lower case with underscores for spaces, directly
    // followed by the face in lower case.
    EXPECT_NE(native(bold->preview_file).find("_liberation_sansbold.png"), std::string::npos)
        << native(bold->preview_file);
    kel_image preview;
    ASSERT_TRUE(preview.load_png(&bold->preview_file));
    EXPECT_GT(preview.get_width(), 200);
    EXPECT_GT(preview.get_height(), 5);
    // Black labels on white, one left of x = 200 and one right of it.
    int dark_left = 0, dark_right = 0, white = 0;
    // Pixels count as dark below 100 and as white only at exactly 255, so the grey edges of
    // smoothed letters fall into neither group. White must cover more than half of the picture.
    for (int y = 0; y < preview.get_height(); ++y)
        for (int x = 0; x < preview.get_width(); ++x) {
            std::uint8_t r, g, b;
            preview.get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), &r, &g, &b);
            if (r < 100) ++(x < 200 ? dark_left : dark_right);
            if (r == 255 && g == 255 && b == 255) ++white;
        }
    EXPECT_GT(dark_left, 20);
    EXPECT_GT(dark_right, 20);
    EXPECT_GT(white, preview.get_width() * preview.get_height() / 2);

    // A new start reads the same catalogue from the cache alone.
    struct record {
        std::string family, face, descriptor, postscript_name, preview_file;
        int style_flags;
    };
    std::map<std::string, record> saved;
    // Everything is copied into plain strings now, because the cleanup below ends the records that
    // these pointers lead to.
    for (const auto& [file, face] : before)
        saved[file] = {u8(face->family),           u8(face->face),   u8(face->descriptor), u8(face->postscript_name),
                       native(face->preview_file), face->style_flags};
    kel_font_catalogue_cleanup();
    // No folder is scanned after this start, so whatever the catalogue holds now was read from the
    // cache.
    ASSERT_TRUE(kel_font_catalogue_init());
    auto after = faces_by_file();
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [file, face] : saved) {
        kel_font_info* again = after[file];
        ASSERT_NE(again, nullptr) << file;
        EXPECT_EQ(u8(again->family), face.family);
        EXPECT_EQ(u8(again->face), face.face);
        EXPECT_EQ(u8(again->descriptor), face.descriptor);
        EXPECT_EQ(again->style_flags, face.style_flags);
        EXPECT_EQ(u8(again->postscript_name), face.postscript_name);
        EXPECT_EQ(native(again->preview_file), face.preview_file);
    }
    // The replacement of Arial by Liberation Sans also works on a catalogue that came from the
    // cache.
    EXPECT_EQ(native(kel_font_find("family:Arial-face:Bold")->font_file), sans_bold);
    // The cache can move to another folder.
    scratch_folder other;
    // The result tells whether a cache was found in the new folder: the empty folder gives false,
    // and going back to the first one gives true.
    EXPECT_FALSE(kel_font_catalogue_set_cache_folder(other.path()));
    EXPECT_TRUE(kel_font_cache_missing());
    EXPECT_TRUE(kel_font_catalogue_set_cache_folder(folder.path()));
}

TEST_F(FontCatalogue, RejectedCachesAreRebuilt) {
    const std::string face =
        "  F:SANS\n  f:BOLD\n  s:family:Sans-face:Bold\n  t:4\n  p:/f/sans-bold.ttf\n  P:Sans-Bold\n  i:x.png\n\n";
    // The layout is a version mark, the number of families, then for each family ">" with its
    // number of faces. A face is a set of lines starting with one letter and a colon, and an empty
    // line closes it.
    const std::string good = "#v2#\n1\n>1\n" + face;
    // The header announces two families: a valid one with one face, then one with 51 faces, which
    // is more than the reader accepts.
    std::string fifty_one = "#v2#\n2\n" + std::string(">1\n") + face + ">51\n";
    for (int i = 0; i < 51; ++i) fifty_one += "  F:BIG\n  f:F" + std::to_string(i) + "\n\n";
    // faces_kept is separate from ok because a refused file can still leave faces behind. Families
    // completed before the fault stay, but the family with the fault is dropped whole: in the row
    // that ends inside a face, the complete first face is gone too.
    struct {
        std::string text;
        bool ok;
        std::size_t faces_kept;
    } cases[] = {
        {good, true, 1},
        {"#v2#\n0\n", false, 0},
        {"#v2#\n50001\n>1\n" + face, false, 0},
        {"#v2#\nabc\n", false, 0},
        {fifty_one, false, 1},  // the first family stays
        {"#v2#\n1\n>\n", false, 0},
        {"#v2#\n1\n>2\n" + face + "  F:SANS\n  f:X\n", false, 0},  // ends inside a face
        {"#v2#\r\n1\r\n>1\r\n" + std::string("  F:SANS\r\n  f:BOLD\r\n  p:/f/a.ttf\r\n\r\n"), true, 1},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        // The stream is a temporary and is closed at the end of this statement, so the file is
        // complete on disk before the load below opens it.
        std::ofstream(cache_file(), std::ios::binary) << c.text;
        EXPECT_EQ(kel_font_catalogue_load_cache(), c.ok) << c.text;
        // The expected numbers are those of the current row alone, so each load has to begin by
        // emptying the catalogue of the previous one.
        EXPECT_EQ(kel_get_font_files()->entry_count(), c.faces_kept) << c.text;
        // A cache the reader refuses counts as missing, so it is rebuilt.
        EXPECT_EQ(kel_font_cache_missing(), !c.ok) << c.text;
    }
    std::ofstream(cache_file(), std::ios::binary) << good;
    ASSERT_TRUE(kel_font_catalogue_load_cache());
    kel_font_info* f = kel_font_find("family:sans-face:bold");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(native(f->font_file), "/f/sans-bold.ttf");
    // The cache holds only the bare name x.png. The reader puts the preview folder inside the user
    // folder in front of it.
    EXPECT_EQ(native(f->preview_file), folder / "venmark.fontimages/x.png");
    EXPECT_EQ(f->style_flags, 4);
}

// A file that starts directly with the number of families, without a version mark, is read as the
// older form. Byte E9 in its path is then a single-byte letter and becomes C3 A9 in UTF-8.
TEST_F(FontCatalogue, VersionOneCacheHoldsSingleBytePaths) {
    std::ofstream(cache_file(), std::ios::binary) << "1\n>1\n  F:SANS\n  f:REGULAR\n  p:/f/caf\xE9.ttf\n  P:Sans\n\n";
    ASSERT_TRUE(kel_font_catalogue_load_cache());
    kel_font_info* f = kel_font_find("family:Sans-face:Regular");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(native(f->font_file), "/f/caf\xC3\xA9.ttf");
}

TEST_F(FontCatalogue, WriterKeepsToTheReadersLimits) {
    // 55 faces of one family: renamed copies of one font.
    std::string bytes = read_bytes(sans_regular);
    for (int i = 0; i < 55; ++i) {
        // "Sty" and four digits make seven characters, as many as "Regular" has, and with the
        // terminating zero they fill the buffer exactly.
        char style[8];
        std::snprintf(style, sizeof style, "Sty%04d", i);
        folder.write("many/f" + std::to_string(i) + ".ttf", rename_font(bytes, "Regular", style));
    }
    ASSERT_TRUE(kel_font_catalogue_scan_folder(folder / "many"));
    ASSERT_EQ(kel_get_font_files()->entry_count(), 55u);
    ASSERT_TRUE(kel_font_catalogue_write_cache());
    // The catalogue holds more faces in this family than the reader accepts, so the writer has to
    // leave some out. Otherwise its own file would be refused and the cache would count as missing
    // for good.
    EXPECT_TRUE(kel_font_catalogue_load_cache());
    EXPECT_FALSE(kel_font_cache_missing());
    EXPECT_EQ(kel_get_font_files()->entry_count(), kel_font_cache_max_faces);
}

TEST_F(FontCatalogue, ScanEntersSubFoldersAndMergesFacesDifferingByCase) {
    std::string bold = read_bytes(sans_bold);
    folder.write("fonts/a/b/bold.ttf", bold);
    // The same font under the face names "Bold" and "BOLD". Names are compared without case, so
    // both files compete for one record.
    folder.write("fonts/c/shout.ttf", rename_font(bold, "Bold", "BOLD"));
    folder.write("fonts/not-a-font.ttf", "nothing");
    ASSERT_TRUE(kel_font_catalogue_scan_folder(folder / "fonts"));
    EXPECT_EQ(kel_get_font_files()->entry_count(), 1u);  // one record, the last file scanned
    kel_font_info* f = kel_font_find("family:Liberation Sans-face:bold");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(native(f->font_file), folder / "fonts/c/shout.ttf");
    // Offered on its own, a file that is no font is refused, and so is a folder. Within a scan the
    // same file is passed over and the scan still succeeds.
    EXPECT_FALSE(kel_font_catalogue_add_file(folder / "fonts/not-a-font.ttf"));
    EXPECT_FALSE(kel_font_catalogue_add_file(folder / "fonts"));
}

TEST_F(FontCatalogue, ScanAllWalksTheFontFolders) {
    // The font folder table of path start-up; a folder reached twice is
    // scanned once.
    ASSERT_TRUE(kel_path_init("/opt/ostrel/ostrel"));
    // Two spellings of one folder. The table keeps both entries, and it is left to the scan to see
    // that they lead to the same place.
    kel_fs::set_font_folders({liberation, liberation + "/../liberation"});
    ASSERT_EQ(kel_get_font_folders()->count(), 2u);
    ASSERT_TRUE(kel_font_catalogue_scan_all());
    EXPECT_NE(kel_font_find("family:Liberation Mono-face:Regular"), nullptr);
    // Only the folders in the table are walked, so a DejaVu face is not found even where those
    // fonts are installed.
    EXPECT_EQ(kel_font_find("family:DejaVu Sans-face:Book"), nullptr);
    kel_path_cleanup();
}

TEST_F(FontCatalogue, MeasureAndDraw) {
    scan_system_fonts();
    kel_font_info* f = kel_font_find("family:Arial-face:Regular");
    ASSERT_NE(f, nullptr);
    std::int16_t l, a, r, d;
    EXPECT_TRUE(f->measure_text(12, "", &l, &a, &r, &d));
    // Joined with "or", the four values give 0 only if every one of them is 0. An empty text is
    // measured successfully and has no extent.
    EXPECT_EQ(l | a | r | d, 0);
    ASSERT_TRUE(f->measure_text(20, "Hgj", &l, &a, &r, &d));
    EXPECT_GE(l, -2);
    EXPECT_GT(a, 10);
    EXPECT_LT(a, 25);
    EXPECT_GT(r, 20);
    EXPECT_GT(d, 0);
    std::int16_t r2;
    ASSERT_TRUE(f->measure_text(40, "Hgj", &l, &a, &r2, &d));
    // Twice the font size should give twice the value. The margin of 4 allows for rounding to
    // whole numbers at both sizes.
    EXPECT_NEAR(r2, 2 * r, 4);

    // A face whose file cannot be opened returns false but still fills in usable estimates. For
    // four characters at size 10 these are 10 and 20, which fits half the size for each character.
    kel_font_info broken;
    ASSERT_TRUE(broken.font_file.set_native_text((folder / "missing.ttf").c_str()));
    EXPECT_FALSE(broken.measure_text(10, "abcd", &l, &a, &r, &d));
    EXPECT_EQ(a, 10);
    EXPECT_EQ(r, 20);

    kel_image im;
    ASSERT_TRUE(im.create(true, 60, 30));
    // The ground is painted white first, so that any dark pixel counted later must come from the
    // drawn text.
    gdImageFilledRectangle(im.gd_image, 0, 0, 60, 30, im.resolve_color(255, 255, 255));
    // Size 0 draws nothing at all. The count of 0 also shows that the ground itself has no dark
    // pixels.
    f->draw_text(0, "Hg", im, 5, 20, 0, 0, 0, 0.0);
    auto count_dark = [&] {
        int n = 0;
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 60; ++x) {
                std::uint8_t cr, cg, cb;
                im.get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), &cr, &cg, &cb);
                if (cr < 128) ++n;
            }
        return n;
    };
    EXPECT_EQ(count_dark(), 0);
    f->draw_text(16, "Hg", im, 5, 20, 0, 0, 0, 0.0);
    EXPECT_GT(count_dark(), 30);
    EXPECT_EQ(im.gd_image->alphaBlendingFlag, 0);  // restored
}

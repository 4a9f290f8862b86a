// The cell texts of attribute grids: colours read and written, what a font
// cell shows, symbol paths between the stored Windows form and the native
// file name, the picture kinds by ending, and the sizes pictures are drawn
// at in fixed cells and in the chooser's preview.
#include "widgets/grid/cell_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/io/path.h"

namespace {

// Checks the conversions behind grid cells mostly by tables: a row pairs an input with its
// expected result, and a loop feeds it to the function under test. Malformed or unknown input is
// expected to give a fallback value, such as black or the picture kind none. Where two functions
// undo each other, as for colours and symbol paths, the output of one is passed to the other to
// check the round trip. The tests keep no data between them, so a new row or test can be added
// without regard to order.
struct colour_row {
    std::string text;
    kel_cell_rgb colour;
};

kel_owned<kel_path> native_path(const char* text) {
    kel_owned<kel_path> path = kel_make<kel_path>();
    // The null test comes first, so a failed allocation is reported without being dereferenced. A
    // fatal ASSERT_TRUE would not compile here, because it returns without a value; after a
    // failure the path is still handed to the caller, who owns it.
    EXPECT_TRUE(path && path->set_native_text(text));
    return path;
}

}  // namespace

TEST(CellText, ColoursReadAsRedGreenBluePairs) {
    const std::vector<colour_row> rows = {
        {"ff8000", {255, 128, 0}},                           // orange
        {"FF8000", {255, 128, 0}},                           // upper-case digits alike
        {"ff80", {0, 0, 0}},                                 // four digits: black
        {"ff800000", {0, 0, 0}},                             // eight digits: black
        {"", {0, 0, 0}},           {"zz8000", {0, 128, 0}},  // a character that is no digit counts 0
        {"0a0B0c", {10, 11, 12}},  {"f 8000", {240, 128, 0}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.text);
        EXPECT_EQ(kel_cell_color_of_text(row.text), row.colour);
    }
    EXPECT_EQ(kel_cell_text_of_color({255, 0, 0}), "ff0000");
    // A small channel must keep its leading zero: 1 gives "01", 171 "ab" and 205 "cd", so the text
    // has the six digits the reader takes.
    EXPECT_EQ(kel_cell_text_of_color({1, 171, 205}), "01abcd");
    EXPECT_EQ(kel_cell_color_of_text(kel_cell_text_of_color({7, 200, 99})), (kel_cell_rgb{7, 200, 99}));
}

TEST(CellText, FontCellsShowFamilyAndFace) {
    // The family ends at the dash before the face key, and the face at the dash before the size. A
    // missing key makes the whole text stand in for that part; for the empty text both parts are
    // empty and only the joining space remains.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"family:Arial-face:medium-size:12", "Arial medium"},
        {"Arial", "Arial Arial"},  // neither key: the whole text twice
        {"family:Liberation Sans-face:Bold", "Liberation Sans Bold"},
        {"family:DejaVu Sans", "DejaVu Sans family:DejaVu Sans"},  // no face key
        {"face:Italic", "face:Italic Italic"},                     // no family key
        {"family:-x-face:y", "-x-face:y y"},                       // a part starting with "-" is not cut
        {"", " "},
    };
    for (const auto& [text, label] : rows) {
        SCOPED_TRACE(text);
        EXPECT_EQ(kel_font_cell_label(text), label);
    }
}

// The catalogue's query takes the same parts as the label; the size and
// what follows it never reach it.
TEST(CellText, FontCellsAskTheCatalogueWithoutTheSize) {
    struct row {
        const char* text;
        const char* query;
        const char* without_size;
    };
    // The query is rebuilt from the cut parts, while the text without size keeps its original
    // wording. So "family:Semi-Bold-face:x-size:9" asks for family "Semi", cut at its first dash,
    // yet keeps "Semi-Bold" once the size is dropped.
    for (const row& r : {row{"family:Times-face:bold-size:14", "family:Times-face:bold", "family:Times-face:bold"},
                         row{"Arial", "family:Arial-face:Arial", "Arial"},
                         row{"family:Liberation Serif-face:Bold Italic", "family:Liberation Serif-face:Bold Italic",
                             "family:Liberation Serif-face:Bold Italic"},
                         row{"family:Semi-Bold-face:x-size:9", "family:Semi-face:x", "family:Semi-Bold-face:x"},
                         row{"", "family:-face:", ""}}) {
        SCOPED_TRACE(r.text);
        EXPECT_EQ(kel_font_cell_query(r.text), r.query);
        EXPECT_EQ(kel_font_cell_without_size(r.text), r.without_size);
    }
}

TEST(CellText, SymbolPathsKeepTheWindowsFormAndNameTheNativeFile) {
    struct row {
        const char* native;
        const char* text;
    };
    // The stored form drops the leading slash and turns the others into backslashes; a file
    // directly under the root gets a trailing backslash instead. The second row carries two- and
    // three-byte UTF-8 characters, which must come through both directions unchanged.
    for (const row& r : {row{"/home/ann/symbols/a.png", "home\\ann\\symbols\\a.png"},
                         row{"/tmp/s/caf\xc3\xa9 \xe2\x82\xac.gif", "tmp\\s\\caf\xc3\xa9 \xe2\x82\xac.gif"},
                         row{"/x.jpg", "x.jpg\\"}}) {
        SCOPED_TRACE(r.native);
        kel_owned<kel_path> path = native_path(r.native);
        const std::string text = kel_symbol_cell_text(path.get());
        EXPECT_EQ(text, r.text);
        kel_owned<kel_path> back = kel_symbol_cell_path(text);
        // Fatal, since the next lines dereference the path.
        ASSERT_TRUE(back);
        EXPECT_TRUE(back->equals(path.get()));
        EXPECT_STREQ(back->get_native_text(), r.native);
    }
    // A leading backslash names the same rooted file.
    kel_owned<kel_path> rooted = kel_symbol_cell_path("\\home\\ann\\b.png");
    ASSERT_TRUE(rooted);
    EXPECT_STREQ(rooted->get_native_text(), "/home/ann/b.png");
    // No symbol is an empty text in one direction and a null path in the other.
    EXPECT_FALSE(kel_symbol_cell_path(""));
    EXPECT_EQ(kel_symbol_cell_text(nullptr), "");
}

TEST(CellText, PictureKindsByEndingIgnoringCase) {
    // Only the last ending counts, so "f.png.txt" is no picture, and a bare "png" without a dot
    // has no ending at all.
    const std::vector<std::pair<const char*, kel_picture_kind>> rows = {
        {"/s/a.png", kel_picture_kind::png},   {"/s/A.PNG", kel_picture_kind::png},
        {"/s/b.gif", kel_picture_kind::gif},   {"/s/c.jpeg", kel_picture_kind::jpeg},
        {"/s/d.JPG", kel_picture_kind::jpeg},  {"/s/e.bmp", kel_picture_kind::none},
        {"/s/png", kel_picture_kind::none},    {"/s/f.png.txt", kel_picture_kind::none},
        {"/s/folder", kel_picture_kind::none},
    };
    for (const auto& [text, kind] : rows) {
        SCOPED_TRACE(text);
        kel_owned<kel_path> path = native_path(text);
        EXPECT_EQ(kel_picture_kind_of(path.get()), kind);
    }
    EXPECT_EQ(kel_picture_kind_of(nullptr), kel_picture_kind::none);
}

TEST(CellText, PicturesFitTheirCellFromTheTopLeft) {
    struct row {
        kel_cell_size fixed, picture, drawn;
    };
    // The picture is scaled, up or down, to the largest size that fits with its proportions kept,
    // and fractions are dropped: 30x20 in 50x50 gives 20 * 50 / 30 = 33 for the height. A very
    // thin picture can thus shrink to nothing, as 3x300 does with a width of 3 * 50 / 300 = 0.5,
    // cut to 0.
    const std::vector<row> rows = {
        {{20, 20}, {100, 50}, {20, 10}}, {{20, 20}, {50, 100}, {10, 20}}, {{20, 20}, {1000, 10}, {20, 0}},
        {{20, 20}, {50, 50}, {20, 20}},  {{20, 20}, {0, 0}, {0, 0}},      {{50, 50}, {30, 20}, {50, 33}},
        {{50, 50}, {7, 300}, {1, 50}},   {{50, 50}, {3, 300}, {0, 50}},   {{20, 10}, {40, 40}, {10, 10}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(std::to_string(r.picture.width) + "x" + std::to_string(r.picture.height));
        EXPECT_EQ(kel_symbol_drawn_size(r.fixed, r.picture), r.drawn);
    }
    // Unlike in fixed cells, a side of a non-empty picture stays at least 1 here: 1000x10 within
    // 20 would be 0.2 high and is shown as 20x1. An empty picture stays 0x0.
    const std::vector<std::pair<kel_cell_size, kel_cell_size>> previews = {
        {{100, 50}, {20, 10}}, {{50, 100}, {10, 20}}, {{1000, 10}, {20, 1}},
        {{10, 10}, {20, 20}},  {{3, 301}, {1, 20}},   {{0, 0}, {0, 0}},
    };
    for (const auto& [picture, shown] : previews) {
        SCOPED_TRACE(std::to_string(picture.width) + "x" + std::to_string(picture.height));
        EXPECT_EQ(kel_preview_size(picture, 20), shown);
    }
}

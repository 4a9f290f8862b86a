// The run's file types and files, headless: every label of the save
// dialog finds its export, each export's files are known before it runs
// (so that none is replaced unasked), the comment is written in the
// Windows charset and printed as HTML with its markup characters shown.
#include <gtest/gtest.h>

#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "mapfiles/pagesetup/page_run.h"
#include "tests/support/scratch_folder.h"

namespace {

// Checks, without opening a window, the naming and text rules around an export: label to type,
// type to file list, comment to text file, comment to HTML, and the name of a comment's own print
// file. The tests share no state; what they have in common is this helper, which turns a native
// path string into a path object. An ASSERT in it returns from the helper alone, so after a
// failure the calling test still runs on.
void set_path(kel_path& p, const std::string& text) { ASSERT_TRUE(p.set_native_text(text.c_str())); }

TEST(PageRun, EveryOfferedTypeIsRecognisedByItsLabel) {
    const auto& keys = kel_page_export_filter_keys();
    ASSERT_EQ(keys.size(), 9u);
    EXPECT_STREQ(keys.front(), "filtool_ext_pdf");
    EXPECT_STREQ(keys.back(), "filtool_ext_swf");
    // Goes round in a circle: key, message text, type, label key. A label with no type stops the
    // test here, before the empty optional would be dereferenced.
    for (const char* key : keys) {
        const kel_string* label = kel_message_text((std::string(key) + "_name").c_str());
        const auto type = kel_page_export_type_of_label(label);
        ASSERT_TRUE(type.has_value()) << key;
        EXPECT_EQ(std::string(kel_page_export_label_key(*type)), std::string(key) + "_name");
    }
    // The two EPS types share the pattern and differ by their label.
    const kel_string* mac = kel_message_text("filtool_ext_epsmac_name");
    const kel_string* win = kel_message_text("filtool_ext_epswin_name");
    EXPECT_EQ(kel_page_export_type_of_label(mac), kel_page_export_type::eps_mac);
    EXPECT_EQ(kel_page_export_type_of_label(win), kel_page_export_type::eps_win);
    kel_string other("Tiff images (*.tif)");
    EXPECT_FALSE(kel_page_export_type_of_label(&other).has_value());
    EXPECT_FALSE(kel_page_export_type_of_label(nullptr).has_value());
}

TEST(PageRun, TheFilesOfEachExportAreKnownBeforeItRuns) {
    kel_path path;
    // The extension given here matters only to the JPEG row, which keeps ".jpeg"; the other rows
    // swap it for their own.
    set_path(path, "/maps/plan.jpeg");
    struct files_case {
        kel_page_export_type type;
        std::vector<std::string> files;
    };
    const files_case cases[] = {
        {kel_page_export_type::png, {"/maps/plan.png", "/maps/plan.pgw", "/maps/plan.txt"}},
        {kel_page_export_type::gif, {"/maps/plan.gif", "/maps/plan.gfw", "/maps/plan.txt"}},
        {kel_page_export_type::jpeg, {"/maps/plan.jpeg", "/maps/plan.jgw", "/maps/plan.txt"}},
        {kel_page_export_type::eps_mac, {"/maps/plan.eps", "/maps/plan.psw", "/maps/plan.txt"}},
        {kel_page_export_type::eps_win, {"/maps/plan.eps", "/maps/plan.psw", "/maps/plan.txt"}},
        {kel_page_export_type::pdf, {"/maps/plan.pdf", "/maps/plan.pfw", "/maps/plan.txt"}},
        {kel_page_export_type::html, {"/maps/plan.html", "/maps/plan.png", "/maps/plan.pgw", "/maps/plan.txt"}},
        {kel_page_export_type::swf, {"/maps/plan.swf", "/maps/plan.sfw", "/maps/plan.txt"}},
        {kel_page_export_type::emf, {"/maps/plan.emf", "/maps/plan.efw", "/maps/plan.txt"}},
    };
    for (const files_case& c : cases) {
        EXPECT_EQ(kel_page_export_files(c.type, path, true), c.files);
        // Relies on the comment's text file being last in each row: without a comment, PNG leaves
        // just plan.png and plan.pgw.
        std::vector<std::string> without(c.files.begin(), c.files.end() - 1);
        EXPECT_EQ(kel_page_export_files(c.type, path, false), without);
    }
}

TEST(PageRun, TheCommentIsWrittenInTheWindowsCharsetBesideTheExport) {
    scratch_folder dir;
    kel_path path;
    set_path(path, dir / "plan.pdf");
    kel_string comment;
    // The two UTF-8 bytes C3 A9 must become the single byte E9, while "<" and the bare line feed
    // stay as they are.
    ASSERT_TRUE(comment.set_utf8("Comt\xC3\xA9s < 2\nSource : INSEE"));
    ASSERT_TRUE(kel_write_page_comment(comment, path));
    // The call changes the path it is given: plan.pdf goes in and plan.txt comes out, so a caller
    // that still needs the export's path must keep a copy.
    EXPECT_EQ(std::string(path.get_native_text()), dir / "plan.txt");
    EXPECT_EQ(read_bytes(dir / "plan.txt"), "Comt\xE9s < 2\nSource : INSEE");
}

TEST(PageRun, ACommentPrintedToAFileGoesBesideThePage) {
    // Only a dot inside the file name starts an extension. The dot of "maps.d" belongs to a folder
    // and the one that opens ".pdf" is part of the name, so both get the suffix at the very end.
    EXPECT_EQ(kel_comment_print_file("/maps/nc.pdf"), "/maps/nc_comment.pdf");
    EXPECT_EQ(kel_comment_print_file("/maps.d/nc"), "/maps.d/nc_comment");
    EXPECT_EQ(kel_comment_print_file("/maps/.pdf"), "/maps/.pdf_comment");
}

TEST(PageRun, TheCommentPrintsItsMarkupCharactersAsText) {
    kel_string comment, html;
    ASSERT_TRUE(comment.set_utf8("a<b>c\nd & \xC3\xA9"));
    // The result stays in UTF-8, unlike the text file beside the export, and the line feed becomes
    // a br tag.
    ASSERT_TRUE(kel_page_comment_html(comment, html));
    EXPECT_EQ(html.to_utf8(), "a&lt;b&gt;c<br>d & \xC3\xA9");
}

}  // namespace

// A font catalogue of a test font folder, made from the system's
// Liberation and DejaVu fonts in a scratch user folder (cache file and
// previews there too):
//
//   DEJAVU SANS       BOOK, BOLD
//   LIBERATION SANS   REGULAR, "bold" (renamed lower case), ITALIC
//   TIBERATION SERIF  REGULAR (Liberation Serif renamed)
//   ÉTOILE            REGULAR (a family FreeType cannot give from a
//                     TrueType name, which it reads as ASCII: written into
//                     the catalogue's cache file, as a Type 1 font's name
//                     would come, over a copy of the Liberation Sans file
//                     and its preview)
//
// The catalogue keeps family and face names upper-cased; descriptors keep
// the fonts' own case ("family:Liberation Sans-face:bold").
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "base/graphics/font_catalogue.h"
#include "base/io/files.h"
#include "tests/support/renamed_font.h"
#include "tests/support/scratch_folder.h"

namespace widgets_test {

class test_font_catalogue {
public:
    static constexpr const char* liberation = "/usr/share/fonts/truetype/liberation";
    static constexpr const char* dejavu = "/usr/share/fonts/truetype/dejavu";

    // Whether the system fonts the folder is made from are there.
    static bool available() {
        return kel_fs::is_file(std::string(liberation) + "/LiberationSans-Regular.ttf") &&
               kel_fs::is_file(std::string(dejavu) + "/DejaVuSans.ttf");
    }

    // Builds the folder, scans it, writes the cache with its previews and
    // loads it back with the accented family. ready() tells whether it all
    // worked.
    test_font_catalogue() {
        if (!available()) return;
        kel_fs::set_user_folder(folder_.path());
        if (!kel_font_catalogue_init()) return;
        const std::string l = liberation, d = dejavu;
        folder_.write("fonts/LiberationSans-Regular.ttf", read_bytes(l + "/LiberationSans-Regular.ttf"));
        folder_.write("fonts/sans-lower-bold.ttf",
                      rename_font(read_bytes(l + "/LiberationSans-Bold.ttf"), "Bold", "bold"));
        folder_.write("fonts/LiberationSans-Italic.ttf", read_bytes(l + "/LiberationSans-Italic.ttf"));
        folder_.write("fonts/DejaVuSans.ttf", read_bytes(d + "/DejaVuSans.ttf"));
        folder_.write("fonts/DejaVuSans-Bold.ttf", read_bytes(d + "/DejaVuSans-Bold.ttf"));
        folder_.write("fonts/tiberation.ttf",
                      rename_font(read_bytes(l + "/LiberationSerif-Regular.ttf"), "Liberation", "Tiberation"));
        if (!kel_font_catalogue_scan_folder(folder_ / "fonts") || !kel_font_catalogue_write_cache()) return;
        ready_ = add_accented_family() && kel_font_catalogue_load_cache();
    }
    ~test_font_catalogue() { kel_font_catalogue_cleanup(); }

    bool ready() const { return ready_; }
    const scratch_folder& folder() const { return folder_; }
    // Faces in the catalogue, ÉTOILE included.
    static constexpr int face_count = 7;

private:
    // A family of its own in the cache file, over the Liberation Sans file
    // and preview, with a name in code page 1252.
    bool add_accented_family() {
        const std::string cache = folder_ / "venmark.fonts";
        std::string text = read_bytes(cache);
        const std::size_t first = text.find('\n'), second = text.find('\n', first + 1);
        if (first == std::string::npos || second == std::string::npos) return false;
        const int families = std::stoi(text.substr(first + 1, second - first - 1));
        // The preview of Liberation Sans Regular.
        const std::size_t face = text.find("  s:family:Liberation Sans-face:Regular\n");
        const std::size_t preview = face == std::string::npos ? face : text.find("  i:", face);
        if (preview == std::string::npos) return false;
        const std::string preview_name = text.substr(preview + 4, text.find('\n', preview) - preview - 4);
        text.replace(first + 1, second - first - 1, std::to_string(families + 1));
        // A file of its own: the catalogue knows each file once.
        const std::string file =
            folder_.write("etoile/etoile.ttf", read_bytes(std::string(liberation) + "/LiberationSans-Regular.ttf"));
        text += ">1\n  F:\xc9TOILE\n  f:REGULAR\n  s:family:\xc9toile-face:Regular\n  t:0\n  p:" + file +
                "\n  P:Etoile-Regular\n  i:" + preview_name + "\n\n";
        write_bytes(cache, text);
        return true;
    }

    scratch_folder folder_;
    bool ready_ = false;
};

}  // namespace widgets_test

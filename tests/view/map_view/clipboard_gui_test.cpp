// The picture copy on the virtual display's clipboard, read back by another
// program (xclip): the targets offered, the metafile drawn by emf2svg, the
// PNG's size from its own header and from ImageMagick. The entry stays on
// the clipboard after the view and its objects are gone.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/frame.h>

#include <sstream>

#include "tests/geometry/devices/emf_reader.h"
#include "tests/geometry/devices/emf_render.h"
#include "tests/support/scratch_folder.h"
#include "tests/view/canvas_gui_support.h"
#include "tests/view/view_test_support.h"
#include "view/map_view/wxdom.h"

namespace {

using namespace view_test;

// The canvas with its clipboard hook callable from the test.
class copying_canvas : public kel_wxdom {
public:
    using kel_wxdom::copy_objects_as_metafile;
    using kel_wxdom::kel_wxdom;
};

std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

bool has(const std::vector<std::string>& lines, const std::string& wanted) {
    return std::find(lines.begin(), lines.end(), wanted) != lines.end();
}

TEST(Clipboard, CopyOffersMetafileAndPngThatOutliveTheView) {
    if (!emf_render::have("xclip")) GTEST_SKIP() << "xclip missing";
    auto* frame = new wxFrame(nullptr, wxID_ANY, "copy", wxDefaultPosition, wxSize(300, 300));
    auto* canvas = new copying_canvas(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 200));
    frame->Show();
    wxYield();
    // 1000 wide, 3000 high: a picture of 501 x 1500.
    kel_vpoly* low = square(0, 0, 1000, "low");
    kel_vpoly* high = square(0, 2000, 1000, "high");
    low->set_fill_color(kel_color_pool_get_rgb(220, 30, 30));
    {
        kel_layers_guard hold(*canvas);
        add_layer(*canvas, {low, high});
        auto objects = list_of({low, high});
        canvas->copy_objects_as_metafile(*objects);
        objects->remove_all();
    }
    // The view and its objects go before anything is read.
    frame->Destroy();
    wxYield();

    std::string targets;
    ASSERT_TRUE(xclip("-t TARGETS -o", targets)) << targets;
    const std::vector<std::string> offered = lines_of(targets);
    EXPECT_TRUE(has(offered, "image/x-emf")) << targets;
    EXPECT_TRUE(has(offered, "image/png")) << targets;

    scratch_folder folder;
    const std::string emf = folder / "pasted.emf", png = folder / "pasted.png";
    std::string out;
    ASSERT_TRUE(xclip("-t image/x-emf -o > '" + emf + "'", out)) << out;
    ASSERT_TRUE(xclip("-t image/png -o > '" + png + "'", out)) << out;

    emf_file file;
    ASSERT_EQ(read_emf(emf, file), "");
    EXPECT_EQ(file.header().i32(16), 501);
    EXPECT_EQ(file.header().i32(20), 1500);
    const std::string png_bytes = read_bytes(png);
    ASSERT_GE(png_bytes.size(), 24u);
    EXPECT_EQ(png_bytes.substr(1, 3), "PNG");
    auto be32 = [&](std::size_t at) {
        std::uint32_t v = 0;
        for (std::size_t i = 0; i < 4; ++i) v = v << 8 | static_cast<std::uint8_t>(png_bytes[at + i]);
        return v;
    };
    EXPECT_EQ(be32(16), 501u);
    EXPECT_EQ(be32(20), 1500u);
    if (emf_render::have("identify")) {
        std::string size;
        EXPECT_EQ(emf_render::run("identify -format '%m %wx%h' '" + png + "'", &size), 0);
        EXPECT_EQ(size, "PNG 501x1500");
    }
    if (emf_render::tools_present()) {
        kel_image drawn;
        std::string complaint;
        ASSERT_TRUE(emf_render::to_picture(emf, folder.path(), drawn, complaint)) << complaint;
        // The red square at the bottom, the grey one at the top.
        EXPECT_TRUE(emf_render::near(drawn, 250, 1250, {220, 30, 30}, 40)) << emf_render::describe(drawn, 250, 1250);
        EXPECT_TRUE(emf_render::near(drawn, 250, 250, {200, 200, 200}, 40)) << emf_render::describe(drawn, 250, 250);
        EXPECT_TRUE(emf_render::near(drawn, 250, 750, {255, 255, 255}, 10)) << emf_render::describe(drawn, 250, 750);
    }
}

}  // namespace

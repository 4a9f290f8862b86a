// The image tool of the canvas asks for its picture through the file tool:
// the folder and the type the user chose last in any dialog come back in
// it, and its own choice carries over to the next dialog. A stand-in takes
// the place of the GTK chooser.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "base/io/path.h"
#include "geometry/screen/file_tool.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/wx_text.h"
#include "tests/view/canvas_gui_support.h"
#include "tests/view/map_view_events/tool_fixture.h"
#include "view/map_view/wxdom.h"

namespace {

using namespace view_test;

using ostrel_test::text_of;

struct image_tool_fixture : ::testing::Test, shown_canvas<kel_wxdom, recording_delegate> {
    language english{"en"};
    scratch_folder folder;
    std::vector<kel_file_request> asked;
    std::deque<kel_file_answer> answers;
    kel_file_chooser previous;

    void SetUp() override {
        open();
        previous = kel_set_file_chooser([this](const kel_file_request& request) {
            asked.push_back(request);
            if (answers.empty()) return kel_file_answer();
            kel_file_answer next = answers.front();
            answers.pop_front();
            return next;
        });
        kel_file_tool_last_pattern = nullptr;
        kel_path start;
        ASSERT_TRUE(start.set_native_text(folder.path().c_str()));
        ASSERT_TRUE(kel_file_tool_set_folder(&start));
    }
    void TearDown() override {
        (void)kel_set_file_chooser(previous);
        kel_file_tool_last_pattern = nullptr;
        close();
    }
    void answer(const std::string& path, int type = 0) {
        answers.push_back({true, wxString::FromUTF8(path.c_str()), type});
    }
    void drag(double x0, double y0, double x1, double y1) {
        send(wxEVT_LEFT_DOWN, x0, y0);
        send(wxEVT_MOTION, (x0 + x1) / 2, (y0 + y1) / 2);
        send(wxEVT_MOTION, x1, y1);
        send(wxEVT_LEFT_UP, x1, y1);
    }
    std::size_t object_count() const { return layer->objects->count(); }
};

TEST_F(image_tool_fixture, the_image_tool_shares_the_folder_and_type_of_every_dialog) {
    // A page saved as JPEG in "pages" ...
    std::filesystem::create_directories(folder / "pages");
    {
        kel_owned<kel_file_tool> save = kel_make<kel_file_tool>();
        save->clear_filters();
        for (const char* key : {"filtool_ext_pdf", "filtool_ext_png", "filtool_ext_jpeg"})
            ASSERT_TRUE(save->add_filter(key));
        answer(folder / "pages/page", 2);
        ASSERT_NE(save->ask_save_path(nullptr, nullptr), nullptr);
    }
    // ... so the image tool opens there, on its JPEG type.
    const std::string picture = ostrel_test::fixture_file("geometry/images/logo.png");
    const std::string copy = folder / "pictures/logo.png";
    std::filesystem::create_directories(folder / "pictures");
    std::filesystem::copy_file(picture, copy);
    answer(copy);
    const std::size_t before = object_count();
    view->set_mouse_mode(mode_draw_image);
    drag(30, 60, 50, 75);
    ASSERT_EQ(asked.size(), 2u);
    const kel_file_request& image = asked[1];
    EXPECT_EQ(text_of(image.message), "Choose an image to add :");
    EXPECT_EQ(text_of(image.folder), folder / "pages");
    EXPECT_EQ(text_of(image.wildcard),
              "PNG images (*.png)|*.png|GIF images (*.gif)|*.gif|JPEG images (*.jpeg;*.jpg)|*.jpeg;*.jpg");
    EXPECT_EQ(image.filter_index, 2);
    EXPECT_EQ(image.parent, view);
    ASSERT_EQ(object_count(), before + 1);

    // The picture's folder and type carry over to the next dialog.
    kel_owned<kel_file_tool> next = kel_make<kel_file_tool>();
    ASSERT_TRUE(next->add_filter("filtool_ext_png"));
    EXPECT_EQ(next->ask_open_path(nullptr, nullptr), nullptr);
    EXPECT_EQ(text_of(asked.back().folder), folder / "pictures");
    EXPECT_EQ(asked.back().filter_index, 1);

    // Cancel: no picture, nothing else changed.
    view->set_mouse_mode(mode_draw_image);
    drag(30, 60, 50, 75);
    EXPECT_EQ(object_count(), before + 1);
    EXPECT_EQ(text_of(asked.back().folder), folder / "pictures");
}

}  // namespace

// The image chooser on the virtual display: the picture fitted at the top
// left (screenshot), the pointed colour, transparency by a click answered
// Yes or No, "No transparency", Lighter and Darker, imports by the name's
// ending, exports read back by ImageMagick's identify, a failed export
// said, Reset and Close of the dialog, and the canvas's use as one undo
// step.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/textctrl.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "geometry/objects/vimage.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/wx_text.h"
#include "tests/support/button_press.h"
#include "tests/support/scratch_folder.h"
#include "tests/widgets/gui_support.h"
#include "view/map_view/wxdom.h"
#include "widgets/image/image_chooser.h"

namespace {

using namespace widgets_test;

// A picture of w x h pixels of one colour.
kel_owned<kel_vimage> picture(int w, int h, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    auto image = kel_make<kel_vimage>();
    // EXPECT and not ASSERT, because an ASSERT cannot return from a function that has a result.
    EXPECT_TRUE(image->create_image(true, w, h));
    auto* p = const_cast<kel_image*>(image->get_picture());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) p->set_pixel(x, y, r, g, b);
    // The loop wrote straight into the picture through the cast pointer, so the display image has
    // to be rebuilt from it before the image is shown.
    image->rebuild_display_image();
    return image;
}

// The text is "r,g,b/alpha". Alpha runs the opposite way to most formats: 0 is opaque and 127 is
// fully transparent.
std::string pixel(const kel_vimage* image, int x, int y) {
    std::uint8_t r = 0, g = 0, b = 0;
    image->get_picture()->get_pixel(x, y, &r, &g, &b);
    return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b) + "/" +
           std::to_string(image->get_picture()->get_pixel_alpha(x, y));
}

// The file selector answered with a path and a type, then put back.
struct chosen_file {
    kel_file_chooser previous;
    chosen_file(const std::string& path, int type) {
        // The path and type are captured by value, since the selector is called later, when the
        // constructor's arguments may be gone. The earlier chooser is kept and put back by the
        // destructor, so an answer holds just for the scope of its object.
        previous = kel_set_file_chooser([path, type](const kel_file_request&) {
            kel_file_answer a;
            a.chosen = true;
            a.path = wxString::FromUTF8(path);
            a.filter_index = type;
            return a;
        });
    }
    ~chosen_file() { kel_set_file_chooser(previous); }
};

// The order of the members matters: the panel is created with shown.frame as its parent, so the
// frame has to be built first. The parent window deletes the panel, hence the plain pointer.
struct chooser_frame {
    shown_frame shown{wxSize(420, 260), "image chooser"};
    kel_imagesel_panel* panel = new kel_imagesel_panel(shown.frame, wxID_ANY);
    chooser_frame() {
        panel->SetSize(shown.frame->GetClientSize());
        // The view writes the pointed colour into the field it is given here; the click test reads
        // that field.
        panel->view()->set_colour_field(panel->colour_field());
        shown.show();
    }
};

TEST(ImageChooser, FitsThePictureAtTheTopLeftKeepingItsProportions) {
    // The frame's only child fills its client area.
    shown_frame shown(wxSize(200, 200), "image view");
    auto* view = new kel_imview(shown.frame, kel_imagesel_panel::id_view);
    shown.show();
    ASSERT_EQ(view->GetClientSize(), wxSize(200, 200));
    const struct {
        int w, h;
        wxSize drawn;
    } cases[] = {{400, 100, wxSize(200, 50)}, {10, 10, wxSize(200, 200)}};
    // The smaller of the two ratios decides the size: 400 x 100 in 200 x 200 takes min(0.5, 2) =
    // 0.5 and is drawn 200 x 50, while 10 x 10 is enlarged 20 times to fill the view.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h));
        auto red = picture(c.w, c.h, 255, 0, 0);
        ASSERT_TRUE(view->show_copy_of(red.get()));
        // Paints at once, so that the screenshot does not catch the picture of the previous case.
        view->Update();
        screenshot shot("image_view_" + std::to_string(c.w));
        ASSERT_TRUE(shot.ok());
        const wxColour r(255, 0, 0);
        // Counting exact red also rules out blended edges: 200 * 50 = 10000 pixels for the wide
        // picture and 40000 for the square one.
        EXPECT_EQ(shot.count(view, wxRect(0, 0, 200, 200), r), c.drawn.x * c.drawn.y);
        EXPECT_EQ(shot.at(view, wxPoint(0, 0)), r);
        EXPECT_EQ(shot.at(view, wxPoint(c.drawn.x - 1, c.drawn.y - 1)), r);
        // The square picture reaches the bottom of the view, so there is no row below it to look
        // at.
        if (c.drawn.y < 200) {
            EXPECT_NE(shot.at(view, wxPoint(0, c.drawn.y)), r);
        }
    }
}

TEST(ImageChooser, AClickOnWhiteAnsweredYesMakesEveryWhitePixelTransparent) {
    chooser_frame f;
    auto image = picture(20, 20, 0, 128, 0);
    auto* p = const_cast<kel_image*>(image->get_picture());
    for (int i = 0; i < 20; ++i) p->set_pixel(i, i, 255, 255, 255);  // a white diagonal
    p->set_pixel(3, 0, 254, 255, 255);                               // nearly white: kept
    image->rebuild_display_image();
    kel_imview* view = f.panel->view();
    ASSERT_TRUE(view->show_copy_of(image.get()));
    const double k = view->fit_factor();
    ASSERT_GT(k, 1.0);
    // The factor k is the number of screen pixels per picture pixel, so 5.5 * k points at the
    // middle of picture pixel (5, 5), which is white.
    const wxPoint white(static_cast<int>(5.5 * k), static_cast<int>(5.5 * k));
    pointer mouse;

    // No: nothing changes; the pointed colour is the picture's own.
    for (const int answer : {wxID_NO, wxID_YES}) {
        // A fresh answerer for each click keeps the message count at 1. No has to come before Yes,
        // because the second click must still find an opaque white pixel to ask about.
        message_answerer boxes(answer);
        mouse.click(view, white);
        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_EQ(boxes.messages[0], kel_wx_catalogue_text("uid_im_transp").utf8_string());
        EXPECT_EQ(boxes.captions[0], "Message");
        EXPECT_EQ(f.panel->colour_field()->GetValue(), "R=255    G=255    B=255");
        // A mouse capture left over after the question would keep sending the pointer to this
        // view.
        EXPECT_FALSE(view->HasCapture());
    }
    const kel_vimage* shown = view->picture();
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pixel(shown, i, i), "255,255,255/127") << i;
    EXPECT_EQ(pixel(shown, 3, 0), "254,255,255/0");
    EXPECT_EQ(pixel(shown, 1, 0), "0,128,0/0");
    screenshot shot("image_transparent");
    // This is the middle of pixel (10, 10) and not the one clicked, so it shows that the
    // transparency reached the rest of the diagonal.
    const wxPoint on_diagonal(static_cast<int>(10.5 * k), static_cast<int>(10.5 * k));
    EXPECT_NE(shot.at(view, on_diagonal), wxColour(255, 255, 255)) << "the background shows through";

    // Only the alpha goes back to 0; the white itself was kept while the pixels were transparent.
    // The picture is asked for again after the button, in case the view now holds another one.
    test_gui::press_button(f.panel, kel_imagesel_panel::id_no_transparency);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(pixel(view->picture(), i, i), "255,255,255/0") << i;
}

TEST(ImageChooser, LighterAndDarkerStepByTwentyWithinTheRange) {
    chooser_frame f;
    auto image = picture(4, 4, 250, 10, 0);
    // Each channel moves by 20 and stops at 0 or 255. From 250,10,0 lighter gives 255,30,20, with
    // 270 cut to 255, and darker gives 230,0,0, with -10 cut to 0.
    const struct {
        int button;
        const char* after;
    } cases[] = {{kel_imagesel_panel::id_lighter, "255,30,20/0"}, {kel_imagesel_panel::id_darker, "230,0,0/0"}};
    for (const auto& c : cases) {
        // The picture is shown anew for each case. Otherwise darker would start from the lighter
        // result and give 235,10,0.
        ASSERT_TRUE(f.panel->view()->show_copy_of(image.get()));
        test_gui::press_button(f.panel, c.button);
        EXPECT_EQ(pixel(f.panel->view()->picture(), 2, 2), c.after);
    }
}

TEST(ImageChooser, ImportsByTheNamesEndingAndExportsEachTypeOrSaysItFailed) {
    chooser_frame f;
    scratch_folder folder;
    auto blue = picture(30, 12, 0, 0, 255);
    ASSERT_TRUE(f.panel->view()->show_copy_of(blue.get()));

    // A bitmap file changes nothing; a PNG comes in.
    const std::string bmp = folder.file("p.bmp"), png = folder.file("in.png");
    // Both files are 8 x 6 and the shown picture is 30 wide, so the width alone tells whether an
    // import took place. The && makes the command fail if either file could not be written.
    ASSERT_EQ(std::system(("convert -size 8x6 xc:red " + bmp + " && convert -size 8x6 xc:red " + png).c_str()), 0);
    {
        chosen_file answer(bmp, 0);
        test_gui::press_button(f.panel, kel_imagesel_panel::id_import);
    }
    EXPECT_EQ(f.panel->view()->picture()->picture_width(), 30u);
    {
        chosen_file answer(png, 0);
        test_gui::press_button(f.panel, kel_imagesel_panel::id_import);
    }
    EXPECT_EQ(f.panel->view()->picture()->picture_width(), 8u);
    EXPECT_EQ(pixel(f.panel->view()->picture(), 1, 1), "255,0,0/0");

    // Each type of the selector writes its format, the extension forced.
    const struct {
        int type;
        const char *name, *written, *format;
    } exports[] = {{0, "out", "out.png", "PNG"}, {1, "out", "out.jpeg", "JPEG"}, {2, "out", "out.gif", "GIF"}};
    for (const auto& e : exports) {
        SCOPED_TRACE(e.format);
        message_answerer boxes(wxID_OK);
        // The name is given without an ending, so the written file's ending must come from the
        // selected type. What is exported is the 8 x 6 picture imported above, which is the size
        // identify has to report.
        chosen_file answer(folder.file(e.name), e.type);
        EXPECT_TRUE(f.panel->export_image());
        EXPECT_TRUE(boxes.messages.empty());
        const std::string identified = run("identify " + folder.file(e.written) + " 2>&1");
        EXPECT_NE(identified.find(std::string(e.format) + " 8x6"), std::string::npos) << identified;
    }

    // A folder nobody may write into: the failure is said.
    std::string locked = "/proc";
    scratch_folder readonly;
    // Root may write into a folder whatever its mode, so /proc serves there as a place where no
    // file can be created. Other users get a scratch folder with the write permission taken away.
    if (geteuid() != 0) {
        locked = readonly.path();
        ASSERT_EQ(chmod(locked.c_str(), 0555), 0);
    }
    {
        message_answerer boxes(wxID_OK);
        chosen_file answer(locked + "/out.png", 0);
        EXPECT_FALSE(f.panel->export_image());
        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_EQ(boxes.messages[0], kel_wx_catalogue_text("err_export").utf8_string());
    }
    // Gives the write permission back before the scratch folder goes out of scope, so that it can
    // be cleared away.
    if (geteuid() != 0) (void)chmod(locked.c_str(), 0755);
}

TEST(ImageChooser, ResetGivesBackThePictureAndCloseEndsWithoutOk) {
    shown_frame shown;
    shown.show();
    auto image = picture(16, 8, 250, 10, 0);
    auto* dialog = new kel_imagesel_dial(shown.frame, wxID_ANY);
    dialog->set_image(image.get());
    EXPECT_EQ(dialog->GetTitle(), kel_wx_catalogue_text("uid_image_dial"));
    test_gui::press_button(dialog->panel(), kel_imagesel_panel::id_lighter);
    dialog->panel()->original_shape_box()->SetValue(true);
    EXPECT_EQ(pixel(dialog->panel()->view()->picture(), 0, 0), "255,30,20/0");
    // Reset has to go back to a kept picture and cannot undo the step by arithmetic: 255,30,20
    // less 20 would be 235,10,0, since the red was cut at 255. It clears the shape box as well.
    test_gui::press_button(dialog, kel_imagesel_dial::id_reset);
    EXPECT_EQ(pixel(dialog->panel()->view()->picture(), 0, 0), "250,10,0/0");
    EXPECT_FALSE(dialog->panel()->original_shape_box()->GetValue());

    // ShowModal blocks until the dialog ends, so the answerer that presses Close must exist before
    // the call.
    dialog_answerer answer([](wxDialog* d) { test_gui::press_button(d, kel_imagesel_dial::id_close); });
    EXPECT_EQ(dialog->ShowModal(), wxID_CANCEL);
    EXPECT_EQ(answer.shown, 1);
    dialog->Destroy();
}

// The canvas's dialog: OK records the edited picture and the shape as one
// undo step; Close records nothing.
TEST(ImageChooser, TheCanvasRecordsOkAsOneUndoStepAndCloseAsNothing) {
    shown_frame shown(wxSize(300, 300), "canvas");
    auto* canvas = new kel_wxdom(shown.frame, wxID_ANY, wxDefaultPosition, wxSize(200, 200));
    shown.show();
    // After release() nothing in this test frees the image; the pointer is handed on to the
    // canvas's layer below.
    kel_vimage* object = picture(40, 10, 250, 10, 0).release();
    // Stretches the 4:1 picture into a 20 x 20 box, so that keeping the original shape has
    // something to correct. The area is 400, and 4:1 at that area gives a width of sqrt(400 * 4) =
    // 40 and a height of 10.
    object->fit_into_box(kel_bounds({10, 10, 0}, {30, 30, 0}));
    view_test::add_layer(*canvas, {object});
    // Counted after the layer is added, so that the later checks see only what the dialog records.
    const std::size_t records = canvas->get_undo_list().count();

    {
        dialog_answerer answer([](wxDialog* d) { test_gui::press_button(d, kel_imagesel_dial::id_close); });
        EXPECT_FALSE(kel_imagesel_edit_canvas_image(canvas, object));
    }
    EXPECT_EQ(canvas->get_undo_list().count(), records);
    {
        dialog_answerer answer([](wxDialog* d) {
            auto* dialog = static_cast<kel_imagesel_dial*>(d);
            // The cast above is unchecked, so the id confirms that the dialog which opened is the
            // canvas's own.
            EXPECT_EQ(dialog->GetId(), kel_imagesel_dial::id_canvas_dialog);
            test_gui::press_button(dialog->panel(), kel_imagesel_panel::id_darker);
            dialog->panel()->original_shape_box()->SetValue(true);
            test_gui::press_button(d, wxID_OK);
        });
        EXPECT_TRUE(kel_imagesel_edit_canvas_image(canvas, object));
    }
    EXPECT_EQ(canvas->get_undo_list().count(), records + 1);
    EXPECT_EQ(pixel(object, 0, 0), "230,0,0/0");
    // The picture's proportions (4:1) at the same area: 40 x 10.
    EXPECT_NEAR(object->bounds.width(), 40, 1e-9);
    EXPECT_NEAR(object->bounds.height(), 10, 1e-9);
    // One step must bring back both the colours and the box. If they were recorded apart, one of
    // the two checks below would fail.
    canvas->undo_step();
    EXPECT_EQ(pixel(object, 0, 0), "250,10,0/0");
    EXPECT_NEAR(object->bounds.width(), 20, 1e-9);
}

}  // namespace

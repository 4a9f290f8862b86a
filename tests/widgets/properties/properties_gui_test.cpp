// The graphic properties dialog on the virtual display, over a canvas of
// the North Carolina counties with texts, arrows and pictures: what loading
// shows for each kind of selection, Apply without a change leaving every
// object as it was, the links between the pages, the hatch editor's OK and
// Cancel, Apply and undo, saved records replayed, the screen after Apply
// against the raster export, and the decimal thickness.
#include <gtest/gtest.h>

#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/notebook.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/image.h"
#include "base/tree/data_tree.h"
#include "geometry/objects/varrow.h"
#include "geometry/objects/vimage.h"
#include "geometry/objects/vtext.h"
#include "geometry/screen/wx_text.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/nc_page.h"
#include "tests/support/button_press.h"
#include "tests/widgets/fonts/test_fonts.h"
#include "tests/widgets/gui_support.h"
#include "view/map_view/wxdom.h"
#include "widgets/buttons/bitmap_button.h"
#include "widgets/colour/color_dialog.h"
#include "widgets/fonts/font_chooser.h"
#include "widgets/hatch/hatch_panel.h"
#include "widgets/image/image_chooser.h"
#include "widgets/properties/properties.h"

namespace {

using namespace widgets_test;
// Every layer's objects by signature, in drawing order, whatever is
// selected.
std::vector<std::string> map_of(const kel_map_view& view) {
    std::vector<std::string> out = view_test::map_of(view);
    // open() changes the selection between two snapshots, so the closing '*' is cut; otherwise a
    // selected object would differ from the same object unselected.
    for (std::string& line : out)
        if (!line.empty() && line.back() == '*') line.pop_back();
    return out;
}

// World units per displayed unit: a thickness of 0.01 degree shows as 1.
constexpr double factor = 0.01;

// The tests compare pooled colours by address, so equal channels have to yield the same pointer.
// The casts keep the low eight bits, so channels must lie within 0 to 255.
const kel_color* rgb_colour(int r, int g, int b) {
    return kel_color_pool_get_rgb(static_cast<std::uint8_t>(r), static_cast<std::uint8_t>(g),
                                  static_cast<std::uint8_t>(b));
}

// The size is in world units: 0.2 divided by the factor 0.01 loads as 20 in the thickness field.
// With the fill removed, a text loads with the fill box unchecked and no fill colour.
kel_vtext* text_at(double x, double y, const char* words, double size, double angle, const kel_color* ink) {
    auto* t = kel_create<kel_vtext>();
    kel_string s(words);
    t->set_text(&s);
    t->move_to(kel_vector(x, y, 0));
    t->set_size(0, size);
    t->set_angle(angle);
    t->set_stroke_color(ink);
    t->remove_fill_color();
    return t;
}

// The arrow is given a fill but no stroke, which is why it loads with the stroke box unchecked.
// Its bend is in world units too, so 0.05 shows as 5 in the curve field.
kel_varrow* named_arrow(double x0, double y0, double x1, double y1, double bend, const char* name) {
    auto* a = kel_create<kel_varrow>();
    a->set_shape(kel_vector(x0, y0, 0), kel_vector(x1, y1, 0), 0, 1, bend, 0.05, 0.05, 0.02);
    kel_string n(name);
    a->set_name(&n);
    a->set_fill_color(rgb_colour(0, 90, 0));
    return a;
}

kel_vimage* picture_at(double x, double y, int w, int h) {
    auto* image = kel_create<kel_vimage>();
    // An ASSERT cannot be used in a function that returns a value, so a failure here is recorded
    // and the function goes on.
    EXPECT_TRUE(image->create_image(true, w, h));
    image->fit_into_box(kel_bounds({x, y, 0}, {x + 0.4, y + 0.4 * h / w, 0}));
    return image;
}

// Polygons with exactly the fill, hatch and stroke the cases need.
void restyle(kel_vpoly* p, const kel_color* fill, double thickness, const kel_color* stroke) {
    // Hatch and gradient go first, so that a fill is a plain colour and the hatch box loads
    // unchecked.
    p->remove_hatch();
    p->remove_gradient();
    if (fill)
        p->set_fill_color(fill);
    else
        p->remove_fill_color();
    // A negative thickness stands for having none at all, which the dialog tells apart from 0:
    // thicknesses 1, 2 and none load as an empty field, while two zeros load as "0".
    if (thickness >= 0) {
        p->set_thickness(thickness);
    } else {
        p->set_thickness(0.0);
        p->remove_thickness();
    }
    p->set_stroke_color(stroke);
}

// The image of a window's client area on the screenshot, as the raster
// export's kind of picture.
bool client_picture(const screenshot& shot, const wxWindow* window, kel_image& out) {
    const wxSize size = window->GetClientSize();
    // The picture takes 16-bit sizes, so the window must be under 65536 pixels each way.
    if (!out.create(true, static_cast<std::uint16_t>(size.x), static_cast<std::uint16_t>(size.y))) return false;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x) {
            const wxColour c = shot.at(window, wxPoint(x, y));
            // One unreadable pixel fails the whole picture, so a partial image never reaches the
            // comparison.
            if (!c.IsOk()) return false;
            out.set_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), c.Red(), c.Green(), c.Blue());
        }
    return true;
}

// The two maps' objects agree; otherwise the first that differs, each
// side cut short.
::testing::AssertionResult same_map(const std::vector<std::string>& a, const std::vector<std::string>& b) {
    // Objects are compared by position, so a changed drawing order counts as a difference as well
    // as a changed object.
    if (a == b) return ::testing::AssertionSuccess();
    if (a.size() != b.size()) return ::testing::AssertionFailure() << a.size() << " objects against " << b.size();
    for (std::size_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i]) {
            std::size_t at = 0;
            while (at < a[i].size() && at < b[i].size() && a[i][at] == b[i][at]) ++at;
            // Up to 60 characters before the first difference are kept as context. A difference at
            // character 100 prints from 40 on; one at character 30 prints from the start.
            const std::size_t from = at > 60 ? at - 60 : 0;
            return ::testing::AssertionFailure() << "object " << i << " from character " << from << ":\n  "
                                                 << a[i].substr(from, 200) << "\n  " << b[i].substr(from, 200);
        }
    // Not reached, as lists of equal length with equal entries are already equal above, but the
    // function has to return something.
    return ::testing::AssertionFailure();
}

// Gives the form used in the case table: "none" while the chooser has no defined colour, as with a
// mixed selection, otherwise red, green and blue with commas.
std::string colour_of(const kel_color_select* chooser) {
    if (!chooser->is_defined()) return "none";
    const kel_color* c = chooser->colour();
    return std::to_string(c->red) + "," + std::to_string(c->green) + "," + std::to_string(c->blue);
}

// The objects of the canvas: the counties, a few restyled for the cases,
// and a layer of texts, arrows and pictures over them.
struct scene {
    std::vector<kel_vpoly*> counties;
    kel_vtext *raleigh = nullptr, *durham = nullptr;
    kel_varrow *flow1 = nullptr, *flow2 = nullptr;
    kel_vimage *pic1 = nullptr, *pic2 = nullptr, *pic3 = nullptr;

    scene() {
        counties = nc_page::make_objects();
        // With too few counties the marks stay null. SetUp checks the count before put_on() is
        // called, so the null pointers are not handed to the canvas.
        if (counties.size() < 20) return;
        const kel_color* red = rgb_colour(255, 0, 0);
        const kel_color* blue = rgb_colour(0, 0, 255);
        const kel_color* grey = rgb_colour(60, 60, 60);
        // The cases pick these counties by index. 1 to 8 differ in fill alone, 9 to 11 in
        // thickness alone, and 12 and 13 in stroke colour alone.
        restyle(counties[1], red, 0, grey);
        restyle(counties[2], nullptr, 0, grey);
        restyle(counties[3], red, 0, grey);
        restyle(counties[4], blue, 0, grey);
        restyle(counties[5], nullptr, 0, grey);
        restyle(counties[6], nullptr, 0, grey);
        restyle(counties[7], red, 0, grey);
        restyle(counties[8], blue, 0, grey);
        restyle(counties[9], red, 0.01, grey);
        restyle(counties[10], red, 0.02, grey);
        restyle(counties[11], red, -1, grey);
        restyle(counties[12], red, 0.005, red);
        restyle(counties[13], red, 0.005, blue);
        for (std::size_t i = 0; i < counties.size(); ++i) {
            kel_string id(("c" + std::to_string(i)).c_str());
            counties[i]->set_id(&id);
        }
        // Both texts have the angle 30 on purpose: Apply gives every selected text the first one's
        // angle, so two angles would break the check that an unchanged Apply keeps every object.
        raleigh = text_at(-78.6, 35.8, "Raleigh", 0.2, 30, rgb_colour(200, 0, 0));
        durham = text_at(-78.9, 36.0, "Durham", 0.3, 30, rgb_colour(0, 0, 200));
        // The arrows share fill and head sizes but not their bend, so selecting both mixes the
        // curve and leaves the fill colour defined.
        flow1 = named_arrow(-82, 35, -80, 35.5, 0.05, "flow1");
        flow2 = named_arrow(-82, 34.5, -80, 35, 0.2, "flow2");
        pic1 = picture_at(-77, 34.5, 40, 20);
        pic2 = picture_at(-76.5, 34.5, 20, 20);
        pic3 = picture_at(-76, 34.5, 20, 40);
    }
    std::vector<kel_vect_object*> marks() const { return {raleigh, durham, flow1, flow2, pic1, pic2, pic3}; }
    // The canvas takes the objects, in two named layers.
    void put_on(kel_wxdom& canvas) const {
        // Held until the function returns, so the layers are added, named and zoomed to under one
        // lock.
        kel_layers_lock hold(canvas);
        // The counties go in first and so lie under the marks. Loading follows drawing order, so
        // in a mixed selection a county comes before a text, whatever order the test lists them
        // in.
        kel_vlayer* below =
            view_test::add_layer(canvas, std::vector<kel_vect_object*>(counties.begin(), counties.end()));
        kel_vlayer* above = view_test::add_layer(canvas, marks());
        kel_string a("counties"), b("marks");
        below->set_name(&a);
        above->set_name(&b);
        canvas.zoom_to_fit_window();
        canvas.zoom_to_rect(nc_page::world());
    }
};

class properties_fixture : public ::testing::Test {
protected:
    shown_frame shown{wxSize(940, 330), "properties"};
    kel_wxdom* canvas = nullptr;
    scene objects;
    // These references give the tests short names for the scene's members. They are bound to the
    // scene, so they have to be declared after it.
    std::vector<kel_vpoly*>& counties = objects.counties;
    kel_vtext *&raleigh = objects.raleigh, *&durham = objects.durham;
    kel_varrow *&flow1 = objects.flow1, *&flow2 = objects.flow2;
    kel_vimage *&pic1 = objects.pic1, *&pic2 = objects.pic2, *&pic3 = objects.pic3;
    kel_properties* dialog = nullptr;

    void SetUp() override {
        canvas = new kel_wxdom(shown.frame, wxID_ANY, wxPoint(0, 0), wxSize(920, 310));
        shown.show();
        // The client area is pinned to 920 by 310 once the frame is shown, because the raster
        // comparison reads exactly that many pixels.
        canvas->SetClientSize(920, 310);
        settle();
        // The scene was built with the fixture, so its size is known here. A fatal failure in
        // SetUp keeps the test body from running, and the tests may then use indexes up to 20.
        ASSERT_GT(counties.size(), 20u) << "fixture did not load: " << nc_page::shapefile();
        objects.put_on(*canvas);
        canvas->Refresh();
        settle();
    }
    void TearDown() override {
        // wx delays the deletion of a top-level window until events run, so the settle below lets
        // the dialog go before the frame does.
        if (dialog) dialog->Destroy();
        settle(30);
    }

    void select(const std::vector<kel_vect_object*>& objects) {
        // The old selection is cleared first, so the dialog sees exactly the given objects.
        canvas->unselect_all(false, false, false);
        canvas->select_objects(true, *view_test::list_of(objects), false, false, false);
    }
    // A new dialog loaded from the selection; the dialog is shown without
    // its modal loop so that the tests reach it.
    bool open(const std::vector<kel_vect_object*>& objects) {
        // The previous dialog goes before the selection changes. The new one is stored even when
        // it refuses to load, so TearDown or the next open() still destroys it.
        if (dialog) dialog->Destroy();
        select(objects);
        dialog = new kel_properties(shown.frame, kel_properties::id_dialog);
        const bool loaded = dialog->show_selection(canvas, factor);
        if (loaded) {
            dialog->Show();
            settle(60);
        }
        return loaded;
    }
};

TEST_F(properties_fixture, BuildsItsPagesLabelsAndSize) {
    ASSERT_TRUE(open({counties[12], counties[13]}));
    dialog->Raise();
    screenshot colour_page("properties_colour_page");
    EXPECT_TRUE(colour_page.ok());
    EXPECT_EQ(dialog->GetTitle(), kel_wx_catalogue_text("uid_aproperties"));
    // The declared size is a lower bound, since the layout may need more room for the labels.
    EXPECT_GE(dialog->GetSize().x, kel_properties::width);
    EXPECT_GE(dialog->GetSize().y, kel_properties::height);
    ASSERT_EQ(dialog->notebook()->GetPageCount(), 3u);
    EXPECT_EQ(dialog->notebook()->GetPageText(1), kel_wx_catalogue_text("uid_font"));
    EXPECT_EQ(dialog->with_fill_box()->GetLabel(), kel_wx_catalogue_text("uid_has_fill"));
    EXPECT_TRUE(dialog->with_fill_box()->Is3rdStateAllowedForUser());
    EXPECT_EQ(dialog->help_button()->GetToolTipText(), kel_wx_catalogue_text("uid_prop_help"));
    // Help: no page is shipped, so where it was looked for is said.
    {
        // The answerer has to exist before the button is pressed: the message box is modal and
        // would otherwise hold the test.
        message_answerer boxes(wxID_OK);
        test_gui::press_button(dialog, kel_properties::id_help);
        ASSERT_EQ(boxes.messages.size(), 1u);
        EXPECT_EQ(boxes.messages[0].rfind("Cannot open help at '", 0), 0u) << boxes.messages[0];
        EXPECT_NE(boxes.messages[0].find("/en/properties.htm"), std::string::npos) << boxes.messages[0];
    }
    // FindWindow searches children at every depth, so controls on notebook pages that are not in
    // front are found too. The ids 3319 to 3326 are left out of the check.
    for (int id = kel_properties::id_notebook; id <= kel_properties::id_curve; ++id)
        if (id < 3319 || id > 3326) {
            EXPECT_NE(dialog->FindWindow(id), nullptr) << id;
        }
}

// Each selection of the table: the page, the boxes, the choosers and the
// fields loading shows; then Apply without a change leaves every object
// as it was.
TEST_F(properties_fixture, LoadsEachSelectionAndApplyWithoutChangeKeepsEveryObject) {
    struct selection_case {
        const char* what;
        std::vector<kel_vect_object*> objects;
        int page;
        wxCheckBoxState fill_box, stroke_box, hatch_box;
        const char *fill, *stroke, *text_colour, *thickness;
        bool curve_enabled;
        const char* curve;
        const char* text;
        bool text_editable;
    };
    const auto U = wxCHK_UNCHECKED, C = wxCHK_CHECKED, T = wxCHK_UNDETERMINED;
    const int colours = kel_properties::color_page, texts = kel_properties::font_page;
    // Drawing order matters for the fill box: red, blue, unfilled loads it checked, while
    // unfilled, red, blue leaves it undetermined. The fill colour is "none" in both. Thicknesses
    // are world units over the factor, so 0.005 loads as 0.5.
    const selection_case cases[] = {
        {"one text", {raleigh}, texts, U, C, U, "none", "200,0,0", "200,0,0", "20", false, "0", "Raleigh", true},
        {"two texts", {raleigh, durham}, texts, U, T, U, "none", "none", "none", "", false, "0", "", false},
        {"red and unfilled",
         {counties[1], counties[2]},
         colours,
         T,
         C,
         U,
         "none",
         "60,60,60",
         "60,60,60",
         "0",
         false,
         "0",
         "",
         true},
        {"red, blue, unfilled",
         {counties[3], counties[4], counties[5]},
         colours,
         C,
         C,
         U,
         "none",
         "60,60,60",
         "60,60,60",
         "0",
         false,
         "0",
         "",
         true},
        {"unfilled, red, blue",
         {counties[6], counties[7], counties[8]},
         colours,
         T,
         C,
         U,
         "none",
         "60,60,60",
         "60,60,60",
         "0",
         false,
         "0",
         "",
         true},
        {"thickness 1, 2, none",
         {counties[9], counties[10], counties[11]},
         colours,
         C,
         T,
         U,
         "255,0,0",
         "60,60,60",
         "none",
         "",
         false,
         "0",
         "",
         true},
        // The text colour follows the stroke's presence, and with it the
        // first object's colour.
        {"mixed stroke colours",
         {counties[12], counties[13]},
         colours,
         C,
         C,
         U,
         "255,0,0",
         "none",
         "255,0,0",
         "0.5",
         false,
         "0",
         "",
         true},
        {"one arrow", {flow1}, colours, C, U, U, "0,90,0", "none", "none", "0", true, "5", "", true},
        {"mixed curves", {flow1, flow2}, colours, C, U, U, "0,90,0", "none", "none", "0", true, "", "", true},
        // The county comes first in drawing order.
        {"a county and a text",
         {raleigh, counties[1]},
         colours,
         T,
         T,
         U,
         "none",
         "none",
         "none",
         "",
         false,
         "0",
         "Raleigh",
         true},
    };
    for (const selection_case& c : cases) {
        SCOPED_TRACE(c.what);
        // Taken before open(), so that loading is compared as well as Apply. The undo at the end
        // of the round puts the map back for the next case.
        const std::vector<std::string> before = map_of(*canvas);
        const std::size_t loaded_at = canvas->get_undo_list().position();
        ASSERT_TRUE(open(c.objects));
        // Loading runs no change handler and touches no object.
        EXPECT_EQ(canvas->get_undo_list().position(), loaded_at);
        EXPECT_TRUE(same_map(map_of(*canvas), before));
        EXPECT_EQ(dialog->notebook()->GetSelection(), c.page);
        EXPECT_EQ(dialog->with_fill_box()->Get3StateValue(), c.fill_box);
        EXPECT_EQ(dialog->with_stroke_box()->Get3StateValue(), c.stroke_box);
        EXPECT_EQ(dialog->with_hatch_box()->Get3StateValue(), c.hatch_box);
        EXPECT_EQ(colour_of(dialog->fill_chooser()), c.fill);
        EXPECT_EQ(colour_of(dialog->stroke_chooser()), c.stroke);
        EXPECT_EQ(dialog->thickness_field()->GetValue().utf8_string(), c.thickness);
        EXPECT_EQ(dialog->curve_field()->IsEnabled(), c.curve_enabled);
        EXPECT_EQ(dialog->curve_field()->GetValue().utf8_string(), c.curve);
        EXPECT_EQ(dialog->font_panel()->text_field()->GetValue().utf8_string(), c.text);
        EXPECT_EQ(dialog->font_panel()->text_field()->IsEditable(), c.text_editable);
        // A hatch needs one defined fill colour, so the box is off both for unfilled objects and
        // for a selection with several fills.
        EXPECT_EQ(dialog->with_hatch_box()->IsEnabled(), std::string(c.fill) != "none");
        EXPECT_EQ(colour_of(dialog->font_panel()->text_colour_chooser()), c.text_colour);

        // Apply adds its record even when nothing was changed, and just one for the whole
        // selection however many objects it holds.
        const std::size_t records = canvas->get_undo_list().position();
        test_gui::press_button(dialog, kel_properties::id_apply);
        EXPECT_EQ(canvas->get_undo_list().position(), records + 1) << "one undo step per Apply";
        EXPECT_TRUE(same_map(map_of(*canvas), before)) << "Apply without a change keeps every object";
        // Undoing an Apply that changed nothing must also change nothing, so the record has to
        // hold the true earlier state of each object.
        canvas->undo_step();
        EXPECT_TRUE(same_map(map_of(*canvas), before));
    }
}

TEST_F(properties_fixture, TwoTextsTakeTheFirstAngleAndKeepTheirTexts) {
    // Moves the second text away from the shared angle of 30, so that the levelling done by Apply
    // can be seen.
    durham->set_angle(10);
    ASSERT_TRUE(open({raleigh, durham}));
    dialog->Raise();
    screenshot text_page("properties_text_page");
    EXPECT_TRUE(text_page.ok());
    // With two different texts the flag is off and the text field is empty, so Apply must not
    // write that empty text to the objects.
    EXPECT_FALSE(dialog->text_flag());
    EXPECT_EQ(dialog->font_panel()->angle_field()->GetValue(), "30");
    test_gui::press_button(dialog, kel_properties::id_apply);
    EXPECT_DOUBLE_EQ(durham->get_angle(), 30);
    EXPECT_EQ(view_test::utf8(durham->get_text()), "Durham");
    EXPECT_EQ(view_test::utf8(raleigh->get_text()), "Raleigh");
}

TEST_F(properties_fixture, PicturesOpenTheImagePageAloneAndThreeAreRefused) {
    ASSERT_TRUE(open({pic1}));
    EXPECT_EQ(dialog->notebook()->GetSelection(), kel_properties::image_page);
    EXPECT_TRUE(dialog->image_flag());
    // The picture was made 40 by 20 pixels, so a width of 40 shows that the view holds this
    // picture and not one scaled to its box.
    EXPECT_EQ(dialog->image_panel()->view()->picture()->picture_width(), 40u);
    dialog->Raise();
    screenshot image_page("properties_image_page");
    EXPECT_TRUE(image_page.ok());
    EXPECT_TRUE(dialog->image_panel()->view()->IsEnabled());
    EXPECT_FALSE(dialog->with_fill_box()->IsEnabled()) << "nothing but a picture: the colour page stays off";

    message_answerer boxes(wxID_OK);
    // The refusal comes from show_selection(): one message is shown, open() returns false, and the
    // dialog is left unshown.
    EXPECT_FALSE(open({pic1, pic2, pic3}));
    ASSERT_EQ(boxes.messages.size(), 1u);
    EXPECT_EQ(boxes.messages[0], "Select only one image at a time");
    EXPECT_EQ(boxes.captions[0], "Message");
    // An empty selection and a factor of 0 open nothing either.
    canvas->unselect_all(false, false, false);
    kel_properties other(shown.frame, wxID_ANY);
    EXPECT_FALSE(other.show_selection(canvas, factor));
    select({pic1});
    // Fields show world units divided by the factor, so a factor of 0 gives no usable values and
    // is refused.
    EXPECT_FALSE(other.show_selection(canvas, 0.0));
    EXPECT_FALSE(other.show_selection(nullptr, factor));
}

// Changing a colour on one page shows on the other; the thickness and the
// size are one value.
TEST_F(properties_fixture, PagesFollowEachOther) {
    ASSERT_TRUE(open({counties[2], raleigh}));
    // Setting a box from code sends no event in wx, so none of the dialog's links run here. The
    // test starts from a cleared stroke that the picked text colour must turn on.
    dialog->with_stroke_box()->Set3StateValue(wxCHK_UNCHECKED);
    dialog->stroke_chooser()->set_defined(false);
    auto pick = [&](kel_color_select* chooser, int cell) {
        // run_dialog() blocks in a modal loop, so the answer has to be in place before it starts.
        // The lambda runs inside that loop, picks the cell and presses OK to end it.
        dialog_answerer answer([&](wxDialog* d) {
            static_cast<kel_color_dialog*>(d)->select_basic(cell);
            test_gui::press_button(d, wxID_OK);
        });
        chooser->run_dialog();
        EXPECT_EQ(answer.shown, 1);
    };
    const wxColour basic = kel_color_dialog::basic_colour(9);
    const std::string basic_text =
        std::to_string(basic.Red()) + "," + std::to_string(basic.Green()) + "," + std::to_string(basic.Blue());
    // Text colour -> the stroke chooser and its box.
    pick(dialog->font_panel()->text_colour_chooser(), 9);
    EXPECT_EQ(colour_of(dialog->stroke_chooser()), basic_text);
    EXPECT_EQ(dialog->with_stroke_box()->Get3StateValue(), wxCHK_CHECKED);
    // Fill -> the text background and its box.
    const wxColour other = kel_color_dialog::basic_colour(3);
    pick(dialog->fill_chooser(), 3);
    EXPECT_EQ(colour_of(dialog->font_panel()->background_chooser()),
              std::to_string(other.Red()) + "," + std::to_string(other.Green()) + "," + std::to_string(other.Blue()));
    EXPECT_EQ(dialog->font_panel()->background_box()->Get3StateValue(), wxCHK_CHECKED);
    EXPECT_EQ(dialog->with_fill_box()->Get3StateValue(), wxCHK_CHECKED);
    // Neither object had a fill, so the hatch box was off until the pick gave them one.
    EXPECT_TRUE(dialog->with_hatch_box()->IsEnabled());

    // Thickness -> size, typed with a decimal: "12." then "12.5", the
    // field rewritten only on Enter or on leaving it.
    dialog->thickness_field()->SetValue("12.");
    // SetValue sends the same text event as typing. Were the field rewritten at this point, the
    // trailing point would be lost and "12.5" could not be typed.
    EXPECT_EQ(dialog->thickness_field()->GetValue(), "12.");
    dialog->thickness_field()->SetValue("12.5");
    // Leaving the field is imitated with an event that carries its id and object, so that it
    // reaches the same handler as a real loss of focus.
    wxFocusEvent left(wxEVT_KILL_FOCUS, kel_properties::id_thickness);
    left.SetEventObject(dialog->thickness_field());
    dialog->thickness_field()->GetEventHandler()->ProcessEvent(left);
    EXPECT_EQ(dialog->font_panel()->size_field()->GetValue(), "12.5");
    EXPECT_DOUBLE_EQ(dialog->thickness(), 12.5);
    dialog->thickness_field()->SetValue("1001");
    wxCommandEvent enter(wxEVT_TEXT_ENTER, kel_properties::id_thickness);
    enter.SetEventObject(dialog->thickness_field());
    dialog->thickness_field()->GetEventHandler()->ProcessEvent(enter);
    EXPECT_EQ(dialog->thickness_field()->GetValue(), "1000") << "held to 1000";
    // Size -> thickness.
    dialog->font_panel()->set_size(7.25);
    // The link works from the size side as well, and the decimals survive it.
    EXPECT_EQ(dialog->thickness_field()->GetValue(), "7.25");

    // Clearing the fill turns the hatch off; a thickness typed under a
    // cleared stroke turns it on.
    dialog->with_fill_box()->Set3StateValue(wxCHK_UNCHECKED);
    // As the box was set from code, the click's event is sent by hand; without it the dialog would
    // not hear of the change.
    wxCommandEvent toggled(wxEVT_CHECKBOX, kel_properties::id_with_fill);
    toggled.SetEventObject(dialog->with_fill_box());
    dialog->with_fill_box()->GetEventHandler()->ProcessEvent(toggled);
    EXPECT_FALSE(dialog->with_hatch_box()->IsEnabled());
    EXPECT_FALSE(dialog->hatch_button()->IsEnabled());
    EXPECT_EQ(dialog->font_panel()->background_box()->Get3StateValue(), wxCHK_UNCHECKED);
}

// The hatch editor: OK replaces the dialog's hatch, Cancel keeps it; the
// with-hatch box is not touched.
TEST_F(properties_fixture, TheHatchEditorsOkReplacesTheHatchAndCancelKeepsIt) {
    ASSERT_TRUE(open({counties[1]}));
    dialog->with_hatch_box()->Set3StateValue(wxCHK_CHECKED);
    // The box above was set without an event, so the button has to be enabled directly before it
    // can be pressed.
    dialog->hatch_button()->Enable();
    kel_ghatch loaded;
    // A copy is kept, because the dialog's own hatch is replaced later in the test. The county has
    // no hatch of its own, so what is copied here is what the dialog offers by default.
    ASSERT_TRUE(loaded.assign(&dialog->hatch()));
    EXPECT_EQ(loaded.desc_list1->count(), 2u);
    EXPECT_EQ(loaded.is_weft, 0);

    kel_ghatch wanted;
    wanted.add_line1(0.3f);
    wanted.add_line1(0.1f);
    wanted.add_line2(0.3f);
    wanted.add_line2(0.1f);
    wanted.set_angles(45, 45);
    wanted.set_is_weft(0);
    // Cancel has to come first: the dialog then still holds the loaded hatch to compare with.
    // After OK it would hold the wanted one.
    for (const int end : {wxID_CANCEL, wxID_OK}) {
        dialog_answerer answer([&](wxDialog* d) {
            auto* editor = dynamic_cast<kel_hatch_panel*>(d);
            ASSERT_NE(editor, nullptr);
            // Opened from this dialog, the editor shows neither its own use-hatch box nor its
            // Apply button; the with-hatch box and Apply of the properties dialog serve instead.
            EXPECT_FALSE(editor->use_hatch_box()->IsShown());
            EXPECT_FALSE(editor->apply_button()->IsShown());
            // The hatch is changed before Cancel too, so that Cancel has something to throw away.
            editor->set_hatch(&wanted);
            if (end == wxID_OK)
                test_gui::press_button(d, wxID_OK);
            else
                d->EndModal(wxID_CANCEL);
        });
        test_gui::press_button(dialog, kel_properties::id_hatch_button);
        EXPECT_EQ(answer.shown, 1);
        const double scale = canvas->map_extent.width() + canvas->map_extent.height();
        if (end == wxID_OK)
            EXPECT_TRUE(dialog->hatch().equals(&wanted, scale));
        else
            EXPECT_TRUE(dialog->hatch().equals(&loaded, scale));
        EXPECT_EQ(dialog->with_hatch_box()->Get3StateValue(), wxCHK_CHECKED);
    }
}

// Two Applies then two undos give the first state; the saved records
// replay on a fresh canvas; the screen after Apply is the raster export.
TEST_F(properties_fixture, ApplyTwiceUndoTwiceReplayAndScreenMatchesRaster) {
    const std::vector<std::string> first = map_of(*canvas);
    // Twenty counties, each with a thickness and not all with one stroke
    // colour.
    std::vector<kel_vect_object*> many(counties.begin(), counties.begin() + 21);
    // County 11 was restyled without a thickness. The range holds indexes 0 to 20, so removing it
    // leaves twenty objects that all have one.
    many.erase(many.begin() + 11);
    ASSERT_TRUE(open(many));
    // These setters do not go through the colour dialog, so the colour, its defined state and the
    // box are each set here.
    dialog->fill_chooser()->set_colour(rgb_colour(20, 120, 220));
    dialog->fill_chooser()->set_defined(true);
    dialog->with_fill_box()->Set3StateValue(wxCHK_CHECKED);
    dialog->with_hatch_box()->Set3StateValue(wxCHK_UNCHECKED);
    test_gui::press_button(dialog, kel_properties::id_apply);
    const std::vector<std::string> second = map_of(*canvas);
    EXPECT_FALSE(same_map(second, first));
    EXPECT_EQ(counties[0]->get_fill_color()->color, rgb_colour(20, 120, 220));
    EXPECT_EQ(dialog->with_stroke_box()->Get3StateValue(), wxCHK_CHECKED);
    // The selection holds red and blue strokes, so the box is checked while no single colour is
    // defined. The second Apply must therefore leave the colours alone.
    EXPECT_FALSE(dialog->stroke_chooser()->is_defined());
    dialog->thickness_field()->SetValue("0.5");
    test_gui::press_button(dialog, kel_properties::id_apply);
    // The typed 0.5 times the factor 0.01 gives 0.005 in world units. Reading the field as a whole
    // number would give 0.
    EXPECT_NEAR(counties[0]->get_thickness()->width, 0.005, 1e-12) << "0.5 is applied as 0.5, not 0";
    EXPECT_NE(counties[12]->get_stroke_color()->color, counties[13]->get_stroke_color()->color)
        << "a thickness typed under a checked stroke keeps each colour";
    const std::vector<std::string> third = map_of(*canvas);

    // The screen after Apply, selection marks off, against the raster.
    canvas->unselect_all(false, false, false);
    // The dialog could cover part of the canvas, and the screenshot would then show it instead of
    // the map.
    dialog->Hide();
    canvas->Refresh();
    canvas->Update();
    settle(300);
    screenshot shot("properties_canvas_after_apply");
    ASSERT_TRUE(shot.ok());
    kel_image screen, raster;
    ASSERT_TRUE(client_picture(shot, canvas, screen));
    int restyled = 0;
    for (int y = 0; y < 310; ++y)
        for (int x = 0; x < 920; ++x) {
            std::uint8_t r = 0, g = 0, b = 0;
            screen.get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), &r, &g, &b);
            // The exact fill colour is counted to show that the restyled map was really drawn,
            // before the screen is used for the comparison.
            if (r == 20 && g == 120 && b == 220) ++restyled;
        }
    EXPECT_GT(restyled, 2000) << "the restyled counties are on the screen";
    // The page takes the canvas's visible rectangle and pixel size, so that each raster pixel
    // falls on the same screen pixel.
    device_page page(canvas->visible_rect, 920, 310);
    std::vector<kel_vect_object*> copies;
    {
        kel_layers_lock hold(*canvas);
        // The page gets clones, so the canvas keeps its own objects for the undo steps below. They
        // are added in drawing order, counties first, so that the same objects cover each other.
        for (kel_vpoly* p : counties) copies.push_back(p->clone());
        for (kel_vect_object* o : std::vector<kel_vect_object*>{raleigh, durham, flow1, flow2, pic1, pic2, pic3})
            copies.push_back(o->clone());
    }
    page.add_layer(copies);
    ASSERT_TRUE(page.render_raster(raster));
    const raster_difference d = compare_rasters(raster, screen, 16, 40);
    ASSERT_TRUE(d.same_size);
    // The two drawings need not be identical: under 2 percent of the blocks and under 15 percent
    // of the pixels may differ.
    EXPECT_LT(d.block_share, 0.02) << "worst block " << d.worst_block;
    EXPECT_LT(d.pixel_share, 0.15);

    // The saved records replay on a fresh canvas of the same objects.
    kel_owned<kel_data_tree> saved = kel_make<kel_data_tree>();
    saved->set_name("pagesetup");
    ASSERT_TRUE(saved->set_list_type(kel_dt_untyped_list));
    // Saved before the undo steps at the end of the test, while both Applies are in force.
    ASSERT_TRUE(canvas->save_undo_records(*saved));
    {
        shown_frame other(wxSize(940, 330), "replayed");
        auto* fresh = new kel_wxdom(other.frame, wxID_ANY, wxPoint(0, 0), wxSize(920, 310));
        other.show();
        // A second scene gives the same objects, ids and order as the first, so the records meet
        // the same map they were made on.
        scene again;
        again.put_on(*fresh);
        kel_data_tree* list = saved->find_child_named("undoactions_list");
        ASSERT_NE(list, nullptr);
        // One record for each of the two Applies. Replaying both has to lead to the third state,
        // not the second.
        EXPECT_EQ(fresh->replay_undo_records(*saved), 2u);
        // The counties the records changed; texts are measured where they
        // are drawn, which the fresh canvas has not done yet.
        auto counties_of = [](const std::vector<std::string>& map) {
            std::vector<std::string> out;
            // Keeps the signatures that begin with "poly", which are the counties, so the texts
            // not yet measured stay out of the comparison.
            for (const std::string& line : map)
                if (line.rfind("poly", 0) == 0) out.push_back(line);
            return out;
        };
        EXPECT_TRUE(same_map(counties_of(map_of(*fresh)), counties_of(third)));
    }
    {
        // Records written before the leave states existed: the same trees
        // without their keys still replay.
        shown_frame other(wxSize(940, 330), "replayed old");
        auto* fresh = new kel_wxdom(other.frame, wxID_ANY, wxPoint(0, 0), wxSize(920, 310));
        other.show();
        scene again;
        again.put_on(*fresh);
        kel_data_tree* list = saved->find_child_named("undoactions_list");
        // This changes the saved tree itself, so it has to follow the first replay. Only children
        // of each record are deleted; the list nodes stay, so the walk goes on undisturbed.
        for (kel_list_node* n = list->first_node(); n; n = list->next_node(n)) {
            auto* record = kel_list_item<kel_data_tree>(n);
            for (const char* key : {"leave_strokecolor", "leave_strokethick", "leave_curve"})
                if (kel_data_tree* child = record->find_child_named(key)) (void)record->delete_child(child);
        }
        EXPECT_EQ(fresh->replay_undo_records(*saved), 2u);
        EXPECT_EQ(again.counties[0]->get_fill_color()->color, rgb_colour(20, 120, 220));
        // Without the leave state the stroke colour is set, as such records
        // always did.
        EXPECT_EQ(again.counties[12]->get_stroke_color()->color, again.counties[13]->get_stroke_color()->color);
    }

    // The undos go back in reverse order, through the second state to the first. Nothing is
    // recorded between them and the redos, so two redos bring back the third state.
    canvas->undo_step();
    EXPECT_TRUE(same_map(map_of(*canvas), second));
    canvas->undo_step();
    EXPECT_TRUE(same_map(map_of(*canvas), first));
    canvas->redo_step();
    canvas->redo_step();
    EXPECT_TRUE(same_map(map_of(*canvas), third));
}

// Mixed curves leave the curve field empty; a decimal typed there, or a
// step of the arrow keys, goes to every arrow.
TEST_F(properties_fixture, TheCurveTakesDecimalsAndArrowKeySteps) {
    ASSERT_TRUE(open({flow1, flow2}));
    // The bends 0.05 and 0.2 would show as 5 and 20, so the field has no single value to offer.
    EXPECT_EQ(dialog->curve_field()->GetValue(), "");
    dialog->curve_field()->SetValue("2.5");
    test_gui::press_button(dialog, kel_properties::id_apply);
    // The typed 2.5 times the factor 0.01 is 0.025, and both arrows get it although their bends
    // differed before.
    EXPECT_NEAR(flow1->bend, 0.025, 1e-12);
    EXPECT_NEAR(flow2->bend, 0.025, 1e-12);
    wxKeyEvent up(wxEVT_KEY_DOWN);
    up.m_keyCode = WXK_UP;
    up.SetEventObject(dialog->curve_field());
    dialog->curve_field()->GetEventHandler()->ProcessEvent(up);
    // The up key adds 1 to the value and keeps the decimal part, so 2.5 becomes 3.5. No Apply has
    // run yet, so the arrows still have the old bend.
    EXPECT_EQ(dialog->curve_field()->GetValue(), "3.5");
    dialog->curve_field()->SetValue("curved");
    test_gui::press_button(dialog, kel_properties::id_apply);
    EXPECT_EQ(dialog->curve_field()->GetValue(), "3.5") << "a text that is not a number keeps the last value";
    // Apply uses the last good value, the 3.5 left by the key step, so the bend becomes 0.035.
    EXPECT_NEAR(flow1->bend, 0.035, 1e-12);
}

// Over the test font catalogue: a face is applied only when the user picks
// one; texts that do not share a face keep theirs.
class properties_fonts : public properties_fixture {
protected:
    test_font_catalogue fonts;
    void SetUp() override {
        // A skip in SetUp returns at once and the test body is not run. TearDown still runs, which
        // is harmless because the dialog is null.
        if (!test_font_catalogue::available()) GTEST_SKIP() << "fonts-liberation or fonts-dejavu missing";
        ASSERT_TRUE(fonts.ready());
        properties_fixture::SetUp();
    }
};

TEST_F(properties_fonts, AFaceIsAppliedOnlyWhenChosen) {
    kel_string bold("family:Liberation Sans-face:bold"), book("family:DejaVu Sans-face:Book");
    raleigh->set_font(&bold);
    durham->set_font(&book);
    // Texts are laid out in their faces where they are drawn.
    canvas->Refresh();
    canvas->Update();
    settle(200);
    ASSERT_TRUE(open({raleigh, durham}));
    // Taken after the texts have been drawn in their new faces; an earlier snapshot could differ
    // through their measured sizes alone.
    const std::vector<std::string> before = map_of(*canvas);
    test_gui::press_button(dialog, kel_properties::id_apply);
    EXPECT_TRUE(same_map(map_of(*canvas), before)) << "each text keeps its face";

    ASSERT_TRUE(open({raleigh}));
    // A single text makes its own face the current one, found through the same descriptor that was
    // set on the object.
    EXPECT_EQ(dialog->font_panel()->current_face(), kel_font_find(&bold));

    ASSERT_TRUE(open({raleigh, durham}));
    kel_font_info* serif = kel_font_find("family:Tiberation Serif-face:Regular");
    ASSERT_NE(serif, nullptr);
    dialog->font_panel()->select_font(serif);
    test_gui::press_button(dialog, kel_properties::id_apply);
    // Choosing a face overrides the mixed selection: both texts now hold the descriptor of the
    // chosen face.
    EXPECT_EQ(view_test::utf8(raleigh->get_font()->text), view_test::utf8(&serif->descriptor));
    EXPECT_EQ(view_test::utf8(durham->get_font()->text), view_test::utf8(&serif->descriptor));
}

// The text page's sample shows the object's text in its face as soon as
// the dialog opens, and follows a face chosen and a text typed.
TEST_F(properties_fonts, TheSampleShowsTheTextInItsFaceAtOnce) {
    kel_string bold("family:Liberation Sans-face:bold");
    raleigh->set_font(&bold);
    ASSERT_TRUE(open({raleigh}));
    wxStaticText* sample = dialog->font_panel()->sample();
    // Checked straight after opening, with no control touched, so loading itself has to fill the
    // sample.
    EXPECT_EQ(sample->GetLabel().utf8_string(), "Raleigh");
    EXPECT_TRUE(sample->GetFont().GetFaceName().IsSameAs("Liberation Sans", false))
        << sample->GetFont().GetFaceName().utf8_string();
    EXPECT_EQ(sample->GetFont().GetWeight(), wxFONTWEIGHT_BOLD);

    kel_font_info* serif = kel_font_find("family:Tiberation Serif-face:Regular");
    ASSERT_NE(serif, nullptr);
    dialog->font_panel()->select_font(serif);
    EXPECT_EQ(sample->GetLabel().utf8_string(), "Raleigh");
    // The new face is a regular one, so the weight falls back from bold while the words stay.
    EXPECT_EQ(sample->GetFont().GetWeight(), wxFONTWEIGHT_NORMAL);
    // SetValue sends a text event as typing does, and the sample follows it without an Apply.
    dialog->font_panel()->text_field()->SetValue("Cary");
    EXPECT_EQ(sample->GetLabel().utf8_string(), "Cary");
}

}  // namespace

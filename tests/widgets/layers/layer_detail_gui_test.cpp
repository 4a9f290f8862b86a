// The layer properties dialog over the shown canvas of three layers: the
// rows the panel's modes show, the layer it opens on, navigation, the
// type and thickness texts, Apply with the panel's modes off and on, a
// thickness that is not a number, the dialog following each layer's rows
// and texts, the dialog opened by the panel's button and closed with OK by
// the pointer, and opened on the row the user clicked.
#include "widgets/layers/layer_detail.h"

#include <gtest/gtest.h>
#include <wx/bmpbuttn.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include "base/graphics/color.h"
#include "tests/support/window_faults.h"
#include "tests/widgets/layers/layers_gui_support.h"
#include "widgets/colour/color_select.h"

namespace {

using namespace layers_test;

struct detail_fixture : ::testing::Test, three_layers {
    kel_layers* panel = nullptr;

    void SetUp() override {
        open();
        panel = open_panel(false);
    }
    void TearDown() override { close(); }

    // A dialog of the panel, not shown, on the layer (the panel's choice for
    // null).
    std::unique_ptr<kel_layers_detail, void (*)(kel_layers_detail*)> dialog_on(const kel_vlayer* layer) {
        auto* d = new kel_layers_detail(side.frame, panel, kel_layers_detail::id_dialog, wxEmptyString);
        if (layer) d->current_layer_id = layer->layer_id;
        return {d, [](kel_layers_detail* p) { p->Destroy(); }};
    }
    static std::string label(wxWindow* w) { return w->GetLabel().utf8_string(); }
    static std::vector<std::string> strokes(const kel_vlayer* layer) {
        std::vector<std::string> out;
        auto describe = [](const kel_vect_object* o) {
            const kel_gstroke_color* s = o->get_stroke_color();
            const kel_gthickness* t = o->get_thickness();
            return (s ? kel_colour_hex_for_test(s->color) : std::string("none")) + "/" +
                   (t ? std::to_string(t->width) : std::string("none"));
        };
        out.push_back(describe(layer));
        for (const kel_vect_object* o : *layer->objects) out.push_back(describe(o));
        return out;
    }
    static std::string kel_colour_hex_for_test(const kel_color* c) {
        char hex[8];
        c->hex_text(hex);
        return hex;
    }
};

TEST_F(detail_fixture, ModesOffShowTheFlagsOnlyAndKeepTheStyle) {
    panel->set_view(canvas.view, false, false);
    B->set_stroke_color(kel_color_pool_get_rgb(0, 0, 255));
    B->set_thickness(3);
    B->set_state(0, 1, 1, 1, 0, 0);
    // C locked: the first checked row is B's, in the middle.
    C->set_state(1, 0, 0, 1, 0, 0);
    panel->reload();
    auto d = dialog_on(nullptr);
    ASSERT_TRUE(d->load());
    EXPECT_EQ(d->GetTitle().utf8_string(), "Layer properties");
    for (wxWindow* hidden : {static_cast<wxWindow*>(d->colour_chooser), static_cast<wxWindow*>(d->thickness_text),
                             static_cast<wxWindow*>(d->html_check), static_cast<wxWindow*>(d->colour_title)})
        EXPECT_FALSE(hidden->IsShown());
    EXPECT_TRUE(d->locked_check->IsShown());
    EXPECT_EQ(label(d->index_value), "2");
    EXPECT_EQ(d->name_text->GetValue().utf8_string(), "B");
    EXPECT_EQ(label(d->count_value), "1");
    EXPECT_EQ(label(d->type_value), "Polygons or lines");
    EXPECT_FALSE(d->locked_check->GetValue());
    EXPECT_TRUE(d->visible_check->GetValue());

    d->name_text->SetValue("Rivers");
    d->visible_check->SetValue(false);
    d->thickness_text->SetValue("9");
    ASSERT_TRUE(d->apply());
    EXPECT_EQ(layer_name(B), "Rivers");
    EXPECT_FALSE(is_visible(B));
    EXPECT_EQ(B->get_state()->html, 1) << "html kept";
    EXPECT_EQ(strokes(B), (std::vector<std::string>{"0000FF/3.000000", "none/none"})) << "colour and thickness kept";
    EXPECT_EQ(panel->list->GetItemText(1).utf8_string(), "2 : Rivers (html)");
    EXPECT_EQ(panel->list->item_colour(2), kel_color_pool_get_rgb(255, 0, 0));
    EXPECT_EQ(listener.calls, 1);
}

TEST_F(detail_fixture, BuiltInPictures) {
    const std::string folder = "../../../../develres/Lib_img/TOOLBAR/";
    for (const auto& [name, side] : std::vector<std::pair<std::string, int>>{
             {"layerup", 14}, {"layerdown", 14}, {"layerloc", 16}, {"layervis", 16}, {"layersel", 16}}) {
        const wxBitmap picture = kel_layers_detail::get_bitmap_resource(folder + name + ".png");
        EXPECT_EQ(picture.IsOk() ? picture.GetSize() : wxSize(), wxSize(side, side)) << name;
    }
    EXPECT_FALSE(kel_layers_detail::get_bitmap_resource(folder + "layeradd.png").IsOk());
    EXPECT_FALSE(kel_layers_detail::get_bitmap_resource("layerup.png").IsOk());
}

TEST_F(detail_fixture, NavigationAndItsButtons) {
    struct nav_case {
        kel_vlayer* layer;
        const char* index;
        bool previous_enabled;  // the layer above
        bool next_enabled;      // the layer below
    };
    for (const nav_case& c :
         {nav_case{C, "3", false, true}, nav_case{B, "2", true, true}, nav_case{A, "1", true, false}}) {
        auto d = dialog_on(c.layer);
        ASSERT_TRUE(d->load());
        EXPECT_EQ(label(d->index_value), c.index);
        EXPECT_EQ(d->previous_button->IsEnabled(), c.previous_enabled) << c.index;
        EXPECT_EQ(d->next_button->IsEnabled(), c.next_enabled) << c.index;
    }
    // Stepping down from C applies C's edits, then shows B.
    auto d = dialog_on(nullptr);
    ASSERT_TRUE(d->load());
    EXPECT_EQ(label(d->index_value), "3");
    d->name_text->SetValue("top");
    wxCommandEvent next(wxEVT_BUTTON, kel_layers_detail::id_next);
    d->ProcessWindowEvent(next);
    EXPECT_EQ(layer_name(C), "top");
    EXPECT_EQ(label(d->index_value), "2");
    EXPECT_EQ(d->name_text->GetValue().utf8_string(), "B");
    wxCommandEvent previous(wxEVT_BUTTON, kel_layers_detail::id_previous);
    d->ProcessWindowEvent(previous);
    EXPECT_EQ(label(d->index_value), "3");

    // One layer: both disabled.
    ASSERT_TRUE(view().delete_layer(B->number));
    ASSERT_TRUE(view().delete_layer(C->number));
    panel->reload();
    auto single = dialog_on(nullptr);
    ASSERT_TRUE(single->load());
    EXPECT_FALSE(single->previous_button->IsEnabled());
    EXPECT_FALSE(single->next_button->IsEnabled());
    EXPECT_EQ(label(single->type_value), "Polygons or lines");
    EXPECT_EQ(label(single->count_value), "3");
}

TEST_F(detail_fixture, TheDialogFollowsEachLayersRowsAndTextsAndKeepsTheKeysWhenAnArrowGoesOff) {
    // Modes off: the colour, thickness and html rows hidden, no room left
    // for them below; each layer's texts whole, the dialog no larger than
    // what it shows.
    auto d = dialog_on(C);
    ASSERT_TRUE(d->load());
    d->Show();
    settle(50);
    for (int step = 0; step < 3; ++step) {
        SCOPED_TRACE(label(d->index_value));
        EXPECT_EQ(d->GetClientSize().y, d->GetSizer()->GetMinSize().y) << "no empty area below the rows";
        std::string faults;
        for (const std::string& fault : test_gui::window_faults(d.get(), wxRect(wxPoint(0, 0), wxGetDisplaySize())))
            faults += fault + "\n";
        EXPECT_EQ(faults, "");
        if (!d->next_button->IsEnabled()) break;
        d->next_button->SetFocus();
        settle(30);
        ASSERT_EQ(wxWindow::FindFocus(), d->next_button);
        wxCommandEvent next(wxEVT_BUTTON, kel_layers_detail::id_next);
        d->ProcessWindowEvent(next);
        settle(50);
    }
    EXPECT_EQ(label(d->index_value), "1");
    // The arrow went off with the focus on it: the keys went to the name.
    EXPECT_FALSE(d->next_button->IsEnabled());
    EXPECT_EQ(wxWindow::FindFocus(), d->name_text);
    d->Hide();
}

TEST_F(detail_fixture, TypeAndThicknessTexts) {
    kel_vlayer* empty = add_layer(view(), {});
    panel->reload();
    auto d = dialog_on(empty);
    ASSERT_TRUE(d->load());
    EXPECT_EQ(label(d->type_value), "Miscellaneous");
    EXPECT_EQ(label(d->count_value), "0");
    EXPECT_EQ(d->thickness_text->GetValue().utf8_string(), "0") << "no thickness";
    EXPECT_FALSE(d->colour_chooser->is_defined()) << "no stroke colour";
    for (const auto& [width, shown] : std::vector<std::pair<double, std::string>>{{0.5, "0.5"}, {2, "2"}}) {
        A->set_thickness(width);
        auto on_a = dialog_on(A);
        ASSERT_TRUE(on_a->load());
        EXPECT_EQ(on_a->thickness_text->GetValue().utf8_string(), shown);
    }
}

TEST_F(detail_fixture, AttributesModeRestylesTheLayerAndEveryObject) {
    auto d = dialog_on(A);
    ASSERT_TRUE(d->load());
    d->colour_chooser->set_colour(kel_color_pool_get_rgb(255, 0, 0));
    d->thickness_text->SetValue("2");
    ASSERT_TRUE(d->apply());
    EXPECT_EQ(strokes(A), (std::vector<std::string>(4, "FF0000/2.000000")));
    // Not a number: the thickness stays, the colour changes.
    d->colour_chooser->set_colour(kel_color_pool_get_rgb(0, 128, 0));
    d->thickness_text->SetValue("abc");
    ASSERT_TRUE(d->apply());
    EXPECT_EQ(strokes(A), (std::vector<std::string>(4, "008000/2.000000")));
    // Locked and Apply: not selectable, the row unchecked.
    d->locked_check->SetValue(true);
    ASSERT_TRUE(d->apply());
    EXPECT_TRUE(is_locked(A));
    EXPECT_FALSE(is_selectable(A));
    EXPECT_FALSE(panel->list->is_checked(3));
    EXPECT_EQ(listener.calls, 3);
}

TEST_F(detail_fixture, OpenedByThePanelAndClosedWithOk) {
    std::string index, type;
    int shown = 0;
    dialog_answerer answerer([&](wxDialog* dialog) {
        auto* d = dynamic_cast<kel_layers_detail*>(dialog);
        ASSERT_NE(d, nullptr);
        ++shown;
        index = label(d->index_value);
        type = label(d->type_value);
        d->name_text->SetValue("Squares");
        wxWindow* ok = d->FindWindow(wxID_OK);
        mouse.click(ok, middle(ok));
    });
    press_button(panel, kel_layers::id_properties);
    ASSERT_TRUE(settle_until([&] { return shown == 1 && layer_name(C) == "Squares"; }));
    EXPECT_EQ(index, "3");
    EXPECT_EQ(type, "Polygons or lines");
    EXPECT_EQ(panel->list->GetItemText(0).utf8_string(), "3 : Squares");

    // A view without layers opens no dialog.
    for (kel_vlayer* layer : {A, B, C}) ASSERT_TRUE(view().delete_layer(layer->number));
    panel->reload();
    press_button(panel, kel_layers::id_properties);
    settle(200);
    EXPECT_EQ(answerer.shown, 1);
}

// The row the user clicks is the layer the button opens, whichever rows
// are checked, also after the rows were reordered; once that layer is gone
// the first checked row is taken again.
TEST_F(detail_fixture, OpensOnTheLayerOfTheRowClicked) {
    std::vector<std::string> opened;
    dialog_answerer answerer([&](wxDialog* dialog) {
        auto* d = dynamic_cast<kel_layers_detail*>(dialog);
        ASSERT_NE(d, nullptr);
        opened.push_back(label(d->index_value) + " " + d->name_text->GetValue().utf8_string());
        dialog->EndModal(wxID_CANCEL);
    });
    auto click_row = [this](long row) {
        wxRect r;
        ASSERT_TRUE(panel->list->GetItemRect(row - 1, r));
        mouse.click(panel->list->rows_window(), wxPoint(40, r.y + r.height / 2));
    };
    auto open = [&] {
        const std::size_t before = opened.size();
        press_button(panel, kel_layers::id_properties);
        ASSERT_TRUE(settle_until([&] { return opened.size() == before + 1; }, 3000));
    };
    struct row_case {
        long row;
        const char* shown;
    };
    for (const row_case& c : {row_case{2, "2 B"}, row_case{3, "1 A"}, row_case{1, "3 C"}}) {
        click_row(c.row);
        ASSERT_NO_FATAL_FAILURE(open());
        EXPECT_EQ(opened.back(), c.shown) << "row " << c.row;
    }
    // C (clicked last) moved to the bottom: still C.
    view().move_layer(C->number, A->number, false);
    panel->reload();
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(opened.back(), "1 C");
    // C gone: the first checked row, A's below the locked B.
    ASSERT_TRUE(view().delete_layer(C->number));
    A->set_state(0, 1, 0, 1, 0, 0);
    B->set_state(1, 0, 0, 1, 0, 0);
    panel->reload();
    ASSERT_NO_FATAL_FAILURE(open());
    EXPECT_EQ(opened.back(), "1 A");
}

}  // namespace

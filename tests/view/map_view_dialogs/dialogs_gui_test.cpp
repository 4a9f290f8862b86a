// On the virtual display: the canvas driven by posted mouse events (zone,
// move, undo and redo), the point dialog and the new-scale dialog run
// modally and answered from the event loop, and the label walk in the
// three languages.
#include <gtest/gtest.h>

#include <wx/app.h>
#include <wx/button.h>
#include <wx/choice.h>
#include <wx/frame.h>
#include <wx/menu.h>
#include <wx/notebook.h>
#include <wx/panel.h>
#include <wx/radiobox.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

#include <memory>
#include <string>

#include "base/containers/hash_container.h"
#include "catalogue/local.h"
#include "geometry/screen/wxwin.h"
#include "tests/support/wx_text.h"
#include "tests/view/canvas_gui_support.h"
#include "tests/view/view_test_support.h"
#include "view/map_view/wxdom.h"
#include "view/map_view_dialogs/click_delegate.h"
#include "view/map_view_dialogs/new_scale.h"

namespace {

using namespace view_test;

using ostrel_test::text_of;

// Stands in for the host's side of the canvas. It records the action codes it is told about and
// those it is asked to approve, and answers each question with the scripted flag. With each
// question it also stores the identifier held by the point dialog at that moment, so the dialog
// must have stored its fields before it asks. The view passed in has to be a kel_wxdom.
class asking_delegate : public kel_wxdom_msacdlg {
public:
    void on_mouse_action(kel_map_view*, std::int32_t code) override { codes.push_back(code); }
    bool accept_action(kel_map_view* view, std::int32_t code) override {
        auto* canvas = dynamic_cast<kel_wxdom*>(view);
        asked.push_back(code);
        asked_ids.push_back(canvas->click_delegate_dialog->identifier.get_utf8());
        return accept;
    }
    std::vector<std::int32_t> codes, asked;
    std::vector<std::string> asked_ids;
    // Answer given to later accept_action calls. A test turns it off partway through to have a
    // point refused.
    bool accept = true;
};

// The shown canvas with its squares.
struct canvas_fixture : ::testing::Test, shown_canvas<kel_wxdom, asking_delegate> {
    // googletest builds a new fixture object for each test, so the delegate's lists start empty
    // and no test sees another's codes.
    void SetUp() override { open(); }
    void TearDown() override { close(); }
};

TEST_F(canvas_fixture, posted_events_select_by_zone_move_and_undo_to_the_same_map) {
    // Copies, because the move changes the live bounds and undo has to be compared with the values
    // from before the drag.
    const kel_bounds a_was = a->bounds, b_was = b->bounds;
    send(wxEVT_LEFT_DOWN, 5, 5);
    send(wxEVT_MOTION, 30, 20);
    send(wxEVT_MOTION, 55, 25);
    EXPECT_EQ(view->mouse_mode, mode_zone_rect);
    send(wxEVT_LEFT_UP, 55, 25);
    EXPECT_EQ(selected_ids(*view), (std::vector<std::string>{"a", "b"}));
    EXPECT_FALSE(view->HasCapture());

    // The press lands inside "a", which the zone has just selected, so the drag moves the
    // selection instead of opening another zone. From (15, 15) to (35, 35) is +20 on both axes,
    // for "a" and "b" alike.
    send(wxEVT_LEFT_DOWN, 15, 15);
    send(wxEVT_MOTION, 25, 15);
    send(wxEVT_MOTION, 35, 35);
    EXPECT_EQ(view->mouse_mode, mode_move_selection);
    send(wxEVT_LEFT_UP, 35, 35);
    EXPECT_NEAR(a->bounds.min.x, a_was.min.x + 20, 1e-9);
    EXPECT_NEAR(b->bounds.min.y, b_was.min.y + 20, 1e-9);
    EXPECT_EQ(delegate.codes, (std::vector<std::int32_t>{5, 1, 1}));

    view->undo_step();  // the move
    // Compared exactly, unlike the tolerance used after the drag: undo must bring back the very
    // same numbers.
    EXPECT_EQ(a->bounds.min.x, a_was.min.x);
    EXPECT_EQ(b->bounds.min.y, b_was.min.y);
    view->undo_step();  // the zone
    EXPECT_TRUE(selected_ids(*view).empty());
    // Redo runs forwards again, the zone first and then the move, so both the selection and the
    // shifted squares have to return.
    view->redo_step();
    view->redo_step();
    EXPECT_NEAR(a->bounds.min.x, a_was.min.x + 20, 1e-9);
    EXPECT_EQ(selected_ids(*view), (std::vector<std::string>{"a", "b"}));
}

// The tools run one after the other on one canvas, so each part starts from the view, selection
// and undo list the previous one left. Moving a part changes what the later ones expect.
TEST_F(canvas_fixture, posted_events_drive_the_zoom_pan_circle_lasso_and_handle_tools) {
    // The zoom tool's drag shows the dragged box (square here, as the
    // window), which stays the tool.
    view->set_mouse_mode(mode_zoom);
    send(wxEVT_LEFT_DOWN, 20, 20);
    send(wxEVT_MOTION, 30, 30);
    send(wxEVT_MOTION, 60, 60);
    send(wxEVT_LEFT_UP, 60, 60);
    // The drag from (20, 20) to (60, 60) puts the left edge at 20 and makes the width 60 - 20 =
    // 40.
    EXPECT_NEAR(view->visible_rect.min.x, 20, 1e-9);
    EXPECT_NEAR(view->visible_rect.width(), 40, 1e-9);
    EXPECT_EQ(view->mouse_mode, mode_zoom);
    // The hand: the grabbed point stays under the pointer, then selection.
    view->set_mouse_mode(mode_pan);
    // The pixel is taken before the drag, since panning changes which pixel a world point falls
    // on. The motion and release are then built by hand as fixed pixel offsets from it, 20 right
    // and 10 down, where the world point (40, 40) must end up.
    const wxPoint grab = px(40, 40);
    send(wxEVT_LEFT_DOWN, 40, 40);
    wxMouseEvent motion(wxEVT_MOTION);
    motion.SetPosition(grab + wxPoint(20, 10));
    // A wxMouseEvent built by hand reports no button held, so a drag has to say that the left one
    // is down.
    motion.SetLeftDown(true);
    view->GetEventHandler()->ProcessEvent(motion);
    kel_vector under;
    view->device_to_world_point(kel_vector(grab.x + 20, grab.y + 10, 0), under);
    EXPECT_NEAR(under.x, 40, 1e-9);
    EXPECT_NEAR(under.y, 40, 1e-9);
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(grab + wxPoint(20, 10));
    view->GetEventHandler()->ProcessEvent(up);
    EXPECT_EQ(view->mouse_mode, mode_select);
    // Widens the view again after the zoom and the pan, so that the coordinates used below, up to
    // 90, lie inside it.
    view->zoom_to_rect(kel_bounds({0, 0, 0}, {100, 100, 0}));

    // Circle and lasso zones; each records its selection.
    const std::size_t records = view->get_undo_list().count();
    view->set_mouse_mode(mode_zone_circle);
    send(wxEVT_LEFT_DOWN, 45, 15);
    send(wxEVT_MOTION, 45, 25);
    send(wxEVT_MOTION, 45, 35);
    send(wxEVT_LEFT_UP, 45, 35);
    EXPECT_EQ(selected_ids(*view), std::vector<std::string>{"b"});
    view->set_mouse_mode(mode_zone_free);
    send(wxEVT_LEFT_DOWN, 60, 60);
    for (auto [x, y] : {std::pair{90.0, 60.0}, {90.0, 90.0}, {60.0, 90.0}}) send(wxEVT_MOTION, x, y);
    // Released at (60, 61), one unit away from the press, so the outline does not end exactly on
    // its start and still has to take in "c".
    send(wxEVT_LEFT_UP, 60, 61);
    EXPECT_EQ(selected_ids(*view), std::vector<std::string>{"c"});
    EXPECT_EQ(view->mouse_mode, mode_select);
    EXPECT_GT(view->get_undo_list().count(), records);
    // The lasso replaced "b" by "c" as one gesture, so a single step back gives "b" again.
    view->undo_step();
    EXPECT_EQ(selected_ids(*view), std::vector<std::string>{"b"});

    // A corner handle dragged: the box follows.
    const double corners[4][2] = {{20, 80}, {80, 80}, {80, 20}, {20, 20}};
    // Handle 2 sits at (80, 20) and handle 1 at (80, 80). Dragging handle 2 to (90, 10) must
    // therefore carry handle 1 to x = 90 as well, because the two share the box's right side.
    for (int i = 0; i < 4; ++i) view->corner_handles[i]->set_position(corners[i][0], corners[i][1]);
    view->set_mouse_mode(mode_edit_handles);
    send(wxEVT_LEFT_DOWN, 80, 20);
    send(wxEVT_MOTION, 90, 10);
    send(wxEVT_LEFT_UP, 90, 10);
    EXPECT_NEAR(view->corner_handles[2]->position.x, 90, 1e-9);
    EXPECT_NEAR(view->corner_handles[1]->position.x, 90, 1e-9);
    EXPECT_EQ(delegate.codes, (std::vector<std::int32_t>{3, 17, 6, 7, 18}));
    EXPECT_FALSE(view->HasCapture());
}

TEST_F(canvas_fixture, capture_lost_in_the_middle_of_a_zone) {
    send(wxEVT_LEFT_DOWN, 5, 5);
    send(wxEVT_MOTION, 55, 25);
    ASSERT_TRUE(view->HasCapture());
    // Another window takes the pointer, as a message box does.
    view->ReleaseMouse();
    wxMouseCaptureLostEvent lost(view->GetId());
    lost.SetEventObject(view);
    view->GetEventHandler()->ProcessEvent(lost);
    EXPECT_EQ(view->mouse_mode, mode_select);
    EXPECT_TRUE(view->overlay().empty());
    // A late release must not finish the abandoned zone. The box from (5, 5) to (55, 25) would
    // otherwise have selected "a" and "b" and reported a code.
    send(wxEVT_LEFT_UP, 55, 25);
    EXPECT_TRUE(selected_ids(*view).empty());
    EXPECT_TRUE(delegate.codes.empty());
}

TEST_F(canvas_fixture, wheel_event_zooms_in_around_the_pointer) {
    const double width = view->visible_rect.width();
    wxMouseEvent wheel(wxEVT_MOUSEWHEEL);
    wheel.SetPosition(px(30, 30));
    // Rotation divided by delta gives the notches, 120 / 120 = 1, and one notch divides the
    // visible width by 1.2.
    wheel.m_wheelRotation = 120;
    wheel.m_wheelDelta = 120;
    wheel.m_wheelAxis = wxMOUSE_WHEEL_VERTICAL;
    view->GetEventHandler()->ProcessEvent(wheel);
    EXPECT_NEAR(view->visible_rect.width(), width / 1.2, 1e-9);
    EXPECT_EQ(delegate.codes, std::vector<std::int32_t>{3});
}

TEST_F(canvas_fixture, point_dialog_refuses_an_empty_identifier_then_adds_points) {
    language english("en");
    kel_wxdom_click_delegate* dialog = view->click_delegate_dialog;
    std::vector<std::string> messages;
    dialog->message_hook = [&](const wxString& m) { messages.push_back(text_of(m)); };
    // Hands the event straight to the button's handler, from where it can propagate to the dialog.
    // The handling is over when this returns, so the next line can check the result at once.
    auto press_button = [dialog](int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        event.SetEventObject(dialog->FindWindow(id));
        dialog->FindWindow(id)->GetEventHandler()->ProcessEvent(event);
    };
    view->set_mouse_mode(mode_pick_point);

    // Empty identifier: refused with the message, the dialog stays; then
    // "OK and add a new point" keeps the tool.
    wxTheApp->CallAfter([&] {
        EXPECT_EQ(text_of(dialog->x_text->GetLabel()), "30");
        press_button(kel_wxdom_click_delegate::id_new_point);
        EXPECT_TRUE(dialog->IsModal());
        dialog->identifier_field->SetValue("p1");
        dialog->name_field->SetValue("First");
        press_button(kel_wxdom_click_delegate::id_new_point);
    });
    // This call returns once the modal dialog has closed. The answers therefore have to be queued
    // before it, and they run inside the dialog's own event loop.
    click(30, 60);
    EXPECT_EQ(messages, std::vector<std::string>{"You must specify an identifier"});
    // One entry for two presses: the empty identifier was turned down before the delegate was
    // asked.
    EXPECT_EQ(delegate.asked_ids, std::vector<std::string>{"p1"});
    EXPECT_EQ(view->mouse_mode, mode_pick_point);
    // An accepted point is put to accept_action but not yet reported. The single code arrives when
    // the tool ends, further down.
    EXPECT_TRUE(delegate.codes.empty());
    ASSERT_NE(view->temporary_layer, nullptr);
    EXPECT_EQ(view->temporary_layer->objects->count(), 1u);

    // Refused by the delegate, then Cancel: the tool ends.
    delegate.accept = false;
    wxTheApp->CallAfter([&] {
        dialog->identifier_field->SetValue("p1");
        press_button(wxID_OK);
        EXPECT_TRUE(dialog->IsModal());
        dialog->EndModal(wxID_CANCEL);
    });
    click(70, 20);
    EXPECT_EQ(delegate.asked_ids, (std::vector<std::string>{"p1", "p1"}));
    EXPECT_EQ(delegate.codes, std::vector<std::int32_t>{16});
    EXPECT_EQ(view->mouse_mode, mode_select);
    EXPECT_EQ(view->temporary_layer, nullptr);
    // The refused confirmation stored what was typed (no name this time).
    EXPECT_STREQ(dialog->identifier.get_utf8(), "p1");
    // "First" was typed at the previous opening and the name field was left alone this time, so an
    // empty name shows that the dialog does not carry old input over.
    EXPECT_EQ(dialog->name.length(), 0u);
}

TEST_F(canvas_fixture, new_scale_dialog_keeps_the_ratio_refuses_a_flat_box_and_rescales_undoably) {
    language english("en");
    std::vector<std::string> messages;
    view->new_scale_hook = [&](wxDialog& d) {
        auto& dialog = static_cast<kel_wxdom_new_scale&>(d);
        dialog.message_hook = [&](const wxString& m) { messages.push_back(text_of(m)); };
        EXPECT_EQ(text_of(dialog.GetTitle()), "Coordinates of the points");
        // The ratio is height over width of the picked box, here (50 - 10) / (50 - 10) = 1.
        EXPECT_DOUBLE_EQ(dialog.ratio, 1.0);
        // Queued, so the fields are filled and OK is pressed once the modal loop is running. The
        // dialog is still open then, which keeps the captured reference valid.
        wxTheApp->CallAfter([&dialog] {
            auto ok = [&dialog] {
                wxCommandEvent event(wxEVT_BUTTON, wxID_OK);
                event.SetEventObject(dialog.FindWindow(wxID_OK));
                dialog.FindWindow(wxID_OK)->GetEventHandler()->ProcessEvent(event);
            };
            // A second point on the first's x: refused.
            dialog.first_x_field->SetValue("0");
            dialog.first_y_field->SetValue("0");
            dialog.second_x_field->SetValue("0");
            ok();
            EXPECT_TRUE(dialog.IsModal());
            // The second y is not typed. It follows from the ratio: 0 + (80 - 0) * 1 = 80.
            dialog.second_x_field->SetValue("80");
            ok();
        });
    };
    view->set_mouse_mode(mode_new_scale);
    click(10, 10);
    click(50, 50);
    EXPECT_EQ(messages, std::vector<std::string>{"The new points must span a box of positive width and height."});
    // (10,10)-(50,50) onto (0,0)-(80,80): times 2.
    EXPECT_NEAR(b->bounds.min.x, 60, 1e-9);
    EXPECT_NEAR(c->bounds.max.y, 140, 1e-9);
    EXPECT_EQ(delegate.codes, std::vector<std::int32_t>{19});
    EXPECT_EQ(view->mouse_mode, mode_select);
    view->undo_step();
    EXPECT_NEAR(b->bounds.min.x, 40, 1e-9);
    EXPECT_NEAR(c->bounds.max.y, 80, 1e-9);
}

TEST(new_scale_dialog, second_point_follows_the_ratio_on_either_axis) {
    kel_wxdom_new_scale dialog(nullptr, kel_wxdom_new_scale::id_dialog, "uid_wxdom_newscale");
    dialog.set_points({200, 100, 0}, {0, 0, 0});  // picked right to left
    // 100 / 200, positive although the second point lies left of and below the first.
    EXPECT_DOUBLE_EQ(dialog.ratio, 0.5);
    dialog.first_x_field->SetValue("10");
    dialog.first_y_field->SetValue("10");
    dialog.second_x_field->SetValue("410");
    kel_vector p, q;
    dialog.get_points(p, q);
    EXPECT_DOUBLE_EQ(q.x, 410);
    // Going by x, the second y is 10 + (410 - 10) * 0.5 = 210.
    EXPECT_DOUBLE_EQ(q.y, 210);
    dialog.axis_choice->SetSelection(1);
    wxCommandEvent choose(wxEVT_RADIOBOX, 4100);
    // wxRadioBox::SetSelection sends no event, so the handler is called directly to switch the
    // editable field.
    dialog.on_axis_choice(choose);
    EXPECT_FALSE(dialog.second_x_field->IsEnabled());
    EXPECT_TRUE(dialog.second_y_field->IsEnabled());
    dialog.second_y_field->SetValue("60");
    dialog.get_points(p, q);
    // Going by y the ratio divides instead: 10 + (60 - 10) / 0.5 = 110.
    EXPECT_DOUBLE_EQ(q.x, 110);
}

TEST(label_walk, dialogs_open_translated_in_each_language) {
    const std::tuple<const char*, const char*, const char*, const char*> table[] = {
        {"en", "Add a point", "Identifier :", "Coordinates of the points"},
        {"fr", "Ajouter un point", "Identifiant :", "Coordonnées des points"},
        {"pt", "Adicionar um ponto", "Identificador :", "Coordenadas dos pontos"},
    };
    for (const auto& [code, title, id_label, scale_title] : table) {
        // Set before the dialogs are built, as their labels are expected to be translated by the
        // time the constructors return.
        language lang(code);
        kel_wxdom_click_delegate point(nullptr, kel_wxdom_click_delegate::id_dialog, "uid_wxdomcd_dial");
        EXPECT_EQ(text_of(point.GetTitle()), title) << code;
        EXPECT_EQ(text_of(point.FindWindow(4105)->GetLabel()), id_label) << code;
        // rfind with position 0 looks at the start of the text alone, so a result of 0 means
        // "begins with".
        EXPECT_EQ(text_of(point.FindWindow(4110)->GetLabel()).rfind("OK", 0), 0u) << code;
        kel_wxdom_new_scale scale(nullptr, kel_wxdom_new_scale::id_dialog, "uid_wxdom_newscale");
        EXPECT_EQ(text_of(scale.GetTitle()), scale_title) << code;
        // No control keeps a key the catalogue has a text for.
        for (wxWindow* child : point.GetChildren()) EXPECT_NE(text_of(child->GetLabel()).rfind("uid_", 0), 0u);
    }
}

TEST(label_walk, keys_pages_items_and_menus) {
    language english("en");
    auto* frame = new wxFrame(nullptr, wxID_ANY, "uid_cancel");
    auto* bar = new wxMenuBar;
    auto* file = new wxMenu;
    file->Append(wxID_SAVE, "menu_file_save");
    file->AppendSeparator();
    auto* sub = new wxMenu;
    sub->Append(wxID_COPY, "menu_edit_copy");
    // The prefixes are matched with their case, so this submenu title is not a key and does not
    // enter the count below. The same goes for "UID_cancel".
    file->AppendSubMenu(sub, "MENU_file");
    bar->Append(file, "menu_file");
    frame->SetMenuBar(bar);
    auto* panel = new wxPanel(frame);
    new wxStaticText(panel, wxID_ANY, "uid_cancel");
    auto* upper = new wxStaticText(panel, wxID_ANY, "UID_cancel");
    // Has the prefix but no text in the catalogue: it is counted and keeps its label, which is why
    // a second walk still returns 1.
    auto* bare = new wxStaticText(panel, wxID_ANY, "uid_");
    auto* book = new wxNotebook(panel, wxID_ANY);
    book->AddPage(new wxPanel(book), "uid_cancel");
    const wxString items[] = {"uid_cancel", "x"};
    auto* radio = new wxRadioBox(panel, wxID_ANY, "uid_cancel", wxDefaultPosition, wxDefaultSize, 2, items);
    // Same items as the radio box, but the walk leaves the entries of a wxChoice alone.
    auto* choice = new wxChoice(panel, wxID_ANY, wxDefaultPosition, wxDefaultSize, 2, items);

    // Title, menu title, 2 menu items, static text, "uid_" itself, page,
    // radio item and radio label.
    EXPECT_EQ(kel_wxwin_translate_labels(frame), 9);
    EXPECT_EQ(text_of(frame->GetTitle()), "Cancel");
    EXPECT_EQ(text_of(bar->GetMenuLabel(0)), "File");
    // The translated text brings its accelerator along; wxWidgets splits a menu label at the tab.
    EXPECT_EQ(text_of(file->FindItem(wxID_SAVE)->GetItemLabel()), "Save\tCtrl-S");
    EXPECT_EQ(text_of(sub->FindItem(wxID_COPY)->GetItemLabel()), "Copy\tCtrl-C");
    EXPECT_EQ(text_of(upper->GetLabel()), "UID_cancel");
    EXPECT_EQ(text_of(bare->GetLabel()), "uid_");
    EXPECT_EQ(text_of(book->GetPageText(0)), "Cancel");
    EXPECT_EQ(text_of(radio->GetString(0)), "Cancel");
    EXPECT_EQ(text_of(choice->GetString(0)), "uid_cancel");
    // Again: only the key without a text is counted.
    EXPECT_EQ(kel_wxwin_translate_labels(frame), 1);
    EXPECT_EQ(kel_wxwin_translate_labels(nullptr), 0);

    kel_hash_counter rule(8);
    const std::int32_t on = 7001, off = 7002, twice = 7003;
    new wxButton(panel, on, "a");
    auto* second = new wxButton(panel, off, "b");
    auto* third = new wxButton(panel, twice, "c");
    panel->FindWindow(on)->Disable();
    // The key is the raw bytes of the id, so the width of its type is part of the key. A sum of 1
    // enables, -1 disables, and the id added twice reaches 2 with its button still enabled. The
    // call returns 2 for these three ids.
    rule.add(&on, sizeof on, 1);
    rule.add(&off, sizeof off, -1);
    rule.add(&twice, sizeof twice, 1);
    rule.add(&twice, sizeof twice, 1);
    EXPECT_EQ(kel_wxwin_apply_enable_rule(frame, &rule), 2);
    EXPECT_TRUE(panel->FindWindow(on)->IsEnabled());
    EXPECT_FALSE(second->IsEnabled());
    EXPECT_TRUE(third->IsEnabled());

    EXPECT_EQ(kel_wxwin_find_top_level_parent(radio), frame);
    EXPECT_EQ(kel_wxwin_find_root_frame(radio), frame);
    EXPECT_EQ(kel_wxwin_find_root_frame(nullptr), nullptr);
    // The frame owns its menu bar, panel and controls, so this one call releases everything made
    // above. Top-level windows go through Destroy instead of delete, because events may still be
    // pending for them.
    frame->Destroy();
}

}  // namespace

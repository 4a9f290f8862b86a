// The panels of the melting modules over a module diagram whose worker
// computes: a quantization of a row of five cells, one per class, feeds the
// isolines; five labelled squares feed a melt. The isolines panel shows the five classes in both
// grids; copy, names typed, automatic attributes unticked and Apply rename
// the zones without melting again; an empty identifier is refused. In the
// melt panel "Infinite precision" greys the precision row.
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/checkbox.h>
#include <wx/grid.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include <string>
#include <vector>

// First: its view helpers call utf8 before the family's tests declare theirs.
#include "tests/widgets/gui_support.h"

#include "base/text/messages.h"
#include "engine/factory/module_factory.h"
#include "engine/gui/module_diagram.h"
#include "engine/gui/module_icon.h"
#include "modules/spatial/melt/mod_groupsurf.h"
#include "modules/spatial/melt/mod_isolin.h"
#include "modules/spatial/melt/param_melt.h"
#include "modules/spatial/spatial_modules.h"
#include "tests/engine/gui/shown_diagram.h"
#include "tests/modules/spatial/melt_parents.h"

namespace param_melt_gui_test {

using widgets_test::pointer;
using widgets_test::settle;
using widgets_test::settle_until;

// Five cells in a row, classes 1 to 5, as a quantization gives them.
class five_classes : public melt_parents::classified_source {
public:
    // Cell c spans x from c to c + 1 and has class c + 1, so c = 2 covers 2 to 3 with class 3.
    // Neighbouring cells share a side.
    explicit five_classes(dg_mod_group* group) : classified_source(group, false) {
        for (int c = 0; c < 5; ++c) {
            shapes.push_back({"c" + std::to_string(c), melt_parents::kind::rect, {double(c), 0, c + 1.0, 1}, {}});
            classes.push_back(c + 1);
        }
        // One value more than there are classes: six for five.
        thresholds = {0, 1, 2, 3, 4, 5};
    }
};

// Five squares in a row, each its own labelled class.
class five_labels : public melt_parents::classified_source {
public:
    explicit five_labels(dg_mod_group* group) : classified_source(group, true) {
        for (int c = 0; c < 5; ++c) {
            // The x positions are 0, 2, 4, 6 and 8, a step of two per class.
            shapes.push_back(melt_parents::square("s" + std::to_string(c), 2.0 * c, 0));
            classes.push_back(c + 1);
            // Identifier and name go in as one string, "1-Zone 1" for c = 0; the melt panel is
            // later expected to show "1" and "Zone 1" in separate columns.
            names.push_back(std::to_string(c + 1) + "-Zone " + std::to_string(c + 1));
        }
    }
};

// Message boxes answered OK, their texts noted.
class message_boxes : public wxModalDialogHook {
public:
    // The hook works only while the object lives, so a test declares it in a block around the
    // action that raises the box.
    message_boxes() { Register(); }
    ~message_boxes() override { Unregister(); }
    std::vector<std::string> texts;

protected:
    // Any result but wxID_NONE makes wxWidgets skip showing the dialog and hand that result to the
    // caller, so no modal loop blocks the test. A dialog of another kind fails the test and is
    // cancelled.
    int Enter(wxDialog* dialog) override {
        if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
            texts.push_back(box->GetMessage().utf8_string());
            return wxID_OK;
        }
        ADD_FAILURE() << "an unexpected dialog";
        return wxID_CANCEL;
    }
    void Exit(wxDialog*) override {}
};

std::vector<std::string> column(wxGrid* grid, int c) {
    std::vector<std::string> out;
    for (int r = 0; r < grid->GetNumberRows(); ++r) out.push_back(grid->GetCellValue(r, c).utf8_string());
    return out;
}

// A non-null frame means a panel is open and TearDown must destroy it. A test that closes the
// panel itself has to null the pointer, or the window would be destroyed twice.
struct melt_panels : ::testing::Test {
    tq_mod_builder builder;
    diagram_window::shown_diagram diagram;
    dg_diagicon* isolin_icon = nullptr;
    dg_diagicon* melt_icon = nullptr;
    dg_param* frame = nullptr;

    // Types are registered before the diagram is shown and icons are added, and connections come
    // last. The wait lets the worker finish, so each test starts with both modules computed.
    void SetUp() override {
        ASSERT_TRUE(
            builder.register_module(dg_family::processing, dg_module_type::quantization, tq_make_module<five_classes>));
        ASSERT_TRUE(builder.register_module(dg_family::data, dg_module_type::none, tq_make_module<five_labels>));
        ASSERT_TRUE(tq_register_spatial_modules(builder));
        // The diagram starts at x = 700, while open() puts the panel at (20, 20), to keep the two
        // windows apart for the real pointer clicks.
        ASSERT_NO_FATAL_FAILURE(diagram.show(builder, wxPoint(700, 0), wxSize(500, 240)));
        dg_diagicon* classes = diagram.add(dg_family::processing, dg_module_type::quantization, 30, 80);
        isolin_icon = diagram.add(dg_family::processing, dg_module_type::isolines, 230, 30);
        dg_diagicon* labels = diagram.add(dg_family::data, dg_module_type::none, 30, 180);
        melt_icon = diagram.add(dg_family::processing, dg_module_type::surface_grouping, 230, 130);
        ASSERT_TRUE(classes && isolin_icon && labels && melt_icon);
        ASSERT_TRUE(classes->connect_to(isolin_icon) && labels->connect_to(melt_icon));
        ASSERT_TRUE(diagram.wait());
        ASSERT_TRUE(isolin()->is_done());
        ASSERT_TRUE(melt_icon->module()->is_done());
    }
    void TearDown() override {
        if (frame) frame->Destroy();
        diagram.close();
        // Destroy() on a top-level window is deferred by wxWidgets; handling events here lets the
        // deletion happen before the next test.
        settle(30);
    }
    tq_mod_isolin* isolin() const { return static_cast<tq_mod_isolin*>(isolin_icon->module()); }
    template <class H>
    H* open(dg_diagicon* icon) {
        // EXPECT with a null return, since ASSERT can't be used in a function that returns a
        // value. Null also comes back when the panel is missing or its handler isn't an H, so
        // callers check it.
        frame = icon->open_parameters();
        EXPECT_NE(frame, nullptr);
        if (!frame) return nullptr;
        frame->SetPosition(wxPoint(20, 20));
        settle(250);
        return frame->panel ? dynamic_cast<H*>(frame->panel->handler.get()) : nullptr;
    }
    // Apply pressed; true when the worker is idle again with the module done.
    bool apply(tq_mod_gen* module) {
        pointer p;
        wxWindow* button = frame->FindWindow(dg_param_id_apply);
        EXPECT_NE(button, nullptr);
        if (!button) return false;
        p.click(button, wxPoint(6, 6));
        // The module is already done from its earlier computation, so without this pause the
        // condition below could hold before the click has been handled.
        settle(100);
        return settle_until([&] { return diagram.handler->worker_idle() && module->is_done(); }, 20000);
    }
};

TEST_F(melt_panels, IsolinesRenamedWithoutMeltingAgainAndMeltPrecisionGreyed) {
    auto* h = open<tq_paramh_isolin>(isolin_icon);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(widgets_test::label_faults(frame->panel).empty())
        << ::testing::PrintToString(widgets_test::label_faults(frame->panel));
    EXPECT_EQ(column(h->auto_grid, 0), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(h->user_grid->GetNumberRows(), 5);
    EXPECT_TRUE(h->is_auto->GetValue());
    EXPECT_FALSE(h->user_grid->IsEnabled());
    EXPECT_FALSE(h->copy->IsEnabled());
    EXPECT_EQ(h->incidents->GetValue().utf8_string(), kel_message_utf8("groupsurf_good") + "\n");

    pointer p;
    p.click(h->is_auto, wxPoint(8, 8));
    ASSERT_TRUE(settle_until([&] { return h->copy->IsEnabled() && h->user_grid->IsEnabled(); }));
    EXPECT_FALSE(h->is_auto->GetValue());
    p.click(h->copy, wxPoint(8, 8));
    // The last row's identifier is awaited so that the copy is through before cells are typed
    // over.
    ASSERT_TRUE(settle_until([&] { return h->user_grid->GetCellValue(4, 0) == "5"; }));
    // Column 0 holds identifiers and column 1 names: row 0 changes only its name, row 4 only its
    // identifier.
    h->user_grid->SetCellValue(0, 1, "Low");
    h->user_grid->SetCellValue(4, 0, "Top");
    // The addresses are only compared, never followed: equal lists after Apply mean the same
    // objects in the same order.
    std::vector<const kel_vect_object*> before;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(isolin()->get_output_map()))
        before.push_back(o);
    ASSERT_TRUE(apply(isolin()));
    std::vector<const kel_vect_object*> after;
    std::vector<std::string> labels;
    for (const kel_vect_object* o : kel_list_view<const kel_vect_object>(isolin()->get_output_map())) {
        after.push_back(o);
        // An empty name leaves a trailing slash, as in "2/".
        labels.push_back(melt_parents::id_of(*o) + "/" + melt_parents::name_of(*o));
    }
    EXPECT_EQ(after, before);  // renamed, not melted again
    EXPECT_EQ(labels, (std::vector<std::string>{"1/Low", "2/", "3/", "4/", "Top/"}));

    // An empty identifier: refused, nothing applied.
    h->user_grid->SetCellValue(2, 0, "");
    {
        message_boxes boxes;
        wxWindow* button = frame->FindWindow(dg_param_id_apply);
        ASSERT_NE(button, nullptr);
        // Clicked directly, as apply() waits for a finished module, which this one already is; the
        // message is the sign of the refusal.
        p.click(button, wxPoint(6, 6));
        ASSERT_TRUE(settle_until([&] { return !boxes.texts.empty(); }));
        EXPECT_EQ(boxes.texts, std::vector<std::string>{kel_message_utf8("id_not_valid")});
    }
    settle(100);
    // The third identifier is still "3" from the last accepted Apply, not the emptied cell.
    EXPECT_EQ(isolin()->strings.user_ids, (std::vector<std::string>{"1", "2", "3", "4", "Top"}));
    widgets_test::screenshot("isolines_panel");
    frame->Destroy();
    // open() reuses this pointer for the melt panel.
    frame = nullptr;
    settle(60);

    // The melt: exact melting greys the precision row.
    auto* m = open<tq_paramh_groupsurf>(melt_icon);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(column(m->auto_grid, 0), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(column(m->auto_grid, 1), (std::vector<std::string>{"Zone 1", "Zone 2", "Zone 3", "Zone 4", "Zone 5"}));
    EXPECT_EQ(m->user_grid->GetNumberRows(), 5);
    EXPECT_EQ(m->precision->GetValue(), "10");
    const auto precision_row_enabled = [&] {
        return frame->FindWindow(tq_melt_id_precision_label)->IsEnabled() &&
               frame->FindWindow(tq_melt_id_precision_exp)->IsEnabled() && m->precision->IsEnabled();
    };
    EXPECT_TRUE(m->infinite_std->GetValue());
    EXPECT_FALSE(frame->FindWindow(tq_melt_id_precision)->IsEnabled());
    // The box starts ticked, so the first click enables the row and the second greys it again.
    p.click(m->infinite_std, wxPoint(8, 8));
    ASSERT_TRUE(settle_until(precision_row_enabled));
    p.click(m->infinite_std, wxPoint(8, 8));
    // Each of the three windows is tested, because !precision_row_enabled() would already hold
    // with just one of them greyed.
    ASSERT_TRUE(settle_until([&] {
        return !frame->FindWindow(tq_melt_id_precision_label)->IsEnabled() &&
               !frame->FindWindow(tq_melt_id_precision_exp)->IsEnabled() && !m->precision->IsEnabled();
    }));
    widgets_test::screenshot("melt_panel");
}

}  // namespace param_melt_gui_test

// The in-place rename of a label (the field's box, Enter, Escape, loss of
// focus, a refused rename) and the keyboard commands (Delete, Backspace,
// Ctrl+X, A, C, V) with the hooks they call, in order.
#include <gtest/gtest.h>
#include <wx/frame.h>

#include "catalogue/local.h"
#include "tests/engine/gui/diagram_test_support.h"

namespace diagram_rename_keys_gui_test {

namespace {

using namespace diagram_test;

// The label of an icon at (x, y) lies under its picture, from y + 28.
wxPoint label_of(const kel_wxdiagicon* icon) {
    // The point is the middle of the label box across and 3 below its top, in diagram coordinates.
    // A test that scrolls must subtract the offset itself before clicking. The cast applies to the
    // sum, so edges at 40 and 75.6 give 115 / 2 = 57.
    return wxPoint(static_cast<int>(icon->label_box.min.x + icon->label_box.max.x) / 2,
                   static_cast<int>(icon->label_box.min.y) + 3);
}

// Hands the key straight to the field's event handler, so it is handled before this returns and
// does not depend on which window has the keyboard focus.
void key_in_editor(kel_wxdiagedit* editor, int code) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = code;
    event.SetEventObject(editor);
    editor->GetEventHandler()->ProcessEvent(event);
}

// Hiding the field moves the focus away from it, which commits.
void lose_focus(kel_wxdiagedit* editor) {
    // The end of the edit is seen by edited_icon going back to null. The wait gives up at its
    // limit without failing, so the expectation after it is what reports an edit that never ended.
    settle_until([editor] { return editor->edited_icon == nullptr; }, 2000);
    EXPECT_EQ(editor->edited_icon, nullptr) << "the field lost the focus";
}

// Two icons with renaming switched on. Tests compare the whole hook trace, so each must start with
// an empty one.
struct rename_fixture : ::testing::Test {
    editor_frame f;
    test_icon* a = nullptr;
    test_icon* b = nullptr;

    void SetUp() override {
        a = f.add("alpha", 40, 40);
        b = f.add("beta", 140, 40);
        f.handler->rename_enabled = true;
        // Adding icons may itself touch the modified state and the trace. Emptying the trace comes
        // last, so nothing from the setup shows up in a test's expected list.
        f.handler->mark_saved();
        f.handler->take_trace();
    }
    kel_wxdiagedit* editor() { return f.handler->editor; }
    // Expects an unscrolled window. It does not check that the field opened, because some tests
    // use it to show that the field stays closed.
    void open_on(test_icon* icon) {
        const wxPoint p = label_of(icon);
        f.click(p.x, p.y);
        settle(30);
    }
};

TEST_F(rename_fixture, ALabelClickOpensTheFieldOverTheLabel) {
    b->set_selected(true);
    open_on(a);
    ASSERT_TRUE(editor()->IsShown());
    EXPECT_EQ(editor()->edited_icon, a);
    EXPECT_EQ(editor()->GetValue(), "alpha");
    long from = 0, to = 0;
    editor()->GetSelection(&from, &to);
    EXPECT_EQ(from, 0);
    EXPECT_EQ(to, 5) << "the whole text is selected";
    EXPECT_EQ(f.selection(), "") << "the click deselected";
    // The label box grown by 5, at least 50 wide, at the label's own top.
    kel_bounds box = a->label_box;
    // Works on a copy, since inflating changes the box and the icon's own label box is still
    // needed for the top edge. A grown box 38 wide would give a field of 50, one 64 wide a field
    // of 64.
    box.inflate_2d(5);
    const int width = std::max(static_cast<int>(box.width()), 50);
    const wxRect placed = editor()->GetRect();
    EXPECT_EQ(placed.x, static_cast<int>(box.min.x));
    EXPECT_EQ(placed.y, static_cast<int>(a->label_box.min.y));
    EXPECT_EQ(placed.width, width);
    EXPECT_EQ(placed.height, static_cast<int>(box.height()));
    // Opening the field asks the icon once; a commit with a changed text asks again, as the Enter
    // test shows.
    EXPECT_EQ(f.handler->take_trace(), (trace_list{"can_rename alpha"}));
}

TEST_F(rename_fixture, TheFieldStaysInsideTheAreaAndFollowsTheScroll) {
    // A long label against the left edge: the box is pushed right to 0;
    // the window shows the diagram from (10, 0).
    test_icon* edge = f.add("a rather long label", 0, 200);
    f.handler->scroll_x = 10;
    kel_bounds box = edge->label_box;
    box.inflate_2d(5);
    // Both conditions are needed for the checks below: the grown box must cross the left edge to
    // be pushed, and must be wider than 50 so that the minimum width plays no part.
    ASSERT_LT(box.min.x, 0);
    ASSERT_GT(box.width(), 50);
    const wxPoint p = label_of(edge);
    // The label's diagram point appears 10 further left in the scrolled window.
    f.click(p.x - 10, p.y);
    ASSERT_EQ(editor()->edited_icon, edge);
    // The push to 0 happens in diagram coordinates and the scroll is subtracted afterwards, so the
    // field starts at -10 in the window, not at 0.
    EXPECT_EQ(editor()->GetRect().x, 0 - 10);
    EXPECT_EQ(editor()->GetRect().width, static_cast<int>(box.width()));
    EXPECT_EQ(editor()->GetRect().y, static_cast<int>(edge->label_box.min.y));
}

TEST_F(rename_fixture, EnterCommitsTheNewName) {
    open_on(a);
    editor()->ChangeValue("gamma");
    key_in_editor(editor(), WXK_RETURN);
    settle(30);
    lose_focus(editor());
    EXPECT_FALSE(editor()->IsShown());
    EXPECT_EQ(a->name(), "gamma");
    EXPECT_EQ(editor()->edited_icon, nullptr);
    EXPECT_EQ(editor()->GetValue(), "");
    // The first question comes from opening the field, the second from the commit. The label hook
    // already sees the new name, and the modified mark follows it.
    EXPECT_EQ(f.handler->take_trace(),
              (trace_list{"can_rename alpha", "can_rename alpha", "on_label_changed gamma", "modified"}));
    EXPECT_TRUE(f.handler->modified);
    // The label was laid out again around its new width.
    EXPECT_DOUBLE_EQ(a->label_box.min.x, a->label_position.x - 3);
}

TEST_F(rename_fixture, KeypadEnterWithTheSameTextChangesNothing) {
    open_on(a);
    key_in_editor(editor(), WXK_NUMPAD_ENTER);
    settle(30);
    lose_focus(editor());
    EXPECT_EQ(a->name(), "alpha");
    // Only the question from opening is there: an unchanged text ends the edit without asking the
    // icon again or calling the label hook.
    EXPECT_EQ(f.handler->take_trace(), (trace_list{"can_rename alpha"}));
    EXPECT_FALSE(f.handler->modified);
    EXPECT_TRUE(f.handler->untouched);
}

TEST_F(rename_fixture, EscapePutsTheLabelBack) {
    open_on(a);
    editor()->ChangeValue("discarded");
    key_in_editor(editor(), WXK_ESCAPE);
    settle(30);
    lose_focus(editor());
    EXPECT_FALSE(editor()->IsShown());
    EXPECT_EQ(a->name(), "alpha");
    // The field loses the focus here too, yet the typed text is dropped: no second question and no
    // label hook.
    EXPECT_EQ(f.handler->take_trace(), (trace_list{"can_rename alpha"}));
    EXPECT_FALSE(f.handler->modified);
}

TEST_F(rename_fixture, APressElsewhereCommitsThroughTheLossOfFocus) {
    open_on(a);
    editor()->ChangeValue("delta");
    // A press hides the field; the focus goes back to the window.
    f.left_down(300, 250);
    // Waiting between press and release shows that the press alone commits.
    lose_focus(editor());
    f.left_up(300, 250);
    EXPECT_EQ(a->name(), "delta");
    EXPECT_FALSE(editor()->IsShown());
    EXPECT_TRUE(f.handler->modified);
}

TEST_F(rename_fixture, ARefusedRenameSaysWhyAndKeepsTheLabel) {
    // Must exist before the click: the refusal shows a message box, which this answers and records
    // so the test does not wait for a user.
    answering_hook answer(wxID_OK);
    a->renamable = false;
    open_on(a);
    EXPECT_FALSE(editor()->IsShown());
    EXPECT_EQ(editor()->edited_icon, nullptr);
    ASSERT_EQ(answer.messages.size(), 1u);
    EXPECT_EQ(answer.messages[0], text_of(kel_local::current.load()->get_text("wxdiag_cannotrename")));
    // Checks the catalogue's wording itself, since the comparison above would also hold if both
    // sides lacked the real text.
    EXPECT_NE(answer.messages[0].find("automatic module name"), std::string::npos);
    EXPECT_EQ(answer.captions[0], "Message");
    EXPECT_EQ(f.handler->take_trace(), (trace_list{"can_rename alpha"}));

    // Refused when the edit is committed: the field was opened while the
    // icon still allowed it.
    a->renamable = true;
    open_on(a);
    // Permission is withdrawn only once the field is open, so the refusal comes from the commit's
    // own question.
    a->renamable = false;
    editor()->ChangeValue("epsilon");
    key_in_editor(editor(), WXK_RETURN);
    lose_focus(editor());
    EXPECT_EQ(a->name(), "alpha");
    EXPECT_EQ(f.handler->take_trace(), (trace_list{"can_rename alpha", "can_rename alpha"}));
    EXPECT_FALSE(f.handler->modified);
}

TEST_F(rename_fixture, ALabelClickOnlyDeselectsWhenRenamingIsOffOrNamesAreHidden) {
    f.handler->rename_enabled = false;
    b->set_selected(true);
    open_on(a);
    EXPECT_FALSE(editor()->IsShown());
    EXPECT_EQ(f.selection(), "");
    f.handler->rename_enabled = true;
    f.handler->show_names = false;
    open_on(a);
    EXPECT_FALSE(editor()->IsShown());
    // With either setting off, the icon is not even asked whether it can be renamed.
    EXPECT_EQ(f.handler->take_trace(), trace_list{});
}

// ==================================================================== keys

// A frame that says when it is gone, shown as a window of an icon.
class pane : public wxFrame {
public:
    // The pane registers itself with the icon and holds plain pointers. Icon and flag must both
    // still exist when its destructor runs.
    pane(test_icon* icon, bool* gone) : wxFrame(nullptr, wxID_ANY, "pane"), icon_(icon), gone_(gone) {
        icon->add_window(this);
    }
    ~pane() override {
        icon_->remove_window(this);
        *gone_ = true;
    }

private:
    test_icon* icon_;
    bool* gone_;
};

// The selection covers both ways an arrow can go: a>b and b>c are unselected but touch the
// selected b, while c>d is selected itself.
struct keys_fixture : ::testing::Test {
    editor_frame f;
    test_icon *a = nullptr, *b = nullptr, *c = nullptr, *d = nullptr;

    // a -> b -> c -> d; b and the arrow c>d selected.
    void SetUp() override {
        a = f.add("a", 20, 20);
        b = f.add("b", 100, 20);
        c = f.add("c", 180, 20);
        d = f.add("d", 260, 20);
        ASSERT_TRUE(a->link_to(b));
        ASSERT_TRUE(b->link_to(c));
        ASSERT_TRUE(c->link_to(d));
        b->set_selected(true);
        c->arrow_to(d)->set_selected(true);
        f.handler->mark_saved();
        f.handler->take_trace();
    }
};

TEST_F(keys_fixture, DeleteAndBackspaceDeleteTheSelectionInOrder) {
    for (int code : {WXK_DELETE, WXK_BACK}) {
        SCOPED_TRACE(code);
        // Deleting uses up the diagram, so each key gets a fresh editor with the fixture's layout.
        editor_frame g;
        test_icon* ga = g.add("a", 20, 20);
        test_icon* gb = g.add("b", 100, 20);
        test_icon* gc = g.add("c", 180, 20);
        test_icon* gd = g.add("d", 260, 20);
        ASSERT_TRUE(ga->link_to(gb));
        ASSERT_TRUE(gb->link_to(gc));
        ASSERT_TRUE(gc->link_to(gd));
        gb->set_selected(true);
        gc->arrow_to(gd)->set_selected(true);
        bool pane_gone = false;
        new pane(gb, &pane_gone);
        g.handler->mark_saved();
        g.handler->take_trace();
        g.key(code);
        // Permission is asked before anything changes. Then b loses its outgoing arrow, its
        // incoming one and finally itself, each followed by a modified mark. The selected arrow
        // comes next, and the closing hook runs once at the end.
        EXPECT_EQ(g.handler->take_trace(),
                  (trace_list{"can_delete_selection", "can_delete b", "before_delete b", "on_disconnected b>c",
                              "modified", "on_disconnected a>b", "modified", "modified", "on_disconnected c>d",
                              "modified", "after_delete_selection"}));
        EXPECT_EQ(g.positions(), "a@20,20 c@180,20 d@260,20");
        EXPECT_EQ(g.arrows(), "");
        // wxWidgets may delete a closed frame only once events are processed, so the flag is read
        // after a pause.
        settle(30);
        EXPECT_TRUE(pane_gone) << "the deleted icon's windows are closed";
        EXPECT_TRUE(g.handler->modified);
    }
}

TEST_F(keys_fixture, CtrlXCopiesTheSelectedIconsFirst) {
    c->set_selected(true);
    f.key('X', true);
    const trace_list hooks = f.handler->take_trace();
    // Guards the fixed indexes below. Places 1 and 2 belong to the questions for b and c. The copy
    // must come before the first deletion, while both icons still exist.
    ASSERT_GE(hooks.size(), 6u);
    EXPECT_EQ(hooks[0], "can_delete_selection");
    EXPECT_EQ(hooks[3], "copy_icons b c");
    EXPECT_EQ(hooks[4], "before_delete b");
    EXPECT_EQ(hooks[5], "before_delete c");
    EXPECT_EQ(hooks.back(), "after_delete_selection");
    EXPECT_EQ(f.positions(), "a@20,20 d@260,20");
}

TEST_F(keys_fixture, CtrlXWithOnlyAnArrowCopiesNothing) {
    b->set_selected(false);
    f.key('X', true);
    // Without a selected icon there is no copy hook and no per-icon question, but the arrow is
    // still deleted.
    EXPECT_EQ(f.handler->take_trace(),
              (trace_list{"can_delete_selection", "on_disconnected c>d", "modified", "after_delete_selection"}));
    EXPECT_EQ(f.arrows(), "a>b b>c");
}

TEST_F(keys_fixture, ARefusingIconOrADisabledDeleteKeepsEverything) {
    b->deletable = false;
    f.key(WXK_DELETE);
    // One refusal stops the whole deletion: the selected arrow c>d stays as well, and
    // before_delete is never reached.
    EXPECT_EQ(f.handler->take_trace(), (trace_list{"can_delete_selection", "can_delete b"}));
    b->deletable = true;
    f.handler->delete_enabled = false;
    f.key(WXK_DELETE);
    f.key('X', true);
    // With deleting disabled, neither key reaches the first question, and Ctrl+X does not copy
    // either.
    EXPECT_EQ(f.handler->take_trace(), trace_list{});
    EXPECT_EQ(f.arrows(), "a>b b>c c>d");
    EXPECT_FALSE(f.handler->modified);
}

TEST_F(keys_fixture, CtrlASelectsEveryIconAndCtrlCAndCtrlVCallTheirHooks) {
    f.key('A', true);
    EXPECT_EQ(f.selection(), "a b c c>d d") << "icons selected, arrows as they were";
    f.key('C', true);
    EXPECT_EQ(f.handler->take_trace(), (trace_list{"copy_icons a b c d"}));
    f.handler->deselect_all();
    f.key('C', true);
    EXPECT_EQ(f.handler->take_trace(), trace_list{}) << "nothing to copy";
    f.key('V', true);
    f.handler->paste_enabled = false;
    f.key('V', true);
    // Two presses but one paste: the second came after pasting was disabled.
    EXPECT_EQ(f.handler->take_trace(), (trace_list{"paste"}));
    // Letters without Ctrl do nothing.
    f.key('A');
    f.key('X');
    EXPECT_EQ(f.selection(), "");
    EXPECT_EQ(f.handler->take_trace(), trace_list{});
}

}  // namespace

}  // namespace diagram_rename_keys_gui_test

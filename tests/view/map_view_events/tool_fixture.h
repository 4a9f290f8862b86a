// A headless view driven like the window drives it (pixels of the world
// points, key codes), with the squares a (10,10), b (40,10) and c (70,70)
// of side 10 in a layer named "base", and what the view told its owner,
// asked the user and handed to the clipboard picture and the search.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "catalogue/local.h"
#include "tests/view/view_test_support.h"

namespace view_test {

class recording_delegate : public kel_wxdom_msacdlg {
public:
    void on_mouse_action(kel_map_view*, std::int32_t code) override { codes.push_back(code); }
    std::vector<std::int32_t> codes;
};

class tool_view : public test_view {
public:
    tool_view() { input_enabled = true; }
    using kel_map_view::has_pointer_capture;

    // The initial texts the questions were asked with, in order.
    std::vector<std::string> asked;
    // The object lists handed to the clipboard picture, as signatures.
    std::vector<std::vector<std::string>> pictures;
    int searches = 0;
    // The answer of the new-scale question (refused unless set) and the
    // point dialogs run.
    bool new_scale_answer = false;
    kel_vector answer1, answer2;
    int point_dialogs = 0;

protected:
    bool ask_new_scale_points(const kel_vector&, const kel_vector&, kel_vector& n1, kel_vector& n2) override {
        n1 = answer1;
        n2 = answer2;
        return new_scale_answer;
    }
    void run_point_dialog(const kel_vector&) override { ++point_dialogs; }
    bool ask_text(kel_view_question question, const kel_string& initial, kel_string& answer) override {
        asked.push_back(utf8(&initial));
        return kel_map_view::ask_text(question, initial, answer);
    }
    void copy_objects_as_metafile(const kel_vect_list& objects) override {
        pictures.emplace_back();
        for (const kel_vect_object* o : objects) pictures.back().push_back(signature(o));
    }
    void run_search() override { ++searches; }
};

struct tool_bench {
    tool_view view;
    recording_delegate delegate;
    kel_vpoly* a = square(10, 10, 10, "a");
    kel_vpoly* b = square(40, 10, 10, "b");
    kel_vpoly* c = square(70, 70, 10, "c");
    kel_vlayer* layer = nullptr;

    void set_up() {
        layer = add_layer(view, {a, b, c});
        kel_string name("base");
        layer->set_name(&name);
        view.set_action_delegate(&delegate);
    }
    kel_screen_point px(double x, double y) const {
        kel_vector d;
        view.world_to_device_point(kel_vector(x, y, 0), d);
        return {static_cast<std::int32_t>(d.x), static_cast<std::int32_t>(d.y)};
    }
    void press(double x, double y) {
        const auto p = px(x, y);
        view.pointer_left_down(p.x, p.y);
    }
    void move(double x, double y, bool ctrl = false) {
        const auto p = px(x, y);
        view.pointer_motion(p.x, p.y, ctrl);
    }
    void release(double x, double y, bool ctrl = false) {
        const auto p = px(x, y);
        view.pointer_left_up(p.x, p.y, ctrl);
    }
    void click(double x, double y, bool ctrl = false) {
        press(x, y);
        release(x, y, ctrl);
    }
    void drag(double x0, double y0, double x1, double y1) {
        press(x0, y0);
        move((x0 + x1) / 2, (y0 + y1) / 2);
        move(x1, y1);
        release(x1, y1);
    }
    void key(std::int32_t code, bool ctrl = false, bool shift = false) { view.key_down(code, ctrl, shift); }
    // The objects of the last layer, in order.
    std::vector<kel_vect_object*> last_layer_objects() const {
        std::vector<kel_vect_object*> out;
        for (kel_vect_object* o : *kel_view_model::layer_of(view.get_layers().last_node())->objects) out.push_back(o);
        return out;
    }
    kel_vect_object* newest() const { return last_layer_objects().back(); }
    // Undo every record, then redo every one: the map before and after
    // must come back.
    void expect_round_trip(const std::vector<std::string>& before) {
        const auto after = map_of(view);
        const std::size_t n = view.get_undo_list().count();
        for (std::size_t i = 0; i < n; ++i) view.undo_step();
        EXPECT_EQ(map_of(view), before);
        for (std::size_t i = 0; i < n; ++i) view.redo_step();
        EXPECT_EQ(map_of(view), after);
    }
};

struct tool_fixture : ::testing::Test, tool_bench {
    void SetUp() override { set_up(); }
};

}  // namespace view_test

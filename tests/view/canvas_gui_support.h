// What the tests of the canvas on the virtual display share: a shown frame
// with a 200 x 200 canvas over the world 0..100 holding the squares a
// (10,10), b (40,10) and c (70,70) of side 10, driven by mouse events sent
// to the canvas; and another program run while this one keeps answering
// the toolkit's events (a clipboard reader needs its owner to answer).
#pragma once

#include <wx/app.h>
#include <wx/frame.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

#include "tests/geometry/devices/emf_render.h"
#include "tests/view/view_test_support.h"

namespace view_test {

// Runs the command on another thread, this one processing events the
// while; its exit status.
inline int run_answering_events(const std::string& command, std::string& output) {
    std::atomic<bool> done{false};
    int status = -1;
    std::thread reader([&] {
        status = emf_render::run(command, &output);
        done = true;
    });
    while (!done) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    reader.join();
    return status;
}

// xclip on the clipboard selection with its arguments, under a time limit
// (it waits for ever for an owner that does not answer). True when it
// succeeded.
inline bool xclip(const std::string& arguments, std::string& output) {
    return run_answering_events("timeout 20 xclip -selection clipboard " + arguments, output) == 0;
}

// The shown canvas and its squares; open in SetUp, close in TearDown.
template <class Canvas, class Delegate>
struct shown_canvas {
    wxFrame* frame = nullptr;
    Canvas* view = nullptr;
    Delegate delegate;
    kel_vpoly* a = square(10, 10, 10, "a");
    kel_vpoly* b = square(40, 10, 10, "b");
    kel_vpoly* c = square(70, 70, 10, "c");
    kel_vlayer* layer = nullptr;

    void open() {
        frame = new wxFrame(nullptr, wxID_ANY, "canvas", wxDefaultPosition, wxSize(300, 300));
        view = new Canvas(frame, wxID_ANY, wxDefaultPosition, wxSize(200, 200));
        frame->Show();
        wxYield();
        view->input_enabled = true;
        layer = add_layer(*view, {a, b, c});
        view->set_extent_and_device_area(kel_bounds({0, 0, 0}, {100, 100, 0}), kel_bounds({0, 0, 0}, {200, 200, 0}));
        view->zoom_to_rect(kel_bounds({0, 0, 0}, {100, 100, 0}));
        view->set_action_delegate(&delegate);
    }
    void close() {
        frame->Destroy();
        wxYield();
    }
    wxPoint px(double x, double y) const {
        kel_vector d;
        view->world_to_device_point(kel_vector(x, y, 0), d);
        return wxPoint(static_cast<int>(d.x), static_cast<int>(d.y));
    }
    void send(wxEventType type, double x, double y, bool ctrl = false) {
        wxMouseEvent event(type);
        event.SetPosition(px(x, y));
        event.SetControlDown(ctrl);
        event.SetEventObject(view);
        event.SetId(view->GetId());
        if (type != wxEVT_LEFT_UP) event.SetLeftDown(true);
        view->GetEventHandler()->ProcessEvent(event);
    }
    void click(double x, double y, bool ctrl = false) {
        send(wxEVT_LEFT_DOWN, x, y);
        send(wxEVT_LEFT_UP, x, y, ctrl);
    }
};

}  // namespace view_test

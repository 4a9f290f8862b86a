#include "view/map_view_events/screen_resolution.h"

std::span<const kel_screen_point> kel_screen_resolution_device::collapse(std::span<const kel_screen_point> points,
                                                                         bool closed) {
    // Most figures have no repeat at all: they are passed on untouched.
    std::size_t first_repeat = 1;
    while (first_repeat < points.size() && !(points[first_repeat] == points[first_repeat - 1])) ++first_repeat;
    const bool closing_repeat = closed && points.size() > 2 && points.back() == points.front();
    if (first_repeat >= points.size() && !closing_repeat) return points;
    scratch_.assign(points.begin(), points.begin() + static_cast<std::ptrdiff_t>(first_repeat));
    for (std::size_t i = first_repeat; i < points.size(); ++i)
        if (!(points[i] == scratch_.back())) scratch_.push_back(points[i]);
    if (closed)
        while (scratch_.size() > 2 && scratch_.back() == scratch_.front()) scratch_.pop_back();
    return scratch_;
}

namespace {

// A figure that stays on one unit still shows that unit: two points of it
// are passed on (the toolkit draws nothing for a single point).
std::span<const kel_screen_point> at_least_two(std::span<const kel_screen_point> kept,
                                               std::span<const kel_screen_point> points) {
    return kept.size() == 1 && points.size() > 1 ? points.first(2) : kept;
}

}  // namespace

void kel_screen_resolution_device::draw_polygon(std::span<const kel_screen_point> points) {
    target_.draw_polygon(at_least_two(collapse(points, true), points));
}

void kel_screen_resolution_device::draw_lines(std::span<const kel_screen_point> points) {
    target_.draw_lines(at_least_two(collapse(points, false), points));
}

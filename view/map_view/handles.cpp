/*
 * Sizes, shows and hit-tests the square corner handles of a map view, and puts their roles right
 * again after a drag. Squares are fixed in pixels, so drawing and hit testing both scale half_size
 * by the view's current world_per_pixel.
 */
#include "view/map_view/handles.h"

#include <cmath>
#include <utility>

#include "view/map_view/map_view.h"

kel_bounds kel_wxdom_handle::world_square() const {
    // At 0.5 world units per pixel, a half_size of 5 gives 2.5; without a view the square shrinks
    // to its position.
    const double half = view ? half_size * view->world_per_pixel : 0.0;
    return kel_bounds({position.x - half, position.y - half, 0.0}, {position.x + half, position.y + half, 0.0});
}

kel_device_rect kel_wxdom_handle::device_square() const {
    if (!view) return {};
    kel_bounds device;
    view->world_to_device_rect(world_square(), device);
    return kel_view_model::bounds_to_rect(device);
}

void kel_wxdom_handle::draw() const {
    if (!view) return;
    const auto [x, y, w, h] = device_square();
    view->toggle_figure(kel_overlay_figure::handle(x, y, w, h));
}

kel_wxdom_handle* kel_map_view::find_handle_at(const kel_vector& p) {
    // Where squares overlap, the lowest index wins.
    for (const auto& h : corner_handles) {
        const double half = h->half_size * world_per_pixel;
        if (std::fabs(p.x - h->position.x) <= half && std::fabs(p.y - h->position.y) <= half) return h.get();
    }
    return nullptr;
}

// Holds only while the corners keep their roles, with y growing upward: handle 3 is the bottom
// left.
bool kel_map_view::is_inside_corner_handles(const kel_vector& p) const {
    const kel_vector& h0 = corner_handles[0]->position;
    const kel_vector& h1 = corner_handles[1]->position;
    const kel_vector& h3 = corner_handles[3]->position;
    return h0.x <= p.x && p.x <= h1.x && h3.y <= p.y && p.y <= h1.y;
}

void kel_map_view::order_corner_handles() {
    // Swaps the owning pointers, not the positions, so a pointer to a handle stays valid while its
    // index changes.
    auto exchange = [this](std::size_t a, std::size_t b) {
        std::swap(corner_handles[a], corner_handles[b]);
        corner_handles[a]->index = static_cast<std::int32_t>(a);
        corner_handles[b]->index = static_cast<std::int32_t>(b);
    };
    // Both ends of the top and bottom edges swap together, which keeps each column's handles
    // paired for the vertical test below.
    if (corner_handles[1]->position.x < corner_handles[0]->position.x) {
        exchange(0, 1);
        exchange(2, 3);
    }
    if (corner_handles[3]->position.y > corner_handles[0]->position.y) {
        exchange(0, 3);
        exchange(1, 2);
    }
}

// What the page exports share: the borrowing of the view (fit, restore),
// the checks every export makes first and the world rectangle of the
// world file.
#pragma once

#include <cstdint>

#include "base/graphics/vector.h"

class kel_list;
class kel_path;
class kel_view_model;
class kel_device_ref;
enum class kel_device_kind : std::int16_t;

namespace kel_export_detail {

// Holds a view for one export. Construction turns the view's keep-y flag
// on and saves its mapping; fit maps the page bounds onto (0, 0)-(width,
// height); restore (also run by the destructor) puts the mapping back
// exactly, and the destructor turns keep-y off. While fitted the zoom
// limits of the view are lifted, so that a page much smaller or larger
// than the view's usual size still fills the device area.
class view_borrow {
public:
    explicit view_borrow(kel_view_model& view);
    ~view_borrow();
    view_borrow(const view_borrow&) = delete;
    view_borrow& operator=(const view_borrow&) = delete;

    // scale_dependent: point and text objects take world bounds for the
    // export's scale until restore.
    void fit(std::uint32_t width, std::uint32_t height, bool scale_dependent);
    void restore();

private:
    kel_view_model& view_;
    kel_bounds area_, extent_, visible_;
    double zoom_, min_zoom_, max_zoom_;
    bool fitted_ = false;
    bool scale_dependent_ = false;
};

// The checks of every export: a side of 1 to 10,000, a path with a
// component and visible layers whose extent is more than a point.
[[nodiscard]] bool can_export(const kel_view_model& view, std::uint32_t width, std::uint32_t height,
                              const kel_path& path, const kel_list& layers);

// The world rectangle of the world file, from the fitted view: the page's
// device rectangle D, g = width / width(D) when D is relatively wider than
// the output, else height / height(D) (1 for an empty D); the device
// rectangle at D's first corner of width / g by height / g (truncated,
// after a count within a millionth of a whole number is made that number)
// converted back to world coordinates.
kel_bounds world_rectangle(const kel_view_model& view, std::uint32_t width, std::uint32_t height);

// Draws every visible layer of the list on the device, in list order.
void draw_visible_layers(kel_view_model& view, const kel_list& layers, const kel_device_ref& device);

// A copy of the path with another extension; false when it cannot be made.
[[nodiscard]] bool path_with_extension(const kel_path& path, const char* extension, kel_path& out);

// The world-file extension of a vector device kind; null for the others.
const char* world_extension(kel_device_kind kind);

// Writes the world file beside the output: the path with the extension.
[[nodiscard]] bool write_world_beside(const kel_path& path, const char* extension, const kel_bounds& world, bool divide,
                                      std::uint32_t width, std::uint32_t height);

// The drawing part of the vector driver: checks, fit, the visible layers
// drawn on the device, the world rectangle into world, the view restored.
// False, with nothing drawn, when a check fails or the device is of a
// kind without world file.
[[nodiscard]] bool draw_page(kel_view_model& view, std::uint32_t width, std::uint32_t height, const kel_path& path,
                             const kel_list& layers, const kel_device_ref& device, kel_bounds& world);

}  // namespace kel_export_detail

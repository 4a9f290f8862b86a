#include "view/map_view/object_picture.h"

#include <gd.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>

#include "base/graphics/image.h"
#include "geometry/devices/emf/emf_writer.h"
#include "geometry/devices/emf_dc.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/viewmodel/view_model.h"

namespace {

// A file name reserved in the temporary folder for the metafile's bytes,
// removed with the guard.
class temporary_file {
public:
    temporary_file() {
        std::error_code error;
        std::filesystem::path folder = std::filesystem::temp_directory_path(error);
        if (error) folder = "/tmp";
        std::string name = (folder / "ostrel-copy-XXXXXX").string();
        const int fd = ::mkstemp(name.data());
        if (fd < 0) return;
        ::close(fd);
        path_ = name;
    }
    ~temporary_file() {
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    temporary_file(const temporary_file&) = delete;
    temporary_file& operator=(const temporary_file&) = delete;
    const std::string& path() const { return path_; }

private:
    std::string path_;
};

bool read_bytes(const std::string& path, std::vector<std::uint8_t>& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

// The world box shown in the picture: B itself, or, when B has no width or
// no height, B widened to the picture's proportions: around its centre
// when it has no height (a unit square for a single point); when it has
// only a height, the picture is one unit wide and B's line is put on that
// column's left edge, where both devices draw it.
kel_bounds mapped_box(const kel_bounds& b, const kel_picture_size& size) {
    kel_bounds m = b;
    const double cx = (b.min.x + b.max.x) / 2, cy = (b.min.y + b.max.y) / 2;
    const double w = b.width(), h = b.height();
    if (w > 0 && h > 0) return m;
    if (h > 0) {
        m.min.x = cx;
        m.max.x = cx + h * size.width / size.height;
        return m;
    }
    const double side = w > 0 ? w : 1.0;
    const double tall = side * size.height / size.width;
    m.min.x = cx - side / 2;
    m.max.x = cx + side / 2;
    m.min.y = cy - tall / 2;
    m.max.y = cy + tall / 2;
    return m;
}

bool write_metafile(kel_view_model& view, std::uint16_t layer, const kel_picture_size& size,
                    std::vector<std::uint8_t>& out) {
    temporary_file file;
    if (file.path().empty()) return false;
    kel_emf_writer metafile;  // removes its own temporary file unless closed
    if (!metafile.open(file.path())) return false;
    const auto w = static_cast<std::int32_t>(size.width), h = static_cast<std::int32_t>(size.height);
    // y grows upwards in the view's device units and is drawn as H - y, so
    // that the picture stands upright in (0, 0)-(W, H). (The same picture
    // made with the window origin at (0, -H) and y drawn as -y is not
    // shifted back by every reader.)
    if (!metafile.frame_window(w, h)) return false;

    kel_emf_dc dc(&metafile, h);
    (void)view.draw_layer_to_device(layer, kel_device_ref(&dc));
    if (!metafile.close()) return false;
    return read_bytes(file.path(), out) && !out.empty();
}

bool write_png(kel_view_model& view, std::uint16_t layer, const kel_picture_size& size,
               std::vector<std::uint8_t>& out) {
    auto picture = kel_make<kel_image>();
    if (!picture ||
        !picture->create(true, static_cast<std::uint16_t>(size.width), static_cast<std::uint16_t>(size.height)))
        return false;
    gdImageFilledRectangle(picture->gd_image, 0, 0, int(size.width) - 1, int(size.height) - 1,
                           gdTrueColor(255, 255, 255));
    (void)view.draw_layer_to_device(layer, kel_device_ref(picture.get()));
    int length = 0;
    void* bytes = gdImagePngPtr(picture->gd_image, &length);
    if (!bytes) return false;
    const auto* first = static_cast<const std::uint8_t*>(bytes);
    out.assign(first, first + (length > 0 ? length : 0));
    gdFree(bytes);
    return !out.empty();
}

}  // namespace

kel_picture_size kel_object_picture_size(const kel_bounds& box) {
    kel_picture_size size;
    const double width = box.width(), height = box.height();
    if (height > 0) {
        const double a = width / height;
        // The added unit rounds the shorter side up; held to 1500 so that a
        // square stays 1500 x 1500.
        const double side = a > 1 ? kel_object_picture_side / a + 1 : a * kel_object_picture_side + 1;
        const auto shorter = static_cast<std::uint32_t>(std::min<double>(side, kel_object_picture_side));
        (a > 1 ? size.height : size.width) = shorter;
    }
    return size;
}

bool kel_make_object_picture(const kel_vect_list& objects, kel_object_picture& out) {
    out = kel_object_picture{};
    kel_view_model view;
    if (!view.valid) return false;
    // The clones become the temporary layer's; the copied list itself is
    // only their carrier.
    kel_owned<kel_vect_list> copy(objects.clone());
    if (!copy) return false;
    kel_vlayer* layer = view.add_layer(copy.get(), false, true, false, true);
    if (!layer) {
        copy->delete_all();
        return false;
    }
    copy->remove_all();
    const std::uint16_t number = layer->number;

    kel_bounds box;
    if (!view.get_layer_extent(number, box)) box = kel_bounds();
    out.size = kel_object_picture_size(box);

    view.set_keep_y_direction(true);
    const kel_bounds area({0, 0, 0}, {double(out.size.width), double(out.size.height), 0});
    const kel_bounds shown = mapped_box(box, out.size);
    view.set_extent_and_device_area(shown, area);
    view.zoom_to_rect(shown);

    const bool made = write_metafile(view, number, out.size, out.metafile);
    if (!made) out.metafile.clear();
    if (!write_png(view, number, out.size, out.png)) out.png.clear();
    view.set_keep_y_direction(false);
    return made;
}

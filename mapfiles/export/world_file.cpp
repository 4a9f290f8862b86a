#include "mapfiles/export/world_file.h"

#include <charconv>
#include <cmath>

#include "base/io/path.h"
#include "base/io/safe_write.h"

namespace {

// The shortest decimal text that reads back as the very same double (17
// significant digits at the most), so that the file places the picture
// exactly at any scale; a value that is not finite is written as 0.
void append_line(std::string& out, double value) {
    if (!std::isfinite(value)) value = 0;
    char text[64];
    const auto r = std::to_chars(text, text + sizeof text, value);
    out.append(text, static_cast<std::size_t>(r.ptr - text));
    out += "\r\n";
}

}  // namespace

std::string kel_world_file_text(const kel_bounds& world, bool divide, std::uint32_t width, std::uint32_t height) {
    double w = world.max.x - world.min.x;
    double h = world.max.y - world.min.y;
    if (h < 0) h = -h;
    if (divide) {
        w /= width;
        h /= height;
    }
    std::string text;
    append_line(text, w);
    append_line(text, 0);
    append_line(text, 0);
    append_line(text, h);
    append_line(text, world.min.x);
    append_line(text, world.min.y);
    return text;
}

bool write_world_file(const kel_bounds& world, kel_path& path, bool divide, std::uint32_t width, std::uint32_t height) {
    if (path.get_component_count() == 0) return false;
    if (divide && (width == 0 || height == 0)) return false;
    const std::string text = kel_world_file_text(world, divide, width, height);
    const char* name = path.get_native_text();
    if (!name || !*name) return false;
    kel_safe_file out;
    return out.open(name) && out.write(text.data(), text.size()) && out.commit();
}

#include "mapfiles/export/world_file.h"

#include "base/io/path.h"
#include "base/io/safe_write.h"
#include "base/text/string.h"

namespace {

void append_line(std::string& out, double value) {
    kel_string number;
    (void)number.set_double(value);
    out += number.get_text(kel_charset_win);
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

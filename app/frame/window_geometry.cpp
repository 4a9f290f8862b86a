/*
 * Turns a window's geometry into one line of text and lays such a line back over a geometry.
 * Reading starts from a copy of the present values, so a partial or damaged text changes only the
 * items it gives properly.
 */
#include "app/frame/window_geometry.h"

#include <charconv>
#include <cstdio>

namespace {

// The whole text as a signed decimal; false when it is not one.
bool whole_number(const std::string& text, int* value) {
    if (text.empty()) return false;
    const char* first = text.data();
    const char* last = text.data() + text.size();
    // from_chars accepts a minus sign but no plus.
    if (*first == '+') ++first;
    const auto [end, error] = std::from_chars(first, last, *value);
    // Rejects trailing characters, as in "12px", and numbers too large for an int.
    return error == std::errc() && end == last;
}

}  // namespace

std::string tq_window_geometry::format() const {
    char text[128];
    std::snprintf(text, sizeof text, "posx=%d,posy=%d,width=%d,height=%d,max=%d", x, y, width, height,
                  maximized ? 1 : 0);
    return text;
}

tq_window_geometry tq_window_geometry::read_over(const std::string& text) const {
    tq_window_geometry out = *this;
    std::size_t start = 0;
    // After the last item start becomes size + 1, which ends the loop. When a name is repeated,
    // its last valid item wins.
    while (start <= text.size()) {
        std::size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        start = end + 1;
        const std::size_t equal = item.find('=');
        if (equal == std::string::npos) continue;
        const std::string name = item.substr(0, equal);
        const std::string value = item.substr(equal + 1);
        // Handled before the number check because any text other than "1" clears the flag.
        if (name == "max") {
            out.maximized = value == "1";
            continue;
        }
        int number = 0;
        if (!whole_number(value, &number)) continue;
        if (name == "posx")
            out.x = number;
        else if (name == "posy")
            out.y = number;
        else if (name == "width")
            out.width = number;
        else if (name == "height")
            out.height = number;
    }
    return out;
}

/*
 * Turns the text of a transform attribute into one affine map, and path data into lists of points,
 * one list per subpath. The transform parser folds its items from left to right into a running
 * product. The path reader is a small state machine: it takes a command letter with its numbers,
 * applies them to the current point and hands over the collected points whenever a subpath ends.
 * Neither parser reports malformed text: each stops there and returns what it had read so far. The
 * caller maps the points afterwards, so path coordinates stay in the element's own system here.
 */
#include "mapfiles/readers/svg_geometry.h"

#include <cmath>
#include <cstring>

#include "mapfiles/readers/svg_numbers.h"

namespace {

constexpr double pi = 3.141592653589793;

bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

kel_svg_affine translation(double tx, double ty) { return {1, 0, 0, 1, tx, ty}; }

kel_svg_affine rotation(double degrees) {
    const double r = degrees * pi / 180.0;
    return {std::cos(r), std::sin(r), -std::sin(r), std::cos(r), 0, 0};
}

// The map of one transform item, or false when the name is unknown or the
// count of numbers does not fit it.
bool item_map(std::string_view name, const std::vector<double>& v, kel_svg_affine& out) {
    const std::size_t n = v.size();
    if (name == "matrix" && n == 6) {
        out = {v[0], v[1], v[2], v[3], v[4], v[5]};
    } else if (name == "translate" && (n == 1 || n == 2)) {
        out = translation(v[0], n == 2 ? v[1] : 0.0);
    } else if (name == "scale" && (n == 1 || n == 2)) {
        // One number scales both axes alike.
        out = {v[0], 0, 0, n == 2 ? v[1] : v[0], 0, 0};
    } else if (name == "rotate" && (n == 1 || n == 3)) {
        out = rotation(v[0]);
        // Moves the centre to the origin, turns, and moves it back. With rotate(90 10 0) the point
        // (11, 0) goes to (1, 0), then (0, 1), then (10, 1).
        if (n == 3) out = translation(v[1], v[2]).then_inner(out).then_inner(translation(-v[1], -v[2]));
    } else if (name == "skewX" && n == 1) {
        out = {1, 0, std::tan(v[0] * pi / 180.0), 1, 0, 0};
    } else if (name == "skewY" && n == 1) {
        out = {1, std::tan(v[0] * pi / 180.0), 0, 1, 0, 0};
    } else {
        return false;
    }
    return true;
}

}  // namespace

// The product applies m first and this map second, so the order matters: translate(10,0) followed
// by an inner scale(2) takes x = 3 to 16, while the reverse order gives 26.
kel_svg_affine kel_svg_affine::then_inner(const kel_svg_affine& m) const {
    return {a * m.a + c * m.b, b * m.a + d * m.b,     a * m.c + c * m.d,
            b * m.c + d * m.d, a * m.e + c * m.f + e, b * m.e + d * m.f + f};
}

kel_svg_affine kel_svg_parse_transform(std::string_view text) {
    kel_svg_affine result;
    std::size_t at = 0;
    const std::size_t n = text.size();
    while (at < n) {
        kel_svg_numbers::skip_separators(text, at);
        const std::size_t name_start = at;
        while (at < n && is_letter(text[at])) ++at;
        const std::string_view name = text.substr(name_start, at - name_start);
        while (at < n && kel_svg_numbers::is_blank(text[at])) ++at;
        // The name must be tested for emptiness, or text such as "(2)" would pass as an item.
        if (name.empty() || at >= n || text[at] != '(') break;  // not a transform list: keep what was read
        ++at;
        std::vector<double> numbers;
        while (at < n && kel_svg_numbers::is_blank(text[at])) ++at;
        double value = 0;
        while (at < n && kel_svg_numbers::read_number(text, at, value)) {
            numbers.push_back(value);
            kel_svg_numbers::skip_separators(text, at);
        }
        if (at >= n || text[at] != ')') break;
        ++at;
        kel_svg_affine item;
        // A well-formed item that item_map refuses is skipped and the following items still count,
        // unlike broken syntax, which ends the loop.
        if (item_map(name, numbers, item)) result = result.then_inner(item);
    }
    return result;
}

namespace {

// Numbers each repetition of a command takes.
int argument_count(char command) {
    switch (command) {
        case 'M':
        case 'L':
        case 'T':
            return 2;
        case 'H':
        case 'V':
            return 1;
        case 'C':
            return 6;
        case 'S':
        case 'Q':
            return 4;
        case 'A':
            return 7;
        default:
            return 0;
    }
}

class path_reader {
public:
    std::vector<kel_svg_subpath> subpaths;

    void read(std::string_view text) {
        std::size_t at = 0;
        const std::size_t n = text.size();
        char command = 0;
        while (true) {
            while (at < n && kel_svg_numbers::is_blank(text[at])) ++at;
            if (at >= n) break;
            const char c = text[at];
            if (is_letter(c)) {
                // strchr also matches the terminating zero, but is_letter has already kept that
                // character out.
                if (!std::strchr("MmLlHhVvCcSsQqTtAaZz", c)) break;
                if (command == 0 && c != 'M' && c != 'm') break;  // data must start with a moveto
                command = c;
                ++at;
                if (c == 'Z' || c == 'z') {
                    close_subpath();
                    continue;
                }
            } else if (command == 0 || command == 'Z' || command == 'z') {
                break;  // numbers without a command to take them
            }
            // One repetition of the command (the first after its letter, or
            // a further one when numbers follow).
            const char upper = static_cast<char>(command & ~0x20);
            const int count = argument_count(upper);
            // Seven places fit the longest command, the arc.
            double v[7] = {0, 0, 0, 0, 0, 0, 0};
            for (int i = 0; i < count; ++i) {
                if (i > 0)
                    kel_svg_numbers::skip_separators(text, at);
                else
                    while (at < n && kel_svg_numbers::is_blank(text[at])) ++at;
                // The two arc flags are single digits that SVG lets stand without separators, as
                // in "0 01 10 5", where a plain number read would take "01" as one value.
                const bool flag = upper == 'A' && (i == 3 || i == 4);
                if (!(flag ? kel_svg_numbers::read_flag(text, at, v[i])
                           : kel_svg_numbers::read_number(text, at, v[i]))) {
                    // A repetition short of numbers is dropped whole, and the points before it are
                    // kept: "M0 0 L5 5 10" gives (0, 0) and (5, 5).
                    finish();
                    return;
                }
            }
            kel_svg_numbers::skip_separators(text, at);
            apply(command, v);
            // Further pairs after a moveto are linetos, so "M0 0 10 0 10 10" is one subpath of
            // three points, not three subpaths.
            if (command == 'M') command = 'L';
            if (command == 'm') command = 'l';
        }
        finish();
    }

private:
    void apply(char command, const double* v) {
        const bool relative = command >= 'a';
        const kel_vector base = relative ? current_ : kel_vector{0, 0, 0};
        switch (command & ~0x20) {
            case 'M':
                // The previous subpath ends here without being closed, and must be stored before
                // its points are mixed with the new ones.
                end_subpath();
                // The first moveto of the data starts from (0, 0): relative
                // or not, it is absolute.
                current_ = {base.x + v[0], base.y + v[1], 0};
                start_ = current_;
                open_ = true;
                points_.push_back(current_);
                return;
            case 'L':
            case 'T':
                add({base.x + v[0], base.y + v[1], 0});
                return;
            case 'H':
                add({relative ? current_.x + v[0] : v[0], current_.y, 0});
                return;
            case 'V':
                add({current_.x, relative ? current_.y + v[0] : v[0], 0});
                return;
            case 'C':
                // Only the end point is used; the numbers before it are control points, or the
                // radii, angle and flags of an arc.
                add({base.x + v[4], base.y + v[5], 0});
                return;
            case 'S':
            case 'Q':
                add({base.x + v[2], base.y + v[3], 0});
                return;
            case 'A':
                add({base.x + v[5], base.y + v[6], 0});
                return;
            default:
                return;
        }
    }

    void add(const kel_vector& p) {
        if (!open_) {
            // A drawing command after a closepath starts a new subpath at
            // the start of the one closed.
            open_ = true;
            points_.push_back(start_);
        }
        points_.push_back(p);
        current_ = p;
    }

    void close_subpath() {
        if (!open_) return;
        // open_ is set only together with a first point, so front and back exist here.
        const kel_vector first = points_.front();
        const kel_vector last = points_.back();
        // The start is repeated only when the data did not already return to it: "M0 0 L4 0 L4 3
        // Z" gives four points, the last (0, 0).
        if (first.x != last.x || first.y != last.y) points_.push_back(first);
        closed_ = true;
        end_subpath();
        // A relative command after the closepath counts from the start of the closed subpath.
        current_ = start_;
    }

    void end_subpath() {
        if (open_ && !points_.empty()) subpaths.push_back({std::move(points_), closed_});
        // A moved-from vector has unspecified contents, so it is cleared before the next subpath
        // uses it.
        points_.clear();
        closed_ = false;
        open_ = false;
    }

    void finish() { end_subpath(); }

    std::vector<kel_vector> points_;
    kel_vector current_{0, 0, 0};
    kel_vector start_{0, 0, 0};
    bool open_ = false;
    bool closed_ = false;
};

}  // namespace

std::vector<kel_svg_subpath> kel_svg_parse_path(std::string_view data) {
    path_reader reader;
    reader.read(data);
    // A member is not moved implicitly on return; without the move all the points would be copied.
    return std::move(reader.subpaths);
}

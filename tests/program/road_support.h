// What the roads through the built program share: the program and its X
// server started for a road, the pointer and keys given with xdotool, the
// library icons' places, the module dialogs and the file choosers worked
// as a user works them, screenshots and the page's exports compared.
//
// Waiting: a road waits for what it needs to see (a window, a file, a
// colour on the screen) or, after an action whose effect shows nowhere to
// look at, until the program and its X server have come to rest
// (`settled`): neither used the processor nor was ready to run for a
// moment. A fixed pause is left only where the toolkit itself waits for
// time to pass (a double click's interval, a chooser's completion).
// With OSTREL_SHOTS naming a folder, screenshots and the pixels found
// different are kept there; with OSTREL_ROAD_TRACE set, every wait for
// rest that ran to its limit is written to the error output.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/types.h>
#include <unistd.h>
#include <wx/image.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <span>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/library/user_library_file.h"
#include "engine/factory/module_factory.h"
#include "tests/program/program_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"
#include "tests/support/test_environment.h"

namespace road_test {

using namespace program_test;
using namespace std::chrono_literals;

// A helper program on the display, ended with the test.
class helper_program {
public:
    explicit helper_program(std::vector<std::string> arguments) {
        const pid_t parent = getpid();
        pid_ = fork();
        if (pid_ != 0) return;
        end_with_parent(parent);
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ~helper_program() { (void)end_child(pid_, SIGTERM); }
    helper_program(const helper_program&) = delete;
    helper_program& operator=(const helper_program&) = delete;

private:
    pid_t pid_ = -1;
};

// A command's standard output and whether it ended with 0.
struct run_result {
    bool ok = false;
    std::string out;
};
inline run_result run(const std::string& command) {
    run_result result;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
        result.ok = pclose(pipe) == 0;
    }
    return result;
}

// How long the program and its X server must have been at rest for a
// window or a file the road waits for to count as not coming.
constexpr std::chrono::milliseconds rest_without_it = 10s;

// The same for a file chooser asked for: the toolkit's chooser may sit
// waiting for its services (the session bus, the volume monitors) without
// working, on a loaded machine for many seconds, before it shows. The
// click that asks for it is given again only after the program has been
// at rest this long without it.
constexpr std::chrono::milliseconds rest_without_chooser = 30s;

// A window of the name shows (or no longer shows): waited for while the
// program works (came_before_rest), not for a set time.
inline bool wait_window(const std::string& pattern) {
    return came_before_rest([&] { return has_window(pattern); }, rest_without_it);
}

inline bool wait_gone(const std::string& pattern) {
    return came_before_rest([&] { return !has_window(pattern); }, rest_without_it);
}

// The program's visible top-level windows (its dialogs and choosers too).
inline std::vector<std::string> program_windows() { return found_windows("--class '^ostrel$'"); }

// The font catalogue of the program's first start (a scan of every font
// of the machine, half a minute of a road's start under the sanitizers),
// put into a road's new home before the program starts there: the roads
// follow a user after the start, the first start itself is what the
// start-up tests try. The catalogue is made once for each build of the
// program, by the program itself started in a home of its own on the
// road's display and ended once its frame shows, and kept in the
// temporary folder for the roads after it (the copy of an older build
// is removed). When it cannot be made, the road's program makes its own.
inline void with_font_catalogue(const scratch_folder& home) {
    namespace fs = std::filesystem;
    constexpr const char* catalogue = "venmark.fonts";
    constexpr const char* pictures = "venmark.fontimages";
    std::error_code error;
    const auto built = fs::last_write_time(OSTREL_PROGRAM, error);
    if (error) return;
    const std::string prefix = "ostrel-road-fonts-" + std::to_string(getuid()) + "-";
    const fs::path kept = fs::temp_directory_path() / (prefix + std::to_string(built.time_since_epoch().count()));
    if (!fs::exists(kept / catalogue, error)) {
        scratch_folder first;
        {
            started_program program(first);
            (void)came_true([] { return has_window("^Ostrel : "); }, 180s);
        }
        const fs::path made = fs::path(first.path()) / "venmark/tq_5.6";
        if (!fs::exists(made / catalogue, error)) return;
        const fs::path staged = kept.string() + "." + std::to_string(getpid());
        fs::remove_all(staged, error);
        fs::create_directories(staged, error);
        fs::copy(made / catalogue, staged / catalogue, error);
        fs::copy(made / pictures, staged / pictures, fs::copy_options::recursive, error);
        // Another road may have put its copy first: either is the same.
        fs::rename(staged, kept, error);
        fs::remove_all(staged, error);
        for (const auto& entry : fs::directory_iterator(fs::temp_directory_path(), error))
            if (const std::string name = entry.path().filename().string();
                name.rfind(prefix, 0) == 0 && entry.path() != kept && name.find('.') == std::string::npos)
                fs::remove_all(entry.path(), error);
        if (!fs::exists(kept / catalogue, error)) return;
    }
    const fs::path data = fs::path(home.path()) / "venmark/tq_5.6";
    fs::create_directories(data, error);
    fs::copy(kept / catalogue, data / catalogue, fs::copy_options::skip_existing, error);
    fs::copy(kept / pictures, data / pictures, fs::copy_options::recursive | fs::copy_options::skip_existing, error);
}

// Where a module's icon stands in the operators' or the displayers' library
// pane: the pane lays the modules the program registers out in the order
// of the library's list, in rows of as many as its width holds (14 at the
// program's first size), 27.2 pixels apart from x 18, and the rows 25
// pixels apart from the first (y 60 for the operators, 161 for the
// displayers). The test's factory registers the same families as the
// program.
struct library_place {
    int x = 0, y = 0;
};
// The diagram's palette, left of the diagram: its data module's and its
// Displaying module's icons.
constexpr library_place palette_data{76, 295}, palette_displaying{104, 295};
inline library_place library_icon(dg_module_type type) {
    constexpr int per_row = 14;
    const std::pair<std::span<const tq_library_code>, int> panes[] = {{tq_operator_codes(), 60},
                                                                      {tq_displayer_codes(), 161}};
    for (const auto& [row, first_y] : panes) {
        int place = 0;
        for (const tq_library_code& code : row) {
            if (!ostrel_test::factory().is_available(code.family, code.type)) continue;
            if (code.type == type) return {18 + (place % per_row) * 272 / 10, first_y + (place / per_row) * 25};
            ++place;
        }
    }
    ADD_FAILURE() << "no library icon for module type " << static_cast<int>(type);
    return {};
}

inline bool wait_file(const std::string& file) {
    return came_before_rest([&] { return std::filesystem::exists(file) && std::filesystem::file_size(file) > 0; },
                            rest_without_it);
}

// Presses the keys in the first visible window of the name.
inline void keys_in(const std::string& pattern, const std::string& keys) {
    const std::vector<std::string> ids = windows_named(pattern);
    if (ids.empty()) return;
    xdotool("windowfocus --sync " + ids.front());
    xdotool("key " + keys);
}

// X's pointer button that turns the wheel up by one step.
constexpr int wheel_up = 4;

// `count` clicks of `button` at (x, y) on the screen.
inline void click(int x, int y, int count = 1, int button = 1) {
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click --repeat " + std::to_string(count) +
            " --delay 80 " + std::to_string(button));
}

// A drag with the button, in small moves so that the toolkit sees it start.
inline void drag(int button, int x1, int y1, int x2, int y2) {
    const std::string b = std::to_string(button);
    std::ostringstream s;
    s << "mousemove " << x1 << ' ' << y1 << " mousedown " << b << " sleep 0.2 mousemove " << x1 + 5 << ' ' << y1 + 5
      << " sleep 0.2 mousemove " << (x1 + x2) / 2 << ' ' << (y1 + y2) / 2 << " sleep 0.2 mousemove " << x2 << ' ' << y2
      << " sleep 0.3 mouseup " << b;
    xdotool(s.str());
}

// A picture of the whole screen, read from a file of the temporary folder
// that is removed again.
inline wxImage screen_picture() {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("ostrel-road-" + std::to_string(getpid()) + "-screen.png")).string();
    (void)run("import -window root " + file);
    wxImage image;
    (void)image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
    std::error_code ignored;
    std::filesystem::remove(file, ignored);
    return image;
}

// A module dragged from its icon in the libraries (a module type of the
// operators' or displayers' library, or an icon's place) and dropped on the
// diagram at (x, y). On a loaded machine the toolkit may miss the drag's
// start: the drag is made again when the program comes to rest with the
// diagram around the place looking as it did. Whether the module's icon
// came.
inline bool drop_from_library(const library_place& icon, int x, int y);
inline bool drop_from_library(dg_module_type type, int x, int y);

// A window's place and size on the screen.
struct screen_box {
    int x = 0, y = 0, width = 0, height = 0;
};

// The place of a window, as the X server knows it.
inline screen_box box_of_window(const std::string& id) {
    screen_box box;
    std::istringstream lines(xdotool("getwindowgeometry --shell " + id));
    for (std::string line; std::getline(lines, line);) {
        const std::size_t equal = line.find('=');
        if (equal == std::string::npos) continue;
        const std::string key = line.substr(0, equal);
        const int value = std::atoi(line.c_str() + equal + 1);
        if (key == "X") box.x = value;
        if (key == "Y") box.y = value;
        if (key == "WIDTH") box.width = value;
        if (key == "HEIGHT") box.height = value;
    }
    return box;
}

// The place of the first visible window of the name; all zero when there
// is none.
inline screen_box box_of(const std::string& pattern) {
    const std::vector<std::string> ids = windows_named(pattern);
    return ids.empty() ? screen_box{} : box_of_window(ids.front());
}

// Clicks at a place inside the box, given from its top left corner.
inline void click_in(const screen_box& box, int x, int y, int count = 1, int button = 1) {
    click(box.x + x, box.y + y, count, button);
}

// A module's parameters dialog, once shown: its place on the screen (the
// dialog is fitted to its content, so its controls are found from there).
inline screen_box module_dialog(const std::string& pattern) {
    if (!wait_window(pattern)) return screen_box{};
    (void)settled(5s);
    return box_of(pattern);
}

// The program's windows, each " 'name' at x,y wxh;", for a failure's
// message.
inline std::string program_windows_seen() {
    std::string seen;
    for (const std::string& id : program_windows()) {
        const screen_box b = box_of_window(id);
        std::string name = xdotool("getwindowname " + id);
        if (!name.empty() && name.back() == '\n') name.pop_back();
        seen += " '" + name + "' at " + std::to_string(b.x) + "," + std::to_string(b.y) + " " +
                std::to_string(b.width) + "x" + std::to_string(b.height) + ";";
    }
    return seen;
}

// A module's parameters dialog opened by a double click on its icon. On a
// loaded machine the toolkit may take the two clicks for two single ones:
// the double click is given again when the program comes to rest without
// the dialog; when none comes at all, the screen is kept beside the other
// shots for a look.
inline screen_box open_module_dialog(int x, int y, const std::string& pattern) {
    if (done_until([&] { click(x, y, 2); }, [&] { return has_window(pattern); })) {
        (void)settled(5s);
        return box_of(pattern);
    }
    if (const char* folder = std::getenv("OSTREL_SHOTS"))
        (void)run("import -window root '" + std::string(folder) + "/no_module_dialog.png'");
    // What stood on the screen instead, for the failure's log (a message
    // or a progress window may hold the clicks).
    std::fprintf(stderr, "no window '%s' after three double clicks at %d,%d; the program's windows:%s\n",
                 pattern.c_str(), x, y, program_windows_seen().c_str());
    return screen_box{};
}

// The OK of a module's parameters dialog: the first of the buttons at its
// lower right corner.
inline void click_module_ok(const screen_box& dialog) {
    click(dialog.x + dialog.width - 153, dialog.y + dialog.height - 15);
}

// Copies the file into $OSTREL_SHOTS when that names a folder.
inline void keep_shot(const std::string& file) {
    if (const char* folder = std::getenv("OSTREL_SHOTS")) {
        std::error_code ignored;
        std::filesystem::copy_file(file, std::filesystem::path(folder) / std::filesystem::path(file).filename(),
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
}

inline wxImage kept_screenshot(const std::string& file) {
    (void)run("import -window root " + file);
    keep_shot(file);
    wxImage image;
    (void)image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
    return image;
}

// The comparisons below run over every pixel of a screen, millions per
// road: they read the pictures' buffers and are compiled optimized even
// in the debug build (GCC; clang has no such pragma and leaves them as
// they are).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC push_options
#pragma GCC optimize("O2")
#endif

// A picture's pixels as its buffer holds them: three bytes a pixel, row
// after row.
struct pixel_reader {
    const unsigned char* data = nullptr;
    int width = 0, height = 0;
    explicit pixel_reader(const wxImage& image) {
        if (!image.IsOk()) return;
        data = image.GetData();
        width = image.GetWidth();
        height = image.GetHeight();
    }
    const unsigned char* at(int x, int y) const {
        return data + 3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x));
    }
};

// Whether two pixels are within `most` of each other in every channel.
inline bool within(const unsigned char* p, const unsigned char* q, int most) {
    return std::abs(p[0] - q[0]) <= most && std::abs(p[1] - q[1]) <= most && std::abs(p[2] - q[2]) <= most;
}

// Pixels of the colour (within 12 per channel) in the rectangle.
inline int pixels_of(const wxImage& image, int x0, int y0, int x1, int y1, std::array<int, 3> rgb) {
    if (!image.IsOk()) return 0;
    const pixel_reader in(image);
    int n = 0;
    for (int y = y0; y < std::min(y1, in.height); ++y)
        for (int x = x0; x < std::min(x1, in.width); ++x) {
            const unsigned char* p = in.at(x, y);
            n += std::abs(p[0] - rgb[0]) <= 12 && std::abs(p[1] - rgb[1]) <= 12 && std::abs(p[2] - rgb[2]) <= 12;
        }
    return n;
}

// The share of pixels that differ by more than 64 in a channel.
inline double differing_share(const wxImage& a, const wxImage& b) {
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return 1.0;
    const pixel_reader in_a(a), in_b(b);
    long differ = 0;
    for (int y = 0; y < in_a.height; ++y)
        for (int x = 0; x < in_a.width; ++x) differ += !within(in_a.at(x, y), in_b.at(x, y), 64);
    return double(differ) / (double(in_a.width) * in_a.height);
}

// The content of a picture: the smallest rectangle holding every pixel
// that is not white (a channel below 250), inside the given one.
struct content_box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; x1 < x0 when empty
    bool empty() const { return x1 < x0 || y1 < y0; }
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

inline content_box content_of(const wxImage& image, int x0, int y0, int x1, int y1) {
    content_box box{x1, y1, x0 - 1, y0 - 1};
    if (!image.IsOk()) return content_box{};
    const pixel_reader in(image);
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const unsigned char* p = in.at(x, y);
            if (p[0] < 250 || p[1] < 250 || p[2] < 250) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
            }
        }
    return box.empty() ? content_box{} : box;
}
inline content_box content_of(const wxImage& image) {
    return image.IsOk() ? content_of(image, 0, 0, image.GetWidth() - 1, image.GetHeight() - 1) : content_box{};
}

// The map pane's canvas on a screenshot of the maximized frame: the white
// area around a point of its top left margin, two pixels in from its
// edges.
struct canvas_area {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};
inline canvas_area canvas_of(const wxImage& shot) {
    constexpr int px = 415, py = 130;
    canvas_area area;
    if (!shot.IsOk()) return area;
    const auto white = [&](int x, int y) {
        return shot.GetRed(x, y) == 255 && shot.GetGreen(x, y) == 255 && shot.GetBlue(x, y) == 255;
    };
    if (!white(px, py)) return area;
    int left = px, right = px, top = py, bottom = py;
    while (left > 0 && white(left - 1, py)) --left;
    while (right + 1 < shot.GetWidth() && white(right + 1, py)) ++right;
    while (top > 0 && white(px, top - 1)) --top;
    while (bottom + 1 < shot.GetHeight() && white(px, bottom + 1)) ++bottom;
    return canvas_area{left + 2, top + 2, right - 2, bottom - 2};
}

// Whether the pixels within `radius` of (x, y) are all within `spread` of
// it in every channel (inside an area, away from edges and text).
inline bool evenly_coloured(const pixel_reader& in, int x, int y, int radius, int spread) {
    if (x - radius < 0 || y - radius < 0 || x + radius >= in.width || y + radius >= in.height) return false;
    const unsigned char* centre = in.at(x, y);
    for (int v = y - radius; v <= y + radius; ++v)
        for (int u = x - radius; u <= x + radius; ++u)
            if (!within(in.at(u, v), centre, spread)) return false;
    return true;
}
inline bool evenly_coloured(const wxImage& image, int x, int y, int radius, int spread) {
    return image.IsOk() && evenly_coloured(pixel_reader(image), x, y, radius, spread);
}

// How far a picture of a page differs from another picture of the same
// page drawn at another scale and place. Both pages' contents are lined up
// (the other's scaled to the first's size); the pixels inside the first's
// areas (two pixels from any edge, text or line: these are drawn with
// other rounding at another size) are compared, and one differs when no
// pixel within two pixels of its place in the other is within 48 of it in
// every channel. The share of such pixels; 1 when a content is missing or
// the two contents' shapes differ by more than 3 per cent (another page).
inline double page_difference(const wxImage& a, const content_box& in_a, const wxImage& b, const content_box& in_b,
                              wxImage* marks = nullptr) {
    if (in_a.empty() || in_b.empty() || in_a.width() < 50 || in_b.width() < 50) return 1.0;
    if (!a.IsOk() || !b.IsOk()) return 1.0;
    const double scale = double(in_b.width() - 1) / double(in_a.width() - 1);
    const double height_scale = double(in_b.height() - 1) / double(in_a.height() - 1);
    if (std::abs(height_scale / scale - 1.0) > 0.03) return 1.0;
    const pixel_reader pa(a), pb(b);
    long compared = 0, differ = 0;
    for (int y = in_a.y0; y <= in_a.y1; ++y)
        for (int x = in_a.x0; x <= in_a.x1; ++x) {
            if (!evenly_coloured(pa, x, y, 2, 24)) continue;
            ++compared;
            const unsigned char* p = pa.at(x, y);
            const int bx = in_b.x0 + int(std::lround((x - in_a.x0) * scale));
            const int by = in_b.y0 + int(std::lround((y - in_a.y0) * height_scale));
            bool near = false;
            for (int dy = -2; dy <= 2 && !near; ++dy)
                for (int dx = -2; dx <= 2 && !near; ++dx) {
                    const int u = bx + dx, v = by + dy;
                    if (u < 0 || v < 0 || u >= pb.width || v >= pb.height) continue;
                    near = within(p, pb.at(u, v), 48);
                }
            differ += !near;
            if (!near && marks) marks->SetRGB(x, y, 255, 0, 0);
        }
    return compared > 0 ? double(differ) / double(compared) : 1.0;
}

// The picture with every pixel the test picks made white.
inline wxImage whitened(const wxImage& picture, const std::function<bool(int r, int g, int b)>& picked) {
    wxImage out = picture.Copy();
    if (!out.IsOk()) return out;
    unsigned char* p = out.GetData();
    const std::size_t n = static_cast<std::size_t>(out.GetWidth()) * static_cast<std::size_t>(out.GetHeight());
    for (std::size_t i = 0; i < n; ++i, p += 3)
        if (picked(p[0], p[1], p[2])) p[0] = p[1] = p[2] = 255;
    return out;
}

// The screen's page against a picture of it; also against that picture
// with its blue areas (the choropleth and the legend's boxes) made white,
// and with its red and blue swapped: the comparison must tell both from
// the page.
struct page_match {
    double page = 1.0;
    double blank_map = 0.0;
    double wrong_colours = 0.0;
};
inline page_match match_page(const wxImage& screen, const content_box& on_screen, const wxImage& picture,
                             const content_box& in_picture) {
    page_match m;
    wxImage marks = screen.Copy();
    m.page = page_difference(screen, on_screen, picture, in_picture, &marks);
    if (const char* folder = std::getenv("OSTREL_SHOTS")) {
        static int made = 0;
        (void)marks.SaveFile(
            wxString::FromUTF8(std::string(folder) + "/differences_" + std::to_string(++made) + ".png"),
            wxBITMAP_TYPE_PNG);
    }
    const wxImage blank = whitened(picture, [](int r, int, int b) { return b > r + 20; });
    wxImage swapped = picture.Copy();
    if (swapped.IsOk()) {
        unsigned char* p = swapped.GetData();
        const std::size_t n =
            static_cast<std::size_t>(swapped.GetWidth()) * static_cast<std::size_t>(swapped.GetHeight());
        for (std::size_t i = 0; i < n; ++i, p += 3) std::swap(p[0], p[2]);
    }
    m.blank_map = page_difference(screen, on_screen, blank, in_picture);
    m.wrong_colours = page_difference(screen, on_screen, swapped, in_picture);
    return m;
}

#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC pop_options
#endif

// A file named after the file and the suffix in the folder above the
// file's (so that it never lies among the files the dialogs list).
inline std::string beside_folder(const std::string& file, const std::string& suffix) {
    const std::filesystem::path path(file);
    return (path.parent_path().parent_path() / (path.filename().string() + suffix)).string();
}

// Through the page setup of the map pane: the page exported under the
// name, with the file type at the row of the type list (0 PDF, 2 PNG).
// The fields and buttons are found from the dialogs' places; the type
// list, once open, is worked with the keyboard: it opens with the type
// last chosen over its button, so its rows are nowhere in particular.
inline void export_from_page_setup(const std::string& file, int type_row, int buttons_from_top);

inline void export_page(const std::string& file, int type_row, int buttons_from_top = 707) {
    ASSERT_TRUE(done_until([] { click(423, 88); },  // the pane's page setup
                           [] { return has_window("^PAGE SETUP$"); }))
        << "the page setup did not open";
    export_from_page_setup(file, type_row, buttons_from_top);
}

// The same from a page setup opened otherwise (a graph window's export).
inline void export_from_page_setup(const std::string& file, int type_row, int buttons_from_top) {
    ASSERT_TRUE(wait_window("^PAGE SETUP$"));
    // The dialog, which takes the work area, takes clicks a moment after
    // it has come to rest.
    (void)settled(5s);
    // A document exported before keeps that page setup beside it, and the
    // dialog asks whether to apply it: No keeps the page the pane shows.
    // The question's parent, the program's frame, is raised when it closes
    // (there is no window manager to keep the dialog over it): the dialog
    // is raised again.
    if (has_window("^Message$")) {
        keys_in("^Message$", "alt+n");
        ASSERT_TRUE(wait_gone("^Message$")) << "the page setup's question stays";
        (void)settled(5s);
        for (const std::string& id : windows_named("^PAGE SETUP$")) xdotool("windowraise " + id);
        (void)settled(3s);
    }
    pause_for(500ms);
    const screen_box setup = box_of("^PAGE SETUP$");
    ASSERT_GT(setup.width, 0);
    if (std::getenv("OSTREL_SHOTS")) (void)kept_screenshot(beside_folder(file, ".page_setup.png"));
    // The dialog takes the work area; its run and Close buttons lie side by
    // side in the column at its right, under the layers and the export's
    // settings, at a height from its top that grows with the layers' list
    // (707 for the five layers of a filling's page).
    const int buttons_y = setup.y + buttons_from_top;
    if (!done_until([&] { click(setup.x + setup.width - 188, buttons_y); },  // Export the document
                    [] { return has_window("^Save an image$"); }, 3, rest_without_chooser)) {
        (void)kept_screenshot(beside_folder(file, ".setup.png"));
        FAIL() << "the export's file chooser did not open";
    }
    (void)settled(5s);
    const screen_box chooser = box_of("^Save an image$");
    ASSERT_GT(chooser.width, 0);
    // The type list's button at the lower right, above the buttons; its
    // list, once open, is a window of the program's name over it.
    const int list_x = chooser.x + chooser.width - 141, list_y = chooser.y + chooser.height - 70;
    const auto list_open = [&] {
        for (const std::string& id : windows_named("^ostrel$")) {
            const screen_box b = box_of_window(id);
            if (b.height > 50 && b.x <= list_x && list_x < b.x + b.width && b.y <= list_y && list_y < b.y + b.height)
                return true;
        }
        return false;
    };
    ASSERT_TRUE(done_until([&] { click(list_x, list_y); }, list_open)) << "the type list did not open";
    // The list takes the keys once it holds the keyboard: once the
    // program is at rest after it showed.
    (void)settled(3s);
    std::string keys = "key --delay 100 Home";
    for (int i = 0; i < type_row; ++i) keys += " Down";
    xdotool(keys);
    (void)settled(2s);
    if (std::getenv("OSTREL_SHOTS")) (void)kept_screenshot(beside_folder(file, ".types.png"));
    xdotool("key Return");
    ASSERT_TRUE(came_before_rest([&] { return !list_open(); })) << "the type list did not close";
    (void)settled(3s);
    click(chooser.x + chooser.width / 2, chooser.y + 26);  // the name, at the top
    xdotool("key ctrl+a");
    xdotool("type --delay 20 '" + file + "'");
    // The name field completes a name that begins another file's name
    // with the rest of that name, selected, a moment after the typing:
    // Delete takes such a rest away.
    pause_for(500ms);
    xdotool("key Delete");
    (void)settled(2s);
    if (std::getenv("OSTREL_SHOTS")) (void)kept_screenshot(beside_folder(file, ".chooser.png"));
    const auto written = [&] { return std::filesystem::exists(file) && std::filesystem::file_size(file) > 0; };
    if (!done_until([&] { click(chooser.x + chooser.width - 51, chooser.y + chooser.height - 25); },  // Save
                    written, 3, rest_without_it)) {
        (void)kept_screenshot(beside_folder(file, ".not_written.png"));
        FAIL() << file << " was not written";
    }
    ASSERT_TRUE(wait_gone("^Save an image$"));
    (void)settled(3s);
    ASSERT_TRUE(done_until([&] { click(setup.x + setup.width - 50, buttons_y); },  // Close
                           [] { return !has_window("^PAGE SETUP$"); }))
        << "the page setup did not close";
}

// A shapefile dragged from another window onto the new document's diagram,
// through the columns wizard: the identifier and name columns picked by
// their headers `id_x` and `name_x` pixels from the wizard's left (0: the
// wizard's first choice).
inline void drop_shapefile(const std::string& shapefile, int id_x = 0, int name_x = 0) {
    helper_program source({DRAG_SOURCE_PROGRAM, shapefile});
    ASSERT_TRUE(wait_window("^drag source$"));
    (void)settled(5s);
    xdotool(
        "mousemove 1480 900 mousedown 1 sleep 0.2 mousemove 1490 905 sleep 0.2 mousemove 1500 910 sleep 0.2 "
        "mousemove 800 800 sleep 0.3 mousemove 250 820 sleep 0.3 mousemove 200 820 sleep 0.5 mousemove 201 820 "
        "sleep 0.5 mouseup 1");
    ASSERT_TRUE(wait_window("^Columns choice$"));
    (void)settled(5s);
    const screen_box wizard = box_of("^Columns choice$");
    ASSERT_GT(wizard.width, 0);
    if (id_x) {
        click_in(wizard, id_x, 52);
        (void)settled(2s);
    }
    keys_in("^Columns choice$", "alt+n");
    (void)settled(3s);
    if (name_x) {
        click_in(wizard, name_x, 52);
        (void)settled(2s);
    }
    keys_in("^Columns choice$", "alt+f");
    ASSERT_TRUE(wait_gone("^Columns choice$"));
    (void)settled(10s);
}

// The program's window that is visible now and was not among `before`;
// empty when there is none.
inline std::string new_program_window(const std::vector<std::string>& before) {
    for (const std::string& id : program_windows())
        if (std::find(before.begin(), before.end(), id) == before.end()) return id;
    return {};
}

// Takes a screenshot only to be looked at: kept in $OSTREL_SHOTS when that
// names a folder, not taken otherwise.
inline void keep_screen(const std::string& file) {
    if (std::getenv("OSTREL_SHOTS")) (void)kept_screenshot(file);
}

// The entry at `row` (0 the first) of a list that opens as a program
// window over its dialog: `open` is done again while the program comes to
// rest without the list; once the program is at rest the entry is reached
// with Home and
// Down and taken with Return, and the list must go. `shot` names a
// screenshot of the open list kept in $OSTREL_SHOTS (none when empty).
inline void choose_in_popup_list(const std::function<void()>& open, int row, const std::string& what,
                                 const std::string& shot = {}) {
    const std::vector<std::string> before = program_windows();
    std::string list;
    ASSERT_TRUE(done_until(open,
                           [&] {
                               list = new_program_window(before);
                               return !list.empty();
                           }))
        << what << " did not open";
    (void)settled(3s);
    std::string keys = "key --delay 100 Home";
    for (int i = 0; i < row; ++i) keys += " Down";
    xdotool(keys);
    (void)settled(2s);
    if (!shot.empty()) keep_screen(shot);
    xdotool("key Return");
    ASSERT_TRUE(came_before_rest([&] {
        const std::vector<std::string> now = program_windows();
        return std::find(now.begin(), now.end(), list) == now.end();
    })) << what
        << " did not close";
    (void)settled(3s);
}

// The file typed into the file chooser that `open` brings up. The chooser
// has no title of its own: it is the program's window that comes after
// `open` and goes after Return. Each step waits for the program rather
// than for a time: the chooser may take long to come on a loaded machine
// or under a sanitizer (keys typed before it is there would go to the
// window under it), and while the program works on it the wait goes on;
// when the program has been at rest without it for rest_without_chooser,
// the click that opens it was lost (taken by a popup still closing) and is
// given again. Its location
// field may take the keys late or lose them: while the chooser stays once
// the program is at rest, the name is typed again, focused, and Return
// given again.
inline void choose_in_file_chooser(const std::function<void()>& open, const std::string& file) {
    const std::vector<std::string> before = program_windows();
    std::string chooser;
    if (!done_until(
            open,
            [&] {
                chooser = new_program_window(before);
                return !chooser.empty();
            },
            3, rest_without_chooser)) {
        keep_screen(beside_folder(file, ".no_chooser.png"));
        FAIL() << "the file chooser did not open, and the program came to rest; the program's windows:"
               << program_windows_seen();
    }
    (void)settled(5s);
    const auto type_name = [&] {
        xdotool("windowfocus --sync " + chooser);
        xdotool("key ctrl+l");
        (void)settled(2s);
        xdotool("key ctrl+a");
        xdotool("type --delay 20 '" + file + "'");
        pause_for(500ms);
        xdotool("key Return");
    };
    const auto gone = [&] {
        const std::vector<std::string> now = program_windows();
        return std::find(now.begin(), now.end(), chooser) == now.end();
    };
    ASSERT_TRUE(done_until(type_name, gone)) << "the file chooser did not close, and the program came to rest";
    (void)settled(5s);
}

// The data module at (x, y) reads the column of the text table whose
// header lies `column_x` pixels from the left of the column chooser, the
// header taken as the column's name, as numeric data or as the data type
// at that row of the type list (2 qualitative).
inline void read_table_column(int x, int y, const std::string& table, int column_x, int data_type_row = 0) {
    const screen_box datas = open_module_dialog(x, y, "^Parameters of module Datas$");
    ASSERT_GT(datas.width, 0);
    // Its source's list, a choice of the dialog's pages (a new data module
    // is on Internal, its last entry). The list is turned with the wheel
    // over it, as far up as it goes (Text file, its first entry): opened
    // as a popup instead, on a loaded machine the popup may come late or
    // close again before it is seen. Whether it was taken shows on the
    // dialog, whose page follows the source: the wheel is turned again
    // while the dialog looks as it did. A loaded machine may also drop a
    // few of the wheel's steps, leaving the list halfway on another source
    // whose page has no file button, or drop a whole turn: the list is at
    // its first entry once two turns in a row leave the changed dialog as
    // it is.
    const auto dialog_picture = [&] {
        const wxImage screen = screen_picture();
        return screen.IsOk() ? screen.GetSubImage(wxRect(datas.x, datas.y, datas.width, datas.height)) : screen;
    };
    // There is no window manager to keep the dialog over the program's
    // frame: the frame raised under load (a popup of it closing) would
    // hide the dialog, whose pictures would then be the frame's and whose
    // clicks would land on the frame. The dialog is raised before each
    // look and each click, as a window manager keeps it.
    const auto raise_datas = [] {
        for (const std::string& id : windows_named("^Parameters of module Datas$")) xdotool("windowraise " + id);
        pause_for(200ms);
    };
    // What each attempt met, for the message of a failure.
    std::string attempts;
    const auto text_file_chosen = [&] {
        raise_datas();
        const wxImage internal = dialog_picture();
        bool changed_once = false;
        int unchanged_turns = 0;
        for (int attempt = 0; attempt < 8; ++attempt) {
            raise_datas();
            const wxImage before = dialog_picture();
            click_in(datas, 267, 49, 8, wheel_up);  // the source's list
            (void)settled(3s);
            if (!has_window("^Parameters of module Datas$")) {
                attempts += " the dialog went;";
                return false;
            }
            raise_datas();
            const wxImage after = dialog_picture();
            const double changed = differing_share(internal, after);
            unchanged_turns = differing_share(before, after) <= 0.01 ? unchanged_turns + 1 : 0;
            if (changed_once && unchanged_turns >= 2) return true;
            changed_once = changed_once || changed > 0.01;
            attempts += " the dialog changed in " + std::to_string(changed) + " of its pixels;";
        }
        return false;
    };
    ASSERT_TRUE(text_file_chosen()) << "Text file was not chosen in the source's list:" << attempts;
    (void)settled(3s);
    ASSERT_NO_FATAL_FAILURE(choose_in_file_chooser(
        [&] {
            raise_datas();
            click_in(datas, 111, 91);  // Choose the file
        },
        table));
    // The file chooser, over the button, may take a moment to go.
    ASSERT_TRUE(done_until([&] { click_in(datas, 126, 187); },  // Column and header
                           [] { return has_window("^Column and header$"); }))
        << "the column and header window did not open";
    const screen_box columns = module_dialog("^Column and header$");
    ASSERT_GT(columns.width, 0);
    click_in(columns, column_x, 68);
    click_in(columns, 27, 462);  // Use header as column name
    (void)settled(2s);
    click_in(columns, 381, 527);  // Finish
    ASSERT_TRUE(wait_gone("^Column and header$"));
    if (data_type_row > 0) {
        click_in(datas, 282, 359);  // the data type list's button
        (void)settled(3s);
        click_in(datas, 185, 396 + 29 * data_type_row);  // its row, in the open list under it
        (void)settled(3s);
    }
    click_module_ok(datas);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(10s);
}

// The first steps of every road from the world map: the shapefile in
// `maps` dropped (identifiers "id", names "name": the wizard's first
// choices), and the data module joined to a column of the indicators table
// beside it (pop_est, at 404 in the column chooser, unless told), as
// numeric data or as the data type at that row of the type list.
inline void drop_world_and_join_population(const std::string& maps, int column_x = 404, int data_type_row = 0) {
    ASSERT_NO_FATAL_FAILURE(drop_shapefile(maps + "/world110.shp"));
    ASSERT_NO_FATAL_FAILURE(read_table_column(107, 428, maps + "/world110_indicators.txt", column_x, data_type_row));
}

// The Displaying module's parameters: the title typed, the scale bar
// ticked.
inline void title_and_scale_bar(const std::string& title) {
    const screen_box displaying = open_module_dialog(46, 668, "^Parameters of module Displaying$");
    ASSERT_GT(displaying.width, 0);
    click_in(displaying, 306, 101);  // the title's text
    xdotool("key ctrl+a");
    xdotool("type --delay 30 '" + title + "'");
    click_in(displaying, 20, 147);  // Scale
    (void)settled(2s);
    click_module_ok(displaying);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    (void)settled(10s);
}

// The map pane's page exported as PNG through its page setup (written to
// `png`, the dialog's Export and Close buttons `buttons_from_top` down it)
// and read back; a fatal failure when the export or its picture failed.
inline wxImage page_exported(const std::string& png, int buttons_from_top) {
    export_page(png, 2, buttons_from_top);
    if (::testing::Test::HasFatalFailure()) return {};
    const wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    if (!exported.IsOk()) [&] { FAIL() << "no picture in " << png; }();
    return exported;
}

// A module dragged from its library's icon to (x, y) on the diagram, then
// linked by right-drags from each parent icon and to each child icon, the
// program at rest after each; the last link may start a long run.
inline void drop_and_link(dg_module_type type, library_place at, std::initializer_list<library_place> parents,
                          std::initializer_list<library_place> children) {
    ASSERT_TRUE(drop_from_library(type, at.x, at.y)) << "the module's icon did not come onto the diagram";
    for (const library_place& parent : parents) {
        drag(3, parent.x, parent.y, at.x, at.y);
        (void)settled(5s);
    }
    for (const library_place& child : children) {
        drag(3, at.x, at.y, child.x, child.y);
        (void)settled(5s);
    }
    (void)settled(20s);
}

// The map pane's page on the screenshot against the pane's raster export
// through its page setup (written to `png`, with the Export and Close
// buttons `buttons_from_top` down the dialog): the comparisons of
// match_page, written to the error output.
inline page_match pane_against_page_export(const wxImage& shot, const std::string& png, int buttons_from_top) {
    const canvas_area canvas = canvas_of(shot);
    if (canvas.x0 + 500 >= canvas.x1) {
        ADD_FAILURE() << "no white canvas at the map pane's place";
        return {};
    }
    const wxImage exported = page_exported(png, buttons_from_top);
    if (::testing::Test::HasFatalFailure()) return {};
    const page_match m =
        match_page(shot, content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1), exported, content_of(exported));
    std::fprintf(stderr, "screen against export: %.4f (blank map %.4f, other colours %.4f)\n", m.page, m.blank_map,
                 m.wrong_colours);
    return m;
}

// The entry at `row` (0 the first) of the list of a grid's cell, the cell
// at (x, y) from the dialog's top left corner: the cell chosen with a
// click, its editor opened with F2, its list dropped down with Alt+Down
// (a window of the program over the dialog, worked with the keyboard once
// shown), the entry taken with Return, and the cell's editor closed with
// Return, which keeps the entry in the grid.
inline void choose_in_grid_list(const screen_box& dialog, int x, int y, int row) {
    click_in(dialog, x, y);
    (void)settled(3s);
    xdotool("key F2");
    (void)settled(3s);
    const char* folder = std::getenv("OSTREL_SHOTS");
    ASSERT_NO_FATAL_FAILURE(choose_in_popup_list([] { xdotool("key alt+Down"); }, row, "the cell's list",
                                                 folder ? std::string(folder) + "/grid_list_open.png" : ""));
    xdotool("key Return");
    (void)settled(3s);
}

// The Down key pressed `count` times in the window that holds the
// keyboard (a list stepping through its entries), then the program at
// rest.
inline void press_down(int count) {
    std::string keys = "key --delay 150";
    for (int i = 0; i < count; ++i) keys += " Down";
    xdotool(keys);
    (void)settled(5s);
}

// The share of a page's pixels that may differ between two pictures of it
// (see page_difference): the rims of areas a size change moves by more
// than two pixels.
inline constexpr double page_tolerance = 0.01;

// The page on the pane's canvas of the screenshot against its raster
// export through the page setup (export_page, its buttons at that height
// from its top), written as `png`: the share of the page's pixels found
// different is printed and must stay within the tolerance.
inline void expect_page_is_export(const wxImage& screen, const canvas_area& canvas, const std::string& png,
                                  int buttons_from_top) {
    const wxImage exported = page_exported(png, buttons_from_top);
    if (::testing::Test::HasFatalFailure()) return;
    const double difference = page_difference(screen, content_of(screen, canvas.x0, canvas.y0, canvas.x1, canvas.y1),
                                              exported, content_of(exported));
    std::fprintf(stderr, "screen against export: %.4f\n", difference);
    EXPECT_LT(difference, page_tolerance) << "the pane does not show its raster export " << png;
}

inline bool drop_from_library(const library_place& icon, int x, int y) {
    const wxRect around(x - 30, y - 30, 60, 60);
    const wxImage before = screen_picture();
    if (!before.IsOk()) return false;
    return done_until(
        [&] {
            drag(1, icon.x, icon.y, x, y);
            // The pointer stays at the place until the program has taken
            // the drop (the toolkit may look where the pointer is when it
            // comes to the release), then is taken away, with any tooltip
            // it brought there.
            (void)settled(60s, 1s);
            xdotool("mousemove 1000 12");
            (void)settled(5s);
        },
        [&] {
            const wxImage now = screen_picture();
            // A faint icon (the filter's grey funnel) and its label change
            // only a few per cent of the place; a drop not taken changes
            // nothing there once the pointer has gone.
            return now.IsOk() && differing_share(before.GetSubImage(around), now.GetSubImage(around)) > 0.01;
        });
}

inline bool drop_from_library(dg_module_type type, int x, int y) { return drop_from_library(library_icon(type), x, y); }

}  // namespace road_test

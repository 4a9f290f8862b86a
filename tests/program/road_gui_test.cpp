// The main road of a new user, driven with the pointer and keys on a
// virtual display of its own (1600 x 1000, so that the maximized frame
// lays its panes out as on a desktop): the world's countries dragged from
// another window onto the new document, their population joined from a
// text table, a quantification and a filling dragged from the libraries
// and linked by right-drags, Jenks in five classes, the blue palette, a
// title and a scale bar; the page exported to PDF and PNG through the
// pane's page setup and checked with poppler and qpdf; the page on the
// pane's canvas matched against the PNG; the document saved, the program
// quit and started again on the same page, on the screen and in a new PNG.
// With OSTREL_SHOTS naming a folder, the screenshots, the PNG and the
// pixels found different (in red) are kept there.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/image.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "app/document/document_file.h"
#include "app/document/document_group.h"
#include "app/library/user_library_file.h"
#include "base/containers/typed_array.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/text/error.h"
#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "catalogue/local.h"
#include "data/sources/data_import.h"
#include "engine/factory/module_factory.h"
#include "engine/group/mod_group.h"
#include "geometry/viewmodel/view_model.h"
#include "modules/area/dress/mod_dress.h"
#include "modules/area/page/mod_export.h"
#include "modules/input/map/mod_map.h"
#include "modules/labels/surch/mod_surch.h"
#include "tests/program/program_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/test_environment.h"

using namespace program_test;
using namespace std::chrono_literals;

namespace {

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
run_result run(const std::string& command) {
    run_result result;
    if (FILE* pipe = popen((command + " 2>/dev/null").c_str(), "r")) {
        char buffer[4096];
        std::size_t n = 0;
        while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.out.append(buffer, n);
        result.ok = pclose(pipe) == 0;
    }
    return result;
}

bool wait_window(const std::string& pattern, std::chrono::milliseconds limit = 60s) {
    return came_true([&] { return has_window(pattern); }, limit);
}

bool wait_gone(const std::string& pattern, std::chrono::milliseconds limit = 60s) {
    return came_true([&] { return !has_window(pattern); }, limit);
}

// The program's visible top-level windows (its dialogs and choosers too).
std::vector<std::string> program_windows() { return found_windows("--class '^ostrel$'"); }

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
library_place library_icon(dg_module_type type) {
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

bool wait_file(const std::string& file, std::chrono::milliseconds limit = 60s) {
    return came_true([&] { return std::filesystem::exists(file) && std::filesystem::file_size(file) > 0; }, limit);
}

// Presses the keys in the first visible window of the name.
void keys_in(const std::string& pattern, const std::string& keys) {
    const std::vector<std::string> ids = windows_named(pattern);
    if (ids.empty()) return;
    xdotool("windowfocus --sync " + ids.front());
    xdotool("key " + keys);
}

void click(int x, int y, int count = 1) {
    xdotool("mousemove " + std::to_string(x) + " " + std::to_string(y) + " click --repeat " + std::to_string(count) +
            " --delay 80 1");
}

// A drag with the button, in small moves so that the toolkit sees it start.
void drag(int button, int x1, int y1, int x2, int y2) {
    const std::string b = std::to_string(button);
    std::ostringstream s;
    s << "mousemove " << x1 << ' ' << y1 << " mousedown " << b << " sleep 0.2 mousemove " << x1 + 5 << ' ' << y1 + 5
      << " sleep 0.2 mousemove " << (x1 + x2) / 2 << ' ' << (y1 + y2) / 2 << " sleep 0.2 mousemove " << x2 << ' ' << y2
      << " sleep 0.3 mouseup " << b;
    xdotool(s.str());
}

// A window's place and size on the screen.
struct screen_box {
    int x = 0, y = 0, width = 0, height = 0;
};

// The place of a window, as the X server knows it.
screen_box box_of_window(const std::string& id) {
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
screen_box box_of(const std::string& pattern) {
    const std::vector<std::string> ids = windows_named(pattern);
    return ids.empty() ? screen_box{} : box_of_window(ids.front());
}

// Clicks at a place inside the box, given from its top left corner.
void click_in(const screen_box& box, int x, int y, int count = 1) { click(box.x + x, box.y + y, count); }

// A module's parameters dialog, once shown: its place on the screen (the
// dialog is fitted to its content, so its controls are found from there).
screen_box module_dialog(const std::string& pattern) {
    if (!wait_window(pattern)) return screen_box{};
    pause_for(1s);
    return box_of(pattern);
}

// A module's parameters dialog opened by a double click on its icon. On a
// loaded machine the toolkit may take the two clicks for two single ones:
// the double click is given again while no dialog came; when none comes
// at all, the screen is kept beside the other shots for a look.
screen_box open_module_dialog(int x, int y, const std::string& pattern) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        click(x, y, 2);
        if (wait_window(pattern, 20s)) {
            pause_for(1s);
            return box_of(pattern);
        }
    }
    if (const char* folder = std::getenv("OSTREL_SHOTS"))
        (void)run("import -window root '" + std::string(folder) + "/no_module_dialog.png'");
    return screen_box{};
}

// The OK of a module's parameters dialog: the first of the buttons at its
// lower right corner.
void click_module_ok(const screen_box& dialog) { click(dialog.x + dialog.width - 153, dialog.y + dialog.height - 15); }

// Copies the file into $OSTREL_SHOTS when that names a folder.
void keep_shot(const std::string& file) {
    if (const char* folder = std::getenv("OSTREL_SHOTS")) {
        std::error_code ignored;
        std::filesystem::copy_file(file, std::filesystem::path(folder) / std::filesystem::path(file).filename(),
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
}

wxImage kept_screenshot(const std::string& file) {
    (void)run("import -window root " + file);
    keep_shot(file);
    wxImage image;
    (void)image.LoadFile(wxString::FromUTF8(file), wxBITMAP_TYPE_PNG);
    return image;
}

// Pixels of the colour (within 12 per channel) in the rectangle.
int pixels_of(const wxImage& image, int x0, int y0, int x1, int y1, std::array<int, 3> rgb) {
    if (!image.IsOk()) return 0;
    int n = 0;
    for (int y = y0; y < std::min(y1, image.GetHeight()); ++y)
        for (int x = x0; x < std::min(x1, image.GetWidth()); ++x)
            n += std::abs(image.GetRed(x, y) - rgb[0]) <= 12 && std::abs(image.GetGreen(x, y) - rgb[1]) <= 12 &&
                 std::abs(image.GetBlue(x, y) - rgb[2]) <= 12;
    return n;
}

// The share of pixels that differ by more than 64 in a channel.
double differing_share(const wxImage& a, const wxImage& b) {
    if (!a.IsOk() || !b.IsOk() || a.GetSize() != b.GetSize()) return 1.0;
    long differ = 0;
    for (int y = 0; y < a.GetHeight(); ++y)
        for (int x = 0; x < a.GetWidth(); ++x)
            differ += std::abs(a.GetRed(x, y) - b.GetRed(x, y)) > 64 ||
                      std::abs(a.GetGreen(x, y) - b.GetGreen(x, y)) > 64 ||
                      std::abs(a.GetBlue(x, y) - b.GetBlue(x, y)) > 64;
    return double(differ) / (double(a.GetWidth()) * a.GetHeight());
}

// "1166079230" as the legend writes it: "1 166 079 230".
std::string grouped(long long value) {
    std::string digits = std::to_string(value), out;
    for (std::size_t i = 0; i < digits.size(); ++i) {
        if (i > 0 && (digits.size() - i) % 3 == 0) out += ' ';
        out += digits[i];
    }
    return out;
}

// The legend's five labels from R's Fisher-Jenks classes: each class from
// its smallest value to the next class's, the last closed on its largest;
// the limits are written with nine significant digits.
std::vector<std::string> legend_labels() {
    std::ifstream in(ostrel_test::fixture_path("world110/pop_est_fisher5.txt"));
    std::vector<std::pair<double, double>> classes;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        int index = 0;
        double low = 0, high = 0;
        fields >> index >> low >> high;
        classes.emplace_back(low, high);
    }
    std::vector<std::string> labels;
    const auto single = [](double v) {
        char nine[32];
        std::snprintf(nine, sizeof nine, "%.9g", v);
        return grouped(std::llround(std::strtod(nine, nullptr)));
    };
    for (std::size_t i = 0; i < classes.size(); ++i) {
        if (i + 1 < classes.size())
            labels.push_back("[ " + single(classes[i].first) + " ; " + single(classes[i + 1].first) + " [");
        else
            labels.push_back("[ " + single(classes[i].first) + " ; " + single(classes[i].second) + " ]");
    }
    return labels;
}

// The content of a picture: the smallest rectangle holding every pixel
// that is not white (a channel below 250), inside the given one.
struct content_box {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;  // inclusive; x1 < x0 when empty
    bool empty() const { return x1 < x0 || y1 < y0; }
    int width() const { return x1 - x0 + 1; }
    int height() const { return y1 - y0 + 1; }
};

content_box content_of(const wxImage& image, int x0, int y0, int x1, int y1) {
    content_box box{x1, y1, x0 - 1, y0 - 1};
    if (!image.IsOk()) return content_box{};
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x)
            if (image.GetRed(x, y) < 250 || image.GetGreen(x, y) < 250 || image.GetBlue(x, y) < 250) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
            }
    return box.empty() ? content_box{} : box;
}
content_box content_of(const wxImage& image) {
    return image.IsOk() ? content_of(image, 0, 0, image.GetWidth() - 1, image.GetHeight() - 1) : content_box{};
}

// The map pane's canvas on a screenshot of the maximized frame: the white
// area around a point of its top left margin, two pixels in from its
// edges.
struct canvas_area {
    int x0 = 0, y0 = 0, x1 = -1, y1 = -1;
};
canvas_area canvas_of(const wxImage& shot) {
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
bool evenly_coloured(const wxImage& image, int x, int y, int radius, int spread) {
    for (int v = y - radius; v <= y + radius; ++v)
        for (int u = x - radius; u <= x + radius; ++u) {
            if (u < 0 || v < 0 || u >= image.GetWidth() || v >= image.GetHeight()) return false;
            if (std::abs(image.GetRed(u, v) - image.GetRed(x, y)) > spread ||
                std::abs(image.GetGreen(u, v) - image.GetGreen(x, y)) > spread ||
                std::abs(image.GetBlue(u, v) - image.GetBlue(x, y)) > spread)
                return false;
        }
    return true;
}

// How far a picture of a page differs from another picture of the same
// page drawn at another scale and place. Both pages' contents are lined up
// (the other's scaled to the first's size); the pixels inside the first's
// areas (two pixels from any edge, text or line: these are drawn with
// other rounding at another size) are compared, and one differs when no
// pixel within two pixels of its place in the other is within 48 of it in
// every channel. The share of such pixels; 1 when a content is missing or
// the two contents' shapes differ by more than 3 per cent (another page).
double page_difference(const wxImage& a, const content_box& in_a, const wxImage& b, const content_box& in_b,
                       wxImage* marks = nullptr) {
    if (in_a.empty() || in_b.empty() || in_a.width() < 50 || in_b.width() < 50) return 1.0;
    const double scale = double(in_b.width() - 1) / double(in_a.width() - 1);
    const double height_scale = double(in_b.height() - 1) / double(in_a.height() - 1);
    if (std::abs(height_scale / scale - 1.0) > 0.03) return 1.0;
    long compared = 0, differ = 0;
    for (int y = in_a.y0; y <= in_a.y1; ++y)
        for (int x = in_a.x0; x <= in_a.x1; ++x) {
            if (!evenly_coloured(a, x, y, 2, 24)) continue;
            ++compared;
            const int bx = in_b.x0 + int(std::lround((x - in_a.x0) * scale));
            const int by = in_b.y0 + int(std::lround((y - in_a.y0) * height_scale));
            bool near = false;
            for (int dy = -2; dy <= 2 && !near; ++dy)
                for (int dx = -2; dx <= 2 && !near; ++dx) {
                    const int u = bx + dx, v = by + dy;
                    if (u < 0 || v < 0 || u >= b.GetWidth() || v >= b.GetHeight()) continue;
                    near = std::abs(a.GetRed(x, y) - b.GetRed(u, v)) <= 48 &&
                           std::abs(a.GetGreen(x, y) - b.GetGreen(u, v)) <= 48 &&
                           std::abs(a.GetBlue(x, y) - b.GetBlue(u, v)) <= 48;
                }
            differ += !near;
            if (!near && marks) marks->SetRGB(x, y, 255, 0, 0);
        }
    return compared > 0 ? double(differ) / double(compared) : 1.0;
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
page_match match_page(const wxImage& screen, const content_box& on_screen, const wxImage& picture,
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
    wxImage blank = picture.Copy(), swapped = picture.Copy();
    for (int y = 0; y < picture.GetHeight(); ++y)
        for (int x = 0; x < picture.GetWidth(); ++x) {
            const int r = picture.GetRed(x, y), g = picture.GetGreen(x, y), bl = picture.GetBlue(x, y);
            if (bl > r + 20) blank.SetRGB(x, y, 255, 255, 255);
            swapped.SetRGB(x, y, bl, g, r);
        }
    m.blank_map = page_difference(screen, on_screen, blank, in_picture);
    m.wrong_colours = page_difference(screen, on_screen, swapped, in_picture);
    return m;
}

// A file named after the file and the suffix in the folder above the
// file's (so that it never lies among the files the dialogs list).
std::string beside_folder(const std::string& file, const std::string& suffix) {
    const std::filesystem::path path(file);
    return (path.parent_path().parent_path() / (path.filename().string() + suffix)).string();
}

// Through the page setup of the map pane: the page exported under the
// name, with the file type at the row of the type list (0 PDF, 2 PNG).
// The fields and buttons are found from the dialogs' places; the type
// list, once open, is worked with the keyboard: it opens with the type
// last chosen over its button, so its rows are nowhere in particular.
void export_from_page_setup(const std::string& file, int type_row, int buttons_from_top);

void export_page(const std::string& file, int type_row, int buttons_from_top = 707) {
    click(423, 88);  // the pane's page setup
    export_from_page_setup(file, type_row, buttons_from_top);
}

// The same from a page setup opened otherwise (a graph window's export).
void export_from_page_setup(const std::string& file, int type_row, int buttons_from_top) {
    ASSERT_TRUE(wait_window("^PAGE SETUP$"));
    pause_for(1s);
    const screen_box setup = box_of("^PAGE SETUP$");
    ASSERT_GT(setup.width, 0);
    // The dialog takes the work area; its run and Close buttons lie side by
    // side in the column at its right, under the layers and the export's
    // settings, at a height from its top that grows with the layers' list
    // (707 for the five layers of a filling's page).
    const int buttons_y = setup.y + buttons_from_top;
    click(setup.x + setup.width - 188, buttons_y);  // Export the document
    if (!wait_window("^Save an image$")) {
        (void)kept_screenshot(beside_folder(file, ".setup.png"));
        FAIL() << "the export's file chooser did not open";
    }
    pause_for(1s);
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
    ASSERT_TRUE(came_true(list_open, 20s, [&] {
        if (!list_open()) click(list_x, list_y);
        pause_for(1s);
    })) << "the type list did not open";
    // The list takes the keys once it holds the keyboard: a moment after
    // it shows.
    pause_for(1s);
    xdotool("key Home");
    for (int i = 0; i < type_row; ++i) {
        pause_for(300ms);
        xdotool("key Down");
    }
    pause_for(300ms);
    if (std::getenv("OSTREL_SHOTS")) (void)kept_screenshot(beside_folder(file, ".types.png"));
    xdotool("key Return");
    ASSERT_TRUE(came_true([&] { return !list_open(); }, 10s));
    pause_for(500ms);
    click(chooser.x + chooser.width / 2, chooser.y + 26);  // the name, at the top
    xdotool("key ctrl+a");
    xdotool("type --delay 20 '" + file + "'");
    // The name field completes a name that begins another file's name
    // with the rest of that name, selected, a moment after the typing:
    // Delete takes such a rest away.
    pause_for(500ms);
    xdotool("key Delete");
    pause_for(300ms);
    if (std::getenv("OSTREL_SHOTS")) (void)kept_screenshot(beside_folder(file, ".chooser.png"));
    click(chooser.x + chooser.width - 51, chooser.y + chooser.height - 25);  // Save
    if (!wait_file(file)) {
        (void)kept_screenshot(beside_folder(file, ".not_written.png"));
        FAIL() << file << " was not written";
    }
    ASSERT_TRUE(wait_gone("^Save an image$"));
    pause_for(500ms);
    click(setup.x + setup.width - 50, buttons_y);  // Close
    ASSERT_TRUE(wait_gone("^PAGE SETUP$"));
}

// A shapefile dragged from another window onto the new document's diagram,
// through the columns wizard: the identifier and name columns picked by
// their headers `id_x` and `name_x` pixels from the wizard's left (0: the
// wizard's first choice).
void drop_shapefile(const std::string& shapefile, int id_x = 0, int name_x = 0) {
    helper_program source({DRAG_SOURCE_PROGRAM, shapefile});
    ASSERT_TRUE(wait_window("^drag source$"));
    pause_for(1s);
    xdotool(
        "mousemove 1480 900 mousedown 1 sleep 0.2 mousemove 1490 905 sleep 0.2 mousemove 1500 910 sleep 0.2 "
        "mousemove 800 800 sleep 0.3 mousemove 250 820 sleep 0.3 mousemove 200 820 sleep 0.5 mousemove 201 820 "
        "sleep 0.5 mouseup 1");
    ASSERT_TRUE(wait_window("^Columns choice$"));
    pause_for(1s);
    const screen_box wizard = box_of("^Columns choice$");
    ASSERT_GT(wizard.width, 0);
    if (id_x) {
        click_in(wizard, id_x, 52);
        pause_for(500ms);
    }
    keys_in("^Columns choice$", "alt+n");
    pause_for(1s);
    if (name_x) {
        click_in(wizard, name_x, 52);
        pause_for(500ms);
    }
    keys_in("^Columns choice$", "alt+f");
    ASSERT_TRUE(wait_gone("^Columns choice$"));
    pause_for(3s);
}

// The program's window that is visible now and was not among `before`;
// empty when there is none.
std::string new_program_window(const std::vector<std::string>& before) {
    for (const std::string& id : program_windows())
        if (std::find(before.begin(), before.end(), id) == before.end()) return id;
    return {};
}

// The file typed into the file chooser that `open` brings up. The chooser
// has no title of its own: it is the program's window that comes after
// `open` and goes after Return. On a loaded machine it may come seconds
// later (keys typed before would go to the window under it), or the click
// that opens it may be taken by a popup still closing: while no window has
// come, `open` is done again. Its location field may take the keys late or
// lose them: while it stays, the name is typed again, focused, and Return
// given again.
void choose_in_file_chooser(const std::function<void()>& open, const std::string& file) {
    const std::vector<std::string> before = program_windows();
    open();
    std::string chooser;
    ASSERT_TRUE(came_true(
        [&] {
            chooser = new_program_window(before);
            return !chooser.empty();
        },
        45s,
        [&] {
            pause_for(10s);
            if (new_program_window(before).empty()) open();
        }))
        << "the file chooser did not open";
    pause_for(1s);
    const auto type_name = [&] {
        xdotool("windowfocus --sync " + chooser);
        xdotool("key ctrl+l");
        pause_for(300ms);
        xdotool("key ctrl+a");
        xdotool("type --delay 20 '" + file + "'");
        pause_for(500ms);
        xdotool("key Return");
    };
    type_name();
    const auto gone = [&] {
        const std::vector<std::string> now = program_windows();
        return std::find(now.begin(), now.end(), chooser) == now.end();
    };
    ASSERT_TRUE(came_true(gone, 40s, [&] {
        pause_for(5s);
        if (!gone()) type_name();
    })) << "the file chooser did not close";
    pause_for(1s);
}

// The data module at (x, y) reads the column of the text table whose
// header lies `column_x` pixels from the left of the column chooser, the
// header taken as the column's name, as numeric data or as the data type
// at that row of the type list (2 qualitative).
void read_table_column(int x, int y, const std::string& table, int column_x, int data_type_row = 0) {
    const screen_box datas = open_module_dialog(x, y, "^Parameters of module Datas$");
    ASSERT_GT(datas.width, 0);
    // The source's list opens as a popup window of the program; Text file
    // is at the top of it. On a loaded machine the popup comes late: the
    // choice waits for it, and the list is clicked again while none came.
    // A tooltip of the dialog may come with the popup and stay: the choice
    // is made once one of the windows the click brought has gone again.
    const auto text_file_chosen = [&] {
        const auto brought = [](const std::vector<std::string>& before) {
            std::vector<std::string> came;
            for (const std::string& id : program_windows())
                if (std::find(before.begin(), before.end(), id) == before.end()) came.push_back(id);
            return came;
        };
        for (int attempt = 0; attempt < 3; ++attempt) {
            const std::vector<std::string> before = program_windows();
            click_in(datas, 267, 49);  // the source's list
            if (!came_true([&] { return !brought(before).empty(); }, 10s)) continue;
            pause_for(500ms);
            const std::vector<std::string> came = brought(before);
            click_in(datas, 77, -64);  // Text file
            if (came_true(
                    [&] {
                        const std::vector<std::string> now = program_windows();
                        return std::any_of(came.begin(), came.end(), [&](const std::string& id) {
                            return std::find(now.begin(), now.end(), id) == now.end();
                        });
                    },
                    10s))
                return true;
        }
        return false;
    };
    ASSERT_TRUE(text_file_chosen()) << "the source's list did not open or close";
    pause_for(1s);
    ASSERT_NO_FATAL_FAILURE(choose_in_file_chooser([&] { click_in(datas, 111, 91); }, table));  // Choose the file
    // The file chooser, over the button, may take a moment to go.
    ASSERT_TRUE(came_true([] { return has_window("^Column and header$"); }, 20s,
                          [&] {
                              click_in(datas, 126, 187);  // Column and header
                              pause_for(2s);
                          }))
        << "the column and header window did not open";
    const screen_box columns = module_dialog("^Column and header$");
    ASSERT_GT(columns.width, 0);
    click_in(columns, column_x, 68);
    click_in(columns, 27, 462);  // Use header as column name
    pause_for(500ms);
    click_in(columns, 381, 527);  // Finish
    ASSERT_TRUE(wait_gone("^Column and header$"));
    if (data_type_row > 0) {
        click_in(datas, 282, 359);  // the data type list's button
        pause_for(1500ms);
        click_in(datas, 185, 396 + 29 * data_type_row);  // its row, in the open list under it
        pause_for(1s);
    }
    click_module_ok(datas);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    pause_for(2s);
}

// The first steps of every road from the world map: the shapefile in
// `maps` dropped (identifiers "id", names "name": the wizard's first
// choices), and the data module joined to a column of the indicators table
// beside it (pop_est, at 404 in the column chooser, unless told), as
// numeric data or as the data type at that row of the type list.
void drop_world_and_join_population(const std::string& maps, int column_x = 404, int data_type_row = 0) {
    ASSERT_NO_FATAL_FAILURE(drop_shapefile(maps + "/world110.shp"));
    ASSERT_NO_FATAL_FAILURE(read_table_column(107, 428, maps + "/world110_indicators.txt", column_x, data_type_row));
}

// The Displaying module's parameters: the title typed, the scale bar
// ticked.
void title_and_scale_bar(const std::string& title) {
    const screen_box displaying = open_module_dialog(46, 668, "^Parameters of module Displaying$");
    ASSERT_GT(displaying.width, 0);
    click_in(displaying, 306, 101);  // the title's text
    xdotool("key ctrl+a");
    xdotool("type --delay 30 '" + title + "'");
    click_in(displaying, 20, 147);  // Scale
    pause_for(500ms);
    click_module_ok(displaying);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    pause_for(3s);
}

// The share of a page's pixels that may differ between two pictures of it
// (see page_difference): the rims of areas a size change moves by more
// than two pixels.
constexpr double page_tolerance = 0.01;

// The white areas of a drawing of outlines inside the rectangle that are
// closed all round (they touch none of its sides), of at least `least`
// pixels: one per drawn polygon, the letters' small counters left out.
int closed_areas(const wxImage& image, int x0, int y0, int x1, int y1, int least = 200) {
    if (!image.IsOk() || x1 < x0 || y1 < y0) return 0;
    const int w = x1 - x0 + 1, h = y1 - y0 + 1;
    std::vector<std::uint8_t> seen(std::size_t(w) * std::size_t(h), 0);
    const auto white = [&](int x, int y) {
        return image.GetRed(x, y) >= 200 && image.GetGreen(x, y) >= 200 && image.GetBlue(x, y) >= 200;
    };
    int areas = 0;
    std::vector<std::pair<int, int>> stack;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            if (seen[std::size_t(y - y0) * std::size_t(w) + std::size_t(x - x0)] || !white(x, y)) continue;
            int size = 0;
            bool open = false;
            stack.assign(1, {x, y});
            seen[std::size_t(y - y0) * std::size_t(w) + std::size_t(x - x0)] = 1;
            while (!stack.empty()) {
                const auto [u, v] = stack.back();
                stack.pop_back();
                ++size;
                open = open || u == x0 || u == x1 || v == y0 || v == y1;
                for (const auto& [du, dv] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                    const int nu = u + du, nv = v + dv;
                    if (nu < x0 || nu > x1 || nv < y0 || nv > y1) continue;
                    std::uint8_t& mark = seen[std::size_t(nv - y0) * std::size_t(w) + std::size_t(nu - x0)];
                    if (mark || !white(nu, nv)) continue;
                    mark = 1;
                    stack.emplace_back(nu, nv);
                }
            }
            areas += !open && size >= least;
        }
    return areas;
}

}  // namespace

TEST(ProgramRoad, AShapefileDroppedOnANewDocumentBecomesAFinishedPopulationMap) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "qpdf", "pdftotext", "pdftoppm"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    for (const char* name : {"world110.shp", "world110.shx", "world110.dbf", "world110.prj", "world110_indicators.txt"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("world110/") + name), maps + "/" + name);
    const std::string pdf = maps + "/world.pdf", png = maps + "/world.png", document = maps + "/world.tq";
    wxImage before;
    content_box on_screen;
    {
        started_program program(home);
        ASSERT_TRUE(wait_window("^Ostrel", 90s));
        pause_for(2s);

        ASSERT_NO_FATAL_FAILURE(drop_world_and_join_population(maps));

        // 3. Quantification (third in the operators' library, after the
        // colouring and the filter) and Filling from the libraries, linked
        // by right-drags: data -> Quantification -> Filling -> Displaying.
        drag(1, library_icon(dg_module_type::quantization).x, library_icon(dg_module_type::quantization).y, 250, 520);
        pause_for(1500ms);
        drag(1, library_icon(dg_module_type::fill).x, library_icon(dg_module_type::fill).y, 250, 650);
        pause_for(1500ms);
        drag(3, 107, 428, 252, 522);
        pause_for(1500ms);
        drag(3, 252, 522, 252, 652);
        pause_for(1500ms);
        drag(3, 252, 652, 46, 668);
        pause_for(3s);

        // 4. Jenks in five classes; the blue palette; title and scale bar.
        const screen_box quantification = open_module_dialog(252, 522, "^Parameters of module Quantification$");
        ASSERT_GT(quantification.width, 0);
        click_in(quantification, 48, 303);     // Jenks
        click_in(quantification, 205, 92, 3);  // Class number
        xdotool("key ctrl+a type 5");
        xdotool("key Tab");
        pause_for(500ms);
        click_module_ok(quantification);
        ASSERT_TRUE(wait_gone("^Parameters of module"));
        pause_for(3s);
        const screen_box filling = open_module_dialog(252, 652, "^Parameters of module Filling$");
        ASSERT_GT(filling.width, 0);
        click_in(filling, 397, 153);  // the colour palettes' button
        pause_for(1s);
        click_in(filling, 178, 218);  // Blue palette, in the list under it
        pause_for(500ms);
        click_module_ok(filling);
        ASSERT_TRUE(wait_gone("^Parameters of module"));
        pause_for(2s);
        ASSERT_NO_FATAL_FAILURE(title_and_scale_bar("World population"));

        // 5. The pane shows the choropleth: the darkest class (China,
        // India) and its legend box.
        before = kept_screenshot(home / "page.png");
        EXPECT_GT(pixels_of(before, 410, 100, 1600, 770, {0, 0, 50}), 1500) << "the darkest class is painted";

        // 6. PDF and PNG through the pane's page setup.
        // A failed export ends the test there: the program is not driven
        // on through its dialogs still open.
        ASSERT_NO_FATAL_FAILURE(export_page(pdf, 0));
        ASSERT_NO_FATAL_FAILURE(export_page(png, 2));
        EXPECT_TRUE(run("qpdf --check '" + pdf + "'").ok);
        const std::string text = run("pdftotext -layout '" + pdf + "' -").out;
        EXPECT_NE(text.find("World population"), std::string::npos);
        for (const std::string& label : legend_labels()) EXPECT_NE(text.find(label), std::string::npos) << label;
        ASSERT_TRUE(run("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + maps + "/from_pdf'").ok);
        wxImage from_pdf(wxString::FromUTF8(maps + "/from_pdf.png"), wxBITMAP_TYPE_PNG);
        wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
        keep_shot(png);
        // The raster export draws the hairline borders under the fills
        // where PDF keeps their outer half: a few per cent differ.
        EXPECT_LT(differing_share(from_pdf, exported), 0.06);

        // 5, with the PNG: the page on the pane's canvas is the raster
        // export of the pane's page (drawn at another scale: lined up by
        // their contents, each pixel may move by one). The same picture
        // without its choropleth, or in other colours, is told apart.
        const canvas_area canvas = canvas_of(before);
        ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
        on_screen = content_of(before, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
        const page_match shown = match_page(before, on_screen, exported, content_of(exported));
        std::fprintf(stderr, "screen against export: %.4f (blank map %.4f, other colours %.4f)\n", shown.page,
                     shown.blank_map, shown.wrong_colours);
        EXPECT_LT(shown.page, page_tolerance) << "the pane does not show its raster export";
        EXPECT_GT(shown.blank_map, 5 * page_tolerance);
        EXPECT_GT(shown.wrong_colours, 5 * page_tolerance);

        // 7. Saved, quit.
        pause_for(1s);
        click(43, 259);  // the document's Save button
        ASSERT_TRUE(wait_window("^Save the diagram$"));
        pause_for(1s);
        xdotool("type --delay 20 '" + document + "'");
        pause_for(500ms);
        xdotool("key Return");
        ASSERT_TRUE(wait_file(document));
        ASSERT_TRUE(wait_window("world\\.tq"));
        pause_for(1s);
        click(18, 12);  // File
        pause_for(1s);
        click(45, 264);  // Quit
        EXPECT_TRUE(program.ended_within(60s));
    }
    // Started again: the document comes back with its page.
    started_program again(home);
    ASSERT_TRUE(wait_window("^Ostrel", 90s));
    if (!came_true([] { return has_window("world\\.tq"); }, 10s)) {
        click(14, 259);  // the document's Open button
        ASSERT_TRUE(wait_window("^Open a diagram$"));
        pause_for(1s);
        xdotool("type --delay 20 '" + document + "'");
        xdotool("key Return");
        ASSERT_TRUE(wait_window("world\\.tq"));
    }
    pause_for(5s);
    const wxImage after = kept_screenshot(home / "page_again.png");
    const int dark_before = pixels_of(before, 410, 100, 1600, 770, {0, 0, 50});
    const int dark_after = pixels_of(after, 410, 100, 1600, 770, {0, 0, 50});
    EXPECT_GT(dark_after, dark_before * 0.8);
    EXPECT_LT(dark_after, dark_before * 1.25);
    // The pane's page on the screen as before the restart (its zoom may
    // differ a little).
    const canvas_area canvas_again = canvas_of(after);
    ASSERT_LT(canvas_again.x0 + 500, canvas_again.x1) << "no white canvas at the map pane's place";
    const page_match reopened =
        match_page(before, on_screen, after,
                   content_of(after, canvas_again.x0, canvas_again.y0, canvas_again.x1, canvas_again.y1));
    std::fprintf(stderr, "screen before against after: %.4f (blank map %.4f, other colours %.4f)\n", reopened.page,
                 reopened.blank_map, reopened.wrong_colours);
    EXPECT_LT(reopened.page, page_tolerance) << "the same page on the screen";
    EXPECT_GT(reopened.blank_map, 5 * page_tolerance);
    EXPECT_GT(reopened.wrong_colours, 5 * page_tolerance);
    const std::string png_again = maps + "/world_again.png";
    ASSERT_NO_FATAL_FAILURE(export_page(png_again, 2));
    EXPECT_LT(differing_share(wxImage(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG),
                              wxImage(wxString::FromUTF8(png_again), wxBITMAP_TYPE_PNG)),
              0.04)
        << "the same page";
}

// A filter of names on the counties of North Carolina, as a new user makes
// it: the shapefile dropped on the new document (identifiers FIPS, names
// NAME), its outlines replaced by a Filter from the operators' library
// linked to the map and an Outlines from the displayers' linked to the
// filter and to the Displaying; on the filter's Text page, names starting
// with "w". The pane then shows only the seven counties whose name starts
// with W (Warren, Wilkes, Watauga, Wake, Washington, Wilson, Wayne, as
// ogrinfo's SQL finds them in nc.dbf): seven closed outlines on the
// screen and in the raster export of the page, which match.
TEST(ProgramRoad, CountiesFilteredByNameShowOnlyThoseStartingWithW) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    for (const char* name : {"nc.shp", "nc.shx", "nc.dbf", "nc.prj"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("shapefile/") + name), maps + "/" + name);
    const std::string png = maps + "/counties_w.png";
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel", 90s));
    pause_for(2s);

    // 1. The shapefile dragged onto the diagram: identifiers FIPS, names
    // NAME, picked by their column headers in the wizard.
    helper_program source({DRAG_SOURCE_PROGRAM, maps + "/nc.shp"});
    ASSERT_TRUE(wait_window("^drag source$"));
    pause_for(1s);
    xdotool(
        "mousemove 1480 900 mousedown 1 sleep 0.2 mousemove 1490 905 sleep 0.2 mousemove 1500 910 sleep 0.2 "
        "mousemove 800 800 sleep 0.3 mousemove 250 820 sleep 0.3 mousemove 200 820 sleep 0.5 mousemove 201 820 "
        "sleep 0.5 mouseup 1");
    ASSERT_TRUE(wait_window("^Columns choice$"));
    pause_for(1s);
    const screen_box wizard = box_of("^Columns choice$");
    ASSERT_GT(wizard.width, 0);
    click_in(wizard, 383, 52);  // FIPS
    pause_for(500ms);
    keys_in("^Columns choice$", "alt+n");
    pause_for(1s);
    click_in(wizard, 284, 52);  // NAME
    pause_for(500ms);
    if (std::getenv("OSTREL_SHOTS")) (void)kept_screenshot(home / "counties_w_names.png");
    keys_in("^Columns choice$", "alt+f");
    ASSERT_TRUE(wait_gone("^Columns choice$"));
    pause_for(3s);

    // 2. The new document's Outlines deleted; a Filter and an Outlines
    // from the libraries, linked by right-drags: map -> Filter ->
    // Outlines -> Displaying.
    click(46, 520);
    pause_for(500ms);
    xdotool("key Delete");
    pause_for(1500ms);
    drag(1, library_icon(dg_module_type::filter).x, library_icon(dg_module_type::filter).y, 250, 450);
    pause_for(1500ms);
    drag(1, library_icon(dg_module_type::outlines).x, library_icon(dg_module_type::outlines).y, 250, 560);
    pause_for(1500ms);
    drag(3, 47, 369, 252, 452);
    pause_for(2s);
    drag(3, 252, 452, 252, 562);
    pause_for(1500ms);
    drag(3, 252, 562, 47, 668);
    pause_for(3s);
    (void)kept_screenshot(home / "counties_w_linked.png");

    // 3. The filter's panel opens on its Text page (map input: names);
    // row 1: "starts with" (the tenth operator of its list) and "w".
    const screen_box filter = open_module_dialog(252, 452, "^Parameters of module Filter$");
    ASSERT_GT(filter.width, 0);
    click_in(filter, 231, 162);  // row 1's operator list
    pause_for(1s);
    for (int i = 0; i < 9; ++i) {
        xdotool("key Down");
        pause_for(150ms);
    }
    xdotool("key Return");
    pause_for(1s);
    click_in(filter, 357, 162);  // row 1's value, enabled by the operator
    xdotool("type --delay 50 'w'");
    pause_for(500ms);
    (void)kept_screenshot(home / "counties_w_panel.png");
    click_module_ok(filter);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    pause_for(3s);

    // 4. Seven closed outlines on the pane, matching the raster export.
    const wxImage shot = kept_screenshot(home / "counties_w_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    EXPECT_EQ(closed_areas(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1), 7);
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 624));  // three layers
    const wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    ASSERT_TRUE(exported.IsOk());
    EXPECT_EQ(closed_areas(exported, 0, 0, exported.GetWidth() - 1, exported.GetHeight() - 1), 7);
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    const double difference = page_difference(shot, on_screen, exported, content_of(exported));
    std::fprintf(stderr, "screen against export: %.4f\n", difference);
    EXPECT_LT(difference, page_tolerance) << "the pane does not show its raster export";
}

// A new user's proportional map: the world dropped, pop_est joined, the
// Symbols module dragged from the displayers' library and linked by
// right-drags from the data module and to the Displaying module, a title
// and a scale bar. The pane shows circles in the first class colour over
// the map and their legend
// (pdftotext finds its title and China's population, the reference value,
// in the PDF export); the page on the pane's canvas is its raster export,
// and that export without its circles is told apart from it.
TEST(ProgramRoad, PopulationCirclesDraggedOntoTheWorld) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "pdftotext"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    for (const char* name : {"world110.shp", "world110.shx", "world110.dbf", "world110.prj", "world110_indicators.txt"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("world110/") + name), maps + "/" + name);
    const std::string pdf = maps + "/circles.pdf", png = maps + "/circles.png";
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel", 90s));
    pause_for(2s);
    ASSERT_NO_FATAL_FAILURE(drop_world_and_join_population(maps));

    // Symbols from the displayers' library, beside the filling there;
    // data -> Symbols -> Displaying.
    drag(1, library_icon(dg_module_type::symbols).x, library_icon(dg_module_type::symbols).y, 250, 520);
    pause_for(1500ms);
    drag(3, 107, 428, 252, 522);
    pause_for(1500ms);
    drag(3, 252, 522, 46, 668);
    pause_for(3s);
    ASSERT_NO_FATAL_FAILURE(title_and_scale_bar("World population"));
    pause_for(2s);

    const wxImage shot = kept_screenshot(home / "circles_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const std::array<int, 3> red{235, 0, 0};
    EXPECT_GT(pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, red), 500) << "the circles are painted";

    ASSERT_NO_FATAL_FAILURE(export_page(pdf, 0));
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2));
    const std::string text = run("pdftotext -layout '" + pdf + "' -").out;
    for (const char* wanted : {"World population", "Symbols", "1 338 612 970", "669 306 485", "334 653 243"})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted << " in: " << text;
    wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    wxImage marks = shot.Copy();
    const double page = page_difference(shot, on_screen, exported, content_of(exported), &marks);
    if (const char* folder = std::getenv("OSTREL_SHOTS"))
        (void)marks.SaveFile(wxString::FromUTF8(std::string(folder) + "/circles_differences.png"), wxBITMAP_TYPE_PNG);
    wxImage without = exported.Copy();
    for (int y = 0; y < without.GetHeight(); ++y)
        for (int x = 0; x < without.GetWidth(); ++x)
            if (without.GetRed(x, y) > without.GetGreen(x, y) + 100 &&
                without.GetRed(x, y) > without.GetBlue(x, y) + 100)
                without.SetRGB(x, y, 255, 255, 255);
    const double no_circles = page_difference(shot, on_screen, without, content_of(without));
    std::fprintf(stderr, "screen against export: %.4f (without circles %.4f)\n", page, no_circles);
    EXPECT_LT(page, page_tolerance) << "the pane does not show its raster export";
    // The circles cover about one per cent of the page's areas: without
    // them the export is clearly another page.
    EXPECT_GT(no_circles, page + 0.004);

    click(18, 12);  // File
    pause_for(1s);
    click(45, 264);  // Quit
    pause_for(2s);
    // A changed document asks whether to save it: no.
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

namespace {

// The highest deaths per 1000 births of the table (id, name, BIR74,
// SID74), as the legend writes it (seven significant digits).
std::string rate_highest(const std::string& table) {
    std::ifstream in(table);
    std::string line;
    std::getline(in, line);  // the titles
    double highest = 0;
    while (std::getline(in, line)) {
        std::istringstream fields(line);
        std::string id, name;
        double births = 0, deaths = 0;
        if (std::getline(fields, id, '\t') && std::getline(fields, name, '\t') && fields >> births >> deaths &&
            births > 0)
            highest = std::max(highest, deaths / births * 1000);
    }
    char text[32];
    std::snprintf(text, sizeof text, "%.7g", highest);
    return text;
}

}  // namespace

// The free operations on a new user's road: the counties of North Carolina
// dropped on a new document, their births (BIR74) read by the document's
// data module from a table, their sudden infant deaths (SID74) by a second
// data module from the diagram's palette linked to the map; an Operations
// module from the operators' library fed by births first (A), then deaths
// (B), its formula "B/A*1000" typed in its panel; a Quantification and a
// Filling from the libraries, a title and a scale bar. The pane shows the
// rate map: its legend, in the PDF export, runs from 0 to the table's
// highest rate (Anson's 15 deaths of 1570 births, 9.55414), and the page on
// the pane's canvas is its raster export.
TEST(ProgramRoad, DeathsPerThousandBirthsByAFormulaMapped) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "pdftotext"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    for (const char* name : {"nc.shp", "nc.shx", "nc.dbf", "nc.prj"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("shapefile/") + name), maps + "/" + name);
    const std::string table = maps + "/nc_rates.txt";
    std::filesystem::copy_file(ostrel_test::fixture_path("program/nc_rates.txt"), table);
    const std::string pdf = maps + "/rates.pdf", png = maps + "/rates.png";
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel", 90s));
    pause_for(2s);

    // The counties dragged from another window: identifiers FIPS, names NAME.
    ASSERT_NO_FATAL_FAILURE(drop_shapefile(maps + "/nc.shp", 383, 284));
    // 1. Births in the document's data module; a second data module from
    // the diagram's palette, linked to the map by a right-drag, reads the
    // deaths.
    ASSERT_NO_FATAL_FAILURE(read_table_column(107, 428, table, 190));
    drag(1, 76, 295, 200, 428);
    pause_for(1500ms);
    drag(3, 47, 369, 200, 428);
    pause_for(2s);
    ASSERT_NO_FATAL_FAILURE(read_table_column(202, 428, table, 237));

    // 2. Operations (fourth in the operators' library, after the
    // colouring, the filter and the quantification), Quantification and
    // Filling from the libraries, linked by right-drags: births and deaths
    // -> Operations -> Quantification -> Filling -> Displaying.
    drag(1, library_icon(dg_module_type::calculator).x, library_icon(dg_module_type::calculator).y, 160, 520);
    pause_for(1500ms);
    drag(3, 107, 428, 162, 522);
    pause_for(1500ms);
    drag(3, 202, 430, 162, 522);
    pause_for(1500ms);
    drag(1, library_icon(dg_module_type::quantization).x, library_icon(dg_module_type::quantization).y, 160, 610);
    pause_for(1500ms);
    drag(3, 162, 522, 162, 612);
    pause_for(1500ms);
    drag(1, library_icon(dg_module_type::fill).x, library_icon(dg_module_type::fill).y, 160, 700);
    pause_for(1500ms);
    drag(3, 162, 612, 162, 702);
    pause_for(1500ms);
    drag(3, 162, 702, 47, 668);
    pause_for(3s);

    // 3. The formula typed in the Operations panel, whose input list
    // names births A and deaths B.
    const screen_box operations = open_module_dialog(162, 522, "^Parameters of module Operations$");
    ASSERT_GT(operations.width, 0);
    click_in(operations, 175, 46);  // the formula's field
    xdotool("type --delay 40 'B/A*1000'");
    pause_for(800ms);
    (void)kept_screenshot(home / "rates_panel.png");
    click_module_ok(operations);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    pause_for(3s);
    ASSERT_NO_FATAL_FAILURE(title_and_scale_bar("Sudden infant deaths per 1000 births"));

    // 4. The rate map on the pane, its legend in the PDF, its raster
    // export on the pane.
    const wxImage shot = kept_screenshot(home / "rates_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    EXPECT_GT(pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, {0, 0, 50}), 1500)
        << "the darkest class is painted";
    ASSERT_NO_FATAL_FAILURE(export_page(pdf, 0));
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2));
    const std::string text = run("pdftotext -layout '" + pdf + "' -").out;
    for (const std::string& wanted :
         {std::string("Sudden infant deaths per 1000 births"), std::string("[ 0 ; "), rate_highest(table) + " ]"})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted << " in: " << text;
    const wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    const page_match shown = match_page(shot, on_screen, exported, content_of(exported));
    std::fprintf(stderr, "screen against export: %.4f (blank map %.4f, other colours %.4f)\n", shown.page,
                 shown.blank_map, shown.wrong_colours);
    EXPECT_LT(shown.page, page_tolerance) << "the pane does not show its raster export";
    EXPECT_GT(shown.blank_map, 5 * page_tolerance);
    EXPECT_GT(shown.wrong_colours, 5 * page_tolerance);

    click(18, 12);  // File
    pause_for(1s);
    click(45, 264);  // Quit
    pause_for(2s);
    // A changed document asks whether to save it: no.
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// A map of territories as a new user makes it: the world dropped on the
// new document, the Colouring dragged from the operators' library (its
// first module) and linked from the map, a Filling from the displayers'
// library linked from the colouring and to the Displaying, a title and a
// scale bar. The pane shows the countries in the colouring's four colours
// (none of the four is a sliver: each fills a good part of the land), the
// page on the pane's canvas is its raster export, and that export with
// two of its colours swapped is told apart from it.
TEST(ProgramRoad, WorldColouredSoThatNeighboursDiffer) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    for (const char* name : {"world110.shp", "world110.shx", "world110.dbf", "world110.prj", "world110_indicators.txt"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("world110/") + name), maps + "/" + name);
    const std::string png = maps + "/coloured.png";
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel", 90s));
    pause_for(2s);
    ASSERT_NO_FATAL_FAILURE(drop_world_and_join_population(maps));

    // Colouring (first in the operators' library) and Filling (second in
    // the displayers'), linked by right-drags: map -> Colouring -> Filling
    // -> Displaying.
    drag(1, library_icon(dg_module_type::colouring).x, library_icon(dg_module_type::colouring).y, 250, 520);
    pause_for(1500ms);
    drag(1, library_icon(dg_module_type::fill).x, library_icon(dg_module_type::fill).y, 250, 650);
    pause_for(1500ms);
    drag(3, 47, 369, 252, 522);
    pause_for(1500ms);
    drag(3, 252, 522, 252, 652);
    pause_for(1500ms);
    drag(3, 252, 652, 46, 668);
    pause_for(3s);
    (void)kept_screenshot(home / "coloured_linked.png");
    ASSERT_NO_FATAL_FAILURE(title_and_scale_bar("Countries apart"));
    pause_for(2s);

    // The four class colours of the filling's automatic palette, each on
    // many pixels of the pane's canvas (on a loaded machine the coloured
    // page may come a while after the last dialog went).
    wxImage shot;
    canvas_area canvas{};
    std::vector<int> largest;
    std::map<std::array<int, 3>, int> counts;
    const auto coloured = [&] {
        shot = kept_screenshot(home / "coloured_page.png");
        canvas = canvas_of(shot);
        if (canvas.x0 + 500 >= canvas.x1) return false;
        counts.clear();
        for (int y = canvas.y0; y <= canvas.y1; ++y)
            for (int x = canvas.x0; x <= canvas.x1; ++x) {
                const std::array<int, 3> c{shot.GetRed(x, y), shot.GetGreen(x, y), shot.GetBlue(x, y)};
                const bool grey = std::abs(c[0] - c[1]) < 30 && std::abs(c[1] - c[2]) < 30;
                if (!grey && evenly_coloured(shot, x, y, 2, 0)) ++counts[c];
            }
        largest.clear();
        for (const auto& [colour, n] : counts) largest.push_back(n);
        std::sort(largest.rbegin(), largest.rend());
        return largest.size() >= 4;
    };
    (void)came_true(coloured, 60s, [] { pause_for(2s); });
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    ASSERT_GE(largest.size(), 4u) << "fewer than four colours on the pane";
    std::fprintf(stderr, "the four largest colours: %d %d %d %d pixels, the fifth %d\n", largest[0], largest[1],
                 largest[2], largest[3], largest.size() > 4 ? largest[4] : 0);
    EXPECT_GT(largest[3], 2000) << "a colour of the four is missing";
    if (largest.size() > 4) {
        EXPECT_LT(largest[4], largest[3] / 10) << "more than four colours";
    }

    ASSERT_NO_FATAL_FAILURE(export_page(png, 2));
    wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    ASSERT_TRUE(exported.IsOk());
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    const double page = page_difference(shot, on_screen, exported, content_of(exported));
    // The export with its two most frequent colours swapped.
    std::array<int, 3> first{}, second{};
    int n1 = 0, n2 = 0;
    for (const auto& [colour, n] : counts)
        if (n > n1) {
            second = first;
            n2 = n1;
            first = colour;
            n1 = n;
        } else if (n > n2) {
            second = colour;
            n2 = n;
        }
    wxImage swapped = exported.Copy();
    const auto near = [](const wxImage& im, int x, int y, const std::array<int, 3>& c) {
        return std::abs(im.GetRed(x, y) - c[0]) <= 12 && std::abs(im.GetGreen(x, y) - c[1]) <= 12 &&
               std::abs(im.GetBlue(x, y) - c[2]) <= 12;
    };
    for (int y = 0; y < swapped.GetHeight(); ++y)
        for (int x = 0; x < swapped.GetWidth(); ++x) {
            if (near(exported, x, y, first))
                swapped.SetRGB(x, y, static_cast<unsigned char>(second[0]), static_cast<unsigned char>(second[1]),
                               static_cast<unsigned char>(second[2]));
            else if (near(exported, x, y, second))
                swapped.SetRGB(x, y, static_cast<unsigned char>(first[0]), static_cast<unsigned char>(first[1]),
                               static_cast<unsigned char>(first[2]));
        }
    const double other = page_difference(shot, on_screen, swapped, content_of(swapped));
    std::fprintf(stderr, "screen against export: %.4f (two colours swapped %.4f)\n", page, other);
    EXPECT_LT(page, page_tolerance) << "the pane does not show its raster export";
    EXPECT_GT(other, 5 * page_tolerance);

    click(18, 12);  // File
    pause_for(1s);
    click(45, 264);  // Quit
    pause_for(2s);
    // A changed document asks whether to save it: no.
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// A new user's map of qualities: the world dropped, its continent column
// joined as qualitative data, "Qual. symboles" dragged from the
// displayers' library and linked by right-drags from the data module and
// to the Displaying module, a title and a scale bar. The pane shows a
// symbol per country, shaped and coloured by its continent (the first
// four continents in the first four class colours), and the "qual" legend
// naming the continents (pdftotext finds them in the PDF export); the page
// on the pane's canvas is its raster export, and that export without its
// symbols is told apart from it.
TEST(ProgramRoad, ContinentsDrawnAsQualitativeSymbols) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "pdftotext"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    for (const char* name : {"world110.shp", "world110.shx", "world110.dbf", "world110.prj", "world110_indicators.txt"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("world110/") + name), maps + "/" + name);
    const std::string pdf = maps + "/continents.pdf", png = maps + "/continents.png";
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel", 90s));
    pause_for(2s);
    // The continent column (third in the chooser), qualitative data.
    ASSERT_NO_FATAL_FAILURE(drop_world_and_join_population(maps, 236, 2));

    // Qual. symboles from the displayers' library;
    // data -> Qual. symboles -> Displaying.
    drag(1, library_icon(dg_module_type::qualitative_symbols).x, library_icon(dg_module_type::qualitative_symbols).y,
         250, 520);
    pause_for(1500ms);
    drag(3, 107, 428, 252, 522);
    pause_for(1500ms);
    drag(3, 252, 522, 46, 668);
    pause_for(3s);
    ASSERT_NO_FATAL_FAILURE(title_and_scale_bar("World continents"));
    pause_for(2s);

    const wxImage shot = kept_screenshot(home / "continents_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    // Asia, Africa, Europe and South America, in the order the table
    // meets them: red circles, turquoise ellipses, orange ellipses, green
    // squares.
    const std::array<int, 3> class_colours[] = {{235, 0, 0}, {0, 216, 195}, {255, 183, 0}, {188, 214, 48}};
    for (const auto& colour : class_colours)
        EXPECT_GT(pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, colour), 300)
            << colour[0] << " " << colour[1] << " " << colour[2];

    ASSERT_NO_FATAL_FAILURE(export_page(pdf, 0));
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2));
    const std::string text = run("pdftotext -layout '" + pdf + "' -").out;
    for (const char* wanted : {"World continents", "Qual. symboles", "Asia", "Africa", "Europe", "South America",
                               "Oceania", "North America"})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted << " in: " << text;
    wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    wxImage marks = shot.Copy();
    const double page = page_difference(shot, on_screen, exported, content_of(exported), &marks);
    if (const char* folder = std::getenv("OSTREL_SHOTS"))
        (void)marks.SaveFile(wxString::FromUTF8(std::string(folder) + "/continents_differences.png"),
                             wxBITMAP_TYPE_PNG);
    // The export without its red circles (Asia's symbols and legend).
    wxImage without = exported.Copy();
    for (int y = 0; y < without.GetHeight(); ++y)
        for (int x = 0; x < without.GetWidth(); ++x)
            if (without.GetRed(x, y) > without.GetGreen(x, y) + 100 &&
                without.GetRed(x, y) > without.GetBlue(x, y) + 100)
                without.SetRGB(x, y, 255, 255, 255);
    const double no_asia = page_difference(shot, on_screen, without, content_of(without));
    std::fprintf(stderr, "screen against export: %.4f (without Asia's symbols %.4f)\n", page, no_asia);
    EXPECT_LT(page, page_tolerance) << "the pane does not show its raster export";
    EXPECT_GT(no_asia, page + 0.004);

    click(18, 12);  // File
    pause_for(1s);
    click(45, 264);  // Quit
    pause_for(2s);
    // A changed document asks whether to save it: no.
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// The line of births to sudden infant deaths over the counties of North
// Carolina, as a new user draws it: the shapefile dropped on the new
// document (identifiers FIPS, names NAME), the document's data module and a
// second one from the input library reading BIR79 and SID79 of the county
// table beside it, a Regression from the operators' library linked from
// BIR79 first, then from SID79, and its window opened: one blue point per
// county about the line. Dragging the Y row above the X row computes the
// module again at once: the text and the chart change (BIR79 now on
// SID79), and the chart still shows its points.
TEST(ProgramRoad, BirthsAndInfantDeathsOnALineThatSwapsItsAxes) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    for (const char* name : {"nc.shp", "nc.shx", "nc.dbf", "nc.prj"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("shapefile/") + name), maps + "/" + name);
    std::filesystem::copy_file(ostrel_test::fixture_path("modules/regress/nc_births.txt"), maps + "/nc_births.txt");
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel", 90s));
    pause_for(2s);

    // 1. The shapefile dragged onto the diagram: identifiers FIPS, names
    // NAME.
    ASSERT_NO_FATAL_FAILURE(drop_shapefile(maps + "/nc.shp", 383, 284));
    // The county table's columns (FIPS, NAME, BIR79, SID79) by their place
    // in the column chooser.
    const std::string table = maps + "/nc_births.txt";

    // 2. BIR79 in the document's data module.
    ASSERT_NO_FATAL_FAILURE(read_table_column(107, 428, table, 182));

    // 3. A second data module from the input library and a Regression from
    // the operators' library; the map linked to the new data module, which
    // reads SID79.
    drag(1, 76, 295, 250, 450);
    pause_for(1500ms);
    drag(1, library_icon(dg_module_type::regression).x, library_icon(dg_module_type::regression).y, 250, 600);
    pause_for(1500ms);
    drag(3, 47, 369, 252, 453);
    pause_for(2s);
    ASSERT_NO_FATAL_FAILURE(read_table_column(252, 453, table, 231));

    // 4. BIR79 linked to the Regression first (X), SID79 second (Y).
    drag(3, 107, 428, 252, 602);
    pause_for(2s);
    drag(3, 252, 453, 252, 602);
    pause_for(3s);
    (void)kept_screenshot(home / "regression_linked.png");

    // 5. The Regression's window: its chart, its inputs' order, its text.
    const screen_box dialog = open_module_dialog(252, 602, "^Parameters of module Regression$");
    ASSERT_GT(dialog.width, 0);
    pause_for(1s);
    const wxImage before = kept_screenshot(home / "regression_window.png");
    // The chart takes the left of the window under its tools, the text the
    // lower right.
    const int chart_x0 = dialog.x + 5, chart_y0 = dialog.y + 45, chart_x1 = dialog.x + 285, chart_y1 = dialog.y + 300;
    const std::array<int, 3> blue{0, 0, 255};
    EXPECT_GT(pixels_of(before, chart_x0, chart_y0, chart_x1, chart_y1, blue), 300) << "the counties' points";
    const wxImage chart_before =
        before.GetSubImage(wxRect(chart_x0, chart_y0, chart_x1 - chart_x0, chart_y1 - chart_y0));
    const wxRect text_rect(dialog.x + 290, dialog.y + 100, dialog.width - 295, 150);
    const wxImage text_before = before.GetSubImage(text_rect);

    // 6. The Y row dragged above the X row: computed again at once.
    const int row_x = dialog.x + 342;
    xdotool("mousemove " + std::to_string(row_x) + " " + std::to_string(dialog.y + 113) +
            " mousedown 1 sleep 0.2 mousemove " + std::to_string(row_x) + " " + std::to_string(dialog.y + 117) +
            " sleep 0.2 mousemove " + std::to_string(row_x) + " " + std::to_string(dialog.y + 121) +
            " sleep 0.2 mousemove " + std::to_string(row_x) + " " + std::to_string(dialog.y + 103) +
            " sleep 0.2 mousemove " + std::to_string(row_x) + " " + std::to_string(dialog.y + 87) +
            " sleep 0.3 mousemove " + std::to_string(row_x) + " " + std::to_string(dialog.y + 86) +
            " sleep 0.3 mouseup 1");
    pause_for(4s);
    const wxImage after = kept_screenshot(home / "regression_swapped.png");
    ASSERT_TRUE(has_window("^Parameters of module Regression$")) << "the window stays open";
    EXPECT_GT(pixels_of(after, chart_x0, chart_y0, chart_x1, chart_y1, blue), 300) << "the counties' points";
    const double chart_change = differing_share(
        chart_before, after.GetSubImage(wxRect(chart_x0, chart_y0, chart_x1 - chart_x0, chart_y1 - chart_y0)));
    const double text_change = differing_share(text_before, after.GetSubImage(text_rect));
    std::fprintf(stderr, "chart changed: %.4f, text changed: %.4f\n", chart_change, text_change);
    EXPECT_GT(chart_change, 0.01) << "the chart shows the swapped fit";
    EXPECT_GT(text_change, 0.01) << "the text shows the swapped fit";

    // 7. The chart in a graph window of its own, which stays when the
    // module's window closes.
    click_in(dialog, 13, 374);  // the graph button, under the chart
    ASSERT_TRUE(wait_window("^Ostrel Graphics$", 20s));
    pause_for(2s);
    click_module_ok(dialog);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    pause_for(1s);
    const screen_box graph = box_of("^Ostrel Graphics$");
    ASSERT_GT(graph.width, 0) << "the graph window stays";
    const wxImage copy = kept_screenshot(home / "regression_graph.png");
    EXPECT_GT(pixels_of(copy, graph.x, graph.y, graph.x + graph.width, graph.y + graph.height, blue), 300)
        << "the graph window's copy of the points";
}

// The proportional symbols' own window, tried as a new user would: the
// world's population on Symbols, its window opened from the icon, "Man"
// chosen in the symbol list and "encase" on the proportional legend's
// page, OK: the men and the encased legend show on the page, which the
// pane shows as its raster export does.
TEST(ProgramRoad, PopulationMenInAnEncasedLegendChosenInTheSymbolsWindow) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    for (const char* name : {"world110.shp", "world110.shx", "world110.dbf", "world110.prj", "world110_indicators.txt"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("world110/") + name), maps + "/" + name);
    const std::string png = maps + "/men.png";
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel", 90s));
    pause_for(2s);
    ASSERT_NO_FATAL_FAILURE(drop_world_and_join_population(maps));
    // data -> Symbols -> Displaying.
    drag(1, library_icon(dg_module_type::symbols).x, library_icon(dg_module_type::symbols).y, 250, 520);
    pause_for(1500ms);
    drag(3, 107, 428, 252, 522);
    pause_for(1500ms);
    drag(3, 252, 522, 46, 668);
    pause_for(3s);

    const screen_box symbols = open_module_dialog(252, 522, "^Parameters of module Symbols$");
    ASSERT_GT(symbols.width, 0);
    (void)kept_screenshot(home / "men_symbols_window.png");
    // "Man" in the symbol list, thirteen entries under "Circle": the list,
    // once clicked, steps through its entries with the keyboard.
    click_in(symbols, 470, 70);
    pause_for(1s);
    for (int i = 0; i < 13; ++i) {
        xdotool("key Down");
        pause_for(500ms);
    }
    pause_for(1s);
    (void)kept_screenshot(home / "men_chosen.png");
    // The proportional legend's page, eight titles under the first, and
    // its "encase".
    click_in(symbols, 40, 35);
    pause_for(500ms);
    for (int i = 0; i < 8; ++i) {
        xdotool("key Down");
        pause_for(300ms);
    }
    pause_for(1s);
    click_in(symbols, 296, 91);
    pause_for(1s);
    (void)kept_screenshot(home / "men_proportional_page.png");
    // The dialog fits each page: its buttons are found from its place now.
    click_module_ok(box_of("^Parameters of module Symbols$"));
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    pause_for(10s);

    const wxImage shot = kept_screenshot(home / "men_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const std::array<int, 3> red{235, 0, 0};
    EXPECT_GT(pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, red), 200) << "the men are painted";
    // Five layers (no scale bar): the setup's buttons a row higher.
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 684));
    wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    const double page = page_difference(shot, on_screen, exported, content_of(exported));
    std::fprintf(stderr, "men on screen against export: %.4f\n", page);
    EXPECT_LT(page, page_tolerance) << "the pane does not show its raster export";

    click(18, 12);  // File
    pause_for(1s);
    click(45, 264);  // Quit
    pause_for(2s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// The qualitative symbols' window as a new user meets it: the world
// dropped and joined to the continents (qualitative data), "Qual.
// symboles" linked between the data and Displaying; in its window the
// continents imported, Africa made a red "House" (its symbol chosen in the
// class table, its colour in the strip's colour dialog); the page on the
// pane against its PNG export.
TEST(ProgramRoad, ContinentsAsQualitativeSymbols) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    for (const char* name : {"world110.shp", "world110.shx", "world110.dbf", "world110.prj", "world110_indicators.txt"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("world110/") + name), maps + "/" + name);
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel", 90s));
    pause_for(2s);
    // The continent column (third in the chooser), qualitative data.
    ASSERT_NO_FATAL_FAILURE(drop_world_and_join_population(maps, 236, 2));

    // "Qual. symboles" from the displayers' library, after the symbols;
    // data -> Qual. symboles -> Displaying.
    drag(1, library_icon(dg_module_type::qualitative_symbols).x, library_icon(dg_module_type::qualitative_symbols).y,
         250, 520);
    pause_for(1500ms);
    drag(3, 107, 428, 252, 522);
    pause_for(1500ms);
    drag(3, 252, 522, 46, 668);
    pause_for(3s);
    // Computed at once: a symbol of the continent's shape and colour on
    // each country.
    const wxImage computed = kept_screenshot(home / "qual_computed.png");
    const canvas_area canvas = canvas_of(computed);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    // Africa's colour before: the second class colour, turquoise; pure red
    // (the colour dialog's first) nowhere yet.
    const std::array<int, 3> turquoise{0, 216, 195}, red{255, 0, 0};
    const int turquoise_before = pixels_of(computed, canvas.x0, canvas.y0, canvas.x1, canvas.y1, turquoise);
    const int red_before = pixels_of(computed, canvas.x0, canvas.y0, canvas.x1, canvas.y1, red);
    EXPECT_GT(turquoise_before, 100) << "Africa's symbols are painted";

    // Its window: the continents imported, Africa a red "House".
    const screen_box qual = open_module_dialog(252, 522, "^Parameters of module Qual. symboles$");
    ASSERT_GT(qual.width, 0);
    click_in(qual, 607, 60);  // Qualities import: the continents are there already
    pause_for(1s);
    // Africa's symbol: its cell clicked twice opens the choice, eight rows
    // down from "Horizontal ellipse" lies "House".
    click_in(qual, 418, 136);
    pause_for(500ms);
    click_in(qual, 418, 136);
    pause_for(1500ms);
    for (int i = 0; i < 8; ++i) {
        xdotool("key Down");
        pause_for(200ms);
    }
    xdotool("key Return");
    pause_for(1s);
    // Africa's colour in the strip: the colour dialog, red, OK.
    click_in(qual, 163, 136);
    ASSERT_TRUE(came_true([] { return has_window("[Cc]olo"); }, 10s)) << "the colour dialog did not open";
    pause_for(1s);
    click_in(qual, -41, 89);  // red, the first basic colour
    pause_for(500ms);
    click_in(qual, 325, 340);  // OK
    pause_for(1s);
    if (std::getenv("OSTREL_SHOTS")) (void)kept_screenshot(home / "qual_house.png");
    click_module_ok(qual);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    pause_for(4s);

    const wxImage shot = kept_screenshot(home / "qual_page.png");
    const int turquoise_after = pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, turquoise);
    const int red_after = pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, red);
    std::fprintf(stderr, "turquoise %d -> %d, red %d -> %d\n", turquoise_before, turquoise_after, red_before,
                 red_after);
    EXPECT_LT(turquoise_after, turquoise_before / 10) << "Africa keeps its turquoise";
    EXPECT_GT(red_after, red_before + 2000) << "Africa's red houses are not painted";

    // The page through the pane's page setup, as a PNG: the pane shows it.
    const std::string png = maps + "/continents.png";
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 684));  // five layers, no scale bar
    wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(exported.IsOk());
    keep_shot(png);
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    wxImage marks = shot.Copy();
    const double page = page_difference(shot, on_screen, exported, content_of(exported), &marks);
    if (const char* folder = std::getenv("OSTREL_SHOTS"))
        (void)marks.SaveFile(wxString::FromUTF8(std::string(folder) + "/continents_differences.png"),
                             wxBITMAP_TYPE_PNG);
    // The export with Africa's red made white: clearly another page.
    wxImage without = exported.Copy();
    for (int y = 0; y < without.GetHeight(); ++y)
        for (int x = 0; x < without.GetWidth(); ++x)
            if (without.GetRed(x, y) > 245 && without.GetGreen(x, y) < 10 && without.GetBlue(x, y) < 10)
                without.SetRGB(x, y, 255, 255, 255);
    const double no_red = page_difference(shot, on_screen, without, content_of(without));
    std::fprintf(stderr, "screen against export: %.4f (without red %.4f)\n", page, no_red);
    EXPECT_LT(page, page_tolerance) << "the pane does not show its raster export";
    // Africa's houses are a small part of the page's areas: without them
    // the export is another page still.
    EXPECT_GT(no_red, page + 0.002);

    click(18, 12);  // File
    pause_for(1s);
    click(45, 264);  // Quit
    pause_for(2s);
    // A changed document asks whether to save it: no.
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// A background picture under the counties: nc.shp dropped on a new
// document (its outlines on the Displaying page), a Back Image dragged
// from the displayers' library and linked to Displaying, its window, the
// VXF of three pictures chosen in the file selector, OK; the layers
// reordered on the Displaying's Layers page so that the outlines lie over
// the pictures. The pane shows the pictures (the lake's blue among them)
// under the outlines, as the page's PNG export does.
TEST(ProgramRoad, ABackgroundPictureUnderTheCountyOutlines) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    for (const char* name : {"nc.shp", "nc.shx", "nc.dbf", "nc.prj"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("shapefile/") + name), maps + "/" + name);
    std::filesystem::copy_file(ostrel_test::fixture_path("vxf/sat.vxf"), maps + "/sat.vxf");
    const std::string png = maps + "/background.png";
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel", 90s));
    pause_for(2s);

    // 1. The counties dragged from another window onto the diagram; the
    // columns wizard's first choices.
    ASSERT_NO_FATAL_FAILURE(drop_shapefile(maps + "/nc.shp"));

    // 2. Back Image from the displayers' library, beside Displaying,
    // linked to it by a right-drag.
    drag(1, library_icon(dg_module_type::background_image).x, library_icon(dg_module_type::background_image).y, 250,
         650);
    pause_for(1500ms);
    drag(3, 252, 652, 46, 668);
    pause_for(3s);

    // 3. Its window: the file chosen in the selector (VXF alone), OK.
    const screen_box picture = open_module_dialog(252, 652, "^Parameters of module Back Image$");
    ASSERT_GT(picture.width, 0);
    ASSERT_NO_FATAL_FAILURE(choose_in_file_chooser([&] { click_in(picture, 84, 48); },  // Choose the map file
                                                   maps + "/sat.vxf"));
    if (std::getenv("OSTREL_SHOTS")) (void)kept_screenshot(home / "background_dialog.png");
    click_module_ok(picture);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    pause_for(3s);

    // 4. The outlines above the pictures: their row dragged to the top of
    // the Layers page of Displaying.
    const screen_box displaying = open_module_dialog(46, 668, "^Parameters of module Displaying$");
    ASSERT_GT(displaying.width, 0);
    click_in(displaying, 295, 50);  // Layers
    pause_for(1s);
    const int row_x = displaying.x + 53;
    const int outlines_y = displaying.y + 135, top_y = displaying.y + 109;
    const auto at = [](int x, int y) { return " mousemove " + std::to_string(x) + " " + std::to_string(y); };
    xdotool(at(row_x, outlines_y) + " sleep 0.5 mousedown 1 sleep 0.5" + at(row_x, outlines_y - 3) + " sleep 0.3" +
            at(row_x, outlines_y - 8) + " sleep 0.3" + at(row_x, outlines_y - 16) + " sleep 0.3" +
            at(row_x, top_y + 2) + " sleep 0.3" + at(row_x, top_y) + " sleep 0.5 mouseup 1");
    pause_for(1s);
    if (std::getenv("OSTREL_SHOTS")) (void)kept_screenshot(home / "background_layers.png");
    click_module_ok(displaying);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    pause_for(3s);

    // 5. The pane: the pictures, the lake's blue, and the outlines over them.
    const wxImage shot = kept_screenshot(home / "background_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const std::array<int, 3> lake{48, 80, 200};
    const int lake_pixels = pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, lake);
    EXPECT_GT(lake_pixels, 2000) << "the lake's picture is painted";
    const std::array<int, 3> black{0, 0, 0};
    EXPECT_GT(pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, black), 1000) << "the outlines are painted";

    // The page setup lists four layers (outlines, pictures, title, its own).
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 661));
    wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    wxImage marks = shot.Copy();
    const double page = page_difference(shot, on_screen, exported, content_of(exported), &marks);
    if (const char* folder = std::getenv("OSTREL_SHOTS"))
        (void)marks.SaveFile(wxString::FromUTF8(std::string(folder) + "/background_differences.png"),
                             wxBITMAP_TYPE_PNG);
    std::fprintf(stderr, "screen against export: %.4f\n", page);
    EXPECT_LT(page, page_tolerance) << "the pane does not show its raster export";

    click(18, 12);  // File
    pause_for(1s);
    click(45, 264);  // Quit
    pause_for(2s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// A new user's cartogram: the world dropped, pop_est joined, the Cartogram
// dragged from the displayers' library and linked by right-drags from the
// data module and to the Displaying module, its parameters accepted with
// OK. The pane shows the world's outlines and, to their right, the
// countries deformed by their populations; the page on the pane's canvas
// is its raster export.
TEST(ProgramRoad, CountriesDeformedByPopulationStandRightOfTheWorld) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    for (const char* name : {"world110.shp", "world110.shx", "world110.dbf", "world110.prj", "world110_indicators.txt"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("world110/") + name), maps + "/" + name);
    const std::string png = maps + "/cartogram.png";
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel", 90s));
    pause_for(2s);
    if (std::getenv("OSTREL_SHOTS")) (void)kept_screenshot(home / "cartogram_start.png");
    ASSERT_NO_FATAL_FAILURE(drop_world_and_join_population(maps));

    // The Cartogram from the displayers' library; data -> Cartogram ->
    // Displaying.
    drag(1, library_icon(dg_module_type::cartogram).x, library_icon(dg_module_type::cartogram).y, 250, 520);
    pause_for(1500ms);
    drag(3, 107, 428, 252, 522);
    pause_for(1500ms);
    drag(3, 252, 522, 46, 668);
    pause_for(3s);
    (void)kept_screenshot(home / "cartogram_linked.png");
    const screen_box cartogram = open_module_dialog(252, 522, "^Parameters of module Cartogram$");
    ASSERT_GT(cartogram.width, 0);
    (void)kept_screenshot(home / "cartogram_panel.png");
    click_module_ok(cartogram);
    ASSERT_TRUE(wait_gone("^Parameters of module", 120s));
    pause_for(5s);

    const wxImage shot = kept_screenshot(home / "cartogram_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 662));  // four layers
    const wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    ASSERT_TRUE(exported.IsOk());
    const double difference = page_difference(shot, on_screen, exported, content_of(exported));
    std::fprintf(stderr, "screen against export: %.4f\n", difference);
    EXPECT_LT(difference, page_tolerance) << "the pane does not show its raster export";

    click(18, 12);  // File
    pause_for(1s);
    click(45, 264);  // Quit
    pause_for(2s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// Pies of the North Carolina counties, as a new user makes them from a
// committed document (tests/fixtures/program/nc_pies.tq: the counties,
// their births, sudden infant deaths and non-white births of 1974 read
// from nc_pies.txt, and a Displaying module with no input yet) opened
// through File > Open: "Pie slices" dragged from the displayers' library
// (its fourth registered icon), linked by right-drags from the three data
// modules and to the Displaying module. The pane shows a pie in the three
// class colours on every county with the legend of the inputs. In the
// pies' window "Circles are proportional" is ticked: the pies shrink with
// their totals, and the page on the pane's canvas is its raster export.
TEST(ProgramRoad, CountyBirthsInPieSlicesFromACommittedDocument) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    // The working folder of a first start in English, where the document's
    // modules find their files by their relative names.
    const std::string work = home / "venmark/tq_5.6/samples";
    std::filesystem::create_directories(work);
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("shapefile/nc") + extension),
                                   work + "/nc" + extension);
    for (const char* name : {"nc_pies.txt", "nc_pies.tq"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("program/") + name), work + "/" + name);
    const std::string png = work + "/pies.png";
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel", 90s));
    pause_for(2s);

    // File > Open, the document named in the dialog's location box.
    click(18, 12);
    pause_for(1s);
    xdotool("key Down Down Down Return");
    ASSERT_TRUE(wait_window("^Open a diagram$"));
    pause_for(1s);
    keys_in("^Open a diagram$", "ctrl+l");
    pause_for(300ms);
    xdotool("type --delay 20 '" + work + "/nc_pies.tq'");
    pause_for(300ms);
    xdotool("key Return");
    ASSERT_TRUE(wait_window("nc_pies\\.tq"));
    pause_for(3s);

    // The document's icons (diagram places + (17, 339) on this screen):
    // BIR74 (47, 469), SID74 (137, 469), NWBIR74 (227, 469), Displaying
    // (47, 739); the pies dropped at (137, 600).
    drag(1, library_icon(dg_module_type::pies).x, library_icon(dg_module_type::pies).y, 137, 600);
    pause_for(1500ms);
    for (const int data_x : {47, 137, 227}) {
        drag(3, data_x, 469, 137, 600);
        pause_for(1500ms);
    }
    drag(3, 137, 600, 47, 739);
    pause_for(5s);

    const wxImage shot = kept_screenshot(home / "pies_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    // The slices of births, of sudden deaths (small) and of non-white
    // births, in the first three class colours.
    for (const auto& [rgb, least] :
         {std::pair{std::array<int, 3>{235, 0, 0}, 5000}, std::pair{std::array<int, 3>{0, 216, 195}, 50},
          std::pair{std::array<int, 3>{255, 183, 0}, 2000}})
        EXPECT_GT(pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, rgb), least)
            << rgb[0] << "," << rgb[1] << "," << rgb[2];

    // The pies' window: "Circles are proportional", the first line of its
    // first page, ticked; OK recomputes the pies and their legend.
    const screen_box pies = open_module_dialog(137, 600, "^Parameters of module Pie slices$");
    ASSERT_GT(pies.width, 0);
    (void)kept_screenshot(home / "pies_window.png");
    click_in(pies, pies.width - 249, pies.height - 214);
    pause_for(500ms);
    (void)kept_screenshot(home / "pies_window_ticked.png");
    click_module_ok(pies);
    if (!wait_gone("^Parameters of module", 20s)) (void)kept_screenshot(home / "pies_after_ok.png");
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    pause_for(3s);
    const wxImage proportional = kept_screenshot(home / "pies_proportional_page.png");
    // Proportional pies are smaller than the fixed ones: fewer births red.
    EXPECT_LT(pixels_of(proportional, canvas.x0, canvas.y0, canvas.x1, canvas.y1, {235, 0, 0}),
              pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, {235, 0, 0}));

    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 665));
    const wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    ASSERT_TRUE(exported.IsOk());
    const content_box on_screen = content_of(proportional, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    const double difference = page_difference(proportional, on_screen, exported, content_of(exported));
    std::fprintf(stderr, "screen against export: %.4f\n", difference);
    EXPECT_LT(difference, page_tolerance) << "the pane does not show its raster export";

    click(18, 12);  // File
    pause_for(1s);
    click(45, 264);  // Quit
    pause_for(2s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// Histograms from the displayers' library, linked by right-drags data ->
// Histograms ->
// Displaying: one bar per country, both legends on the page, and the pane
// shows what the page setup exports.
TEST(ProgramRoad, PopulationBarsDraggedOntoTheWorld) {
    for (const char* tool : {"Xvfb", "xdotool", "import", "pdftotext"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    for (const char* name : {"world110.shp", "world110.shx", "world110.dbf", "world110.prj", "world110_indicators.txt"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("world110/") + name), maps + "/" + name);
    const std::string pdf = maps + "/bars.pdf", png = maps + "/bars.png";
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel", 90s));
    pause_for(2s);
    ASSERT_NO_FATAL_FAILURE(drop_world_and_join_population(maps));

    drag(1, library_icon(dg_module_type::histograms).x, library_icon(dg_module_type::histograms).y, 250, 520);
    pause_for(1500ms);
    drag(3, 107, 428, 252, 522);
    pause_for(1500ms);
    drag(3, 252, 522, 46, 668);
    pause_for(3s);
    ASSERT_NO_FATAL_FAILURE(title_and_scale_bar("World population"));
    pause_for(2s);

    const wxImage shot = kept_screenshot(home / "bars_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const std::array<int, 3> red{235, 0, 0};
    EXPECT_GT(pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, red), 200) << "the bars are painted";

    ASSERT_NO_FATAL_FAILURE(export_page(pdf, 0));
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2));
    // Both legends: the proportional bars' values and the input's name.
    const std::string text = run("pdftotext -layout '" + pdf + "' -").out;
    for (const char* wanted : {"World population", "Histograms", "pop_est", "1 338 612 970", "836 633 106"})
        EXPECT_NE(text.find(wanted), std::string::npos) << wanted << " in: " << text;
    wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    const double page = page_difference(shot, on_screen, exported, content_of(exported));
    std::fprintf(stderr, "screen against export: %.4f\n", page);
    EXPECT_LT(page, page_tolerance) << "the pane does not show its raster export";

    click(18, 12);  // File
    pause_for(1s);
    click(45, 264);  // Quit
    pause_for(2s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// A committed document (the counties, the flows between touching
// counties as a matrix, their 5 Jenks classes, Displaying) opened on the
// command line; Flow dragged from the displayers' library and linked by
// right-drags from the classification and to Displaying. The pane shows
// the arrows with both legends, and the page on the pane's canvas is its
// raster export.
TEST(ProgramRoad, FlowsBetweenTouchingCountiesDraggedOntoTheirDocument) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    // The document names its files relative to the working folder, made
    // here before the first start as the first start would make it.
    scratch_folder home;
    const std::string folder = home / "venmark/tq_5.6/samples";
    std::filesystem::create_directories(folder);
    for (const char* name : {"nc.shp", "nc.shx", "nc.dbf", "nc.prj"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("shapefile/") + name), folder + "/" + name);
    std::filesystem::copy_file(ostrel_test::fixture_path("modules/charts/nc_flows.txt"), folder + "/nc_flows.txt");
    std::filesystem::copy_file(ostrel_test::fixture_path("program/flows_road.tq"), folder + "/flows_road.tq");
    const std::string png = folder + "/flows.png";
    started_program program(home, {"flows_road.tq"}, OSTREL_PROGRAM, folder);
    ASSERT_TRUE(wait_window("^Ostrel : .*flows_road.tq$", 90s));
    pause_for(3s);
    if (std::getenv("OSTREL_SHOTS")) (void)kept_screenshot(home / "flows_opened.png");
    // Displaying has no representation yet: it says so, and no is the
    // answer.
    if (has_window("^Message$")) {
        xdotool("windowfocus --sync " + windows_named("^Message$").front());
        xdotool("key Escape");
        ASSERT_TRUE(wait_gone("^Message$"));
        pause_for(1s);
    }

    // Flow from the displayers' library, beside Displaying; linked from the flows' values and their
    // classes, and to Displaying.
    drag(1, library_icon(dg_module_type::flows).x, library_icon(dg_module_type::flows).y, 250, 560);
    pause_for(1500ms);
    drag(3, 107, 428, 252, 562);
    pause_for(1500ms);
    drag(3, 216, 439, 252, 562);
    pause_for(1500ms);
    drag(3, 252, 562, 47, 668);
    pause_for(4s);

    const wxImage shot = kept_screenshot(home / "flows_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    // The classes' colours (a ramp from the values' first two fills, the
    // palette the module had before its classes came): strongly coloured
    // pixels, where the counties' outlines alone are black and white.
    int coloured = 0;
    for (int y = canvas.y0; y < canvas.y1; ++y)
        for (int x = canvas.x0; x < canvas.x1; ++x) {
            const int r = shot.GetRed(x, y), g = shot.GetGreen(x, y), b = shot.GetBlue(x, y);
            coloured += std::max({r, g, b}) - std::min({r, g, b}) > 100;
        }
    EXPECT_GT(coloured, 5000) << "the arrows and their class legend are painted";

    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 661));
    wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    wxImage marks = shot.Copy();
    const double page = page_difference(shot, on_screen, exported, content_of(exported), &marks);
    if (const char* shots = std::getenv("OSTREL_SHOTS"))
        (void)marks.SaveFile(wxString::FromUTF8(std::string(shots) + "/flows_differences.png"), wxBITMAP_TYPE_PNG);
    std::fprintf(stderr, "screen against export: %.4f\n", page);
    EXPECT_LT(page, page_tolerance) << "the pane does not show its raster export";

    click(18, 12);  // File
    pause_for(1s);
    click(45, 264);  // Quit
    pause_for(2s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// The principal component analysis tried as a new user would: a document
// of the counties with three data modules (births, sudden infant deaths,
// non-white births of 1974) opened through File > Open; "ACP" dragged from
// the operators' library and linked to the three; in its window axes 1
// and 3, Apply: the plane names axis 3. The plane's graph window exported
// as PNG shows what its screenshot shows; the results saved in a file.
TEST(ProgramRoad, ThreeCountyColumnsOnTheirPrincipalAxes) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    // The document names its files relative to the working folder, which
    // the first start makes in the user data folder.
    scratch_folder home;
    const std::string maps = home / "venmark/tq_5.6/samples";
    std::filesystem::create_directories(maps);
    for (const char* name : {"nc.shp", "nc.shx", "nc.dbf", "nc.prj"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("shapefile/") + name), maps + "/" + name);
    for (const char* name : {"nc_three.txt", "nc_three.tq"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("program/") + name), maps + "/" + name);
    started_program program(home);
    ASSERT_TRUE(wait_window("^Ostrel", 90s));
    pause_for(2s);

    // 1. The document through File > Open.
    ASSERT_NO_FATAL_FAILURE(choose_in_file_chooser(
        [] {
            click(18, 12);  // File
            pause_for(800ms);
            xdotool("key Down Down Down Return");
        },
        maps + "/nc_three.tq"));
    ASSERT_TRUE(wait_window("nc_three\\.tq$", 60s)) << "the frame shows the document";
    pause_for(3s);
    (void)kept_screenshot(home / "acp_opened.png");
    ASSERT_FALSE(has_window("could not be computed")) << "the document computes";

    // 2. "ACP" from the operators' library onto the diagram, then the three data modules linked to it in order.
    drag(1, library_icon(dg_module_type::principal_components).x, library_icon(dg_module_type::principal_components).y,
         260, 540);
    pause_for(2s);
    for (const int y : {449, 539, 629}) {
        drag(3, 77, y, 260, 540);
        pause_for(2s);
    }
    (void)kept_screenshot(home / "acp_linked.png");

    // 3. Its window: the eigenvalues and the plane of axes 1 and 2.
    const screen_box dialog = open_module_dialog(260, 540, "^Parameters of module ACP$");
    ASSERT_GT(dialog.width, 0);
    pause_for(1s);
    const wxImage first = kept_screenshot(home / "acp_window.png");
    const std::array<int, 3> red{255, 0, 0};
    const std::array<int, 3> blue{0, 0, 255};
    EXPECT_GT(pixels_of(first, dialog.x, dialog.y, dialog.x + dialog.width, dialog.y + dialog.height, red), 100)
        << "the eigenvalues' bars";
    EXPECT_GT(pixels_of(first, dialog.x, dialog.y, dialog.x + dialog.width, dialog.y + dialog.height, blue), 3)
        << "the variables on the plane";

    // 4. Two axes, 1 and 3, Apply: computed again, the plane changes.
    click_in(dialog, 18, 102);     // "2 axes"
    click_in(dialog, 81, 163, 3);  // the second axis
    xdotool("key ctrl+a");
    xdotool("type --delay 20 '3'");
    pause_for(300ms);
    click(dialog.x + dialog.width - 86, dialog.y + dialog.height - 15);  // Apply
    pause_for(4s);
    const wxImage applied = kept_screenshot(home / "acp_axes_1_3.png");
    ASSERT_TRUE(has_window("^Parameters of module ACP$")) << "the window stays open";
    const wxRect plane_rect(dialog.x + 200, dialog.y + 40, dialog.width - 210, 200);
    const double plane_change = differing_share(first.GetSubImage(plane_rect), applied.GetSubImage(plane_rect));
    std::fprintf(stderr, "plane changed: %.4f\n", plane_change);
    EXPECT_GT(plane_change, 0.005) << "the plane of axes 1 and 3";

    // 5. The results saved in a file; the name gets ".txt".
    const std::string results = home / "acp_results";
    ASSERT_NO_FATAL_FAILURE(
        choose_in_file_chooser([&] { click(dialog.x + 55, dialog.y + dialog.height - 45); }, results));
    ASSERT_TRUE(wait_file(results + ".txt")) << "the results file";
    std::ifstream written(results + ".txt", std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(written)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("\tIdentifiers\taxis1\taxis3\r\n"), std::string::npos);
    EXPECT_NE(text.find("Eigenvalues\r\n"), std::string::npos);

    // 6. The plane in a graph window of its own, exported as PNG: the
    // export shows what the window's view shows.
    click_in(dialog, 217, 271);  // the plane's graph button, under it
    ASSERT_TRUE(wait_window("^Ostrel Graphics$", 20s));
    pause_for(2s);
    const screen_box graph = box_of("^Ostrel Graphics$");
    ASSERT_GT(graph.width, 0);
    const wxImage graph_shot = kept_screenshot(home / "acp_graph.png");
    const std::string png = home / "acp_plane.png";
    click_in(graph, 14, 14);  // its export, the first button
    // The page setup opens on the image export; its buttons lie under the
    // two layers' list.
    ASSERT_NO_FATAL_FAILURE(export_from_page_setup(png, 2, 624));
    wxImage exported;
    ASSERT_TRUE(exported.LoadFile(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG));
    keep_shot(png);
    // Both show the 100 counties' points and the three variables' ones in
    // their colours, and their axes.
    const std::array<int, 3> gold{199, 168, 61};
    const std::array<int, 3> black{0, 0, 0};
    const int on_screen[] = {
        pixels_of(graph_shot, graph.x, graph.y + 40, graph.x + graph.width, graph.y + graph.height, gold),
        pixels_of(graph_shot, graph.x, graph.y + 40, graph.x + graph.width, graph.y + graph.height, blue),
        pixels_of(graph_shot, graph.x, graph.y + 40, graph.x + graph.width, graph.y + graph.height, black)};
    const int in_export[] = {pixels_of(exported, 0, 0, exported.GetWidth(), exported.GetHeight(), gold),
                             pixels_of(exported, 0, 0, exported.GetWidth(), exported.GetHeight(), blue),
                             pixels_of(exported, 0, 0, exported.GetWidth(), exported.GetHeight(), black)};
    std::fprintf(stderr, "graph window: %d %d %d, export: %d %d %d\n", on_screen[0], on_screen[1], on_screen[2],
                 in_export[0], in_export[1], in_export[2]);
    for (int k = 0; k < 3; ++k) {
        EXPECT_GT(on_screen[k], 10) << k;
        EXPECT_GT(in_export[k], 10) << k;
    }
    // The same page as PDF, rendered by poppler: the points are there.
    const std::string pdf = home / "acp_plane.pdf";
    click_in(graph, 14, 14);
    ASSERT_NO_FATAL_FAILURE(export_from_page_setup(pdf, 0, 624));
    if (run("command -v pdftoppm").ok) {
        ASSERT_TRUE(run("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + home / "acp_plane_pdf" + "'").ok);
        keep_shot(home / "acp_plane_pdf.png");
        wxImage rendered;
        ASSERT_TRUE(rendered.LoadFile(wxString::FromUTF8(home / "acp_plane_pdf.png"), wxBITMAP_TYPE_PNG));
        EXPECT_GT(pixels_of(rendered, 0, 0, rendered.GetWidth(), rendered.GetHeight(), gold), 10) << "the counties";
        EXPECT_GT(pixels_of(rendered, 0, 0, rendered.GetWidth(), rendered.GetHeight(), blue), 3) << "the variables";
    }
    click_module_ok(dialog);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
}

// A new user keeps the counties outside a few zones: the births document
// opened, a map of four zones (containers.shp, made with shapely) dropped
// on it, "Inclusion" dragged from the operators' library and linked from
// the zones (the container, first) and from the counties, Exclusion
// chosen, OK; the counties it keeps drawn by "Outlines" from the
// displayers' library into the Displaying module. The pane shows the
// births' classes with the kept counties' outlines; the page on the
// pane's canvas is its raster export.
TEST(ProgramRoad, CountiesOutsideTheZonesOutlinedOverTheBirths) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    const library_place inclusion_icon = library_icon(dg_module_type::inclusion);

    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();
    // The document names its files relative to the working folder, where
    // they are put beside it.
    scratch_folder home;
    const std::string maps = home / ("venmark/tq_5.6/" + kel_message_utf8("pref_dir_name"));
    std::filesystem::create_directories(maps);
    std::filesystem::copy_file(ostrel_test::fixture_path("program/nc_road.tq"), maps + "/nc_road.tq");
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("shapefile/nc") + ext), maps + "/nc" + ext);
    std::filesystem::copy_file(ostrel_test::fixture_path("modules/area/nc_births.txt"), maps + "/nc_births.txt");
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj", ".cpg"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("modules/spatial/containers") + ext),
                                   maps + "/containers" + ext);
    const std::string png = maps + "/outside.png";
    started_program program(home, {maps + "/nc_road.tq"}, OSTREL_PROGRAM, maps);
    ASSERT_TRUE(wait_window("^Ostrel : .*nc_road.tq$", 90s));
    pause_for(4s);
    (void)kept_screenshot(home / "outside_start.png");

    // 1. The zones dropped under the births' diagram.
    ASSERT_NO_FATAL_FAILURE(drop_shapefile(maps + "/containers.shp"));

    // 2. The inclusion from the operators' library, right of the filling;
    // the zones (the container), then the counties, linked to it by
    // right-drags; the outlines, first of the displayers, under it, linked
    // from it and to the Displaying module.
    drag(1, inclusion_icon.x, inclusion_icon.y, 330, 560);
    pause_for(1500ms);
    drag(3, 203, 821, 330, 562);
    pause_for(1500ms);
    drag(3, 47, 369, 330, 562);
    pause_for(1500ms);
    drag(1, library_icon(dg_module_type::outlines).x, library_icon(dg_module_type::outlines).y, 330, 700);
    pause_for(1500ms);
    drag(3, 330, 562, 330, 702);
    pause_for(1500ms);
    drag(3, 330, 702, 47, 668);
    pause_for(3s);
    (void)kept_screenshot(home / "outside_linked.png");

    // 3. The inclusion's window: Exclusion, OK.
    const screen_box inclusion = open_module_dialog(330, 562, "^Parameters of module Inclusion$");
    ASSERT_GT(inclusion.width, 0);
    click_in(inclusion, 104, 123);  // Exclusion
    pause_for(500ms);
    (void)kept_screenshot(home / "outside_dialog.png");
    click_module_ok(inclusion);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    pause_for(5s);

    // 4. The pane: the births' fills, the kept counties' black outlines;
    // the page on the canvas is its raster export.
    const wxImage shot = kept_screenshot(home / "outside_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const std::array<int, 3> black{0, 0, 0};
    EXPECT_GT(pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, black), 1000) << "the outlines are painted";
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 683));  // five layers
    const wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    ASSERT_TRUE(exported.IsOk());
    wxImage marks = shot.Copy();
    const double difference = page_difference(shot, on_screen, exported, content_of(exported), &marks);
    if (const char* folder = std::getenv("OSTREL_SHOTS"))
        (void)marks.SaveFile(wxString::FromUTF8(std::string(folder) + "/outside_differences.png"), wxBITMAP_TYPE_PNG);
    std::fprintf(stderr, "screen against export: %.4f\n", difference);
    EXPECT_LT(difference, page_tolerance) << "the pane does not show its raster export";

    click(18, 12);  // File
    pause_for(1s);
    click(45, 264);  // Quit
    pause_for(2s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

namespace urchins_road {

constexpr const char* urchins_document = "nc_urchins.tq";

kel_owned<kel_path> urchin_path(const std::string& native) {
    kel_owned<kel_path> path = kel_make<kel_path>();
    EXPECT_TRUE(path && path->set_native_text(native.c_str())) << native;
    return path;
}

// The files the sea urchins' document names, copied into the folder: the
// counties, their points and the link table between touching counties.
void copy_urchin_files(const std::string& folder) {
    const auto copy = [&](const std::string& from, const std::string& name) {
        std::filesystem::copy_file(ostrel_test::fixture_file(from), folder + "/" + name,
                                   std::filesystem::copy_options::overwrite_existing);
    };
    for (const char* extension : {".shp", ".shx", ".dbf", ".prj"}) {
        copy(std::string("shapefile/nc") + extension, std::string("nc") + extension);
        copy(std::string("modules/labels/surch/nc_points") + extension, std::string("nc_points") + extension);
    }
    copy("modules/labels/surch/links.txt", "links.txt");
}

// The program's working folder in a fresh home, as its first start makes
// it: the user data folder and the catalogue's name for it.
std::string urchin_working_folder(const scratch_folder& home) {
    kel_owned<kel_local> catalogue = kel_make<kel_local>(kel_local::table_for_language(kel_local::get_language_code()));
    kel_string* name = catalogue ? catalogue->get_text("pref_dir_name") : nullptr;
    return home / ("venmark/tq_5.6/" + std::string(name ? name->get_utf8() : "samples"));
}

}  // namespace urchins_road

// Writes tests/fixtures/program/nc_urchins.tq with the application's own
// saver (run once with OSTREL_WRITE_FIXTURES=1): the counties in grey
// outlines and, over them, the sea urchins between the points of touching
// counties, on one Displaying page. Every file is named relative to the
// folder the document was made in, which the program replaces with its
// working folder.
TEST(ProgramDocumentFixture, SeaUrchinsDocumentWrittenByTheApplicationsSaver) {
    using namespace urchins_road;
    if (const char* asked = std::getenv("OSTREL_WRITE_FIXTURES"); !asked || std::string(asked) != "1")
        GTEST_SKIP() << "set OSTREL_WRITE_FIXTURES=1 to write tests/fixtures/program/" << urchins_document;
    scratch_folder made;
    copy_urchin_files(made.path());
    tq_mod_builder& builder = ostrel_test::factory();
    tq_document_group document(&builder);
    ASSERT_TRUE(document.valid());
    kel_owned<dg_mod_group> models = kel_make<dg_mod_group>();
    models->set_builder(&builder);
    auto model = [&](dg_family family, dg_module_type type) {
        return builder.create_module(family, type, models.get(), nullptr);
    };
    auto* counties = dynamic_cast<tq_mod_map*>(model(dg_family::map, dg_module_type::none));
    auto* points = dynamic_cast<tq_mod_map*>(model(dg_family::map, dg_module_type::none));
    auto* outlines = dynamic_cast<tq_mod_dress*>(model(dg_family::representation, dg_module_type::outlines));
    auto* urchins = dynamic_cast<tq_mod_surch*>(model(dg_family::representation, dg_module_type::sea_urchins));
    auto* page = dynamic_cast<tq_mod_export*>(model(dg_family::page, dg_module_type::none));
    ASSERT_TRUE(counties && points && outlines && urchins && page);
    kel_owned<kel_path> base = urchin_path(made.path());
    counties->set_path(urchin_path("nc.shp").get(), false, base.get());
    counties->id_column = 6;    // FIPS
    counties->name_column = 5;  // NAME
    points->set_path(urchin_path("nc_points.shp").get(), false, base.get());
    points->id_column = 1;    // FIPS
    points->name_column = 2;  // NAME
    outlines->stroke()->color = kel_color_grey;
    kel_data_import& links = *urchins->link_source();
    links.set_type(static_cast<std::int32_t>(kel_source_type::text));
    kel_owned<kel_array> flags = kel_make<kel_array>();
    kel_owned<kel_array> types = kel_make<kel_array>();
    for (std::uint32_t c = 1; c <= 2; ++c)
        ASSERT_TRUE(flags->set_char(c, 1) && types->set_int(c, static_cast<std::int32_t>(kel_column_type::text)));
    ASSERT_TRUE(links.set_column_selection(flags.get()) && links.set_column_types(types.get()));
    urchins->set_source_path(urchin_path("links.txt").get(), false, base.get());
    urchins->color()->color = kel_color_red;
    urchins->thickness = 0.01;
    urchins->show_caption = true;
    ASSERT_TRUE(urchins->title()->set_utf8("Touching counties"));
    ASSERT_TRUE(page->title_text.set_utf8("Neighbours in North Carolina"));

    dg_mod_gen* placed[] = {document.add_module_like(counties, {30, 30}), document.add_module_like(outlines, {30, 140}),
                            document.add_module_like(points, {200, 30}), document.add_module_like(urchins, {200, 140}),
                            document.add_module_like(page, {110, 260})};
    for (dg_mod_gen* m : placed) ASSERT_NE(m, nullptr);
    ASSERT_TRUE(document.link(placed[0], placed[1]) && document.link(placed[1], placed[4]) &&
                document.link(placed[2], placed[3]) && document.link(placed[3], placed[4]));

    kel_view_model view;
    view.set_device_area(kel_bounds({0, 0, 0}, {800, 600, 0}));
    auto* displaying = dynamic_cast<tq_mod_export*>(placed[4]);
    ASSERT_NE(displaying, nullptr);
    displaying->set_view(&view);
    document.group()->run_all();
    for (dg_mod_gen* m : placed) EXPECT_TRUE(m->is_done()) << int(m->family());
    displaying->set_view(nullptr);

    kel_owned<kel_data_tree> root(document.build_tree());
    ASSERT_NE(root, nullptr);
    kel_owned<kel_error> error = kel_make<kel_error>();
    const std::string target = ostrel_test::fixture_path(std::string("program/") + urchins_document);
    ASSERT_TRUE(tq_write_document_file(root.get(), urchin_path(target).get(), error.get()));
}

// The sea urchins of a new user. On the main road's document, "Sea
// urchins" dragged from the displayers' library and linked from the
// counties to Displaying says "No selected data" (no link table chosen
// yet), and the document's page keeps what it showed. Then the committed
// document whose sea urchins name their link table relative to the
// working folder: the pane shows the network of the counties over their
// outlines, and the page on the pane's canvas is its raster export.
TEST(ProgramRoad, SeaUrchinsBetweenTouchingCounties) {
    using namespace urchins_road;
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string work = urchin_working_folder(home);
    std::filesystem::create_directories(work);
    copy_urchin_files(work);
    for (const char* name : {"nc_births.txt"})
        std::filesystem::copy_file(ostrel_test::fixture_file(std::string("modules/area/") + name), work + "/" + name);
    for (const char* name : {"nc_road.tq", urchins_document})
        std::filesystem::copy_file(ostrel_test::fixture_file(std::string("program/") + name), work + "/" + name);
    const std::string road_document = read_bytes(work + "/nc_road.tq");

    // 1. The main road's document: its births map on the page.
    {
        started_program program(home, {"nc_road.tq"}, OSTREL_PROGRAM, work);
        ASSERT_TRUE(wait_window("^Ostrel : .*nc_road\\.tq$", 90s));
        pause_for(5s);
        const wxImage before = kept_screenshot(home / "urchins_road_before.png");
        const canvas_area canvas = canvas_of(before);
        ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
        const content_box page_before = content_of(before, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
        // Sea urchins from the displayers' library, dropped right of the filling, then linked
        // from the counties and to Displaying by right-drags. No link
        // table is chosen yet.
        drag(1, library_icon(dg_module_type::sea_urchins).x, library_icon(dg_module_type::sea_urchins).y, 330, 640);
        pause_for(1500ms);
        drag(3, 47, 369, 330, 642);
        pause_for(1500ms);
        drag(3, 330, 642, 47, 669);
        pause_for(5s);
        const wxImage after = kept_screenshot(home / "urchins_road_linked.png");
        // The page keeps what it showed.
        const double kept =
            page_difference(before, page_before, after, content_of(after, canvas.x0, canvas.y0, canvas.x1, canvas.y1));
        std::fprintf(stderr, "page before against after: %.4f\n", kept);
        EXPECT_LT(kept, page_tolerance) << "the births map is no longer on the page";
        // The document pane's error log, enabled by the failure, says why
        // (the kept picture shows "No selected data" under "Sea urchins").
        const std::vector<std::string> windows_before = program_windows();
        click(219, 259);
        std::string log;
        EXPECT_TRUE(came_true(
            [&] {
                for (const std::string& id : program_windows())
                    if (std::find(windows_before.begin(), windows_before.end(), id) == windows_before.end()) log = id;
                return !log.empty();
            },
            20s))
            << "the error log did not open";
        pause_for(1s);
        (void)kept_screenshot(home / "urchins_road_errors.png");
        if (!log.empty()) {
            xdotool("windowfocus --sync " + log);
            xdotool("key Escape");
            EXPECT_TRUE(
                came_true([&] { return run("xdotool getwindowname " + log + " 2>/dev/null").out.empty(); }, 20s))
                << "the error log stays";
        }
        click(18, 12);  // File
        pause_for(1s);
        click(45, 264);  // Quit
        pause_for(2s);
        if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
        EXPECT_TRUE(program.ended_within(60s));
        EXPECT_EQ(read_bytes(work + "/nc_road.tq"), road_document) << "the document was changed";
    }

    // 2. The sea urchins' document: the network over the counties.
    const std::string png = home / "urchins.png";
    started_program program(home, {urchins_document}, OSTREL_PROGRAM, work);
    ASSERT_TRUE(wait_window("^Ostrel : .*nc_urchins\\.tq$", 90s));
    pause_for(5s);

    const wxImage shot = kept_screenshot(home / "urchins_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const std::array<int, 3> red{255, 0, 0};
    EXPECT_GT(pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, red), 500) << "the lines are painted";
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 683));  // five layers
    const wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    ASSERT_TRUE(exported.IsOk());
    const double difference = page_difference(shot, on_screen, exported, content_of(exported));
    std::fprintf(stderr, "screen against export: %.4f\n", difference);
    EXPECT_LT(difference, page_tolerance) << "the pane does not show its raster export";

    click(18, 12);  // File
    pause_for(1s);
    click(45, 264);  // Quit
    pause_for(2s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// The counties' document opened on the command line from the working
// folder; Values, fourth in the displayers' library (after the outlines,
// the filling and the symbols), dragged beside Displaying and linked by
// right-drags from the births and to Displaying; its window: "Names", OK.
// The pane shows the names over the filling, and the page on the pane's
// canvas is its raster export.
TEST(ProgramRoad, CountyNamesWrittenOverTheBirths) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();

    scratch_folder home;
    const std::string work = home / "venmark/tq_5.6/samples";
    std::filesystem::create_directories(work);
    for (const char* name : {"nc.shp", "nc.shx", "nc.dbf"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("shapefile/") + name), work + "/" + name);
    std::filesystem::copy_file(ostrel_test::fixture_path("modules/area/nc_births.txt"), work + "/nc_births.txt");
    std::filesystem::copy_file(ostrel_test::fixture_path("program/nc_road.tq"), work + "/nc_road.tq");
    const std::string png = work + "/names.png";
    started_program program(home, {"nc_road.tq"}, OSTREL_PROGRAM, work);
    ASSERT_TRUE(wait_window("nc_road\\.tq$", 90s));
    pause_for(5s);

    // Values beside Displaying; births -> Values -> Displaying.
    const library_place values = library_icon(dg_module_type::values);
    drag(1, values.x, values.y, 250, 650);
    pause_for(1500ms);
    drag(3, 107, 428, 252, 652);
    pause_for(1500ms);
    drag(3, 252, 652, 46, 668);
    pause_for(3s);
    (void)kept_screenshot(home / "names_linked.png");

    // Its window: "Names", OK.
    const screen_box labels = open_module_dialog(252, 652, "^Parameters of module Values$");
    ASSERT_GT(labels.width, 0);
    click_in(labels, 141, 94);  // Names
    pause_for(1s);
    (void)kept_screenshot(home / "names_panel.png");
    click_module_ok(labels);
    ASSERT_TRUE(wait_gone("^Parameters of module", 120s));
    pause_for(5s);

    const wxImage shot = kept_screenshot(home / "names_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 683));  // five layers, the last two lines high
    const wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    ASSERT_TRUE(exported.IsOk());
    const double difference = page_difference(shot, on_screen, exported, content_of(exported));
    std::fprintf(stderr, "screen against export: %.4f\n", difference);
    EXPECT_LT(difference, page_tolerance) << "the pane does not show its raster export";

    click(18, 12);  // File
    pause_for(1s);
    click(45, 264);  // Quit
    pause_for(2s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

// The births document opened on the command line; "Elevation" dragged from
// the displayers' library and linked from BIR74 and from the
// Quantification, then to the Displaying module: the counties stand as
// prisms in the five blue classes beside the map, with the class legend,
// and the pane shows the page setup's raster export.
TEST(ProgramRoad, CountyBirthsRaisedAsPrismsInFiveClasses) {
    for (const char* tool : {"Xvfb", "xdotool", "import"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    const library_place elevation = library_icon(dg_module_type::elevation);
    ASSERT_GT(elevation.x, 0);

    private_display display;
    ASSERT_FALSE(display.name().empty());
    display.use();
    scratch_folder home;
    const std::string maps = home / ("venmark/tq_5.6/" + kel_message_utf8("pref_dir_name"));
    std::filesystem::create_directories(maps);
    std::filesystem::copy_file(ostrel_test::fixture_path("program/nc_road.tq"), maps + "/nc_road.tq");
    for (const char* ext : {".shp", ".shx", ".dbf", ".prj"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("shapefile/nc") + ext), maps + "/nc" + ext);
    std::filesystem::copy_file(ostrel_test::fixture_path("modules/area/nc_births.txt"), maps + "/nc_births.txt");
    const std::string png = maps + "/prisms.png";
    started_program program(home, {maps + "/nc_road.tq"}, OSTREL_PROGRAM, maps);
    ASSERT_TRUE(wait_window("^Ostrel : .*nc_road.tq$", 90s));

    // The document's icons (diagram places + (17, 339)): BIR74 (107, 429),
    // Quantification (217, 439), Displaying (47, 669); the elevation
    // dropped at (330, 520).
    const std::array<int, 3> dark_blue{0, 0, 160};
    const auto dark_blue_on_canvas = [&] {
        const wxImage shot = kept_screenshot(home / "prisms_wait.png");
        const canvas_area canvas = canvas_of(shot);
        return pixels_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1, dark_blue);
    };
    const int before = dark_blue_on_canvas();
    drag(1, elevation.x, elevation.y, 330, 520);
    pause_for(1s);
    drag(3, 107, 429, 330, 522);
    pause_for(1s);
    drag(3, 217, 439, 330, 522);
    pause_for(1s);
    drag(3, 330, 522, 47, 668);
    ASSERT_TRUE(came_true([&] { return dark_blue_on_canvas() > before + 300; }, 30s))
        << "no prisms of the fourth class on the pane";
    pause_for(1s);

    const wxImage shot = kept_screenshot(home / "prisms_page.png");
    const canvas_area canvas = canvas_of(shot);
    ASSERT_LT(canvas.x0 + 500, canvas.x1) << "no white canvas at the map pane's place";
    const content_box on_screen = content_of(shot, canvas.x0, canvas.y0, canvas.x1, canvas.y1);
    ASSERT_NO_FATAL_FAILURE(export_page(png, 2, 683));
    const wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
    keep_shot(png);
    ASSERT_TRUE(exported.IsOk());
    EXPECT_GT(pixels_of(exported, 0, 0, exported.GetWidth(), exported.GetHeight(), dark_blue), 300);
    const double difference = page_difference(shot, on_screen, exported, content_of(exported));
    std::fprintf(stderr, "screen against export: %.4f\n", difference);
    EXPECT_LT(difference, page_tolerance) << "the pane does not show its raster export";

    click(18, 12);  // File
    pause_for(1s);
    click(45, 264);  // Quit
    pause_for(2s);
    if (has_window("^Message$|^Question$|[Ss]ave")) xdotool("key alt+n");
    EXPECT_TRUE(program.ended_within(60s));
}

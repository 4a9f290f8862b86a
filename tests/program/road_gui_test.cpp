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

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/program/program_support.h"
#include "tests/support/fixtures.h"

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
void export_page(const std::string& file, int type_row, int buttons_from_top = 707) {
    click(423, 88);  // the pane's page setup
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

// The first steps of every road from the world map: the shapefile in
// `maps` dragged from another window onto the new document's diagram, and
// the data module joined to pop_est of the indicators table beside it.
void drop_world_and_join_population(const std::string& maps) {
    // 1. The shapefile dragged from another window onto the diagram;
    // identifiers "id", names "name" (the wizard's first choices).
    helper_program source({DRAG_SOURCE_PROGRAM, maps + "/world110.shp"});
    ASSERT_TRUE(wait_window("^drag source$"));
    pause_for(1s);
    xdotool(
        "mousemove 1480 900 mousedown 1 sleep 0.2 mousemove 1490 905 sleep 0.2 mousemove 1500 910 sleep 0.2 "
        "mousemove 800 800 sleep 0.3 mousemove 250 820 sleep 0.3 mousemove 200 820 sleep 0.5 mousemove 201 820 "
        "sleep 0.5 mouseup 1");
    ASSERT_TRUE(wait_window("^Columns choice$"));
    pause_for(1s);
    keys_in("^Columns choice$", "alt+n");
    pause_for(1s);
    keys_in("^Columns choice$", "alt+f");
    ASSERT_TRUE(wait_gone("^Columns choice$"));
    pause_for(3s);

    // 2. The data module reads pop_est of the indicators table.
    const screen_box datas = open_module_dialog(107, 428, "^Parameters of module Datas$");
    ASSERT_GT(datas.width, 0);
    click_in(datas, 267, 49);  // the source's list
    pause_for(1s);
    click_in(datas, 77, -64);  // Text file, at the top of the open list
    pause_for(1s);
    // The chooser has no title of its own: it is the program's window that
    // comes after the click and goes after Return. On a loaded machine it
    // may come seconds later, and keys typed before would go to the dialog.
    const std::size_t windows_before = program_windows().size();
    click_in(datas, 111, 91);  // Choose the file
    ASSERT_TRUE(came_true([&] { return program_windows().size() > windows_before; }, 30s))
        << "the data file's chooser did not open";
    pause_for(1s);
    xdotool("key ctrl+l");
    xdotool("type --delay 20 '" + maps + "/world110_indicators.txt'");
    pause_for(500ms);
    xdotool("key Return");
    ASSERT_TRUE(came_true([&] { return program_windows().size() <= windows_before; }, 30s))
        << "the data file's chooser did not close";
    pause_for(1s);
    // The file chooser, over the button, may take a moment to go.
    ASSERT_TRUE(came_true([] { return has_window("^Column and header$"); }, 20s,
                          [&] {
                              click_in(datas, 126, 187);  // Column and header
                              pause_for(2s);
                          }))
        << "the column and header window did not open";
    const screen_box columns = module_dialog("^Column and header$");
    ASSERT_GT(columns.width, 0);
    click_in(columns, 404, 68);  // pop_est
    click_in(columns, 27, 462);  // Use header as column name
    pause_for(500ms);
    click_in(columns, 381, 527);  // Finish
    ASSERT_TRUE(wait_gone("^Column and header$"));
    click_module_ok(datas);
    ASSERT_TRUE(wait_gone("^Parameters of module"));
    pause_for(2s);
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

        // 3. Quantification (second in the operators' library, after the
        // filter) and Filling from the libraries, linked by right-drags:
        // data -> Quantification -> Filling -> Displaying.
        drag(1, 46, 60, 250, 520);
        pause_for(1500ms);
        drag(1, 46, 161, 250, 650);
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
    drag(1, 18, 60, 250, 450);
    pause_for(1500ms);
    drag(1, 17, 161, 250, 560);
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
    drag(1, 73, 161, 250, 520);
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
    drag(1, 101, 161, 250, 520);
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

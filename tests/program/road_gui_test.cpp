// The main road of a new user, driven with the pointer and keys on a
// virtual display of its own (1600 x 1000, so that the maximized frame
// lays its panes out as on a desktop): the world's countries dragged from
// another window onto the new document, their population joined from a
// text table, a quantification and a filling dragged from the libraries
// and linked by right-drags, Jenks in five classes, the blue palette, a
// title and a scale bar; the page exported to PDF and PNG through the
// pane's page setup and checked with poppler and qpdf; the document saved,
// the program quit and started again on the same page.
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

// An X server of the test's own, on the first free display; it keeps
// running while no client is connected (between the two starts).
class private_display {
public:
    private_display() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            close(fds[0]);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1600x1000x24", "-nolisten", "tcp",
                   "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        char buffer[32] = {};
        const ssize_t got = read(fds[0], buffer, sizeof buffer - 1);
        close(fds[0]);
        if (got > 0) name_ = ":" + std::to_string(std::atoi(buffer));
    }
    ~private_display() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
    private_display(const private_display&) = delete;
    private_display& operator=(const private_display&) = delete;
    const std::string& name() const { return name_; }

private:
    pid_t pid_ = -1;
    std::string name_;
};

// A helper program on the display, ended with the test.
class helper_program {
public:
    explicit helper_program(std::vector<std::string> arguments) {
        pid_ = fork();
        if (pid_ != 0) return;
        std::vector<char*> argv;
        for (std::string& argument : arguments) argv.push_back(argument.data());
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    ~helper_program() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        int status = 0;
        waitpid(pid_, &status, 0);
    }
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

bool has_window(const std::string& pattern) { return !windows_named(pattern).empty(); }

bool wait_window(const std::string& pattern, std::chrono::milliseconds limit = 60s) {
    return came_true([&] { return has_window(pattern); }, limit);
}

bool wait_gone(const std::string& pattern, std::chrono::milliseconds limit = 60s) {
    return came_true([&] { return !has_window(pattern); }, limit);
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

void pause_for(std::chrono::milliseconds time) { std::this_thread::sleep_for(time); }

wxImage screenshot(const std::string& file) {
    (void)run("import -window root " + file);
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

// Through the page setup of the map pane: the page exported under the
// name, with the file type at the row of the type list (0 PDF, 2 PNG).
void export_page(const std::string& file, int type_row) {
    click(423, 88);  // the pane's page setup
    ASSERT_TRUE(wait_window("^PAGE SETUP$"));
    pause_for(1s);
    click(1032, 844);  // Export the document
    ASSERT_TRUE(wait_window("^Save an image$"));
    pause_for(1s);
    if (type_row != 0) {
        click(1207, 842);  // the type list
        pause_for(1s);
        click(1145, 844 + 29 * type_row);
        pause_for(500ms);
    }
    click(800, 116);
    xdotool("type --delay 20 '" + file + "'");
    pause_for(500ms);
    click(1297, 887);  // Save
    ASSERT_TRUE(wait_file(file));
    ASSERT_TRUE(wait_gone("^Save an image$"));
    click(1032, 898);  // Close
    ASSERT_TRUE(wait_gone("^PAGE SETUP$"));
}

}  // namespace

// Clicks at fixed screen places of the page setup's file dialog: its type
// list still misses now and then, so the run is asked for by name
// (OSTREL_PROGRAM_ROAD=1) until it finds the dialog's rows by itself.
TEST(ProgramRoad, AShapefileDroppedOnANewDocumentBecomesAFinishedPopulationMap) {
    if (const char* asked = std::getenv("OSTREL_PROGRAM_ROAD"); !asked || std::string(asked) != "1")
        GTEST_SKIP() << "set OSTREL_PROGRAM_ROAD=1 to drive the main road through the program";
    for (const char* tool : {"Xvfb", "xdotool", "import", "qpdf", "pdftotext", "pdftoppm"})
        if (!run(std::string("command -v ") + tool).ok) GTEST_SKIP() << tool << " is not installed";
    private_display display;
    ASSERT_FALSE(display.name().empty());
    setenv("DISPLAY", display.name().c_str(), 1);

    scratch_folder home;
    const std::string maps = home / "maps";
    std::filesystem::create_directories(maps);
    for (const char* name : {"world110.shp", "world110.shx", "world110.dbf", "world110.prj", "world110_indicators.txt"})
        std::filesystem::copy_file(ostrel_test::fixture_path(std::string("world110/") + name), maps + "/" + name);
    const std::string pdf = maps + "/world.pdf", png = maps + "/world.png", document = maps + "/world.tq";
    wxImage before;
    {
        started_program program(home);
        ASSERT_TRUE(wait_window("^Ostrel", 90s));
        pause_for(2s);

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
        click(107, 428, 2);
        ASSERT_TRUE(wait_window("^Parameters of module Datas$"));
        pause_for(1s);
        click(820, 343);  // source: Text file
        pause_for(1s);
        click(630, 230);
        pause_for(1s);
        click(664, 385);  // Choose the file
        pause_for(2s);
        xdotool("key ctrl+l");
        xdotool("type --delay 20 '" + maps + "/world110_indicators.txt'");
        pause_for(500ms);
        xdotool("key Return");
        pause_for(2s);
        click(679, 481);  // Column and header
        ASSERT_TRUE(wait_window("^Column and header$"));
        pause_for(1s);
        click(939, 290);  // pop_est
        click(562, 684);  // Use header as column name
        pause_for(500ms);
        click(916, 749);  // Finish
        ASSERT_TRUE(wait_gone("^Column and header$"));
        click(892, 690);  // OK
        ASSERT_TRUE(wait_gone("^Parameters of module"));
        pause_for(2s);

        // 3. Quantification and Filling from the libraries, linked by
        // right-drags: data -> Quantification -> Filling -> Displaying.
        drag(1, 18, 60, 250, 520);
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
        click(252, 522, 2);
        ASSERT_TRUE(wait_window("^Parameters of module Quantification$"));
        pause_for(1s);
        click(587, 546);  // Jenks
        click(774, 353, 3);
        xdotool("key ctrl+a type 5");
        xdotool("key Tab");
        pause_for(500ms);
        click(877, 718);  // OK
        ASSERT_TRUE(wait_gone("^Parameters of module"));
        pause_for(3s);
        click(252, 652, 2);
        ASSERT_TRUE(wait_window("^Parameters of module Filling$"));
        pause_for(1s);
        click(827, 475);  // the colour palettes
        pause_for(1s);
        click(636, 540);  // Blue palette
        pause_for(500ms);
        click(968, 662);  // OK
        ASSERT_TRUE(wait_gone("^Parameters of module"));
        pause_for(2s);
        click(46, 668, 2);
        ASSERT_TRUE(wait_window("^Parameters of module Displaying$"));
        pause_for(1s);
        click(898, 392);
        xdotool("key ctrl+a");
        xdotool("type --delay 30 'World population'");
        click(611, 432);  // Scale
        pause_for(500ms);
        click(853, 694);  // OK
        ASSERT_TRUE(wait_gone("^Parameters of module"));
        pause_for(3s);

        // 5. The pane shows the choropleth: the darkest class (China,
        // India) and its legend box.
        before = screenshot(home / "page.png");
        EXPECT_GT(pixels_of(before, 410, 100, 1600, 770, {0, 0, 50}), 1500) << "the darkest class is painted";

        // 6. PDF and PNG through the pane's page setup.
        export_page(pdf, 0);
        export_page(png, 2);
        EXPECT_TRUE(run("qpdf --check '" + pdf + "'").ok);
        const std::string text = run("pdftotext -layout '" + pdf + "' -").out;
        EXPECT_NE(text.find("World population"), std::string::npos);
        for (const std::string& label : legend_labels()) EXPECT_NE(text.find(label), std::string::npos) << label;
        ASSERT_TRUE(run("pdftoppm -r 72 -png -singlefile '" + pdf + "' '" + maps + "/from_pdf'").ok);
        wxImage from_pdf(wxString::FromUTF8(maps + "/from_pdf.png"), wxBITMAP_TYPE_PNG);
        wxImage exported(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG);
        // The raster export draws the hairline borders under the fills
        // where PDF keeps their outer half: a few per cent differ.
        EXPECT_LT(differing_share(from_pdf, exported), 0.06);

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
    const wxImage after = screenshot(home / "page_again.png");
    const int dark_before = pixels_of(before, 410, 100, 1600, 770, {0, 0, 50});
    const int dark_after = pixels_of(after, 410, 100, 1600, 770, {0, 0, 50});
    EXPECT_GT(dark_after, dark_before * 0.8);
    EXPECT_LT(dark_after, dark_before * 1.25);
    const std::string png_again = maps + "/world_again.png";
    export_page(png_again, 2);
    EXPECT_LT(differing_share(wxImage(wxString::FromUTF8(png), wxBITMAP_TYPE_PNG),
                              wxImage(wxString::FromUTF8(png_again), wxBITMAP_TYPE_PNG)),
              0.04)
        << "the same page";
}

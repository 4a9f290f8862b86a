// Renders a metafile with independent tools for the tests: emf2svg-conv
// turns it into SVG (its verbose listing must not report a damaged
// record), rsvg-convert draws the SVG on white, and the PNG is loaded as a
// kel_image. Small helpers compare pixels with expected colours.
#pragma once

#include <sys/wait.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "base/graphics/image.h"
#include "tests/geometry/devices/emf_fixture_page.h"

namespace emf_render {

inline bool have(const char* tool) {
    return std::system((std::string("command -v ") + tool + " >/dev/null 2>&1").c_str()) == 0;
}

inline bool tools_present() { return have("emf2svg-conv") && have("rsvg-convert"); }

// Runs a shell command; its standard output and error in *output, its exit
// status as the result.
inline int run(const std::string& command, std::string* output) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen((command + " 2>&1").c_str(), "r"), ::pclose);
    if (!pipe) return -1;
    char buffer[4096];
    std::size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) output->append(buffer, n);
    const int status = ::pclose(pipe.release());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

inline std::string quoted(const std::string& s) { return "'" + s + "'"; }

// Converts and renders; false with the reason in complaint.
inline bool to_picture(const std::string& emf, const std::string& folder, kel_image& picture, std::string& complaint) {
    const std::string svg = folder + "/render.svg", png = folder + "/render.png";
    std::string listing;
    if (int rc = run("emf2svg-conv -v -i " + quoted(emf) + " -o " + quoted(svg), &listing); rc != 0) {
        complaint = "emf2svg-conv exit status " + std::to_string(rc);
        return false;
    }
    if (listing.find("corruption") != std::string::npos) {
        const std::size_t at = listing.find("corruption");
        complaint = "emf2svg-conv reports a damaged record: " + listing.substr(at > 600 ? at - 600 : 0, 700);
        return false;
    }
    std::string rendering;
    if (int rc = run("rsvg-convert -b white -o " + quoted(png) + " " + quoted(svg), &rendering); rc != 0) {
        complaint = "rsvg-convert exit status " + std::to_string(rc) + ": " + rendering;
        return false;
    }
    if (!picture.load_png(png)) {
        complaint = "cannot load the rendered PNG";
        return false;
    }
    return true;
}

inline emf_fixture::rgb pixel(const kel_image& picture, int x, int y) {
    std::uint8_t r = 0, g = 0, b = 0;
    picture.get_pixel(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y), &r, &g, &b);
    return {r, g, b};
}

inline bool near(const kel_image& picture, int x, int y, emf_fixture::rgb expected, int tolerance) {
    const emf_fixture::rgb p = pixel(picture, x, y);
    return std::abs(p.r - expected.r) <= tolerance && std::abs(p.g - expected.g) <= tolerance &&
           std::abs(p.b - expected.b) <= tolerance;
}

inline std::string describe(const kel_image& picture, int x, int y) {
    const emf_fixture::rgb p = pixel(picture, x, y);
    return "(" + std::to_string(x) + ", " + std::to_string(y) + ") is " + std::to_string(p.r) + " " +
           std::to_string(p.g) + " " + std::to_string(p.b);
}

// Pixels of the inclusive box within the tolerance of the colour.
inline int count_near(const kel_image& picture, int x0, int y0, int x1, int y1, emf_fixture::rgb c, int tolerance) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) n += near(picture, x, y, c, tolerance) ? 1 : 0;
    return n;
}

// Pixels of the inclusive box whose channels all lie below the limit.
inline int count_darker(const kel_image& picture, int x0, int y0, int x1, int y1, int limit) {
    int n = 0;
    for (int y = y0; y <= y1; ++y)
        for (int x = x0; x <= x1; ++x) {
            const emf_fixture::rgb p = pixel(picture, x, y);
            n += p.r < limit && p.g < limit && p.b < limit ? 1 : 0;
        }
    return n;
}

}  // namespace emf_render

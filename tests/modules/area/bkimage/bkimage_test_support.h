// Helpers of the background image's tests: the module in a group of its
// own, paths, texts of its records, the VXF fixture of three pictures and
// a polygon (tests/fixtures/vxf/sat.vxf, made with its PNG sources by
// make_vxf_fixtures.py), and ImageMagick's verdict on two pictures.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "base/text/error.h"
#include "base/text/string.h"
#include "modules/area/bkimage/mod_bkimage.h"
#include "tests/engine/owned_group.h"
#include "tests/modules/operations/test_parents.h"
#include "tests/support/command_output.h"
#include "tests/support/fixtures.h"
#include "tests/support/kel_values.h"

namespace bkimage_test {

// The fixture's pictures in file order, with their identifiers and boxes.
struct fixture_picture {
    const char* id;
    const char* source;  // below tests/fixtures
    double x1, y1, x2, y2;
};
inline const std::vector<fixture_picture>& sat_pictures() {
    static const std::vector<fixture_picture> pictures = {
        {"west", "vxf/sat_west.png", -84.5, 33.8, -80, 36.7},
        {"east", "vxf/sat_east.png", -80, 33.8, -75.3, 36.7},
        {"lake", "vxf/sat_lake.png", -79, 35, -77.5, 35.8},
    };
    return pictures;
}

using ostrel_test::native_path;

inline kel_owned<kel_path> slash_path(const std::string& text) {
    kel_owned<kel_path> p = kel_make<kel_path>();
    if (p && !p->set_text(text.c_str(), kel_path::slash_style, kel_charset_unicode)) p.reset();
    return p;
}

inline std::string native_of(const kel_path* p) {
    const char* t = p ? const_cast<kel_path*>(p)->get_native_text() : nullptr;
    return t ? t : "<none>";
}

// Details and messages of a record, in one text.
inline std::string report_of(const kel_error& e) {
    std::string all = utf8(e.details);
    for (const kel_string* message : kel_list_view<kel_string>(e.messages)) all += " | " + utf8(message);
    return all;
}

// What `compare -metric AE` counts between two pictures (channels and alpha
// alike): "0" when every pixel is equal.
inline std::string differing_pixels(const std::string& a, const std::string& b) {
    return ostrel_test::command_output("compare -metric AE '" + a + "' '" + b + "' null:");
}

struct bkimage_setup {
    owned_group g;
    tq_mod_bkimage* module = make_in<tq_mod_bkimage>(g.get());

    // Reads the file (absolute path); true when the run succeeded.
    bool run(const std::string& file) {
        kel_owned<kel_path> p = native_path(file);
        module->set_path(p.get(), true, nullptr);
        module->run();
        return module->is_done();
    }
};

}  // namespace bkimage_test

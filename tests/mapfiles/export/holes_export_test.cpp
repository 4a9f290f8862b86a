// Holes of the 1:50m world map (tests/fixtures/holes) on every page export:
// South Africa's hole around Lesotho and Italy's around San Marino are
// never painted, so each enclave shows its own fill whichever of the two is
// drawn first; the Vatican, on Italy's mainland without a hole, shows when
// drawn after Italy as the file has it. Each export is drawn by an
// independent reader (poppler for the PDF, Ghostscript for the EPS,
// emf2svg and rsvg-convert for the metafile, the tests' SWF reader and
// rsvg-convert for the movie) and probed at the enclaves' anchor points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/image.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/export/page_export.h"
#include "mapfiles/readers/shp_file.h"
#include "tests/base/graphics/swf_reader.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/emf_render.h"
#include "tests/geometry/devices/swf_to_svg.h"
#include "tests/mapfiles/export/export_test_support.h"
#include "tests/mapfiles/mapfiles_support.h"
#include "tests/support/scratch_folder.h"

using namespace export_test;

namespace {

struct country {
    const char* id;
    std::uint8_t red, green, blue;
};

constexpr country countries[] = {
    {"ITA", 230, 170, 40}, {"LSO", 40, 90, 210}, {"SMR", 210, 30, 30}, {"VAT", 150, 40, 170}, {"ZAF", 60, 160, 80},
};

const country& country_of(const std::string& id) {
    for (const country& c : countries)
        if (id == c.id) return c;
    std::abort();
}

// The fixture's rings as the shapefile reader makes them (one object per
// ring, holes included), each filled in its country's colour; South
// Africa's outlined in black one unit wide when asked. Countries left out
// are deleted.
std::vector<kel_vect_object*> read_countries(const std::vector<std::string>& left_out = {},
                                             bool outline_south_africa = false) {
    kel_owned<kel_shp_file> reader = kel_make<kel_shp_file>();
    kel_path shp, dbf;
    set_path(shp, std::string(OSTREL_FIXTURES) + "/holes/world50_holes.shp");
    set_path(dbf, std::string(OSTREL_FIXTURES) + "/holes/world50_holes.dbf");
    kel_owned<kel_vect_list> list(reader->read(&shp, &dbf, 1, 2));
    EXPECT_TRUE(list) << "tests/fixtures/holes/world50_holes.shp did not load";
    std::vector<kel_vect_object*> objects;
    if (!list) return objects;
    for (kel_vect_object* o : *list) {
        const std::string id = mapfiles_test::id_of(o);
        if (std::find(left_out.begin(), left_out.end(), id) != left_out.end()) {
            kel_object::discard(o);
            continue;
        }
        const country& c = country_of(id);
        o->set_fill_color(kel_color_pool_get_rgb(c.red, c.green, c.blue));
        if (outline_south_africa && id == "ZAF") {
            o->set_stroke_color(kel_color_black);
            o->set_thickness(0.0);
        }
        objects.push_back(o);
    }
    list->remove_all();
    EXPECT_EQ(objects.size(), 15u - (left_out.empty() ? 0 : 2)) << "rings of the five countries";
    return objects;
}

const kel_vpoly* ring_of(const std::vector<kel_vect_object*>& objects, const char* id, std::size_t index = 0) {
    for (const kel_vect_object* o : objects)
        if (mapfiles_test::id_of(o) == id && index-- == 0) return dynamic_cast<const kel_vpoly*>(o);
    return nullptr;
}

// One page: its world rectangle (of the picture's proportions) and size.
struct page_frame {
    kel_bounds world;
    std::uint32_t width, height;

    // The pixel of a world point.
    std::pair<int, int> pixel(const kel_vector& p) const {
        return {static_cast<int>((p.x - world.min.x) / world.width() * width),
                static_cast<int>((world.max.y - p.y) / world.height() * height)};
    }
};

const page_frame southern_africa{kel_bounds({15, -36, 0}, {34, -21, 0}), 760, 600};
const page_frame san_marino{kel_bounds({12.2, 43.8, 0}, {12.7, 44.1, 0}), 500, 300};
const page_frame vatican{kel_bounds({12.40, 41.88, 0}, {12.47, 41.92, 0}), 700, 400};

struct rendering {
    std::string device;
    kel_owned<kel_image> picture = kel_make<kel_image>();
};

bool render_svg(const std::string& svg, const std::string& png, kel_image& out, std::string& complaint) {
    std::string output;
    if (run_command("rsvg-convert -b white -o '" + png + "' '" + svg + "'", &output) != 0) {
        complaint = "rsvg-convert: " + output;
        return false;
    }
    return out.load_png(png);
}

// The page exported on every device, each file drawn by its reader.
std::vector<rendering> export_everywhere(page_view& page, const page_frame& frame, const scratch_folder& dir,
                                         const std::string& stem) {
    std::vector<rendering> out;
    kel_layers_lock lock(page.view);
    const kel_list& layers = page.view.get_layers();
    const std::uint32_t w = frame.width, h = frame.height;
    auto file = [&](const char* ext) { return dir / (stem + ext); };
    kel_path png, pdf, eps, emf, swf;
    set_path(png, file(".png"));
    set_path(pdf, file(".pdf"));
    set_path(eps, file(".eps"));
    set_path(emf, file(".emf"));
    set_path(swf, file(".swf"));
    EXPECT_TRUE(export_view_as_png(page.view, w, h, png, layers));
    EXPECT_TRUE(export_view_as_pdf(page.view, w, h, pdf, layers));
    EXPECT_TRUE(export_view_as_eps(page.view, w, h, eps, kel_eps_variant::win, layers));
    EXPECT_TRUE(export_view_as_emf(page.view, w, h, emf, layers));
    EXPECT_TRUE(export_view_as_swf(page.view, w, h, swf, layers));

    auto add = [&](const char* device) -> kel_image& {
        out.push_back(rendering{device});
        return *out.back().picture;
    };
    EXPECT_TRUE(add("PNG").load_png(file(".png")));

    EXPECT_EQ(render_pdf(file(".pdf"), file("_pdf")), 0);
    EXPECT_TRUE(add("PDF").load_png(file("_pdf.png")));

    std::string gs;
    EXPECT_EQ(render_eps(file(".eps"), file("_eps.png"), &gs), 0) << gs;
    EXPECT_TRUE(add("EPS").load_png(file("_eps.png")));

    std::string complaint;
    EXPECT_TRUE(emf_render::to_picture(file(".emf"), dir.path(), add("EMF"), complaint)) << complaint;

    const std::string bytes = read_file(file(".swf"));
    const swf_read::movie movie = swf_read::read_movie(std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
    std::ofstream(file("_swf.svg")) << swf_svg::to_svg(movie);
    EXPECT_TRUE(render_svg(file("_swf.svg"), file("_swf.png"), add("SWF"), complaint)) << complaint;
    if (const char* keep = std::getenv("OSTREL_KEEP_RENDERS"))
        for (const rendering& r : out)
            if (r.picture->gd_image)
                (void)r.picture->save_png(std::string(keep) + "/holes_" + stem + "_" + r.device + ".png");
    return out;
}

// The colour of the picture at the pixel is the expected one, each channel
// within 40.
void expect_colour(const rendering& r, std::pair<int, int> at, std::uint8_t red, std::uint8_t green, std::uint8_t blue,
                   const std::string& what) {
    ASSERT_TRUE(r.picture && r.picture->gd_image) << r.device << ": no picture";
    ASSERT_TRUE(at.first >= 0 && at.second >= 0 && at.first < r.picture->get_width() &&
                at.second < r.picture->get_height())
        << what;
    std::uint8_t pr, pg, pb;
    r.picture->get_pixel(static_cast<std::uint16_t>(at.first), static_cast<std::uint16_t>(at.second), &pr, &pg, &pb);
    EXPECT_TRUE(std::abs(pr - red) <= 40 && std::abs(pg - green) <= 40 && std::abs(pb - blue) <= 40)
        << r.device << ", " << what << " at " << at.first << "," << at.second << ": " << int(pr) << "," << int(pg)
        << "," << int(pb) << " instead of " << int(red) << "," << int(green) << "," << int(blue);
}

void expect_own_fill(const std::vector<rendering>& renders, const page_frame& frame, const kel_vpoly& enclave,
                     const std::string& what) {
    const country& c = country_of(mapfiles_test::id_of(&enclave));
    for (const rendering& r : renders)
        expect_colour(r, frame.pixel(enclave.get_anchor_point()), c.red, c.green, c.blue, what);
}

bool tools_present() { return emf_render::tools_present() && run_command("command -v pdftoppm && command -v gs") == 0; }

TEST(Holes, EnclavesShowTheirOwnFillOnEveryExport) {
    if (!tools_present()) GTEST_SKIP() << "the readers are missing";
    scratch_folder dir;
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "drawn in reverse order" : "drawn in the file's order");
        std::vector<kel_vect_object*> objects = read_countries();
        ASSERT_FALSE(objects.empty());
        if (reversed) std::reverse(objects.begin(), objects.end());
        page_view page(southern_africa.world);
        page.add_layer(objects);
        const kel_vpoly* lesotho = ring_of(objects, "LSO");
        const kel_vpoly* san_marino_ring = ring_of(objects, "SMR");
        const kel_vpoly* vatican_ring = ring_of(objects, "VAT");
        ASSERT_TRUE(lesotho && san_marino_ring && vatican_ring);
        const std::string stem = reversed ? "reversed" : "file_order";

        expect_own_fill(export_everywhere(page, southern_africa, dir, stem + "_lesotho"), southern_africa, *lesotho,
                        "Lesotho");
        page.view.set_page_bounds(san_marino.world);
        expect_own_fill(export_everywhere(page, san_marino, dir, stem + "_san_marino"), san_marino, *san_marino_ring,
                        "San Marino");
        if (!reversed) {
            // No hole: Italy's mainland covers the Vatican when drawn after it.
            page.view.set_page_bounds(vatican.world);
            expect_own_fill(export_everywhere(page, vatican, dir, stem + "_vatican"), vatican, *vatican_ring,
                            "the Vatican");
        }
    }
}

TEST(Holes, AHoleWithNothingInsideShowsTheBackground) {
    if (!tools_present()) GTEST_SKIP() << "the readers are missing";
    scratch_folder dir;
    // Lesotho and San Marino are not drawn: their holes stay empty.
    std::vector<kel_vect_object*> objects = read_countries({"LSO", "SMR"});
    ASSERT_FALSE(objects.empty());
    const kel_vpoly* hole = ring_of(objects, "ZAF", 2);
    const kel_vpoly* italy_hole = ring_of(objects, "ITA", 8);
    ASSERT_TRUE(hole && italy_hole);
    page_view page(southern_africa.world);
    page.add_layer(objects);
    for (const rendering& r : export_everywhere(page, southern_africa, dir, "empty_lesotho"))
        expect_colour(r, southern_africa.pixel(hole->get_anchor_point()), 255, 255, 255, "Lesotho's hole");
    page.view.set_page_bounds(san_marino.world);
    for (const rendering& r : export_everywhere(page, san_marino, dir, "empty_san_marino"))
        expect_colour(r, san_marino.pixel(italy_hole->get_anchor_point()), 255, 255, 255, "San Marino's hole");
}

// The distance from p to the ring's outline.
double distance_to_outline(const kel_vpoly& ring, const kel_vector& p) {
    double best = 1e300;
    for (std::uint32_t i = 1; i < ring.count(); ++i)
        best = std::min(best, p.distance_to_segment(ring.get_point(i - 1), ring.get_point(i), 1.0));
    return best;
}

TEST(Holes, NoOutlineJoinsARingToItsHole) {
    if (!tools_present()) GTEST_SKIP() << "the readers are missing";
    scratch_folder dir;
    std::vector<kel_vect_object*> objects = read_countries({}, true);
    ASSERT_FALSE(objects.empty());
    const kel_vpoly* mainland = ring_of(objects, "ZAF", 1);
    const kel_vpoly* hole = ring_of(objects, "ZAF", 2);
    ASSERT_TRUE(mainland && hole);
    page_view page(southern_africa.world);
    page.add_layer(objects);
    // A line joining the rings would run from where one ring's points end
    // to where the next one's begin: from the mainland's first point to the
    // hole's. Along it, away from both outlines, South Africa's fill alone.
    const kel_vector a = mainland->get_point(0), b = hole->get_point(0);
    const double pixel = southern_africa.world.width() / southern_africa.width;
    for (const rendering& r : export_everywhere(page, southern_africa, dir, "outlined")) {
        int probes = 0;
        for (int k = 1; k < 200; ++k) {
            const kel_vector p{a.x + (b.x - a.x) * k / 200.0, a.y + (b.y - a.y) * k / 200.0, 0};
            if (!mainland->contains_point(p, 1.0) || hole->contains_point(p, 1.0)) continue;
            if (std::min(distance_to_outline(*mainland, p), distance_to_outline(*hole, p)) < 4 * pixel) continue;
            ++probes;
            expect_colour(r, southern_africa.pixel(p), 60, 160, 80, "between the mainland and its hole");
        }
        EXPECT_GT(probes, 20) << r.device;
    }
}

// The clickable image map: a click in Lesotho reaches Lesotho's area, in
// either drawing order, and the hole of South Africa is none of its area.
TEST(Holes, TheImageMapLeavesTheHoleToWhatIsInIt) {
    for (const bool reversed : {false, true}) {
        SCOPED_TRACE(reversed ? "drawn in reverse order" : "drawn in the file's order");
        scratch_folder dir;
        std::vector<kel_vect_object*> objects = read_countries();
        ASSERT_FALSE(objects.empty());
        if (reversed) std::reverse(objects.begin(), objects.end());
        const kel_vpoly* lesotho = ring_of(objects, "LSO");
        ASSERT_TRUE(lesotho);
        const kel_vector anchor = lesotho->get_anchor_point();
        page_view page(southern_africa.world);
        page.add_layer(objects);
        kel_path html;
        set_path(html, dir / "map.html");
        ASSERT_TRUE(export_view_as_html(page.view, southern_africa.width, southern_africa.height, html));
        const std::string text = read_file(dir / "map.html");
        // The first area holding the anchor's pixel is the one a browser
        // follows.
        const auto [px, py] = southern_africa.pixel(anchor);
        const std::regex area("<area shape=\"polygon\" coords=\"([^\"]*)\"[^>]*href=\"[^\"]*?([A-Z]{3})\\.html");
        std::string first;
        for (auto m = std::sregex_iterator(text.begin(), text.end(), area); m != std::sregex_iterator(); ++m) {
            std::vector<double> c;
            const std::string coords = (*m)[1];
            std::istringstream in(coords);
            for (std::string n; std::getline(in, n, ',');) c.push_back(std::stod(n));
            bool inside = false;
            for (std::size_t i = 0, j = c.size() - 2; i + 1 < c.size(); j = i, i += 2)
                if ((c[i + 1] > py) != (c[j + 1] > py) &&
                    px < (c[j] - c[i]) * (py - c[i + 1]) / (c[j + 1] - c[i + 1]) + c[i])
                    inside = !inside;
            if (inside) {
                first = (*m)[2];
                break;
            }
        }
        EXPECT_EQ(first, "LSO") << text.substr(0, 2000);
    }
}

}  // namespace

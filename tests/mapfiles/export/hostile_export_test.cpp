// Map files the VXF reader accepts (any finite coordinate and width) that
// once broke the page exports (tests/fixtures/hostile): a polygon with a
// vertex at y = 1e20, and a line 1e12 units wide. Read as the import reads
// them and exported to every format: each export finishes at once with a
// file its reader accepts.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/graphics/image.h"
#include "geometry/objects/vect_list.h"
#include "mapfiles/export/page_export.h"
#include "tests/geometry/device_harness.h"
#include "tests/geometry/devices/emf_render.h"
#include "tests/mapfiles/export/export_test_support.h"
#include "tests/mapfiles/mapfiles_support.h"
#include "tests/support/scratch_folder.h"

using namespace export_test;
using namespace mapfiles_test;

namespace {

// The objects of a hostile map, handed over to a new layer of the page.
std::vector<kel_vect_object*> hostile_objects(const char* name) {
    std::ifstream in(std::string(OSTREL_FIXTURES) + "/hostile/" + name, std::ios::binary);
    EXPECT_TRUE(in) << "tests/fixtures/hostile/" << name << " did not load";
    const std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    read_result r = read_vxf(bytes);
    EXPECT_TRUE(r.list) << name << ": " << r.details;
    std::vector<kel_vect_object*> objects;
    if (!r.list) return objects;
    for (kel_vect_object* o : *r.list) objects.push_back(o);
    r.list->remove_all();
    EXPECT_FALSE(objects.empty()) << name;
    return objects;
}

void dot_screen(kel_vect_object& o) {
    auto h = kel_make<kel_ghatch>();
    h->add_line1(3);
    h->add_line1(2);
    o.set_fill_color(kel_color_red);
    o.set_hatch(30, 30, h->desc_list1, nullptr, 1);
}

// The ordinary page of the hostile files: (0, 0)-(200, 100).
struct hostile_page {
    explicit hostile_page(const char* name) : page(kel_bounds({0, 0, 0}, {200, 100, 0})) {
        objects = hostile_objects(name);
        page.add_layer(objects);
    }
    std::string export_to(const char* extension) {
        kel_path path;
        set_path(path, dir / (std::string("page") + extension));
        kel_layers_lock lock(page.view);
        const kel_list& layers = page.view.get_layers();
        const std::string ext = extension;
        bool done = false;
        if (ext == ".png") done = export_view_as_png(page.view, 400, 200, path, layers);
        if (ext == ".eps") done = export_view_as_eps(page.view, 400, 200, path, kel_eps_variant::win, layers);
        if (ext == ".emf") done = export_view_as_emf(page.view, 400, 200, path, layers);
        if (ext == ".pdf") done = export_view_as_pdf(page.view, 400, 200, path, layers);
        if (ext == ".swf") done = export_view_as_swf(page.view, 400, 200, path, layers);
        if (ext == ".html") done = export_view_as_html(page.view, 400, 200, path);
        EXPECT_TRUE(done) << extension;
        return dir / (std::string("page") + extension);
    }
    page_view page;
    std::vector<kel_vect_object*> objects;
    scratch_folder dir;
};

// A vertex at 1e20 under a dot screen: every export hung in the dot loop
// until memory ran out.
TEST(HostileExport, FarVertexWithDotsOnEveryExport) {
    hostile_page f("far_vertex.vxf");
    ASSERT_FALSE(f.objects.empty());
    for (kel_vect_object* o : f.objects) dot_screen(*o);
    kel_image picture;
    EXPECT_TRUE(picture.load_png(f.export_to(".png")));
    std::string output;
    EXPECT_EQ(render_eps(f.export_to(".eps"), f.dir / "eps.png", &output), 0) << output;
    EXPECT_EQ(run_command("qpdf --check '" + f.export_to(".pdf") + "'", &output), 0) << output;
    kel_image from_emf;
    std::string complaint;
    EXPECT_TRUE(emf_render::to_picture(f.export_to(".emf"), f.dir.path(), from_emf, complaint)) << complaint;
    EXPECT_GT(read_file(f.export_to(".swf")).size(), 0u);
}

// The same vertex in the HTML image map: its coordinate did not fit a
// long. Every coordinate of every area now lies on the picture.
TEST(HostileExport, FarVertexInTheImageMap) {
    hostile_page f("far_vertex.vxf");
    ASSERT_FALSE(f.objects.empty());
    for (kel_vect_object* o : f.objects) name_object(o, "far", "Far");
    const std::string html = read_file(f.export_to(".html"));
    const std::regex coords("coords=\"([^\"]*)\"");
    int areas = 0;
    for (auto m = std::sregex_iterator(html.begin(), html.end(), coords); m != std::sregex_iterator(); ++m) {
        ++areas;
        const std::string list = (*m)[1];
        const std::regex number("-?[0-9]+");
        int k = 0;
        for (auto n = std::sregex_iterator(list.begin(), list.end(), number); n != std::sregex_iterator(); ++n, ++k) {
            const long v = std::stol((*n)[0]);
            EXPECT_GE(v, 0) << list;
            EXPECT_LE(v, k % 2 == 0 ? 400 : 200) << list;
        }
    }
    EXPECT_GT(areas, 0) << html;
}

// A line 1e12 units wide in the metafile: its pen width, held to the
// 32-bit maximum, overflowed when the stroke margin added 1. The metafile
// is whole and describes the page.
TEST(HostileExport, WideLineInTheMetafile) {
    hostile_page f("wide_line.vxf");
    ASSERT_FALSE(f.objects.empty());
    const std::string emf = f.export_to(".emf");
    kel_image picture;
    std::string complaint;
    ASSERT_TRUE(emf_render::to_picture(emf, f.dir.path(), picture, complaint)) << complaint;
    EXPECT_EQ(picture.get_width(), 400);
    EXPECT_EQ(picture.get_height(), 200);
}

}  // namespace

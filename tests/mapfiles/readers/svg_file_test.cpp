// The SVG reader: shapes, transforms and path data read as the SVG rules
// give them (checked point by point on small documents, and against
// rsvg-convert's pictures of the fixtures), documents that fail, and a
// parser that never reaches outside the document.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

#include "base/graphics/color.h"
#include "base/graphics/image.h"
#include "base/io/path.h"
#include "mapfiles/import/map_import.h"
#include "mapfiles/readers/svg_file.h"
#include "mapfiles/readers/svg_geometry.h"
#include "tests/geometry/device_harness.h"
#include "tests/mapfiles/mapfiles_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

using namespace mapfiles_test;

namespace {

std::string svg_fixture(const std::string& name) { return ostrel_test::fixture_file(std::string("svg/") + name); }

owned_list read_text(const std::string& document) {
    kel_svg_file svg;
    EXPECT_TRUE(svg.valid);
    return owned_list(svg.read_memory(document.data(), document.size()));
}

std::string document(const std::string& body) {
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"200\">" + body + "</svg>";
}

std::string rounded_text(double v) {
    std::ostringstream out;
    const double r = std::round(v * 1000) / 1000;
    out << (r == 0 ? 0.0 : r);
    return out.str();
}

// Every polygon as "id:(x,y)(x,y)...", coordinates rounded to 1/1000.
std::vector<std::string> outlines(const kel_vect_list* list) {
    std::vector<std::string> out;
    if (!list) return out;
    for (const kel_vect_object* o : *list) {
        const auto* poly = static_cast<const kel_vpoly*>(o);
        std::string s = id_of(o) + ":";
        for (std::uint32_t i = 0; i < poly->count(); ++i) {
            const kel_vector p = poly->get_point(i);
            s += "(" + rounded_text(p.x) + "," + rounded_text(p.y) + ")";
            EXPECT_EQ(p.z, 0.0);
        }
        out.push_back(s);
    }
    return out;
}

using strings = std::vector<std::string>;

}  // namespace

// Shapes and the rules of their attributes; y comes out turned upwards.
TEST(SvgFile, ShapesAndTheirAttributes) {
    struct row {
        const char* what;
        std::string body;
        strings expected;
    } rows[] = {
        {"rect", R"~(<rect id="r" x="1" y="2" width="3" height="4"/>)~", {"r:(1,-2)(4,-2)(4,-6)(1,-6)(1,-2)"}},
        {"rect without x or y starts at 0",
         R"~(<rect id="r" width="3" height="4"/><rect id="s" x="5" width="1" height="1"/>)~",
         {"r:(0,0)(3,0)(3,-4)(0,-4)(0,0)", "s:(5,0)(6,0)(6,-1)(5,-1)(5,0)"}},
        {"rect without width or height",
         R"~(<rect x="1" y="1" width="3"/><rect x="1" y="1" height="3" width=""/>)~",
         {}},
        {"units after numbers",
         R"~(<rect id="u" x="1px" y=" 2 " width="3px" height="4"/>)~",
         {"u:(1,-2)(4,-2)(4,-6)(1,-6)(1,-2)"}},
        {"line", R"~(<line id="l" x1="1" y1="2" x2="3" y2="4"/><line x1="1" y1="2" x2="3"/>)~", {"l:(1,-2)(3,-4)"}},
        {"polygon closed, polyline open",
         R"~(<polygon id="a" points="0,0 10,0 10,10"/><polyline id="b" points="0,0 10,0 10,10"/>)~",
         {"a:(0,0)(10,0)(10,-10)(0,0)", "b:(0,0)(10,0)(10,-10)"}},
        {"points separated by blanks, commas or both",
         R"~(<polyline id="a" points="0 0 10 0  10	10"/><polyline id="b" points="0,0,10,0 , 10 10"/>)~",
         {"a:(0,0)(10,0)(10,-10)", "b:(0,0)(10,0)(10,-10)"}},
        {"odd number left over, no points at all",
         R"~(<polyline id="a" points="0 0 10 0 5"/><polygon points=""/><polygon points="x y"/>)~",
         {"a:(0,0)(10,0)"}},
        {"circles, ellipses, text and unknown elements give nothing",
         R"~(<circle cx="5" cy="5" r="2"/><ellipse cx="1" cy="1" rx="1" ry="1"/><text x="1" y="1">t</text>)~"
         R"~(<g><circle cx="1" cy="1" r="1"/></g><foo><rect width="1" height="1"/></foo>)~",
         {}},
        {"identifiers kept in UTF-8", R"~(<line id="Québec" x1="0" y1="0" x2="1" y2="1"/>)~", {"Québec:(0,0)(1,-1)"}},
    };
    for (const row& r : rows) {
        const owned_list list = read_text(document(r.body));
        ASSERT_TRUE(list) << r.what;
        EXPECT_EQ(outlines(list.get()), r.expected) << r.what;
    }
}

// Transforms of the element and of its groups compose; the root's own
// transform is not used.
TEST(SvgFile, Transforms) {
    struct row {
        const char* what;
        std::string body;
        strings expected;
    } rows[] = {
        {"group translation",
         R"~(<g transform="translate(10,20)"><rect id="r" x="0" y="0" width="1" height="1"/></g>)~",
         {"r:(10,-20)(11,-20)(11,-21)(10,-21)(10,-20)"}},
        {"rotation about a centre",
         R"~(<line id="l" x1="50" y1="0" x2="100" y2="50" transform="rotate(90 50 50)"/>)~",
         {"l:(100,-50)(50,-100)"}},
        {"nested, outer applied last",
         R"~(<g transform="scale(2)"><g transform="translate(1 1)"><line id="l" x1="0" y1="0" x2="1" y2="0"/></g></g>)~",
         {"l:(2,-2)(4,-2)"}},
        {"a list applies right to left",
         R"~(<line id="l" x1="1" y1="0" x2="2" y2="0" transform="translate(10) scale(3)"/>)~",
         {"l:(13,0)(16,0)"}},
        {"matrix, skews",
         R"~(<line id="m" x1="1" y1="1" x2="0" y2="0" transform="matrix(1,2,3,4,5,6)"/>)~"
         R"~(<line id="x" x1="0" y1="1" x2="0" y2="0" transform="skewX(45)"/>)~"
         R"~(<line id="y" x1="1" y1="0" x2="0" y2="0" transform="skewY(45)"/>)~",
         {"m:(9,-12)(5,-6)", "x:(1,-1)(0,0)", "y:(1,-1)(0,0)"}},
        {"numbers joined by their signs",
         R"~(<line id="l" x1="0" y1="0" x2="0" y2="0" transform="translate(10-5)"/>)~",
         {"l:(10,5)(10,5)"}},
        {"wrong count or unknown name passed over",
         R"~(<line id="l" x1="0" y1="0" x2="0" y2="0" transform="translate(1 2 3) turn(4) scale(2) translate(1)"/>)~",
         {"l:(2,0)(2,0)"}},
        {"nested svg elements are groups",
         R"~(<svg transform="translate(5)"><line id="l" x1="0" y1="0" x2="1" y2="0"/></svg>)~",
         {"l:(5,0)(6,0)"}},
    };
    for (const row& r : rows) {
        const owned_list list = read_text(document(r.body));
        ASSERT_TRUE(list) << r.what;
        EXPECT_EQ(outlines(list.get()), r.expected) << r.what;
    }
    const owned_list root = read_text(
        R"~(<svg xmlns="http://www.w3.org/2000/svg" transform="translate(100)"><line id="l" x1="0" y1="0" x2="1" y2="0"/></svg>)~");
    EXPECT_EQ(outlines(root.get()), strings{"l:(0,0)(1,0)"});
}

// Path data: one polygon per subpath, segment ends only for curves and arcs.
TEST(SvgFile, PathData) {
    struct row {
        const char* d;
        strings expected;
    } rows[] = {
        {"M 0 0 L 10 0 L 10 10 Z", {"p:(0,0)(10,0)(10,-10)(0,0)"}},
        {"M0,0 10,0 10,10z", {"p:(0,0)(10,0)(10,-10)(0,0)"}},
        {"M 0 0 C 1 1 2 2 3 3", {"p:(0,0)(3,-3)"}},
        {"M 0 0 L 5 5 M 10 10 L 15 15", {"p:(0,0)(5,-5)", "p:(10,-10)(15,-15)"}},
        {"M 0 0 H 10 V 10 h -10 z", {"p:(0,0)(10,0)(10,-10)(0,-10)(0,0)"}},
        {"L 5 5", {}},
        // A relative moveto after a closepath starts from the closed
        // subpath's start; the first moveto is absolute.
        {"m 10,10 20,0 0,20 z m 5,5 5,0 0,5 z",
         {"p:(10,-10)(30,-10)(30,-30)(10,-10)", "p:(15,-15)(20,-15)(20,-20)(15,-15)"}},
        {"M 10 10 l 5 0 m 1 1 l 1 0", {"p:(10,-10)(15,-10)", "p:(16,-11)(17,-11)"}},
        // After a closepath a drawing command starts at the same start.
        {"M 10 10 l 5 0 l 0 5 z l -5 0", {"p:(10,-10)(15,-10)(15,-15)(10,-10)", "p:(10,-10)(5,-10)"}},
        {"M1e1,1E1L1.5e+1 1e1l-5e-1 0", {"p:(10,-10)(15,-10)(14.5,-10)"}},
        {"M10-10-5-5", {"p:(10,10)(-5,5)"}},
        {"M.5.5l1 0", {"p:(0.5,-0.5)(1.5,-0.5)"}},
        {"M 0 0 Q 1 1 2 0 T 4 0 S 5 5 6 0 c 1 1 2 2 3 3 s 1 1 2 0 q 1 1 2 2 t 1 0",
         {"p:(0,0)(2,0)(4,0)(6,0)(9,-3)(11,-3)(13,-5)(14,-5)"}},
        {"M 0 0 A 5 5 0 1 0 10 0 a 5 5 30 0110 0", {"p:(0,0)(10,0)(20,0)"}},
        // Reading stops at the first error, keeping what came before.
        {"M 0 0 L 10 0 L 10 # L 20 20", {"p:(0,0)(10,0)"}},
        {"M 0 0 L 10 0 X 5 5", {"p:(0,0)(10,0)"}},
        {"M 0 0 L 1e999 0", {"p:(0,0)"}},
    };
    for (const row& r : rows) {
        const owned_list list = read_text(document(std::string("<path id=\"p\" d=\"") + r.d + "\"/>"));
        ASSERT_TRUE(list) << r.d;
        EXPECT_EQ(outlines(list.get()), r.expected) << r.d;
    }
    const owned_list none = read_text(document(R"~(<path d=""/><path/>)~"));
    ASSERT_TRUE(none);
    EXPECT_EQ(none->count(), 0u);
}

TEST(SvgFile, DocumentsThatFail) {
    for (const char* bad : {"", "<svg", "<svg><rect></svg>", "not xml at all", "\xff\xfe<"}) {
        kel_svg_file svg;
        EXPECT_EQ(svg.read_memory(bad, std::strlen(bad)), nullptr) << bad;
        EXPECT_FALSE(svg.has_error);
    }
    kel_svg_file svg;
    kel_path missing;
    ASSERT_TRUE(missing.set_native_text("/nonexistent/folder/map.svg"));
    EXPECT_EQ(svg.read(&missing), nullptr);
    EXPECT_EQ(svg.read(nullptr), nullptr);
    // A reader reads one file after another.
    const std::string good = document(R"~(<line x1="0" y1="0" x2="1" y2="1"/>)~");
    const owned_list again(svg.read_memory(good.data(), good.size()));
    ASSERT_TRUE(again);
    EXPECT_EQ(again->count(), 1u);
}

// What rsvg-convert drew of each fixture matches the raster of what the
// reader read (outlines 2 px wide, one unit a pixel). Edges differ by a
// pixel where rsvg smooths them; an outline put 4 px off is told apart.
TEST(SvgFile, FixturesMatchTheirReferencePictures) {
    for (const char* name :
         {"holes", "nested_transforms", "numbers", "generated_1", "generated_2", "generated_3", "generated_4"}) {
        SCOPED_TRACE(name);
        kel_svg_file svg;
        kel_path path;
        ASSERT_TRUE(path.set_native_text(svg_fixture(std::string(name) + ".svg").c_str()));
        kel_image theirs;
        ASSERT_TRUE(theirs.load_png(svg_fixture(std::string(name) + ".rsvg.png")));
        for (const double shift : {0.0, 4.0}) {
            owned_list list(svg.read(&path));
            ASSERT_TRUE(list);
            ASSERT_GT(list->count(), 0u);
            std::vector<kel_vect_object*> objects;
            for (kel_vect_object* o : *list) {
                o->set_stroke_color(kel_color_black);
                o->set_thickness(2);
                if (shift != 0) o->translate({shift, -shift, 0});
                objects.push_back(o);
            }
            list->remove_all();
            device_page page(kel_bounds({0, -200, 0}, {200, 0, 0}), 200, 200);
            ASSERT_GT(page.add_layer(objects), 0);
            kel_image ours;
            ASSERT_TRUE(page.render_raster(ours));
            const raster_difference d = compare_rasters(ours, theirs);
            if (const char* keep = std::getenv("OSTREL_KEEP_PICTURES"); keep && shift == 0)
                (void)ours.save_png(std::string(keep) + "/" + name + ".png");
            ASSERT_TRUE(d.same_size);
            if (shift == 0) {
                EXPECT_LT(d.block_share, 0.03) << "worst block " << d.worst_block;
                EXPECT_LT(d.pixel_share, 0.08);
            } else {
                EXPECT_GT(d.block_share, 0.05) << "a shifted drawing passes for the same";
            }
        }
    }
}

namespace {

// A listening socket on the loopback: the test sees whether anybody
// connected to it.
class loopback_listener {
public:
    loopback_listener() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (fd_ < 0 || ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd_, 4) != 0 ||
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &n) != 0)
            return;
        port_ = ntohs(a.sin_port);
        ::fcntl(fd_, F_SETFL, O_NONBLOCK);
    }
    ~loopback_listener() {
        if (fd_ >= 0) ::close(fd_);
    }
    int port() const { return port_; }
    bool was_contacted() {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return false;
        ::close(c);
        return true;
    }

private:
    int fd_ = -1;
    int port_ = 0;
};

}  // namespace

// Nothing outside the document is loaded: neither a DTD named by the
// document type (file or URL) nor external entities, general or parameter.
// Each document below would give its rect the identifier LEAKED, or fetch
// from the listener, if it did.
TEST(SvgFile, NothingOutsideTheDocumentIsLoaded) {
    scratch_folder folder;
    const std::string dtd = folder.write("leak.dtd", "<!ENTITY name \"LEAKED\">");
    const std::string secret = folder.write("secret.txt", "LEAKED");
    loopback_listener listener;
    ASSERT_GT(listener.port(), 0);
    const std::string url = "http://127.0.0.1:" + std::to_string(listener.port());
    const std::string rect = R"~(<rect id="&name;" width="1" height="1"/><rect id="r" width="2" height="2"/>)~";
    const std::string svg_open = "<svg xmlns=\"http://www.w3.org/2000/svg\">";
    const std::string documents[] = {
        "<!DOCTYPE svg SYSTEM \"" + dtd + "\">" + svg_open + rect + "</svg>",
        "<!DOCTYPE svg SYSTEM \"file://" + dtd + "\">" + svg_open + rect + "</svg>",
        "<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" \"" + url + "/svg11.dtd\">" + svg_open + rect + "</svg>",
        "<!DOCTYPE svg [<!ENTITY % ext SYSTEM \"" + dtd + "\"> %ext;]>" + svg_open + rect + "</svg>",
        "<!DOCTYPE svg [<!ENTITY % ext SYSTEM \"" + url + "/e.dtd\"> %ext;]>" + svg_open + rect + "</svg>",
        "<!DOCTYPE svg [<!ENTITY name \"x\"><!ENTITY s SYSTEM \"" + secret + "\"><!ENTITY n SYSTEM \"" + url +
            "/n\">]>" + svg_open + "<desc>&s;&n;</desc>" + rect + "</svg>",
    };
    for (const std::string& d : documents) {
        const owned_list list = read_text(d);
        // The document reads (the entity left undeclared expands to nothing)
        // or fails; it never carries what lies outside.
        if (list) {
            for (const kel_vect_object* o : *list) EXPECT_NE(id_of(o), "LEAKED") << d;
            EXPECT_GE(list->count(), 1u) << d;
        }
        EXPECT_FALSE(listener.was_contacted()) << d;
    }
    // A plain file with the usual document type declaration reads.
    const owned_list usual = read_text(
        "<?xml version=\"1.0\" standalone=\"no\"?>\n<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\" "
        "\"http://www.w3.org/Graphics/SVG/1.1/DTD/svg11.dtd\">\n" +
        svg_open + "<rect id=\"r\" width=\"2\" height=\"2\"/></svg>");
    ASSERT_TRUE(usual);
    EXPECT_EQ(outlines(usual.get()), strings{"r:(0,0)(2,0)(2,-2)(0,-2)(0,0)"});
}

// Entities declared inside the document expand (exporters write namespace
// shorthands that way), but an entity bomb is refused.
TEST(SvgFile, EntityExpansionIsBounded) {
    const owned_list shorthand = read_text(
        "<!DOCTYPE svg [<!ENTITY d \"M 0 0 L 1 0\">]><svg xmlns=\"http://www.w3.org/2000/svg\">"
        "<path id=\"p\" d=\"&d;\"/></svg>");
    EXPECT_EQ(outlines(shorthand.get()), strings{"p:(0,0)(1,0)"});

    std::string laughs = "<?xml version=\"1.0\"?><!DOCTYPE svg [<!ENTITY l0 \"ha\">";
    for (int i = 1; i <= 9; ++i)
        laughs += "<!ENTITY l" + std::to_string(i) + " \"" + [&] {
            std::string s;
            for (int k = 0; k < 10; ++k) s += "&l" + std::to_string(i - 1) + ";";
            return s;
        }() + "\">";
    laughs += "]><svg xmlns=\"http://www.w3.org/2000/svg\"><desc>&l9;</desc><rect width=\"1\" height=\"1\"/></svg>";
    EXPECT_FALSE(read_text(laughs));
}

// Through the program's import: read as SVG with identifiers kept and the
// others numbered; a document without any shape read is refused with
// "No entity found" under the format's name.
TEST(SvgFile, ReadThroughTheImport) {
    auto import_file = [](const std::string& file, kel_error& sink, std::string& format) {
        kel_path path;
        EXPECT_TRUE(path.set_native_text(file.c_str()));
        kel_map_import import(&kel_map_format_registry::standard());
        text wanted("*.svg");
        kel_map_file_result read = import.read_map_file({.path = &path, .wanted_format = &wanted}, &sink);
        format = utf8(read.format_text());
        return owned_list(read.list.release());
    };
    kel_error sink;
    std::string format;
    const owned_list holes = import_file(svg_fixture("holes.svg"), sink, format);
    ASSERT_TRUE(holes) << details(sink);
    EXPECT_EQ(format, "*.svg");
    EXPECT_EQ(holes->count(), 5u);
    EXPECT_EQ(id_of(holes->first_object()), "island");

    scratch_folder folder;
    kel_error refused;
    const owned_list none =
        import_file(folder.write("empty.svg", document("<circle cx=\"1\" cy=\"1\" r=\"1\"/>")), refused, format);
    EXPECT_FALSE(none);
    EXPECT_NE(details(refused).find("No entity found"), std::string::npos) << details(refused);
}

// The check takes a file whose first bytes may begin an XML document in an
// encoding the parser detects by itself: a byte-order mark, '<' after white
// space in units of two or four bytes of either order, or EBCDIC. Other
// bytes that begin with zero, FE, FF or 4C (a shapefile's file code, a
// JPEG picture) are refused there, so that the XML library is not loaded
// to refuse them.
TEST(SvgFile, TheCheckTakesTheEncodingsTheParserDetects) {
    const std::pair<std::string, bool> heads[] = {
        {std::string("\xFE\xFF\0<", 4), true},
        {std::string("\xFF\xFE<\0", 4), true},
        {std::string("\0<\0s\0v\0g", 8), true},
        {std::string("\0 \0\n\0<", 6), true},
        {std::string("\0\0\0<", 4), true},
        {std::string("\0\0<\0", 4), true},
        {std::string("\0\0\xFE\xFF\0\0\0<", 8), true},
        {"\x4C\x6F\xA7\x94", true},
        {std::string("\0", 1), true},  // too short to tell
        {std::string("\0\0\x27\x0A\0\0\0\0\0\0\0\0", 12), false},
        {"\xFF\xD8\xFF\xE0", false},
        {std::string("\0a\0<", 4), false},
        {"Lorem ipsum", false},
    };
    scratch_folder folder;
    int i = 0;
    for (const auto& [head, may] : heads) {
        SCOPED_TRACE(i);
        kel_path path;
        ASSERT_TRUE(path.set_native_text(folder.write("head" + std::to_string(i++) + ".bin", head).c_str()));
        kel_owned<kel_svg_file> reader = kel_make<kel_svg_file>();
        ASSERT_TRUE(reader);
        EXPECT_EQ(reader->identify(kel_map_probe::read(&path)) == kel_map_identity::may_be_mine, may);
    }
}

// The HTML page export: a PNG picture of the page shown with a client-side
// image map whose areas name the page's objects.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/containers/list.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/io/safe_write.h"
#include "base/system/date.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "catalogue/local.h"
#include "geometry/algorithms/merge_polygons.h"
#include "geometry/algorithms/polygon_points.h"
#include "geometry/objects/entity_rings.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/varc.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "geometry/objects/vtext.h"
#include "geometry/viewmodel/view_model.h"
#include "mapfiles/export/export_support.h"
#include "mapfiles/export/page_export.h"

// ====================================================================== escapes

namespace {

// The next code point of UTF-8 text; an ill-formed byte gives U+FFFD and
// moves on by one.
char32_t next_code_point(const std::string& s, std::size_t& i) {
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(s[k]); };
    const unsigned char b = byte(i);
    if (b < 0x80) {
        ++i;
        return b;
    }
    // The lead byte tells how many bytes follow: C2 to DF one, E0 to EF two, F0 to F4 three.
    // Anything else from 0x80 up, a stray continuation byte included, cannot start a character and
    // gives -1.
    const int extra = b >= 0xF0 && b < 0xF5 ? 3 : b >= 0xE0 && b < 0xF0 ? 2 : b >= 0xC2 && b < 0xE0 ? 1 : -1;
    if (extra < 0) {
        ++i;
        return 0xFFFD;
    }
    // The mask keeps the payload bits of the lead byte: 0x1F, 0x0F or 0x07 for one, two or three
    // bytes to follow. For E2 82 AC the steps give 2, then 130, then 8364, which is U+20AC.
    char32_t c = b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
        // A sequence cut short by the end of the text or by a byte that is no continuation gives
        // up its lead byte alone. The bytes after it are read afresh, so a '<' behind a broken
        // lead is still seen, and escaped, as '<'.
        if (i + k >= s.size() || (byte(i + k) & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        c = (c << 6) | (byte(i + k) & 0x3F);
    }
    i += extra + 1;
    return c;
}

// Appends a decimal character reference, which is plain ASCII: U+20AC becomes "&#8364;".
void append_reference(std::string& out, char32_t c) {
    out += "&#" + std::to_string(static_cast<unsigned long>(c)) + ";";
}

// Markup characters of text that a script puts into the page as HTML.
std::string markup_escape(const std::string& s) {
    // Working byte by byte is enough, as these three characters never occur inside a multi-byte
    // UTF-8 sequence. Quotes are left to the string and attribute escapes that expand applies
    // afterwards.
    std::string out;
    for (char c : s) {
        if (c == '&')
            out += "&amp;";
        else if (c == '<')
            out += "&lt;";
        else if (c == '>')
            out += "&gt;";
        else
            out += c;
    }
    return out;
}

}  // namespace

// Gives pure ASCII, with all characters from U+0080 up written as references, so the result reads
// the same whatever charset a browser assumes for the page. The single quote passes unchanged: the
// result fits element text and attributes in double quotes, not attributes in single quotes.
std::string kel_html_escape(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = next_code_point(utf8, i);
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                // Control characters other than the tab become references too, so a line feed in
                // an attribute is kept as "&#10;". A zero has no valid reference and becomes
                // U+FFFD.
                if (c >= 0x80 || (c < 0x20 && c != '\t') || c == 0x7F)
                    append_reference(out, c == 0 ? char32_t(0xFFFD) : c);
                else
                    out += static_cast<char>(c);
        }
    }
    return out;
}

// Escapes text for the inside of a JavaScript string literal in either kind of quotes. U+2028 and
// U+2029 are included because older JavaScript takes them for line ends, which would break the
// literal.
std::string kel_js_string_escape(const std::string& utf8) {
    std::string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        const char32_t c = next_code_point(utf8, i);
        // Room for the four characters of an escape such as \x1F and its terminator.
        char hex[8];
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\'':
                out += "\\'";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case 0x2028:
                out += "\\u2028";
                break;
            case 0x2029:
                out += "\\u2029";
                break;
            default:
                if (c < 0x20 || c == 0x7F) {
                    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(c));
                    out += hex;
                } else {
                    // The source bytes are copied, not the decoded character, so UTF-8 stays
                    // UTF-8. An ill-formed byte also passes as it is, and becomes U+FFFD only in
                    // kel_html_escape.
                    out.append(utf8, start, i - start);
                }
        }
    }
    return out;
}

// Percent-encodes byte by byte, leaving only the unreserved URL characters. A '/' becomes %2F, so
// an id used in a link stays one path segment; the two bytes C3 A9 become "%C3%A9".
std::string kel_url_encode(const std::string& utf8) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: a negative char would give a negative index into digits for bytes
    // from 0x80 up.
    for (unsigned char c : utf8) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += digits[c >> 4];
            out += digits[c & 15];
        }
    }
    return out;
}

// ====================================================================== areas

namespace {

std::string utf8_of(const kel_string* text) { return text ? text->to_utf8() : std::string(); }

// The device box of the object when it gives an area: it meets the image
// rectangle and covers more than 16 square pixels.
bool area_box(const kel_view_model& view, const kel_vect_object& object, const kel_bounds& image, kel_bounds& box) {
    view.world_to_device_rect(object.bounds, box);
    // A box of exactly 4 by 4 pixels is refused, and so is a horizontal or vertical line, whose
    // box has no area. The box is filled in whatever the answer.
    return box.intersects(image) && box.width() * box.height() > 16;
}

// A picture coordinate held to the picture (a point beyond it is put on
// its edge, where the area ends anyway), truncated; NaN gives the first
// edge.
long held_pixel(double v, double first, double last) {
    // Only NaN differs from itself. It is caught here, and the value clamped first, because
    // converting NaN or a number beyond the range of long is undefined.
    return static_cast<long>(std::trunc(v == v ? std::clamp(v, first, last) : first));
}

// A device point in picture pixels (y down from the top), truncated and held
// to the picture.
void append_point(std::string& out, double x, double y, const kel_bounds& image) {
    // Device y grows upwards, picture y downwards. In an 800 by 600 picture the device point
    // (10.7, 580.2) becomes "10,19", from 600 - 580.2 = 19.8 truncated.
    out += std::to_string(held_pixel(x, image.min.x, image.max.x));
    out += ',';
    out += std::to_string(held_pixel(image.max.y - y, 0.0, image.max.y - image.min.y));
}

std::string polygon_area_text(const kel_view_model& view, const std::vector<kel_vector>& world_points,
                              const kel_bounds& image) {
    // The tag is returned without its closing '>': append_element adds the link and script
    // attributes and then closes it. The other area functions keep to the same rule.
    std::string text = "<area shape=\"polygon\" coords=\"";
    for (std::size_t k = 0; k < world_points.size(); ++k) {
        kel_vector d;
        view.world_to_device_point(world_points[k], d);
        if (k) text += ", ";
        append_point(text, d.x, d.y, image);
    }
    return text + "\"";
}

}  // namespace

// A rectangle needs left, top, right, bottom in picture pixels. As append_point turns y over, the
// first corner takes the largest device y and the second the smallest.
std::vector<std::string> image_map_rect_area(kel_view_model& view, const kel_vect_object& object,
                                             const kel_bounds& image) {
    kel_bounds d;
    if (!area_box(view, object, image, d)) return {};
    std::string text = "<area shape=\"rect\" coords=\"";
    append_point(text, d.min.x, d.max.y, image);
    text += ',';
    append_point(text, d.max.x, d.min.y, image);
    return {text + "\""};
}

std::vector<std::string> image_map_text_area(kel_view_model& view, kel_vect_object& text, const kel_bounds& image) {
    kel_bounds d;
    if (!area_box(view, text, image, d)) return {};
    std::vector<kel_vector> corners;
    if (const auto* t = dynamic_cast<const kel_vtext*>(&text)) {
        // The frame of the whole text, turned with it, in the order the
        // text keeps its corners.
        const kel_vtext_line& frame = t->get_full_line();
        corners = {frame.bottom_left, frame.top_left, frame.top_right, frame.bottom_right};
    } else {
        // A text object of another class has no frame to ask for, so its upright bounds serve,
        // with the corners in the same order as above.
        const kel_bounds& b = text.bounds;
        corners = {{b.min.x, b.min.y, 0}, {b.min.x, b.max.y, 0}, {b.max.x, b.max.y, 0}, {b.max.x, b.min.y, 0}};
    }
    return {polygon_area_text(view, corners, image)};
}

// Covers the polygon with a grid of cells, keeps those inside it and clear of its holes, merges
// them and returns one area for each resulting piece. The areas therefore approximate the outline
// from within. An empty result means that the object gets no area.
std::vector<std::string> image_map_polygon_areas(kel_view_model& view, kel_vpoly& polygon, const kel_bounds& image,
                                                 std::span<const kel_vpoly* const> holes) {
    kel_bounds d;
    if (!area_box(view, polygon, image, d)) return {};
    const kel_bounds& box = polygon.bounds;
    const double bw = box.width(), bh = box.height();
    const double s = std::fabs(polygon.get_surface());
    // A surface that is nothing beside the box size is refused before it becomes a divisor below.
    if (kel_nearly_equal(s, 0, bw + bh)) return {};
    // The number of cells along each side, which grows as the polygon fills less of its box. A
    // triangle with a box of 100 by 50 has a surface of 2500, so f = 4.5 * 5000 / 2500 = 9 and the
    // grid has 81 cells.
    double f = 4.5 * bw * bh / s;
    // Written as a negation so that NaN is refused as well as zero.
    if (!(f > 0)) return {};
    // A thin diagonal outline has a box far larger than itself: its grid is
    // capped, so that it cannot run into millions of cells.
    const bool capped = f > kel_image_map_max_grid;
    if (capped) f = kel_image_map_max_grid;
    const double cw = bw / f, ch = bh / f;
    // In world units and tied to the cell size; the containment test, the distance to the holes
    // and the merge all use this one value.
    const double tolerance = cw + ch;

    kel_owned_vect_list kept(kel_create<kel_vect_list>());
    if (!kept) return {};
    // f need not be whole: a polygon that fills its box has f = 4.5 and gets five steps each way,
    // the last starting inside the box and ending beyond it.
    for (int i = 0; i < f; ++i)
        for (int j = 0; j < f; ++j) {
            const double x0 = box.min.x + i * cw, x1 = box.min.x + (i + 1) * cw;
            const double y0 = box.min.y + j * ch, y1 = box.min.y + (j + 1) * ch;
            // The ring is closed by repeating its first corner, hence five points for four
            // corners.
            const double xs[] = {x0, x0, x1, x1, x0}, ys[] = {y0, y1, y1, y0, y0};
            kel_vpoly* cell = kel_create<kel_vpoly>();
            if (!cell) return {};
            const auto in_a_hole = [&] {
                for (const kel_vpoly* hole : holes)
                    if (cell->distance_to_polygon(*hole, tolerance) == 0.0) return true;
                return false;
            };
            // The append stands last, so the list only receives a cell that passed the other
            // tests. A cell refused at any step still belongs to this loop, which has to discard
            // it.
            if (!cell->add_points_xy_arrays(xs, ys, 5) || !polygon.contains_polygon(*cell, true, false, tolerance) ||
                in_a_hole() || !kept->append(cell)) {
                kel_object::discard(cell);
                continue;
            }
        }

    std::vector<std::string> areas;
    if (kept->count() == 0) {
        // No cell fits the capped grid: the outline itself is the area.
        if (capped) areas.push_back(polygon_area_text(view, kel_polygon_vertices(polygon), image));
        // Without the cap, a polygon that no cell fits gets no area.
        return areas;
    }
    // The result of the merge is not consulted: the list is read as it stands afterwards. The
    // report, if one comes back, is this function's to discard.
    kel_string* report = nullptr;
    (void)merge_polygons(nullptr, nullptr, false, tolerance, true, kept.get(), &report);
    if (report) kel_object::discard(report);
    for (kel_list_node* node = kept->first_node(); node; node = kept->next_node(node)) {
        auto* piece = dynamic_cast<kel_vpoly*>(kel_vect_list::get_node_data(node));
        if (!piece) continue;
        areas.push_back(polygon_area_text(view, kel_polygon_vertices(*piece), image));
    }
    return areas;
}

// ====================================================================== page

namespace {

// The template with %i and %n replaced in one pass, each value escaped for
// the attribute's context, the whole escaped as an attribute value.
std::string expand(const std::string& pattern, const std::string& id, const std::string& name, bool link) {
    std::string out;
    for (std::size_t k = 0; k < pattern.size(); ++k) {
        if (pattern[k] == '%' && k + 1 < pattern.size() && (pattern[k + 1] == 'i' || pattern[k + 1] == 'n')) {
            const std::string& value = pattern[k + 1] == 'i' ? id : name;
            // The escapes are applied in the reverse order of their undoing: the browser decodes
            // the attribute, then the script string, and showid then puts the value into the page
            // as HTML. The name A<B's becomes A&lt;B's, then A&lt;B\'s, then A&amp;lt;B\'s.
            out += link ? kel_html_escape(kel_url_encode(value))
                        : kel_html_escape(kel_js_string_escape(markup_escape(value)));
            ++k;
        } else {
            // The literal text of the template, up to the next placeholder.
            std::size_t next = pattern.find('%', k + 1);
            if (next == std::string::npos) next = pattern.size();
            out += kel_html_escape(pattern.substr(k, next - k));
            // One less than the next placeholder, as the loop adds one. The search began behind
            // the current character, so a '%' that starts no placeholder is written as literal
            // text and the loop still moves on.
            k = next - 1;
        }
    }
    return out;
}

void append_element(std::string& html, const std::string& area, const kel_image_map_templates& t, const std::string& id,
                    const std::string& name) {
    html += area;
    const std::pair<const char*, const std::string*> attributes[] = {
        {"href", &t.href}, {"onmouseover", &t.onmouseover}, {"onmouseout", &t.onmouseout}};
    for (const auto& [attribute, pattern] : attributes) {
        // An empty template leaves its attribute out altogether.
        if (pattern->empty()) continue;
        html += ' ';
        html += attribute;
        html += "=\"";
        // Compared as text, not as pointers. Only href takes URL encoding; the two handlers hold
        // script strings.
        html += expand(*pattern, id, name, attribute == std::string("href"));
        html += '"';
    }
    html += ">\n";
}

}  // namespace

// Expects a view already fitted to width by height, since the areas are measured with its current
// mapping. On false, html is left as it was.
bool build_image_map_areas(kel_view_model& view, std::uint32_t width, std::uint32_t height,
                           const kel_image_map_templates& templates, const kel_list& layers, std::string& html) {
    if (width == 0 || height == 0 || width > kel_export_max_side || height > kel_export_max_side) return false;
    kel_bounds extent;
    if (!view.get_layers_extent(layers, extent)) return false;
    // The tolerance scales with the size of the coordinates, so an extent that is a single point
    // is refused far from the origin too.
    if (extent.max.nearly_equals(extent.min, std::fabs(extent.min.x) + std::fabs(extent.min.y) +
                                                 std::fabs(extent.max.x) + std::fabs(extent.max.y)))
        return false;
    const kel_bounds image({0, 0, 0}, {double(width), double(height), 0});

    std::string out;
    // Layers are drawn in list order, the last on top, while a browser takes the first area that
    // contains the pointer. The layers are therefore gathered here and walked backwards, so that
    // an upper layer wins where areas overlap.
    std::vector<const kel_vlayer*> order;
    for (kel_list_node* node = layers.first_node(); node; node = layers.next_node(node))
        order.push_back(kel_view_model::layer_of(node));
    for (auto it = order.rbegin(); it != order.rend(); ++it) {
        const kel_vlayer* layer = *it;
        if (!layer) continue;
        const kel_gstate* state = layer->get_state();
        if (!state || !state->visible) continue;
        // The collected list is temporary. It is emptied before it is discarded, so that
        // discarding it does not reach the objects of the layer.
        std::unique_ptr<kel_vect_list, void (*)(kel_vect_list*)> objects(view.collect_layer_objects(layer->number),
                                                                         [](kel_vect_list* list) {
                                                                             list->remove_all();
                                                                             kel_object::discard(list);
                                                                         });
        if (!objects) continue;
        // Built from the whole layer before the loop, so that a ring's holes are known wherever
        // they stand in the list.
        kel_entity_rings rings(*objects);
        for (kel_list_node* node = objects->first_node(); node; node = objects->next_node(node)) {
            kel_vect_object* object = kel_vect_list::get_node_data(node);
            const kel_gid* id_record = object ? object->get_id() : nullptr;
            // An object without an id text has nothing to link to and gets no area. An id text
            // that is present but empty is kept, as a single space, which the link then shows as
            // "%20".
            if (!id_record || !id_record->text) continue;
            std::string id = utf8_of(id_record->text);
            const kel_gname* name_record = object->get_name();
            std::string name = name_record ? utf8_of(name_record->text) : std::string();
            if (id.empty()) id = " ";
            if (name.empty()) name = " ";

            std::vector<std::string> areas;
            if (object->is_poly()) {
                // A ring's holes are no part of its area, and a hole none of
                // its own (geometry/objects/entity_rings.h).
                auto* ring = dynamic_cast<kel_vpoly*>(object);
                const kel_entity_rings::cut cut = ring ? rings.cut_of(*ring) : kel_entity_rings::cut{};
                if (ring && object->is_closed() && !cut.hole)
                    areas = image_map_polygon_areas(view, *ring, image, cut.inner);
            } else if (object->is_arc()) {
                // An arc drawn as its curve alone encloses nothing to click.
                const auto* arc = dynamic_cast<const kel_varc*>(object);
                // An arc object of another class cannot be asked whether it is open and is given
                // its rectangle.
                if (!arc || !arc->open) areas = image_map_rect_area(view, *object, image);
            } else if (object->is_text()) {
                areas = image_map_text_area(view, *object, image);
            } else {
                areas = image_map_rect_area(view, *object, image);
            }
            // A polygon may give several pieces, and each carries the same id and name, so that
            // they act as one object.
            for (const std::string& area : areas) append_element(out, area, templates, id, name);
        }
    }
    html += out;
    return true;
}

namespace {

// Falls back to the key itself when there is no catalogue or no such text, so the page is still
// made.
std::string catalogue_text(const char* key) {
    kel_local* catalogue = kel_local::current.load();
    kel_string* text = catalogue ? catalogue->get_text(key) : nullptr;
    return text ? utf8_of(text) : std::string(key);
}

// Opens the html and body elements, which the export closes at its end. The handler templates call
// showid and show_hide_layer by name, so a renaming has to be made in both places. As showid
// inserts its value as HTML, expand escapes the markup of ids and names.
const char* const page_script =
    "<html><head><script language=\"JavaScript\">\n"
    "<!--\nvar isNav=(navigator.appName.indexOf('Mozilla')!=-1);\nvar isWin=(navigator.platform.indexOf('Win')!=-1);\n"
    "var xpos,ypos;\nwindow.onload = init;\nfunction init() {if (window.Event) "
    "{document.captureEvents(Event.MOUSEMOVE);}document.onmousemove = getXY;}\n"
    "function getXY(e) {xpos = (window.Event) ? e.pageX : event.clientX;ypos = (window.Event) ? e.pageY : "
    "event.clientY;}\n"
    "function show_hide_layer(command)\n{var obj;if (!isNav) obj=idlayer; else obj=document.idlayer; if (obj!=null) "
    "{ if (obj.style) { obj=obj.style; command=(command=='show')?'visible':(command='hide')?'hidden':command; }\n"
    "if (isWin || isNav) { obj.left=xpos+30; obj.top=ypos-30; } obj.visibility=command; } }\n"
    "function showid(value) { var obj; htmlval=\"<table border=1 cellspacing=0 cellpadding=0>\"+\"<tr><td "
    "bgcolor='#FFFFFF'>\"+value+\"</td></tr></table>\";\n"
    "if (isNav) obj=document.idlayer; else obj=idlayer; if (obj!=null) { if (isNav) { obj.document.write(htmlval); "
    "obj.document.close(); } else obj.innerHTML=htmlval; } show_hide_layer('show');}\n"
    "//-->\n</script></head><body><div id=\"idlayer\" style=\"position:absolute; width:150px; height:10px; "
    "z-index:1; left:200px; top: 57px; visibility: hidden\"/></div>";

}  // namespace

// Writes the picture first, then builds the page in memory and writes it last. The caller's path
// is changed to the .html extension. A failure after the picture is written leaves the picture and
// its world file in place.
bool export_view_as_html(kel_view_model& view, std::uint32_t width, std::uint32_t height, kel_path& path) {
    if (path.get_component_count() == 0 || !path.replace_extension_text(".html", kel_charset_win)) return false;
    kel_path picture;
    if (!kel_export_detail::path_with_extension(path, ".png", picture)) return false;
    // This export borrows the view and gives it back before it returns, so the view has to be
    // fitted again for the areas.
    if (!export_view_as_png(view, width, height, picture, view.get_layers())) return false;

    std::string html = page_script;
    html += kel_html_escape(catalogue_text("im_export_date"));
    kel_date now;
    kel_string date_text;
    // If the date cannot be formatted, the page is made without it.
    if (const char* date = now.format("%d %O %y %h:%m", kel_local::get_language_code()))
        (void)date_text.set_text(date, kel_charset_win);
    html += kel_html_escape(utf8_of(&date_text));
    html += "<br>";
    html += "<img src=\"";
    // The last component is the bare file name, so the link is relative and the page and its
    // picture can be moved together.
    const std::uint32_t n = picture.get_component_count();
    html += kel_html_escape(kel_url_encode(n ? utf8_of(picture.get_component(n)) : std::string()));
    html += "\" ismap usemap=\"#imgmap\" border=\"0\"><br>";
    html += "\n<map name=\"imgmap\">\n";

    kel_image_map_templates templates;
    // With the id 12 the link ends in "/12.html". The catalogue's folder text becomes part of the
    // template and goes through expand with it.
    templates.href = catalogue_text("im_export_html_folder") + "/%i.html";
    // The values land inside single-quoted script strings, which is why expand escapes quotes: the
    // id 12 and the name Oak's give showid('12 / Oak\'s').
    templates.onmouseover = "javascript:showid('%i / %n')";
    templates.onmouseout = "javascript:show_hide_layer('hide')";

    // Declared outside the block so that the borrow ends, and the view's mapping is back, before
    // the result is tested, on failure as on success.
    bool built;
    {
        // Fitted as for the picture, points and texts sized for its scale,
        // so that the areas lie on what the picture shows.
        kel_export_detail::view_borrow borrow(view);
        borrow.fit(width, height, true);
        built = build_image_map_areas(view, width, height, templates, view.get_layers(), html);
    }
    if (!built) return false;
    html += "\n</map>";
    html += "</body></html>\r\n";

    const char* name = path.get_native_text();
    kel_safe_file out;
    // The commit is reached only after a complete write, so a failed open or write does not put a
    // partial page in place.
    return name && out.open(name) && out.write(html.data(), html.size()) && out.commit();
}

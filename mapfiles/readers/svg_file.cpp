#include "mapfiles/readers/svg_file.h"

#include <span>

#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/readers/svg_geometry.h"
#include "mapfiles/readers/svg_numbers.h"
#include "mapfiles/readers/xml_library.h"

namespace {

kel_map_reader* make_svg_reader() { return kel_create<kel_svg_file>(); }

constexpr char svg_namespace[] = "http://www.w3.org/2000/svg";

bool same(const char* a, const char* b) { return std::strcmp(a, b) == 0; }

// The value of the element's attribute of that name; null when it has none.
const char* find_attribute(const kel_xml_element& element, const char* name) {
    for (std::size_t i = 0; i < element.attribute_count; ++i)
        if (same(element.attributes[i].name, name)) return element.attributes[i].value;
    return nullptr;
}

// The attribute's text with every character outside ASCII as '?' (and each
// one beyond the first 65,536 as "??"): numbers and path data are ASCII.
std::string attribute(const kel_xml_element& element, const char* name) {
    std::string out;
    const char* text = find_attribute(element, name);
    if (!text) return out;
    for (const char* p = text; *p; ++p) {
        const auto byte = static_cast<unsigned char>(*p);
        if (byte < 0x80)
            out.push_back(static_cast<char>(byte));
        else if (byte >= 0xF0)
            out += "??";
        else if (byte >= 0xC0)
            out.push_back('?');
    }
    return out;
}

bool has_attribute(const kel_xml_element& element, const char* name) {
    const char* value = find_attribute(element, name);
    return value && *value;
}

double number_attribute(const kel_xml_element& element, const char* name) {
    return kel_svg_numbers::leading_number(attribute(element, name));
}

// Whether the head may begin an XML document in one of the encodings the
// parser detects without a declaration (the autodetection of the XML
// recommendation, appendix F): a byte-order mark of UTF-16 or UCS-4, the
// EBCDIC form of "<?xm", or units of two or four bytes (either order, the
// unusual UCS-4 orders too) holding white space then '<'. A head that ends
// before telling may begin one.
bool may_begin_xml(std::span<const unsigned char> head) {
    const auto starts = [&](std::initializer_list<unsigned char> mark) {
        return head.size() >= mark.size() && std::equal(mark.begin(), mark.end(), head.begin());
    };
    if (starts({0xFE, 0xFF}) || starts({0xFF, 0xFE}) || starts({0x00, 0x00, 0xFE, 0xFF}) ||
        starts({0x00, 0x00, 0xFF, 0xFE}) || starts({0x4C, 0x6F, 0xA7, 0x94}))
        return true;
    for (const std::size_t width : {std::size_t{2}, std::size_t{4}}) {
        for (std::size_t low = 0; low < width; ++low) {
            bool begins = true;
            std::size_t at = 0;
            for (; at + width <= head.size(); at += width) {
                unsigned char unit = 0;
                bool wide = false;
                for (std::size_t b = 0; b < width; ++b) {
                    if (b == low)
                        unit = head[at + b];
                    else if (head[at + b] != 0)
                        wide = true;
                }
                if (wide || (unit != ' ' && unit != '\t' && unit != '\r' && unit != '\n')) {
                    begins = !wide && unit == '<';
                    break;
                }
            }
            if (begins) return true;
        }
    }
    return false;
}

}  // namespace

struct kel_svg_file::parts {
    // The current transformation is the last entry; the first is the
    // identity.
    std::vector<kel_svg_affine> matrices;
    // For each group walked into, whether it pushed a transformation.
    std::vector<bool> pushed;
    // The list the walk fills.
    kel_vect_list* list = nullptr;

    kel_vect_list* walk(const kel_xml_calls& xml, kel_path* path, const void* bytes, std::size_t size);
    kel_xml_step visit(const kel_xml_element& element);
    void leave();
    void read_shape(const kel_xml_element& element, kel_vect_list* list);
    bool append(kel_vect_list* list, const std::vector<kel_vector>& points, const kel_xml_element& element);
};

kel_svg_file::kel_svg_file() {
    try {
        parts_ = std::make_unique<parts>();
        parts_->matrices.push_back(kel_svg_affine{});
    } catch (...) {
        valid = false;
    }
}

kel_svg_file::~kel_svg_file() = default;

kel_map_format kel_svg_file::format() {
    return kel_map_format::of(3, "filtool_ext_svg", "filtool_ext_svg_name", &make_svg_reader);
}

kel_map_identity kel_svg_file::identify(const kel_map_probe& probe) {
    if (!probe.readable) return kel_map_identity::may_be_mine;
    const std::span<const unsigned char> head = probe.first_bytes();
    std::size_t i = 0;
    if (head.size() >= 3 && head[0] == 0xEF && head[1] == 0xBB && head[2] == 0xBF) {
        i = 3;
    } else if (!head.empty() && (head[0] == 0x00 || head[0] == 0xFE || head[0] == 0xFF || head[0] == 0x4C)) {
        // UTF-16, UCS-4 or EBCDIC, as the parser detects them; other bytes
        // (a shapefile's file code) are no document.
        if (may_begin_xml(head)) return kel_map_identity::may_be_mine;
        begin_read();
        finish(0);
        return kel_map_identity::not_mine;
    }
    while (i < head.size() && (head[i] == ' ' || head[i] == '\t' || head[i] == '\r' || head[i] == '\n')) ++i;
    if (i < head.size() ? head[i] == '<' : !probe.whole()) return kel_map_identity::may_be_mine;
    // The parser refuses the document at once, and a document that does
    // not parse leaves no message.
    begin_read();
    finish(0);
    return kel_map_identity::not_mine;
}

bool kel_svg_file::open_file(kel_map_request& request) {
    kel_owned<kel_bstore> store = kel_make<kel_bstore>();
    if (!store || !store->open_read(request.path)) return false;
    (void)store->close();
    return true;
}

kel_vect_list* kel_svg_file::read_file(kel_map_request& request) {
    begin_read();
    // A library that cannot be loaded fails the read with the loader's
    // reason.
    if (!kel_start_xml_library()) add_detail_line("err_mif_reason", kel_xml_library_failure().c_str());
    kel_vect_list* list = read(request.path);
    if (list && list->count() == 0) {
        add_detail_line("err_no_entity");
        kel_object::discard(list);
        list = nullptr;
    }
    if (list && !finish_objects(list)) {
        list->delete_all();
        kel_object::discard(list);
        list = nullptr;
    }
    finish(list ? 1 : 0);
    return list;
}

kel_vect_list* kel_svg_file::read(kel_path* path) {
    if (!path || !valid) return nullptr;
    const kel_xml_calls* xml = kel_xml_library();
    return xml ? parts_->walk(*xml, path, nullptr, 0) : nullptr;
}

kel_vect_list* kel_svg_file::read_memory(const void* bytes, std::size_t size) {
    if (!bytes || !valid) return nullptr;
    const kel_xml_calls* xml = kel_xml_library();
    return xml ? parts_->walk(*xml, nullptr, bytes, size) : nullptr;
}

// The document of the file (or of the bytes when there is no path): each
// g or svg element pushes its transformation for its children and pops it
// after them; the other elements are read as shapes.
kel_vect_list* kel_svg_file::parts::walk(const kel_xml_calls& xml, kel_path* path, const void* bytes,
                                         std::size_t size) {
    const char* name = path ? path->get_native_text() : nullptr;
    if (path && !name) return nullptr;
    kel_owned<kel_vect_list> made = kel_make<kel_vect_list>();
    if (!made) return nullptr;
    list = made.get();
    const kel_xml_visitor visitor = {
        this,
        [](void* context, const kel_xml_element* element) { return static_cast<parts*>(context)->visit(*element); },
        [](void* context) { static_cast<parts*>(context)->leave(); },
    };
    const kel_xml_result result = name ? xml.walk_file(name, &visitor) : xml.walk_memory(bytes, size, &visitor);
    list = nullptr;
    matrices.resize(1);
    pushed.clear();
    if (result != kel_xml_walked) {
        // A document that is not well formed, an entity bomb, a missing
        // file, memory: the read fails.
        made->delete_all();
        return nullptr;
    }
    made->update_bounds();
    return made.release();
}

kel_xml_step kel_svg_file::parts::visit(const kel_xml_element& element) {
    try {
        if (*element.namespace_uri && !same(element.namespace_uri, svg_namespace)) return kel_xml_pass_over;
        if (same(element.name, "g") || same(element.name, "svg")) {
            const bool push = has_attribute(element, "transform");
            if (push)
                matrices.push_back(
                    matrices.back().then_inner(kel_svg_parse_transform(attribute(element, "transform"))));
            pushed.push_back(push);
            return kel_xml_go_inside;
        }
        read_shape(element, list);
        return kel_xml_pass_over;
    } catch (...) {
        return kel_xml_stop;
    }
}

void kel_svg_file::parts::leave() {
    if (pushed.empty()) return;
    if (pushed.back()) matrices.pop_back();
    pushed.pop_back();
}

void kel_svg_file::parts::read_shape(const kel_xml_element& element, kel_vect_list* list) {
    const char* name = element.name;
    const bool rect = same(name, "rect"), line = same(name, "line"), polygon = same(name, "polygon"),
               polyline = same(name, "polyline"), path = same(name, "path");
    if (!rect && !line && !polygon && !polyline && !path) return;  // circles, ellipses, text ... and their children
    const bool push = has_attribute(element, "transform");
    if (push) matrices.push_back(matrices.back().then_inner(kel_svg_parse_transform(attribute(element, "transform"))));
    if (rect) {
        if (has_attribute(element, "width") && has_attribute(element, "height")) {
            const double x = number_attribute(element, "x"), y = number_attribute(element, "y");
            const double w = number_attribute(element, "width"), h = number_attribute(element, "height");
            (void)append(list, {{x, y, 0}, {x + w, y, 0}, {x + w, y + h, 0}, {x, y + h, 0}, {x, y, 0}}, element);
        }
    } else if (line) {
        if (has_attribute(element, "x1") && has_attribute(element, "y1") && has_attribute(element, "x2") &&
            has_attribute(element, "y2"))
            (void)append(list,
                         {{number_attribute(element, "x1"), number_attribute(element, "y1"), 0},
                          {number_attribute(element, "x2"), number_attribute(element, "y2"), 0}},
                         element);
    } else if (polygon || polyline) {
        const std::vector<double> numbers = kel_svg_numbers::number_list(attribute(element, "points"));
        std::vector<kel_vector> points;
        for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) points.push_back({numbers[i], numbers[i + 1], 0});
        if (polygon && !points.empty() && (points.back().x != points.front().x || points.back().y != points.front().y))
            points.push_back(points.front());
        if (!points.empty()) (void)append(list, points, element);
    } else {
        for (const kel_svg_subpath& subpath : kel_svg_parse_path(attribute(element, "d")))
            (void)append(list, subpath.points, element);
    }
    if (push) matrices.pop_back();
}

// One polygon through the points mapped by the current transformation and
// mirrored (y up), with the element's id. False when it cannot be made or
// a mapped coordinate is not finite (the shape is then left out).
bool kel_svg_file::parts::append(kel_vect_list* list, const std::vector<kel_vector>& points,
                                 const kel_xml_element& element) {
    const kel_svg_affine& m = matrices.back();
    std::vector<kel_vector> mapped;
    mapped.reserve(points.size());
    for (const kel_vector& p : points) {
        const kel_vector q = m.apply(p);
        mapped.push_back({q.x, 0.0 - q.y, 0.0});  // y up, without a negative zero
    }
    kel_owned<kel_vpoly> poly = kel_make<kel_vpoly>();
    if (!poly || !poly->add_points(mapped.data(), static_cast<std::uint32_t>(mapped.size()))) return false;
    const char* id = find_attribute(element, "id");
    if (id && *id) {
        kel_owned<kel_string> text = kel_make<kel_string>();
        if (text && text->set_utf8(id)) poly->set_id(text.get());
    }
    if (!list->append_object(poly.get())) return false;
    (void)poly.release();
    return true;
}

#include "mapfiles/readers/svg_file.h"

#include <span>

#include <string>
#include <string_view>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>

#include "base/io/path.h"
#include "base/io/store.h"
#include "base/text/string.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vpoly.h"
#include "mapfiles/readers/svg_geometry.h"
#include "mapfiles/readers/svg_numbers.h"
#include "mapfiles/readers/xml_library.h"

namespace xc = XERCES_CPP_NAMESPACE;

namespace {

kel_map_reader* make_svg_reader() { return kel_create<kel_svg_file>(); }

// Entity expansions a document may make. Hand-written and exported SVG
// files use a few dozen at most (namespace shorthands); an entity bomb
// needs millions, and the parser's cost grows faster than the count of
// nested expansions, so the bound is kept low.
constexpr XMLSize_t entity_expansion_limit = 256;

constexpr char16_t svg_namespace[] = u"http://www.w3.org/2000/svg";

// Every external entity (a DTD, an external general or parameter entity)
// reads as empty: nothing outside the document is ever opened or fetched.
class empty_entity_resolver : public xc::XMLEntityResolver {
public:
    xc::InputSource* resolveEntity(xc::XMLResourceIdentifier* identifier) override {
        static const XMLByte nothing[1] = {0};
        const XMLCh* system_id = identifier ? identifier->getSystemId() : nullptr;
        return new xc::MemBufInputSource(nothing, 0, system_id ? system_id : u"", false);
    }
};

// The attribute text with every character outside ASCII as '?': numbers and
// path data are ASCII.
std::string ascii(const XMLCh* text) {
    std::string out;
    if (!text) return out;
    for (const XMLCh* p = text; *p; ++p) out.push_back(*p < 128 ? static_cast<char>(*p) : '?');
    return out;
}

std::string attribute(const xc::DOMElement* element, const char16_t* name) {
    return ascii(element->getAttribute(name));
}

bool has_attribute(const xc::DOMElement* element, const char16_t* name) {
    const XMLCh* value = element->getAttribute(name);
    return value && *value;
}

double number_attribute(const xc::DOMElement* element, const char16_t* name) {
    return kel_svg_numbers::leading_number(attribute(element, name));
}

bool same(const XMLCh* a, const char16_t* b) { return a && xc::XMLString::equals(a, b); }

}  // namespace

struct kel_svg_file::parts {
    std::unique_ptr<xc::XercesDOMParser> parser;
    std::unique_ptr<xc::HandlerBase> handler;
    std::unique_ptr<empty_entity_resolver> resolver;
    std::unique_ptr<xc::SecurityManager> security;
    // The current transformation is the last entry; the first is the
    // identity.
    std::vector<kel_svg_affine> matrices;

    kel_vect_list* walk(const xc::DOMElement* root);
    void read_shape(const xc::DOMElement* element, const XMLCh* name, kel_vect_list* list);
    bool append(kel_vect_list* list, const std::vector<kel_vector>& points, const xc::DOMElement* element);
};

kel_svg_file::kel_svg_file() {
    try {
        parts_ = std::make_unique<parts>();
        parts_->matrices.push_back(kel_svg_affine{});
        if (!kel_start_xml_library()) {
            valid = false;
            return;
        }
        parts_->parser = std::make_unique<xc::XercesDOMParser>();
        parts_->handler = std::make_unique<xc::HandlerBase>();
        parts_->resolver = std::make_unique<empty_entity_resolver>();
        parts_->security = std::make_unique<xc::SecurityManager>();
        parts_->security->setEntityExpansionLimit(entity_expansion_limit);
        xc::XercesDOMParser& p = *parts_->parser;
        p.setValidationScheme(xc::XercesDOMParser::Val_Never);
        p.setDoSchema(false);
        p.setDoNamespaces(true);
        p.setLoadExternalDTD(false);
        p.setSkipDTDValidation(true);
        p.setDisableDefaultEntityResolution(true);
        p.setXMLEntityResolver(parts_->resolver.get());
        p.setSecurityManager(parts_->security.get());
        p.setCreateEntityReferenceNodes(false);
        p.setDoXInclude(false);
        p.setErrorHandler(parts_->handler.get());
    } catch (...) {
        valid = false;
    }
}

kel_svg_file::~kel_svg_file() {
    if (!parts_) return;
    // The parser goes before the helpers it points at.
    parts_->parser.reset();
}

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
        // UTF-16, UCS-4 or EBCDIC, as the parser detects them.
        return kel_map_identity::may_be_mine;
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
    if (!path || !valid || !parts_->parser) return nullptr;
    const char* name = path->get_native_text();
    if (!name) return nullptr;
    kel_vect_list* list = nullptr;
    try {
        xc::TranscodeFromStr wide(reinterpret_cast<const XMLByte*>(name), std::char_traits<char>::length(name),
                                  "UTF-8");
        xc::LocalFileInputSource source(wide.str());
        parts_->parser->parse(source);
        const xc::DOMDocument* document = parts_->parser->getDocument();
        const xc::DOMElement* root = document ? document->getDocumentElement() : nullptr;
        if (root) list = parts_->walk(root);
    } catch (...) {
        // Any failure of the XML library (a document that is not well
        // formed, an entity bomb, a missing file, memory) ends the read.
        if (list) {
            list->delete_all();
            kel_object::discard(list);
        }
        list = nullptr;
    }
    try {
        parts_->parser->resetDocumentPool();
    } catch (...) {
    }
    parts_->matrices.resize(1);
    return list;
}

kel_vect_list* kel_svg_file::read_memory(const void* bytes, std::size_t size) {
    if (!bytes || !valid || !parts_->parser) return nullptr;
    kel_vect_list* list = nullptr;
    try {
        xc::MemBufInputSource source(static_cast<const XMLByte*>(bytes), size, u"memory", false);
        parts_->parser->parse(source);
        const xc::DOMDocument* document = parts_->parser->getDocument();
        const xc::DOMElement* root = document ? document->getDocumentElement() : nullptr;
        if (root) list = parts_->walk(root);
    } catch (...) {
        if (list) {
            list->delete_all();
            kel_object::discard(list);
        }
        list = nullptr;
    }
    try {
        parts_->parser->resetDocumentPool();
    } catch (...) {
    }
    parts_->matrices.resize(1);
    return list;
}

// The children of the root, depth first in document order, without
// recursion (groups may nest deeply). Each g or svg element pushes its
// transformation for its children and pops it after them.
kel_vect_list* kel_svg_file::parts::walk(const xc::DOMElement* root) {
    kel_owned<kel_vect_list> list = kel_make<kel_vect_list>();
    if (!list) return nullptr;
    struct frame {
        const xc::DOMNode* next;
        bool pushed;
    };
    std::vector<frame> frames{{root->getFirstChild(), false}};
    try {
        while (!frames.empty()) {
            frame& top = frames.back();
            const xc::DOMNode* node = top.next;
            if (!node) {
                if (top.pushed) matrices.pop_back();
                frames.pop_back();
                continue;
            }
            top.next = node->getNextSibling();
            if (node->getNodeType() != xc::DOMNode::ELEMENT_NODE) continue;
            const auto* element = static_cast<const xc::DOMElement*>(node);
            const XMLCh* uri = element->getNamespaceURI();
            if (uri && *uri && !xc::XMLString::equals(uri, svg_namespace)) continue;
            const XMLCh* name = element->getLocalName();
            if (!name) name = element->getTagName();
            if (same(name, u"g") || same(name, u"svg")) {
                const bool pushed = has_attribute(element, u"transform");
                if (pushed)
                    matrices.push_back(
                        matrices.back().then_inner(kel_svg_parse_transform(attribute(element, u"transform"))));
                frames.push_back({element->getFirstChild(), pushed});
                continue;
            }
            read_shape(element, name, list.get());
        }
    } catch (...) {
        list->delete_all();
        throw;
    }
    list->update_bounds();
    return list.release();
}

void kel_svg_file::parts::read_shape(const xc::DOMElement* element, const XMLCh* name, kel_vect_list* list) {
    const bool rect = same(name, u"rect"), line = same(name, u"line"), polygon = same(name, u"polygon"),
               polyline = same(name, u"polyline"), path = same(name, u"path");
    if (!rect && !line && !polygon && !polyline && !path) return;  // circles, ellipses, text ... and their children
    const bool pushed = has_attribute(element, u"transform");
    if (pushed)
        matrices.push_back(matrices.back().then_inner(kel_svg_parse_transform(attribute(element, u"transform"))));
    if (rect) {
        if (has_attribute(element, u"width") && has_attribute(element, u"height")) {
            const double x = number_attribute(element, u"x"), y = number_attribute(element, u"y");
            const double w = number_attribute(element, u"width"), h = number_attribute(element, u"height");
            (void)append(list, {{x, y, 0}, {x + w, y, 0}, {x + w, y + h, 0}, {x, y + h, 0}, {x, y, 0}}, element);
        }
    } else if (line) {
        if (has_attribute(element, u"x1") && has_attribute(element, u"y1") && has_attribute(element, u"x2") &&
            has_attribute(element, u"y2"))
            (void)append(list,
                         {{number_attribute(element, u"x1"), number_attribute(element, u"y1"), 0},
                          {number_attribute(element, u"x2"), number_attribute(element, u"y2"), 0}},
                         element);
    } else if (polygon || polyline) {
        const std::vector<double> numbers = kel_svg_numbers::number_list(attribute(element, u"points"));
        std::vector<kel_vector> points;
        for (std::size_t i = 0; i + 1 < numbers.size(); i += 2) points.push_back({numbers[i], numbers[i + 1], 0});
        if (polygon && !points.empty() && (points.back().x != points.front().x || points.back().y != points.front().y))
            points.push_back(points.front());
        if (!points.empty()) (void)append(list, points, element);
    } else {
        for (const kel_svg_subpath& subpath : kel_svg_parse_path(attribute(element, u"d")))
            (void)append(list, subpath.points, element);
    }
    if (pushed) matrices.pop_back();
}

// One polygon through the points mapped by the current transformation and
// mirrored (y up), with the element's id. False when it cannot be made or
// a mapped coordinate is not finite (the shape is then left out).
bool kel_svg_file::parts::append(kel_vect_list* list, const std::vector<kel_vector>& points,
                                 const xc::DOMElement* element) {
    const kel_svg_affine& m = matrices.back();
    std::vector<kel_vector> mapped;
    mapped.reserve(points.size());
    for (const kel_vector& p : points) {
        const kel_vector q = m.apply(p);
        mapped.push_back({q.x, 0.0 - q.y, 0.0});  // y up, without a negative zero
    }
    kel_owned<kel_vpoly> poly = kel_make<kel_vpoly>();
    if (!poly || !poly->add_points(mapped.data(), static_cast<std::uint32_t>(mapped.size()))) return false;
    const XMLCh* id = element->getAttribute(u"id");
    if (id && *id) {
        xc::TranscodeToStr utf8(id, "UTF-8");
        kel_owned<kel_string> text = kel_make<kel_string>();
        if (text && text->set_utf8(reinterpret_cast<const char*>(utf8.str()))) poly->set_id(text.get());
    }
    if (!list->append_object(poly.get())) return false;
    (void)poly.release();
    return true;
}

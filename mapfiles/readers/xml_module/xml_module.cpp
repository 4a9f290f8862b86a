// The XML module (readers/xml_calls.h): the Xerces-C DOM parser behind a
// table of plain functions. Every failure of the library is caught here;
// the visitor's calls throw nothing.
#include <string>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>

#include "mapfiles/readers/xml_calls.h"

namespace xc = XERCES_CPP_NAMESPACE;

namespace {

// Entity expansions a document may make. Hand-written and exported SVG
// files use a few dozen at most (namespace shorthands); an entity bomb
// needs millions, and the parser's cost grows faster than the count of
// nested expansions, so the bound is kept low.
constexpr XMLSize_t entity_expansion_limit = 256;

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

// A parser with its helpers, set as every document is parsed.
struct parser {
    xc::HandlerBase handler;
    empty_entity_resolver resolver;
    xc::SecurityManager security;
    xc::XercesDOMParser dom;

    parser() {
        security.setEntityExpansionLimit(entity_expansion_limit);
        dom.setValidationScheme(xc::XercesDOMParser::Val_Never);
        dom.setDoSchema(false);
        dom.setDoNamespaces(true);
        dom.setLoadExternalDTD(false);
        dom.setSkipDTDValidation(true);
        dom.setDisableDefaultEntityResolution(true);
        dom.setXMLEntityResolver(&resolver);
        dom.setSecurityManager(&security);
        dom.setCreateEntityReferenceNodes(false);
        dom.setDoXInclude(false);
        dom.setErrorHandler(&handler);
    }
};

// The text in UTF-8 at the end of `out`, with its ending zero: the XML
// library's own transcoder.
void append_utf8(const XMLCh* text, std::string& out) {
    if (text && *text) {
        const xc::TranscodeToStr utf8(text, "UTF-8");
        out.append(reinterpret_cast<const char*>(utf8.str()), utf8.length());
    }
    out.push_back('\0');
}

// The texts of one element, kept between elements so that their storage is
// reused.
struct element_texts {
    std::string text;
    std::vector<std::size_t> starts;  // namespace, name, then name and value of each attribute
    std::vector<kel_xml_attribute> attributes;

    kel_xml_element read(const xc::DOMElement* element) {
        text.clear();
        starts.clear();
        attributes.clear();
        const XMLCh* name = element->getLocalName();
        if (!name) name = element->getTagName();
        add(element->getNamespaceURI());
        add(name);
        const xc::DOMNamedNodeMap* map = element->getAttributes();
        const XMLSize_t count = map ? map->getLength() : 0;
        for (XMLSize_t i = 0; i < count; ++i) {
            const xc::DOMNode* attribute = map->item(i);
            add(attribute->getNodeName());
            add(attribute->getNodeValue());
        }
        // The pointers once the text no longer grows.
        const char* base = text.data();
        for (std::size_t i = 2; i + 1 < starts.size(); i += 2)
            attributes.push_back({base + starts[i], base + starts[i + 1]});
        return {base + starts[0], base + starts[1], attributes.data(), attributes.size()};
    }

    void add(const XMLCh* part) {
        starts.push_back(text.size());
        append_utf8(part, text);
    }
};

// The elements inside the root, depth first in document order, without
// recursion (groups may nest deeply).
kel_xml_result walk(const xc::DOMElement* root, const kel_xml_visitor& visitor) {
    element_texts texts;
    std::vector<const xc::DOMNode*> frames{root->getFirstChild()};
    while (!frames.empty()) {
        const xc::DOMNode* node = frames.back();
        if (!node) {
            frames.pop_back();
            if (!frames.empty()) visitor.leave(visitor.context);
            continue;
        }
        frames.back() = node->getNextSibling();
        if (node->getNodeType() != xc::DOMNode::ELEMENT_NODE) continue;
        const auto* element = static_cast<const xc::DOMElement*>(node);
        const kel_xml_element shown = texts.read(element);
        switch (visitor.visit(visitor.context, &shown)) {
            case kel_xml_go_inside:
                frames.push_back(element->getFirstChild());
                break;
            case kel_xml_pass_over:
                break;
            default:
                return kel_xml_stopped;
        }
    }
    return kel_xml_walked;
}

kel_xml_result walk_source(const xc::InputSource& source, parser& p, const kel_xml_visitor& visitor) {
    p.dom.parse(source);
    const xc::DOMDocument* document = p.dom.getDocument();
    const xc::DOMElement* root = document ? document->getDocumentElement() : nullptr;
    return root ? walk(root, visitor) : kel_xml_not_parsed;
}

int start() {
    try {
        xc::XMLPlatformUtils::Initialize("en_US");
        return 1;
    } catch (...) {
        return 0;
    }
}

kel_xml_result walk_file(const char* path, const kel_xml_visitor* visitor) {
    if (!path || !visitor) return kel_xml_not_parsed;
    try {
        parser p;
        xc::TranscodeFromStr wide(reinterpret_cast<const XMLByte*>(path), std::char_traits<char>::length(path),
                                  "UTF-8");
        xc::LocalFileInputSource source(wide.str());
        return walk_source(source, p, *visitor);
    } catch (...) {
        // Any failure of the XML library (a document that is not well
        // formed, an entity bomb, a missing file, memory) ends the walk.
        return kel_xml_not_parsed;
    }
}

kel_xml_result walk_memory(const void* bytes, std::size_t size, const kel_xml_visitor* visitor) {
    if (!bytes || !visitor) return kel_xml_not_parsed;
    try {
        parser p;
        xc::MemBufInputSource source(static_cast<const XMLByte*>(bytes), size, u"memory", false);
        return walk_source(source, p, *visitor);
    } catch (...) {
        return kel_xml_not_parsed;
    }
}

constexpr kel_xml_calls the_calls = {&start, &walk_file, &walk_memory};

}  // namespace

extern "C" __attribute__((visibility("default"))) const kel_xml_calls* kel_xml_calls_1() { return &the_calls; }

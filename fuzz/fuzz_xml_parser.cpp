// Feeds arbitrary bytes to the XML reader and checks what it promises about
// its pieces. The first byte picks how the bytes become text: 8-bit text in
// charset 3, or UTF-8 (ill-formed UTF-8 is then skipped).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/io/xml_parser.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"

// The text conversions below look characters up in these tables, so they are made once, before the
// first input.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!kel_create_charset_tables()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // An empty input has no byte to pick the text form, and size - 1 would wrap around to a huge
    // length.
    if (size == 0) return 0;
    const bool as_utf8 = data[0] & 1;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    kel_string* text = kel_create<kel_string>();
    if (!text) return 0;
    // Both setters take a C string, so the document ends at its first zero byte even when more
    // bytes follow.
    const bool set = as_utf8 ? text->set_utf8(bytes.c_str()) : text->set_text(bytes.c_str(), kel_charset_win);
    if (!set) {
        kel_object::discard(text);
        return 0;
    }
    auto xml = kel_make<kel_xml>();
    if (!xml) std::abort();
    xml->set_text(text);
    const bool paired = xml->parse();
    // The first round checks the pieces as parsed, the second what drop_blank_text() left of them:
    // partners, depths and attribute lists must still agree after pieces have gone.
    for (int round = 0; round < 2; ++round) {
        const std::uint32_t n = xml->count();
        for (std::uint32_t i = 1; i <= n; ++i) {
            const kel_xml_tag* tag = xml->tag_at(i);
            if (!tag || !tag->text) std::abort();
            if (tag->depth < 0 || tag->depth > kel_xml::max_depth + 1) std::abort();
            const std::uint32_t count = tag->attribute_count();
            if (tag->attribute_values->count() != count || tag->attribute_quotes->count() != count) std::abort();
            if (tag->kind == kel_xml_tag::kind_start || tag->kind == kel_xml_tag::kind_end) {
                if (!tag->name) std::abort();
                // Partners must point at each other; a one-sided link would show that pairing or
                // dropping left a stale pointer.
                if (tag->partner && tag->partner->partner != tag) std::abort();
                // A true result from parse() promises that each start and end tag found its
                // partner; after a false one, tags may stand alone.
                if (paired && !tag->partner) std::abort();
                for (std::uint32_t a = 1; a <= count; ++a) {
                    kel_string* name = tag->attribute_names->get_string(a);
                    if (!name) std::abort();
                    // The value itself is not judged; the conversion is run for its own sake.
                    if (kel_string* value = tag->get_attribute(name)) (void)value->get_utf8();
                }
            }
            if (tag->is_markup && (tag->start < 0 || tag->end < tag->start)) std::abort();
        }
        for (std::uint32_t i = 1; i <= xml->error_count(); ++i) (void)xml->error_at(i)->get_utf8();
        xml->drop_blank_text();
    }
    return 0;
}

/*
 * Checks how the XML parser cuts a document into a flat list of pieces, text and markup in
 * document order, and links each start tag to its end tag. A document goes in through set_text,
 * parse() builds the pieces and the error list, and tests read both through accessors that count
 * from 1. The result of parse() and the error list are separate answers: an unterminated tag is
 * listed as an error while parse() still returns true. Further tests cover dropping blank text,
 * reuse of one parser, the nesting limit, failed allocations and files from other programs.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "base/io/xml_parser.h"
#include "base/system/alloc.h"
#include "base/text/string.h"
#include "tests/support/fixtures.h"
#include "tests/support/kel_values.h"

namespace {

using ostrel_test::utf8_of;

// Parses a document and returns the parser, which owns the pieces, so the returned handle must
// outlive any tag pointer taken from it. The new string is handed over to the parser by set_text.
kel_owned<kel_xml> parsed(const std::string& document, bool* result = nullptr) {
    auto xml = kel_make<kel_xml>();
    EXPECT_TRUE(xml);
    xml->set_text(kel_create<kel_string>(document.c_str(), kel_charset_unicode));
    const bool ok = xml->parse();
    if (result) *result = ok;
    return xml;
}

std::vector<std::string> error_texts(const kel_xml& xml) {
    std::vector<std::string> out;
    // error_at counts from 1, so the last valid index is error_count() itself.
    for (std::uint32_t i = 1; i <= xml.error_count(); ++i) out.push_back(utf8_of(xml.error_at(i)));
    return out;
}

}  // namespace

TEST(XmlParser, PiecesKindsPartnersAndDepths) {
    bool ok = false;
    auto xml = parsed("a<item x=\"1\">b</item>c", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(xml->count(), 5u);
    // Slot 0 stays unused so that the array index equals the piece number.
    const kel_xml_tag* p[6] = {nullptr};
    for (std::uint32_t i = 1; i <= 5; ++i) p[i] = xml->tag_at(i);
    EXPECT_EQ(xml->tag_at(0), nullptr);
    EXPECT_EQ(xml->tag_at(6), nullptr);

    EXPECT_FALSE(p[1]->is_markup);
    EXPECT_EQ(p[1]->kind, kel_xml_tag::kind_text);
    EXPECT_EQ(utf8_of(p[1]->text), "a");
    EXPECT_EQ(p[1]->name, nullptr);

    EXPECT_TRUE(p[2]->is_markup);
    EXPECT_EQ(p[2]->kind, kel_xml_tag::kind_start);
    EXPECT_EQ(utf8_of(p[2]->name), "item");
    EXPECT_EQ(utf8_of(p[2]->text), "item x=\"1\"");
    // Offsets count from 0 and include the brackets: '<' is character 1 and '>' character 12. Line
    // and column count from 1, so the same '<' stands in column 2.
    EXPECT_EQ(p[2]->start, 1);
    EXPECT_EQ(p[2]->end, 12);
    EXPECT_EQ(p[2]->line, 1);
    EXPECT_EQ(p[2]->column, 2);
    ASSERT_EQ(p[2]->attribute_count(), 1u);
    EXPECT_EQ(utf8_of(p[2]->attribute_names->get_string(1)), "x");
    EXPECT_EQ(utf8_of(p[2]->attribute_values->get_string(1)), "1");
    // 34 is the code of the double quote and 39 that of the single quote.
    EXPECT_EQ(p[2]->attribute_quotes->get_character(1), 34u);
    EXPECT_EQ(utf8_of(p[2]->get_attribute("x")), "1");
    EXPECT_EQ(p[2]->get_attribute("y"), nullptr);

    EXPECT_EQ(p[4]->kind, kel_xml_tag::kind_end);
    EXPECT_EQ(utf8_of(p[4]->name), "item");
    EXPECT_EQ(p[2]->partner, p[4]);
    EXPECT_EQ(p[4]->partner, p[2]);

    // A start tag and its end tag carry the depth of the place they stand in; only what lies
    // between them is one deeper.
    const int depths[6] = {0, 0, 0, 1, 0, 0};
    for (std::uint32_t i = 1; i <= 5; ++i) {
        EXPECT_EQ(p[i]->depth, depths[i]) << i;
        EXPECT_EQ(p[i]->index, static_cast<std::int32_t>(i));
    }
    EXPECT_EQ(xml->error_count(), 0u);
}

// One tag per row: how its text splits into a name and attributes.
TEST(XmlParser, AttributeForms) {
    struct attribute {
        const char* name;
        // An absent value and an empty one are different: checked gives null, x="" gives an empty
        // string.
        const char* value;  // null: no value
        std::uint32_t quote;
    };
    struct row {
        const char* document;
        const char* name;
        bool empty_element;
        std::vector<attribute> attributes;
    };
    // Brackets and the other quote character inside a quoted value are plain text, while a '<'
    // outside quotes is dropped, so "<a<b>" yields the name "ab". An unquoted or missing value
    // still reports quote 34.
    const std::vector<row> rows = {
        {"<a x=\"1\" y='2'>", "a", false, {{"x", "1", 34}, {"y", "2", 39}}},
        {"<a x='1>\"2'>", "a", false, {{"x", "1>\"2", 39}}},
        {"<a x=\"it's <b>\">", "a", false, {{"x", "it's <b>", 34}}},
        {"<a x=1>", "a", false, {{"x", "1", 34}}},
        {"<a x=\"\">", "a", false, {{"x", "", 34}}},
        {"<a\tx=\"1\"\ny=\"2\">", "a", false, {{"x", "1", 34}, {"y", "2", 34}}},
        // No blank may stand around '=': x gets an empty value and the
        // quoted word becomes an attribute of its own.
        {"<a x =\"1\">", "a", false, {{"x", "", 34}, {"1", nullptr, 34}}},
        {"<a checked>", "a", false, {{"checked", nullptr, 34}}},
        {"<br/>", "br", true, {}},
        {"<br />", "br", true, {}},
        {"<img src=\"i.png\"/>", "img", true, {{"src", "i.png", 34}}},
        {"<img src='i.png' />", "img", true, {{"src", "i.png", 39}}},
        {"<a<b>", "ab", false, {}},
        {"<  a  >", "a", false, {}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.document);
        auto xml = parsed(r.document);
        ASSERT_EQ(xml->count(), 1u);
        const kel_xml_tag* tag = xml->tag_at(1);
        EXPECT_EQ(tag->kind, kel_xml_tag::kind_start);
        EXPECT_EQ(utf8_of(tag->name), r.name);
        // An empty element is its own partner. Code that walks from a tag to its partner must
        // expect to stay on the same piece.
        EXPECT_EQ(tag->partner == tag, r.empty_element);
        ASSERT_EQ(tag->attribute_count(), r.attributes.size());
        // Names, values and quotes are three parallel lists, so an attribute without a value still
        // needs an entry in each.
        ASSERT_EQ(tag->attribute_values->count(), r.attributes.size());
        ASSERT_EQ(tag->attribute_quotes->count(), r.attributes.size());
        for (std::uint32_t i = 1; i <= r.attributes.size(); ++i) {
            const auto& expected = r.attributes[i - 1];
            EXPECT_EQ(utf8_of(tag->attribute_names->get_string(i)), expected.name);
            if (expected.value)
                EXPECT_EQ(utf8_of(tag->attribute_values->get_string(i)), expected.value);
            else
                EXPECT_EQ(tag->attribute_values->get_string(i), nullptr);
            EXPECT_EQ(tag->attribute_quotes->get_character(i), expected.quote);
        }
    }
}

TEST(XmlParser, DeclarationsTakeNoPartInPairing) {
    bool ok = false;
    // Pieces 1 to 3 and 5 are declarations; <r> is piece 4 and </r> piece 6. The slash at the end
    // of <%x%/> does not make it an empty element.
    auto xml = parsed("<?xml version=\"1.0\"?><!DOCTYPE r><!-- note --><r><%x%/></r>", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(xml->count(), 6u);
    for (std::uint32_t i : {1u, 2u, 3u, 5u}) {
        EXPECT_EQ(xml->tag_at(i)->kind, kel_xml_tag::kind_declaration) << i;
        EXPECT_EQ(xml->tag_at(i)->name, nullptr);
        EXPECT_EQ(xml->tag_at(i)->partner, nullptr);
    }
    EXPECT_EQ(xml->tag_at(4)->partner, xml->tag_at(6));
    // Declarations take no partner but still carry the depth of the element around them.
    EXPECT_EQ(xml->tag_at(5)->depth, 1);
    // Comments end at "-->" and character data at "]]>", whatever quotes
    // and brackets they hold.
    auto quoted = parsed("<r><!-- don't <b> -> --><![CDATA[ it's a <c> ]>]]></r>", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(quoted->count(), 4u);
    EXPECT_EQ(utf8_of(quoted->tag_at(2)->text), "!-- don't <b> -> --");
    EXPECT_EQ(quoted->tag_at(2)->kind, kel_xml_tag::kind_declaration);
    EXPECT_EQ(utf8_of(quoted->tag_at(3)->text), "![CDATA[ it's a <c> ]>]]");
    EXPECT_EQ(quoted->tag_at(3)->depth, 1);
    auto open_comment = parsed("<!-- a > b", &ok);
    ASSERT_EQ(open_comment->count(), 1u);
    // The '>' inside the comment does not end it. The position is one past the last of the 10
    // characters, so column 11.
    EXPECT_EQ(error_texts(*open_comment), std::vector<std::string>{"'>' not found for tag at line 1 col 11"});
    // A tag with nothing between its brackets is a markup piece of kind 0.
    auto empty = parsed("<>< >", &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(empty->count(), 2u);
    // kind_text alone does not prove that a piece is text; is_markup tells the two apart.
    EXPECT_TRUE(empty->tag_at(1)->is_markup);
    EXPECT_EQ(empty->tag_at(1)->kind, kel_xml_tag::kind_text);
}

TEST(XmlParser, ErrorTexts) {
    struct row {
        const char* document;
        // Unterminated tags leave the result true; a tag that finds no partner makes it false.
        bool result;
        std::vector<std::string> errors;
    };
    // Positions name the '<' of the tag, except for a missing '>', where they point one past the
    // end: "<abcdefg" has 8 characters, so column 9. An end tag too many after a closed element
    // gets two messages, but one that stands alone gets a single message.
    const std::vector<row> rows = {
        {"<abcdefg", true, {"'>' not found for tag at line 1 col 9"}},
        {"<a x='1>", true, {"'>' not found for tag at line 1 col 9"}},
        {"<a><b></a>", false, {"matching tag not found for tag [b] at line 1 col 4"}},
        {"<a></a></a>",
         false,
         {"no more begin tag for tag [a] at line 1 col 8", "matching tag not found for tag [a] at line 1 col 8"}},
        {"</a>", false, {"matching tag not found for tag [a] at line 1 col 1"}},
        // Crossed tags pair by name without complaint.
        {"<a><b></a></b>", true, {}},
        // Line breaks: CR LF, lone CR and lone LF each count once; LF CR twice.
        {"x\r\n<a>", false, {"matching tag not found for tag [a] at line 2 col 1"}},
        {"x\r<a>", false, {"matching tag not found for tag [a] at line 2 col 1"}},
        {"x\n  <a>", false, {"matching tag not found for tag [a] at line 2 col 3"}},
        {"x\n\r<a>", false, {"matching tag not found for tag [a] at line 3 col 1"}},
        {"<r\n>\r\n<a>",
         false,
         {"matching tag not found for tag [r] at line 1 col 1", "matching tag not found for tag [a] at line 3 col 1"}},
        {"ab\r\n<cd", true, {"'>' not found for tag at line 2 col 4"}},
    };
    for (const row& r : rows) {
        SCOPED_TRACE(r.document);
        // Starts as the opposite of the expected value, so a result that was never stored cannot
        // pass.
        bool ok = !r.result;
        auto xml = parsed(r.document, &ok);
        EXPECT_EQ(ok, r.result);
        EXPECT_EQ(error_texts(*xml), r.errors);
    }
    // The unterminated tag stays an empty piece of kind 0 ending at the last
    // character.
    auto xml = parsed("<abcdefg");
    ASSERT_EQ(xml->count(), 1u);
    EXPECT_TRUE(xml->tag_at(1)->is_markup);
    EXPECT_EQ(xml->tag_at(1)->kind, kel_xml_tag::kind_text);
    EXPECT_EQ(utf8_of(xml->tag_at(1)->text), "");
    // Offsets count from 0, so the last of the 8 characters is 7.
    EXPECT_EQ(xml->tag_at(1)->end, 7);
}

TEST(XmlParser, DropBlankTextKeepsIndices) {
    bool ok = false;
    auto xml = parsed("<a>\r\n  <b/>\n\t<c> x </c>\n</a>", &ok);
    ASSERT_TRUE(ok);
    // The nine pieces are <a>, blank, <b/>, blank, <c>, " x ", </c>, blank and </a>; pieces 2, 4
    // and 8 consist of white space alone.
    ASSERT_EQ(xml->count(), 9u);
    xml->drop_blank_text();
    ASSERT_EQ(xml->count(), 6u);
    // index keeps the number given by parse(), while tag_at counts the pieces that are left. After
    // the drop the two no longer agree.
    const std::int32_t indices[] = {1, 3, 5, 6, 7, 9};
    for (std::uint32_t i = 1; i <= 6; ++i) EXPECT_EQ(xml->tag_at(i)->index, indices[i - 1]);
    // Text with any other character in it stays whole, with its blanks.
    EXPECT_EQ(utf8_of(xml->tag_at(4)->text), " x ");
    EXPECT_EQ(xml->tag_at(4)->depth, 2);
    // Partner links still hold after pieces between them are gone.
    EXPECT_EQ(xml->tag_at(1)->partner, xml->tag_at(6));
}

TEST(XmlParser, ParseStartsOverAndSetTextResets) {
    auto xml = parsed("<a>");
    EXPECT_EQ(xml->error_count(), 1u);
    // A second parse rebuilds the lists instead of adding to them, so there is still one error and
    // one piece.
    EXPECT_FALSE(xml->parse());
    EXPECT_EQ(xml->error_count(), 1u);
    EXPECT_EQ(xml->count(), 1u);
    xml->set_text(kel_create<kel_string>("<b/>", kel_charset_win));
    // The new text at once discards the pieces and errors of the old one, before any parse; tag
    // pointers taken earlier must not be used after this.
    EXPECT_EQ(xml->count(), 0u);
    EXPECT_EQ(xml->error_count(), 0u);
    EXPECT_TRUE(xml->parse());
    // Names taken out of the document keep the charset of the text they come from.
    EXPECT_EQ(xml->tag_at(1)->name->charset_id(), kel_charset_win);
    xml->set_text(nullptr);
    // No text counts as an empty document, not as a failure.
    EXPECT_TRUE(xml->parse());
    EXPECT_EQ(xml->count(), 0u);
}

// Deep nesting is refused past the limit, in time linear in the document.
TEST(XmlParser, NestingDepthIsBounded) {
    auto nest = [](int n) {
        std::string s;
        for (int i = 0; i < n; ++i) s += "<e>";
        s += "x";
        for (int i = 0; i < n; ++i) s += "</e>";
        return s;
    };
    bool ok = false;
    auto fits = parsed(nest(kel_xml::max_depth), &ok);
    EXPECT_TRUE(ok);
    // The text x follows max_depth start tags, so it is the next piece and lies exactly at the
    // limit.
    EXPECT_EQ(fits->tag_at(kel_xml::max_depth + 1)->depth, kel_xml::max_depth);

    auto deep = parsed(nest(50000), &ok);
    EXPECT_FALSE(ok);
    ASSERT_EQ(deep->error_count(), 1u);
    // Each <e> takes three columns and the first has depth 0. The tag at column 3001 has depth
    // 1000 and is still accepted; the next one, at column 3004, would have depth 1001. Only that
    // tag is reported, not the thousands after it.
    EXPECT_EQ(utf8_of(deep->error_at(1)), "tags nested deeper than 1000 levels at line 1 col 3004");
}

// Every allocation failure gives false or a full parse, never a crash or a
// leak.
TEST(XmlParser, FailedAllocations) {
    const std::string document = "<?xml version=\"1.0\"?>\n<r a=\"1\" b='2'>\n  <c/>text<d>x</d>\n</r>\n";
    bool succeeded = false;
    // The injected failure moves one allocation further each round, and the first full parse ends
    // the loop.
    for (unsigned long n = 1; n < 400 && !succeeded; ++n) {
        auto xml = kel_make<kel_xml>();
        kel_string* text = kel_create<kel_string>(document.c_str(), kel_charset_unicode);
        if (!xml || !text) {
            // Without a parser nobody has taken over the string, so it is discarded here; once
            // set_text has it, the parser is responsible.
            if (text) kel_object::discard(text);
            continue;
        }
        xml->set_text(text);
        bool ok;
        {
            // Only parse() runs under the injected failure; the parser and its text are made
            // before it.
            kel_alloc::fail_scope f(n);
            ok = xml->parse();
        }
        if (ok) {
            succeeded = true;
            // Seven markup pieces, the texts "text" and "x", and three runs of white space, the
            // last one after </r>.
            EXPECT_EQ(xml->count(), 12u);
            EXPECT_EQ(xml->error_count(), 0u);
        }
    }
    EXPECT_TRUE(succeeded);
}

// Files written by other programs read without a single complaint.
TEST(XmlParser, ReadsRealFiles) {
    for (const char* name : {"fonts.conf", "45-latin.conf", "gml_registry.xml", "bag_template.xml", "pds4_template.xml",
                             "netcdf_config.xsd"}) {
        SCOPED_TRACE(name);
        // Binary mode hands the line ends to the parser unchanged.
        std::ifstream in(ostrel_test::fixture_file(std::string("xml/") + name), std::ios::binary);
        ASSERT_TRUE(in);
        std::stringstream buffer;
        buffer << in.rdbuf();
        bool ok = false;
        auto xml = parsed(buffer.str(), &ok);
        EXPECT_TRUE(ok);
        EXPECT_EQ(error_texts(*xml), std::vector<std::string>{});
        xml->drop_blank_text();
        // Every start tag is paired with an end tag of its own name, at its
        // own depth.
        std::uint32_t elements = 0;
        for (std::uint32_t i = 1; i <= xml->count(); ++i) {
            const kel_xml_tag* tag = xml->tag_at(i);
            if (tag->kind != kel_xml_tag::kind_start) continue;
            ++elements;
            ASSERT_NE(tag->partner, nullptr);
            // An empty element passes trivially, being its own partner; for other elements this
            // compares two separate pieces.
            EXPECT_TRUE(tag->partner->name->equals(tag->name));
            EXPECT_EQ(tag->partner->depth, tag->depth);
        }
        // Makes sure that the checks above ran on real elements and not on an empty list.
        EXPECT_GT(elements, 3u);
    }
}

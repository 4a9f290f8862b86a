/*
 * Checks how a kel_data_tree is written as XML, read back from XML, and written to and read from
 * memory. The writers have two XML forms: a typed form, where each node becomes an element with
 * type and value attributes, and an attribute form, where scalar children become attributes of
 * their parent. The helpers turn writer output and parsed trees into plain strings and flat_node
 * lists, so that a test can compare them whole. One sample tree feeds the file, memory and failure
 * tests, so a change to it also changes the two committed XML fixtures. The reader wraps a
 * document in a node named specific_data, and the tests therefore step down to its first child
 * before they look at the document's root.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/graphics/graphic_attributes.h"
#include "base/io/path.h"
#include "base/io/xml_parser.h"
#include "base/system/alloc.h"
#include "base/text/error.h"
#include "base/tree/data_tree.h"
#include "tests/base/tree/data_tree_support.h"
#include "tests/support/fixtures.h"
#include "tests/support/scratch_folder.h"

using namespace dt_test;

namespace {

class XmlDataTree : public data_tree_test {};

// Paths are given relative to the xml folder of the fixtures.
std::string fixture(const char* name) { return ostrel_test::fixture_file(std::string("xml/") + name); }

// True when xmllint is missing (the check is then skipped) or accepts the
// file as well-formed.
bool well_formed(const std::string& file) {
    // The static is set on the first call only, so the shell looks for xmllint once per test run,
    // however many files are checked.
    static const bool have_xmllint = std::system("command -v xmllint >/dev/null 2>&1") == 0;
    if (!have_xmllint) return true;
    // The single quotes keep a path with spaces as one argument. xmllint ends with 0 when the file
    // parses, and its messages are thrown away because the caller only needs yes or no.
    return std::system(("xmllint --noout '" + file + "' 2>/dev/null").c_str()) == 0;
}

// Returns the typed form as UTF-8 strings, one for each list entry. An entry may itself hold
// several lines of text, because closing tags are joined to the entry after them.
std::vector<std::string> typed_lines(kel_data_tree* tree) {
    kel_owned<kel_list> lines = kel_make<kel_list>(false);
    kel_owned<kel_error> error = kel_make<kel_error>();
    std::vector<std::string> out;
    // A failed write puts a marker first and still copies the lines that were made, so a
    // comparison fails and shows how far the writer got.
    if (!tree->write_xml_typed_lines(lines.get(), error.get())) out.push_back("<failed>");
    for (kel_string* line : kel_list_view<kel_string>(lines.get())) {
        out.push_back(utf8_of(line));
        // The strings are discarded here one by one, after their text has been copied into out.
        // Leaving this out would leak them, since the list was made with false and the loop is
        // what releases its entries.
        kel_object::discard(line);
    }
    return out;
}

// Works like typed_lines, with the same failure marker and the same release of each string, but
// runs the attribute form.
std::vector<std::string> attribute_lines(kel_data_tree* tree) {
    kel_owned<kel_list> lines = kel_make<kel_list>(false);
    kel_owned<kel_error> error = kel_make<kel_error>();
    std::vector<std::string> out;
    if (!tree->write_xml_element(lines.get(), error.get())) out.push_back("<failed>");
    for (kel_string* line : kel_list_view<kel_string>(lines.get())) {
        out.push_back(utf8_of(line));
        kel_object::discard(line);
    }
    return out;
}

// The length goes along with the pointer, so the end of the text is set by its size and not by a
// NUL. The result is owned by the tree_ptr and is null when reading fails.
tree_ptr read_xml_text(const std::string& text, kel_error* error) {
    return tree_ptr(kel_data_tree_read_xml_memory(text.data(), static_cast<std::uint32_t>(text.size()), error));
}

// The value of an XML attribute kept by the reader, "<none>" when absent.
std::string attribute(kel_data_tree* element, const char* name) {
    kel_data_tree* attributes = element ? element->get_xmltag() : nullptr;
    kel_data_tree* a = attributes ? attributes->find_child_named(name) : nullptr;
    return a ? utf8_of(a->get_string()) : "<none>";
}

// A tree with every kind of value the forms treat apart, awkward names and
// texts that need escaping.
tree_ptr sample_tree() {
    tree_ptr root = node("params");
    root->set_list_type(kel_dt_untyped_list);
    // The 3 is not a length: "keep" is set below with the same 3 and reads back with all four
    // letters.
    EXPECT_TRUE(root->set_child_text("charset", "win", 3));
    // One text with an ampersand, double quotes, angle brackets, a backslash, a line break and a
    // tab. The backslash stands right before an n on purpose: once escaped, C:\new must not be
    // mistaken for a line break.
    EXPECT_TRUE(root->set_child_string("title", utf8_text("Fish & \"chips\" <cheap> C:\\new\nline2\ttab").get()));
    EXPECT_TRUE(root->set_child_integer("count", 42));
    EXPECT_TRUE(root->set_child_double("ratio", 0.000123456));
    EXPECT_TRUE(root->set_child_boolean("shown", 1));
    EXPECT_TRUE(root->set_child_boolean("hidden", 0));
    EXPECT_TRUE(root->set_child_character("letter", 'x'));
    // An XML name may not begin with a digit or hold a space, so this name has to be mapped before
    // it can be written.
    EXPECT_TRUE(root->set_child_integer("2nd value", 7));
    EXPECT_TRUE(root->set_child_integer("x:y", 1));
    EXPECT_TRUE(root->set_child_text("_xa", "keep", 3));
    // Name and value are single bytes of code page 1252, where E9 is é. The XML read back gives
    // the value in UTF-8, as the two bytes C3 A9.
    EXPECT_TRUE(root->set_child_text("r\xe9gion", "\xe9t\xe9", 3));
    EXPECT_TRUE(root->set_child_vector("origin", kel_vector(1, 2, 0)));
    kel_gfill_color fill;
    fill.set_color(kel_color_pool_get_rgb(255, 0, 0));
    EXPECT_TRUE(add(root.get(), "fill")->set_fill_color(&fill));
    kel_gstroke_color stroke;
    stroke.set_color(kel_color_pool_get_rgb(0, 0x80, 0xFF));
    EXPECT_TRUE(add(root.get(), "outline")->set_stroke_color(&stroke));
    kel_path folder;
    EXPECT_TRUE(folder.set_native_text("/home/ann/maps"));
    EXPECT_TRUE(root->set_child_path("folder", &folder));

    kel_data_tree* names = add(root.get(), "names");
    names->set_list_type(kel_dt_string_list);
    // Entries named "?" have no name of their own. The typed form writes them as item elements,
    // the attribute form as item1, item2 and so on.
    EXPECT_TRUE(add(names, "?")->set_string(utf8_text("alpha").get()));
    EXPECT_TRUE(add(names, "?")->set_string(utf8_text("beta & gamma").get()));

    kel_data_tree* layers = add(root.get(), "layers");
    layers->set_list_type(kel_dt_untyped_list);
    // This list mixes a named child with an unnamed one, which shows how unnamed entries are
    // numbered when they are not alone.
    kel_data_tree* first = add(layers, "?");
    first->set_list_type(kel_dt_untyped_list);
    EXPECT_TRUE(first->set_child_integer("id", 1));
    EXPECT_TRUE(add(first, "?")->set_string(utf8_text("a").get()));
    kel_data_tree* second = add(layers, "?");
    second->set_list_type(kel_dt_integer_list);
    add(second, "?")->set_integer(3);
    add(second, "?")->set_integer(4);

    add(root.get(), "count")->set_integer(43);  // a second child of that name
    return root;
}

// A line of the text form read back: level, name, type and the value with
// its escapes undone.
struct flat_node {
    int depth;
    std::string name, type, value;
    // Comparing all four fields lets whole vectors be checked with one EXPECT_EQ; the stream
    // operator below makes a mismatch readable in the test's output.
    bool operator==(const flat_node&) const = default;
};

std::ostream& operator<<(std::ostream& os, const flat_node& n) {
    return os << n.depth << " " << n.name << " " << n.type << " [" << n.value << "]";
}

// Reads the text once from left to right and takes an escape as a pair. In C:\\new the two
// backslashes are used up together and give one, so the n after them stays a letter; replacing \n
// first would turn it into a line break. A backslash before another character, or at the very end,
// is kept as it is.
std::string unescaped(const std::string& stored) {
    std::string out;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        if (stored[i] == '\\' && i + 1 < stored.size() && (stored[i + 1] == 'n' || stored[i + 1] == '\\')) {
            out += stored[i + 1] == 'n' ? '\n' : '\\';
            ++i;
        } else {
            out += stored[i];
        }
    }
    return out;
}

// Cuts each line of the text form by position. For 1 count integer "42" the level ends at 1, the
// name runs from 2 to 7, the type from 8 to 15, and the opening quote is at 16.
std::vector<flat_node> flat_lines(kel_data_tree* tree) {
    std::vector<flat_node> out;
    for (const std::string& line : lines_of(tree)) {
        const std::size_t level_end = line.find(' ');
        const int level = std::stoi(line.substr(0, level_end));
        // Skips the run of spaces after the level, however long it is.
        std::size_t p = line.find_first_not_of(' ', level_end);
        // The name ends at the next space, so this only works while names in the text form hold no
        // spaces.
        const std::size_t name_end = line.find(' ', p);
        std::string name = line.substr(p, name_end - p);
        const std::size_t type_end = line.find(' ', name_end + 1);
        const std::string type = line.substr(name_end + 1, type_end - name_end - 1);
        const std::size_t open = line.find('"', type_end);
        // The value runs from the first quote to the one that ends the line, so quotes inside it
        // are kept. In the example the size is 20, and 20 - 16 - 2 leaves the two characters of
        // 42.
        const std::string value = line.substr(open + 1, line.size() - open - 2);
        // Unnamed nodes are called item here because that is the element name the typed form gives
        // them; without this the two lists would differ at each list entry.
        out.push_back({level, name == "?" ? "item" : name, type, unescaped(value)});
    }
    return out;
}

// Visits a node before its children, the order in which the text form lists them, so both vectors
// line up. Children are counted from 1. The depth is passed down and not taken from the node,
// whose own level is one higher because of the wrapper.
void flatten_read_back(kel_data_tree* element, int depth, std::vector<flat_node>& out) {
    out.push_back({depth, utf8_of(element->name), attribute(element, "type"), attribute(element, "value")});
    for (std::uint32_t i = 1; i <= element->child_count(); ++i) flatten_read_back(element->child_at(i), depth + 1, out);
}

}  // namespace

TEST_F(XmlDataTree, SmallestTreeInBothForms) {
    tree_ptr root = node("root");
    root->set_list_type(kel_dt_untyped_list);
    ASSERT_TRUE(root->set_child_integer("n", 5));
    // The root has children and so needs an opening and a closing line, while the childless n
    // closes itself.
    EXPECT_EQ(typed_lines(root.get()), (std::vector<std::string>{"<root type=\"untyped_list\" value=\"\">",
                                                                 " <n type=\"integer\" value=\"5\"/>", "</root>"}));
    EXPECT_EQ(attribute_lines(root.get()), (std::vector<std::string>{"<root n=\"5\" />"}));
    // Characters outside code page 1252 come through in both forms.
    tree_ptr greek = node("greek");
    greek->set_list_type(kel_dt_string_list);
    ASSERT_TRUE(greek->set_child_string("alpha", utf8_text("\xce\xb1").get()));
    // Entry 1 is the child's line, after the opening line of the list. CE B1 is the UTF-8 form of
    // alpha.
    EXPECT_EQ(typed_lines(greek.get())[1], " <alpha type=\"string\" value=\"\xce\xb1\"/>");
    EXPECT_EQ(attribute_lines(greek.get())[0], "<greek alpha=\"\xce\xb1\" />");

    scratch_folder folder;
    kel_path path;
    ASSERT_TRUE(path.set_native_text(folder.file("params_tqweb.xml").c_str()));
    kel_owned<kel_error> error = kel_make<kel_error>();
    ASSERT_TRUE(root->write_xml_file(&path, error.get()));
    // The attribute form's file starts with an XML declaration and the typed form's file does not.
    // Without one, XML is taken as UTF-8, so both can be read alike.
    EXPECT_EQ(read_bytes(folder.file("params_tqweb.xml")),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root n=\"5\" />\n");
    EXPECT_TRUE(well_formed(folder.file("params_tqweb.xml")));
    ASSERT_TRUE(path.set_native_text(folder.file("params_tq.xml").c_str()));
    ASSERT_TRUE(root->write_xml_typed_file(&path, error.get()));
    EXPECT_EQ(read_bytes(folder.file("params_tq.xml")),
              "<root type=\"untyped_list\" value=\"\">\n <n type=\"integer\" value=\"5\"/>\n</root>\n");
    EXPECT_TRUE(well_formed(folder.file("params_tq.xml")));
    EXPECT_FALSE(error->has_error) << report(error.get());
}

TEST_F(XmlDataTree, ClosingLinesComeFirstDeepestFirst) {
    tree_ptr root = node("root");
    root->set_list_type(kel_dt_untyped_list);
    kel_data_tree* a = add(root.get(), "a");
    a->set_list_type(kel_dt_untyped_list);
    kel_data_tree* b = add(a, "b");
    b->set_list_type(kel_dt_double_list);
    add(b, "?")->set_double(1.5);
    ASSERT_TRUE(root->set_child_integer("z", 1));
    // The closing tags of finished elements wait until the next node is written and then lead its
    // entry. Going from the item at level 3 to z at level 1 closes b and then a, which puts three
    // lines of text into one entry. What is still open at the end gets an entry of its own, here
    // the root's.
    EXPECT_EQ(typed_lines(root.get()), (std::vector<std::string>{
                                           "<root type=\"untyped_list\" value=\"\">",
                                           " <a type=\"untyped_list\" value=\"\">",
                                           "  <b type=\"double_list\" value=\"\">",
                                           "   <item type=\"double\" value=\"1.5\"/>",
                                           "  </b>\n </a>\n <z type=\"integer\" value=\"1\"/>",
                                           "</root>",
                                       }));
    // A subtree keeps its own levels.
    add(a, "c")->set_integer(2);
    // Written on its own, a still starts with one space, because the indent follows its level in
    // the whole tree. Now c comes after b at the same level, so only b is closed in front of it,
    // and the closing tag of a ends the output.
    EXPECT_EQ(typed_lines(a), (std::vector<std::string>{
                                  " <a type=\"untyped_list\" value=\"\">",
                                  "  <b type=\"double_list\" value=\"\">",
                                  "   <item type=\"double\" value=\"1.5\"/>",
                                  "  </b>\n  <c type=\"integer\" value=\"2\"/>",
                                  " </a>",
                              }));
}

// The sample tree against committed files; both are well-formed and read
// back into the same structure.
TEST_F(XmlDataTree, SampleTreeFilesAreWellFormedAndReadBack) {
    tree_ptr tree = sample_tree();
    scratch_folder folder;
    kel_path path;
    kel_owned<kel_error> error = kel_make<kel_error>();

    ASSERT_TRUE(path.set_native_text(folder.file("params_tq.xml").c_str()));
    ASSERT_TRUE(tree->write_xml_typed_file(&path, error.get()));
    const std::string typed = read_bytes(folder.file("params_tq.xml"));
    // The comparison is byte for byte, so indentation, attribute order and line ends count too.
    EXPECT_EQ(typed, read_bytes(fixture("params_tq_expected.xml")));
    EXPECT_TRUE(well_formed(folder.file("params_tq.xml")));
    EXPECT_TRUE(well_formed(fixture("params_tq_expected.xml")));

    ASSERT_TRUE(path.set_native_text(folder.file("params_tqweb.xml").c_str()));
    ASSERT_TRUE(tree->write_xml_file(&path, error.get()));
    const std::string attributes = read_bytes(folder.file("params_tqweb.xml"));
    EXPECT_EQ(attributes, read_bytes(fixture("params_tqweb_expected.xml")));
    EXPECT_TRUE(well_formed(folder.file("params_tqweb.xml")));
    EXPECT_TRUE(well_formed(fixture("params_tqweb_expected.xml")));
    EXPECT_FALSE(error->has_error) << report(error.get());

    // The typed form reads back line for line: names (mapped ones too),
    // types and values.
    tree_ptr back = read_xml_text(typed, error.get());
    ASSERT_TRUE(back);
    EXPECT_EQ(utf8_of(back->name), "specific_data");
    ASSERT_EQ(back->child_count(), 1u);
    std::vector<flat_node> read;
    // Starts below the wrapper with depth 0, the level the text form gives to the root of the
    // written tree.
    flatten_read_back(back->child_at(1), 0, read);
    EXPECT_EQ(read, flat_lines(tree.get()));

    // The attribute form: scalar children as attributes, list children
    // nested, list entries numbered, mapped names undone.
    back = read_xml_text(attributes, error.get());
    ASSERT_TRUE(back);
    ASSERT_EQ(back->child_count(), 1u);
    kel_data_tree* params = back->child_at(1);
    EXPECT_EQ(utf8_of(params->name), "params");
    // Double quotes come back as single ones in this form. The backslash and the line break come
    // back still escaped, as two backslashes and as a backslash with an n, while the tab is a real
    // one.
    EXPECT_EQ(attribute(params, "title"), "Fish & 'chips' <cheap> C:\\\\new\\nline2\ttab");
    // The tree holds two children named count, with 42 and 43. An XML element may carry an
    // attribute name only once, and the value found is that of the first.
    EXPECT_EQ(attribute(params, "count"), "42");
    EXPECT_EQ(attribute(params, "ratio"), "0.000123456");
    EXPECT_EQ(attribute(params, "shown"), "Y");
    EXPECT_EQ(attribute(params, "hidden"), "N");
    EXPECT_EQ(attribute(params, "letter"), "x");
    // Set as "2nd value": the leading digit is there again, but the space has become an
    // underscore.
    EXPECT_EQ(attribute(params, "2nd_value"), "7");
    EXPECT_EQ(attribute(params, "x:y"), "1");
    EXPECT_EQ(attribute(params, "_xa"), "keep");
    EXPECT_EQ(attribute(params, "r\xe9gion"), "\xc3\xa9t\xc3\xa9");
    // The vector has no attribute in this form, and the child count below shows that it is not
    // nested as an element either.
    EXPECT_EQ(attribute(params, "origin"), "<none>");
    EXPECT_EQ(attribute(params, "fill"), "FF0000");
    EXPECT_EQ(attribute(params, "outline"), "0080FF");
    EXPECT_EQ(attribute(params, "folder"), "/home/ann/maps");
    // Only the two lists, names and layers, become nested elements.
    ASSERT_EQ(params->child_count(), 2u);
    kel_data_tree* names = params->child_at(1);
    EXPECT_EQ(utf8_of(names->name), "names");
    EXPECT_EQ(attribute(names, "item1"), "alpha");
    EXPECT_EQ(attribute(names, "item2"), "beta & gamma");
    kel_data_tree* layers = params->child_at(2);
    ASSERT_EQ(layers->child_count(), 2u);
    EXPECT_EQ(utf8_of(layers->child_at(1)->name), "item");
    EXPECT_EQ(attribute(layers->child_at(1), "id"), "1");
    // The number is the entry's position among all children, not among the unnamed ones: id comes
    // first, so the unnamed string is item2.
    EXPECT_EQ(attribute(layers->child_at(1), "item2"), "a");
    EXPECT_EQ(attribute(layers->child_at(2), "item2"), "4");
    EXPECT_FALSE(error->has_error) << report(error.get());
}

TEST_F(XmlDataTree, ReadingXml) {
    kel_owned<kel_error> error = kel_make<kel_error>();
    // The declaration and the comment must leave no nodes behind. The second attribute uses single
    // quotes and an entity, which has to come back as a plain ampersand.
    tree_ptr tree = read_xml_text("<?xml version=\"1.0\"?>\n<!-- note -->\n<request id=\"7\" kind='open &amp; show'/>",
                                  error.get());
    ASSERT_TRUE(tree);
    EXPECT_EQ(utf8_of(tree->name), "specific_data");
    EXPECT_TRUE(tree->is_type(kel_dt_untyped_list));
    EXPECT_EQ(tree->level, 0);
    ASSERT_EQ(tree->child_count(), 1u);
    kel_data_tree* request = tree->child_at(1);
    EXPECT_TRUE(request->is_type(kel_dt_xmltag));
    EXPECT_EQ(utf8_of(request->name), "request");
    ASSERT_NE(request->get_xmltag(), nullptr);
    EXPECT_TRUE(request->get_xmltag()->is_type(kel_dt_string_list));
    EXPECT_EQ(request->get_xmltag()->child_count(), 2u);
    EXPECT_EQ(attribute(request, "id"), "7");
    EXPECT_EQ(attribute(request, "kind"), "open & show");
    EXPECT_EQ(request->child_count(), 0u);

    // Texts become "?" strings; one-letter elements are named "?".
    tree = read_xml_text("<doc>\n  <a x=\"1\">some &lt;text&gt; &#233;&#x263A;</a>\n  <bb/>\n</doc>", error.get());
    ASSERT_TRUE(tree);
    kel_data_tree* doc = tree->child_at(1);
    ASSERT_EQ(doc->child_count(), 2u);
    kel_data_tree* a = doc->child_at(1);
    EXPECT_EQ(utf8_of(a->name), "?");
    EXPECT_TRUE(a->is_type(kel_dt_xmltag));
    ASSERT_EQ(a->child_count(), 1u);
    EXPECT_EQ(utf8_of(a->child_at(1)->name), "?");
    EXPECT_TRUE(a->child_at(1)->is_type(kel_dt_string));
    EXPECT_EQ(utf8_of(a->child_at(1)->get_string()), "some <text> \xc3\xa9\xe2\x98\xba");
    EXPECT_EQ(utf8_of(doc->child_at(2)->name), "bb");
    EXPECT_FALSE(error->has_error) << report(error.get());

    // An unclosed element fails the reading.
    EXPECT_EQ(read_xml_text("<doc><a></doc>", error.get()), nullptr);
    EXPECT_EQ(report(error.get()), "err_xml_end\ndtt_err_load\n--\n");

    // Crossed pairs read without running away.
    kel_owned<kel_error> crossed = kel_make<kel_error>();
    tree = read_xml_text("<aa><bb></aa></bb>", crossed.get());
    ASSERT_TRUE(tree);
    EXPECT_EQ(tree->child_count(), 1u);
}

// As deep as the reader goes: every node, element attributes included,
// one level below its parent and linked to it.
TEST_F(XmlDataTree, DeepDocumentsKeepTheirLevelsAndParents) {
    constexpr int depth = 1000;
    std::string text;
    for (int d = 0; d < depth; ++d) text += "<level n=\"" + std::to_string(d) + "\">";
    // Three siblings at the very bottom, so that levels and parents are also checked for nodes
    // that follow another one there.
    text += "<leaf a=\"1\"/><leaf a=\"2\"/>text";
    for (int d = 0; d < depth; ++d) text += "</level>";
    kel_owned<kel_error> error = kel_make<kel_error>();
    tree_ptr tree = read_xml_text(text, error.get());
    ASSERT_TRUE(tree) << report(error.get());
    // The lambda calls itself through its std::function name. It returns an int, so it can only
    // use EXPECT checks; the ASSERT macros need a function that returns void.
    const std::function<int(const kel_data_tree*)> check = [&](const kel_data_tree* node) {
        int deepest = node->level;
        if (const kel_data_tree* attributes = node->get_xmltag()) {
            EXPECT_EQ(attributes->level, node->level + 1);
            // The attribute tree points to its element as parent although the element does not
            // count it as a child, so it is checked apart from the loop below.
            EXPECT_EQ(attributes->parent, node);
            for (std::uint32_t i = 1; i <= attributes->child_count(); ++i)
                EXPECT_EQ(attributes->child_at(i)->level, node->level + 2);
        }
        for (std::uint32_t i = 1; i <= node->child_count(); ++i) {
            const kel_data_tree* child = node->child_at(i);
            EXPECT_EQ(child->parent, node);
            EXPECT_EQ(child->level, node->level + 1);
            // Only children count towards the deepest level; the attribute entries lie two below
            // their element and are left out of the result.
            deepest = std::max(deepest, check(child));
        }
        return deepest;
    };
    // The wrapper is at level 0 and the 1000 nested elements at 1 to 1000, so the leaves and the
    // text are at 1001.
    EXPECT_EQ(check(tree.get()), depth + 1);

    // One element taken on its own starts at level 0.
    kel_owned<kel_xml> xml = kel_make<kel_xml>();
    xml->set_text(kel_create<kel_string>(text.c_str(), kel_charset_unicode));
    ASSERT_TRUE(xml->parse());
    // Item 1 is the outermost element, so item 2 is the one with n="1". Taken as level 0, it
    // leaves 999 nested elements at 0 to 998 and the leaves at 999, which is depth - 1.
    std::uint32_t index = 2;
    tree_ptr inner(kel_data_tree_from_xml_item(xml.get(), index));
    ASSERT_TRUE(inner);
    EXPECT_EQ(inner->level, 0);
    EXPECT_EQ(check(inner.get()), depth - 1);
}

TEST_F(XmlDataTree, FromXmlItemWalksOneElement) {
    kel_owned<kel_xml> xml = kel_make<kel_xml>();
    // The parser numbers the items from 1: the start of aa, then bb, the text t, the end of aa,
    // and cc as item 5. Indexes 0 and 6 lie just outside and must give null.
    xml->set_text(kel_create<kel_string>("<aa><bb/>t</aa><cc/>", kel_charset_unicode));
    ASSERT_TRUE(xml->parse());
    std::uint32_t index = 0;
    EXPECT_EQ(kel_data_tree_from_xml_item(xml.get(), index), nullptr);
    index = 1;
    tree_ptr first(kel_data_tree_from_xml_item(xml.get(), index));
    ASSERT_TRUE(first);
    // The index is passed by reference and moved along, so a caller goes on with the next sibling
    // at index + 1.
    EXPECT_EQ(index, 4u);  // on the end tag
    EXPECT_EQ(first->child_count(), 2u);
    index = 5;
    tree_ptr last(kel_data_tree_from_xml_item(xml.get(), index));
    ASSERT_TRUE(last);
    EXPECT_EQ(utf8_of(last->name), "cc");
    index = 6;
    EXPECT_EQ(kel_data_tree_from_xml_item(xml.get(), index), nullptr);
}

TEST_F(XmlDataTree, MemoryFormIsTheWinFileWithANul) {
    tree_ptr tree = sample_tree();
    scratch_folder folder;
    kel_path path;
    ASSERT_TRUE(path.set_native_text(folder.file("doc.tq").c_str()));
    kel_owned<kel_error> error = kel_make<kel_error>();
    ASSERT_TRUE(tree->write_file(&path, error.get(), kel_charset_win));
    const std::string file = read_bytes(folder.file("doc.tq"));

    unsigned char* buffer = nullptr;
    // Starts at -1 so that a writer that leaves the length unset is noticed.
    std::int32_t length = -1;
    ASSERT_TRUE(tree->write_memory(&buffer, &length, error.get()));
    ASSERT_NE(buffer, nullptr);
    // The length does not count the closing NUL, which is checked separately at buffer[length].
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), static_cast<std::size_t>(length)), file);
    EXPECT_EQ(buffer[length], 0);
    EXPECT_NE(file.find("\r\n"), std::string::npos);

    // Read back whole, and without its NUL.
    tree_ptr back(kel_data_tree_read_memory(buffer, static_cast<std::uint32_t>(length), error.get()));
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->equals(tree.get()));
    // The caller owns the buffer and releases it with free, not with delete.
    std::free(buffer);
    EXPECT_FALSE(error->has_error) << report(error.get());

    EXPECT_EQ(kel_data_tree_read_memory(nullptr, 0, error.get()), nullptr);
    // Expects this one message alone, which holds only because the list was still empty when
    // checked above.
    EXPECT_EQ(report(error.get()), "error_read\n--\n");
}

TEST_F(XmlDataTree, WritersReportFailures) {
    tree_ptr tree = sample_tree();
    kel_path path;
    ASSERT_TRUE(path.set_native_text("/nonexistent-folder/params_tq.xml"));
    kel_owned<kel_error> error = kel_make<kel_error>();
    EXPECT_FALSE(tree->write_xml_typed_file(&path, error.get()));
    EXPECT_FALSE(tree->write_xml_file(&path, error.get()));
    // The first 16 characters are the key, a space and the opening quote; the path that follows is
    // not compared.
    EXPECT_EQ(report(error.get()).substr(0, 16), "err_open_write '");

    // Failed allocations give false, never a crash or a leak.
    for (unsigned long n = 1; n < 3000; n += 7) {
        kel_owned<kel_list> lines = kel_make<kel_list>(false);
        // The results are not checked, because whether a writer gets through depends on n; what
        // counts is that the calls return and that everything can be released.
        bool typed, attributes, memory;
        unsigned char* buffer = nullptr;
        std::int32_t length = 0;
        {
            // The scope covers just the three writers. The list is made before it, and the cleanup
            // runs after it has ended.
            kel_alloc::fail_scope f(n, false);
            // The writers are called without an error list here, so they must cope with null. This
            // one and the next add to the same list.
            typed = tree->write_xml_typed_lines(lines.get(), nullptr);
            attributes = tree->write_xml_element(lines.get(), nullptr);
            memory = tree->write_memory(&buffer, &length, nullptr);
        }
        (void)typed;
        (void)attributes;
        (void)memory;
        // A writer that fails halfway may have added lines already, so they are discarded whatever
        // the results were.
        for (kel_string* line : kel_list_view<kel_string>(lines.get())) kel_object::discard(line);
        // The buffer starts as null and free accepts null, so no check is needed when nothing was
        // handed out.
        std::free(buffer);
    }
}

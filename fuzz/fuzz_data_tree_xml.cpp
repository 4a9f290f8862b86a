// Reads arbitrary bytes as an XML text into a data tree, writes the tree in
// both XML forms and reads each back: whatever the input, the written
// forms must parse with every tag paired.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/text/charset_tables.h"
#include "base/text/error.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"

namespace {

// Empties the list as it goes: each string is discarded once its text is copied. Lines "a" and "b"
// give "a\nb\n".
std::string joined(kel_list* lines) {
    std::string out;
    for (kel_string* s : kel_list_view<kel_string>(lines)) {
        out += s->get_utf8();
        out += '\n';
        kel_object::discard(s);
    }
    // Drops the pointers to the discarded strings, so that the same list can take the second form.
    lines->remove_all();
    return out;
}

// Only the parse is tested; the tree read back is not compared with the one written.
void must_read_back(const std::string& text) {
    auto error = kel_make<kel_error>();
    kel_data_tree* back =
        kel_data_tree_read_xml_memory(text.data(), static_cast<std::uint32_t>(text.size()), error.get());
    if (!back) std::abort();
    kel_object::discard(back);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!kel_create_charset_tables() || !kel_create_string_pool() || !kel_color_pool_init() ||
        !kel_data_tree_init_types())
        std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto error = kel_make<kel_error>();
    // With a size of 0 the data pointer may be null, so a valid pointer is passed with length 0.
    kel_data_tree* tree = kel_data_tree_read_xml_memory(size ? data : reinterpret_cast<const std::uint8_t*>(""),
                                                        static_cast<std::uint32_t>(size), error.get());
    if (!tree) return 0;
    auto lines = kel_make<kel_list>(false);
    // A refused write is no failure of the run, but lines may already be in the list; joined is
    // then called only to free them.
    if (tree->write_xml_typed_lines(lines.get(), nullptr))
        must_read_back(joined(lines.get()));
    else
        joined(lines.get());
    // This form is given its XML declaration here, whereas the typed lines are parsed just as
    // written.
    if (tree->write_xml_element(lines.get(), nullptr))
        must_read_back("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + joined(lines.get()));
    else
        joined(lines.get());
    // The tree is a raw pointer and is released by hand, after both forms have been written from
    // it.
    kel_object::discard(tree);
    return 0;
}

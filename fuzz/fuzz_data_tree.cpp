// The data tree's line reader on arbitrary bytes: the lines are read as a
// file would be, the tree is built with its value pass, and a tree that
// loads is written again, cloned and compared. What a loaded tree writes
// must read back and write the same lines.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/io/ascii_rw.h"
#include "base/text/charset_tables.h"
#include "base/text/error.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"

namespace {

// The chain stops at the first table that cannot be built, and the caller then aborts.
bool set_up() {
    return kel_create_charset_tables() && kel_create_string_pool() && kel_color_pool_init() &&
           kel_data_tree_init_types();
}

// The caller owns the list handed back; null means that the reader could not be made or opened, or
// the list not created.
kel_list* lines_of(const std::uint8_t* data, std::size_t size) {
    kel_owned<kel_ascii_rw> reader = kel_make<kel_ascii_rw>();
    if (!reader || !reader->open_read_memory(data, static_cast<std::uint32_t>(size))) return nullptr;
    kel_list* lines = kel_create<kel_list>(false);
    if (!lines) return nullptr;
    // Reading ends at the first null. A line the list does not take is discarded at once, since
    // nothing else holds it.
    while (kel_string* line = reader->read_long_line())
        if (!lines->append(line)) kel_object::discard(line);
    reader->close();
    return lines;
}

// The strings go before the list, which is the only way to reach them.
void free_lines(kel_list* lines) {
    kel_discard_items<kel_string>(lines);
    kel_object::discard(lines);
}

// The counts are compared first because the loop tests only x: with equal counts, y cannot run out
// before it.
bool same_lines(kel_list* a, kel_list* b) {
    if (a->count() != b->count()) return false;
    for (kel_list_node *x = a->first_node(), *y = b->first_node(); x; x = a->next_node(x), y = b->next_node(y)) {
        auto* s = kel_list_item<kel_string>(x);
        auto* t = kel_list_item<kel_string>(y);
        // Equal lengths are settled before memcmp, so it never reads past the shorter string; 3
        // code units compare as 12 bytes.
        if (s->length() != t->length() ||
            std::memcmp(s->code_units(), t->code_units(), s->length() * sizeof(std::uint32_t)) != 0)
            return false;
    }
    return true;
}

// The brackets make empty lines and trailing blanks visible in the log.
void print_lines(const char* title, kel_list* lines) {
    std::fprintf(stderr, "%s\n", title);
    for (kel_string* line : kel_list_view<kel_string>(lines)) std::fprintf(stderr, "  [%s]\n", line->get_utf8());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built with the first input and kept for all later ones.
    static const bool ready = set_up();
    if (!ready) std::abort();
    // An input of exactly 1000000 bytes still runs; the bound also keeps the cast to 32 bits in
    // lines_of lossless.
    if (size > 1000000) return 0;

    kel_list* lines = lines_of(data, size);
    if (!lines) return 0;
    kel_owned<kel_error> error = kel_make<kel_error>();
    kel_owned<kel_data_tree> tree(kel_data_tree_parse_lines(lines, error.get(), true));
    kel_object::discard(lines);
    // Refused input is an ordinary end. Once a tree exists, a failed write, clone or comparison
    // aborts.
    if (!tree) return 0;

    kel_list* first = kel_create<kel_list>(false);
    if (!tree->write_lines(first, error.get())) std::abort();
    kel_owned<kel_data_tree> copy(tree->clone());
    if (!copy) std::abort();
    kel_list* second = kel_create<kel_list>(false);
    if (!copy->write_lines(second, error.get())) std::abort();
    if (!same_lines(first, second)) {
        print_lines("written from the tree:", first);
        print_lines("written from its clone:", second);
        std::abort();
    }
    free_lines(first);
    free_lines(second);

    kel_owned<kel_data_tree> target = kel_make<kel_data_tree>();
    if (!target->assign_clone(copy.get())) std::abort();
    // Conversion comes last, after the clone has been compared and assigned from, so it cannot
    // disturb those checks; its result is not compared with anything.
    copy->convert_charsets(kel_charset_unicode, kel_charset_win);
    return 0;
}

// The data source description loaded from arbitrary tree text: the bytes
// are read as a tree and loaded into a description; what the description
// saves must load again into the same settings (saved a second time, the
// two trees are equal). Trees whose own text form does not read back as
// the same tree are the data tree's business and are passed over.
#include <cstdint>
#include <cstdlib>

#include "base/graphics/color.h"
#include "base/text/charset_tables.h"
#include "base/text/error.h"
#include "base/text/intern.h"
#include "base/tree/data_tree.h"
#include "data/sources/data_import.h"

namespace {

bool set_up() {
    return kel_create_charset_tables() && kel_create_string_pool() && kel_color_pool_init() &&
           kel_data_tree_init_types();
}

kel_data_tree* through_memory(kel_data_tree* tree, kel_error* error) {
    unsigned char* buffer = nullptr;
    std::int32_t length = 0;
    kel_data_tree* back = nullptr;
    if (tree->write_memory(&buffer, &length, error))
        back = kel_data_tree_read_memory(buffer, static_cast<std::uint32_t>(length), error);
    std::free(buffer);
    return back;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const bool ready = set_up();
    if (!ready) std::abort();
    kel_owned<kel_error> error = kel_make<kel_error>();
    kel_owned<kel_data_tree> tree(kel_data_tree_read_memory(data, static_cast<std::uint32_t>(size), error.get()));
    if (!tree) return 0;
    kel_owned<kel_data_import> first = kel_make<kel_data_import>();
    first->from_tree(tree.get());
    kel_owned<kel_data_tree> saved(first->to_tree());
    if (!saved) return 0;
    kel_owned<kel_data_tree> read_back(through_memory(saved.get(), error.get()));
    if (!read_back || !read_back->equals(saved.get())) return 0;
    kel_owned<kel_data_import> second = kel_make<kel_data_import>();
    second->from_tree(read_back.get());
    kel_owned<kel_data_tree> saved_again(second->to_tree());
    if (!saved_again || !saved_again->equals(saved.get())) std::abort();
    return 0;
}

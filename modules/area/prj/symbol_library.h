// The symbol library as the symbol representations read it: the pictures
// of the library folder ("symbols" in the user folder) and the names that
// refer to them from a document.
//
// Listing. Every entry of the folder (files and folders alike, as the
// library's chooser shows them), in the library's name order
// (widgets/symbols/symbol_rules.h), so that "the first picture" and "the
// n-th picture" mean the same to the modules and to their panels. A folder
// that is missing or cannot be read lists nothing.
//
// Names. A document names a picture by its file name inside the folder;
// a name holding separators is cut to its last component, so that no
// document reaches a file outside the library.
//
// Headless; a listing belongs to one thread at a time.
#pragma once

#include <cstdint>

#include "base/io/path.h"
#include "base/system/object.h"

class kel_string;
class kel_table;

class tq_symbol_listing {
public:
    tq_symbol_listing() = default;
    ~tq_symbol_listing();
    tq_symbol_listing(const tq_symbol_listing&) = delete;
    tq_symbol_listing& operator=(const tq_symbol_listing&) = delete;

    // Lists the folder again (see the top of this file); null or an
    // unreadable folder leaves the listing empty. False when the sorting
    // ran out of memory (the entries then stay in the folder's order).
    bool list(kel_path* folder);
    // Drops the entries.
    void clear();
    std::uint32_t count() const;
    // The entry at a 1-based position; null beyond the listing.
    const kel_path* at(std::uint32_t position) const;

private:
    kel_table* table_ = nullptr;
};

// The library folder ("symbols" in the user folder); a new path (caller
// owns), null when there is no user folder.
[[nodiscard]] kel_path* tq_symbol_library_folder();

// A picture name reduced to a file name of the folder: its last component
// ("a/b.png" and "..\b.png" give "b.png"); empty for "." and "..". Null
// when memory runs out.
kel_owned<kel_string> tq_symbol_library_file_name(const kel_string* name);

// The regular file of the folder whose name is the picture name's last
// component, letters compared in any case ("Shop.PNG" finds "shop.png");
// a new path (caller owns), null when there is none or the folder is null.
[[nodiscard]] kel_owned<kel_path> tq_symbol_library_find(kel_path* folder, const kel_string* name);

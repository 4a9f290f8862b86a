/*
 * Finds a file beside a map file that has the same stem and a given extension, whatever the usual
 * letter case. kel_find_companion takes the map's native text, lets kel_find_companion_name test
 * up to three spellings on disk, and wraps the first hit in a new path the caller owns.
 */
#include "mapfiles/import/companion_files.h"

#include <sys/stat.h>

#include <array>
#include <cctype>
#include <cstring>
#include <new>

#include "base/io/path.h"

namespace {

bool is_regular_file(const std::string& name) {
    struct stat s;
    // stat follows symbolic links, so a link to a regular file counts, but a folder does not.
    return ::stat(name.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

// The cast matters because tolower and toupper are undefined for negative char values other than
// EOF.
char lower(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }
char upper(char c) { return static_cast<char>(std::toupper(static_cast<unsigned char>(c))); }

}  // namespace

std::string kel_find_companion_name(const std::string& map_name, const char* extension) {
    if (!extension || !*extension) return {};
    try {
        const std::size_t slash = map_name.rfind('/');
        const std::size_t name_start = slash == std::string::npos ? 0 : slash + 1;
        if (name_start >= map_name.size()) return {};
        // The extension starts at the last dot of the name that is not its
        // first character.
        std::size_t dot = map_name.rfind('.');
        // "/a.b/map" has its last dot in the folder and "/a/.map" at the name's start, so both
        // keep the whole name as stem.
        if (dot == std::string::npos || dot <= name_start) dot = map_name.size();
        const std::string stem = map_name.substr(0, dot);
        const std::string own = map_name.substr(dot);

        const std::size_t n = std::strlen(extension);
        std::array<std::string, 3> spellings{std::string(extension, n), std::string(extension, n),
                                             std::string(extension, n)};
        // Case is copied letter by letter, so lengths must match: "x.Tab" with ".dbf" tries
        // ".Dbf", ".dbf", then ".DBF". Otherwise the extension as given comes first.
        if (own.size() == n)
            for (std::size_t i = 0; i < n; ++i) {
                const unsigned char model = static_cast<unsigned char>(own[i]);
                if (std::isalpha(model))
                    spellings[0][i] = std::isupper(model) ? upper(extension[i]) : lower(extension[i]);
            }
        for (char& c : spellings[1]) c = lower(c);
        for (char& c : spellings[2]) c = upper(c);
        for (std::size_t i = 0; i < spellings.size(); ++i) {
            bool tried = false;
            // Equal spellings are tested on disk once.
            for (std::size_t j = 0; j < i; ++j) tried = tried || spellings[j] == spellings[i];
            if (tried) continue;
            std::string candidate = stem + spellings[i];
            if (is_regular_file(candidate)) return candidate;
        }
    } catch (const std::bad_alloc&) {
    }
    return {};
}

kel_path* kel_find_companion(kel_path* map, const char* extension) {
    if (!map) return nullptr;
    const char* native = map->get_native_text();
    if (!native) return nullptr;
    const std::string found = kel_find_companion_name(native, extension);
    if (found.empty()) return nullptr;
    kel_owned<kel_path> companion = kel_make<kel_path>();
    if (!companion || !companion->set_native_text(found.c_str())) return nullptr;
    return companion.release();
}

// What a drawing test wrote, kept for a look: with OSTREL_KEEP_RENDERS
// naming a folder, the file is copied there under its own name (an existing
// copy replaced); without it, or when the copy fails, nothing happens.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace ostrel_test {

inline void keep_render(const std::string& file) {
    if (const char* folder = std::getenv("OSTREL_KEEP_RENDERS")) {
        std::error_code ignored;
        std::filesystem::copy_file(file, std::filesystem::path(folder) / std::filesystem::path(file).filename(),
                                   std::filesystem::copy_options::overwrite_existing, ignored);
    }
}

}  // namespace ostrel_test

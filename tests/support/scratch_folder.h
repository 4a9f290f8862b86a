// A temporary folder for tests that touch files, removed with its contents.
#pragma once

#include <unistd.h>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

// Makes a uniquely named folder under the system's temporary directory and deletes it with its
// contents on destruction, so the object must outlive every use of the paths it gives out. The two
// free functions move whole files as raw bytes at any path.
class scratch_folder {
public:
    scratch_folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "ostrel-test-XXXXXX").string();
        // mkdtemp fills in the X's in place; on failure path_ stays empty, which callers can test.
        if (mkdtemp(pattern.data())) path_ = pattern;
    }
    ~scratch_folder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    // A copy would remove the folder while the other object still used it.
    scratch_folder(const scratch_folder&) = delete;
    scratch_folder& operator=(const scratch_folder&) = delete;

    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    std::string operator/(const std::string& name) const { return file(name); }

    // Writes a file (its folders made first) and returns its path.
    std::string write(const std::string& name, const std::string& content) const {
        std::filesystem::path p = std::filesystem::path(path_) / name;
        std::filesystem::create_directories(p.parent_path());
        // The temporary stream closes at the end of this statement, so the content is written out
        // before the path is returned.
        std::ofstream(p, std::ios::binary) << content;
        return p.string();
    }

    // Names in the folder, sorted.
    std::string listing() const {
        std::string names;
        std::vector<std::string> all;
        for (auto& entry : std::filesystem::directory_iterator(path_)) all.push_back(entry.path().filename().string());
        // Directory order is unspecified; sorted, files b and a give "a;b;".
        std::sort(all.begin(), all.end());
        for (auto& n : all) names += n + ";";
        return names;
    }

private:
    std::string path_;
};

inline void write_bytes(const std::string& name, const std::string& bytes) {
    std::ofstream out(name, std::ios::binary);
    out << bytes;
}

// A file that does not open reads as an empty string, just as an empty one does.
inline std::string read_bytes(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

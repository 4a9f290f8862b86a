// The file path value of the whole system: a list of components with a
// style, a relative flag and a network (UNC) flag. The text form is built
// on demand in any style and charset.
//
// Styles: 1 classic Mac (":"; an absolute path starts with its volume),
// 2 Windows ("\"; an absolute path starts with a drive "X:" or is a
// network path "\\server\share"), 3 slash ("/"; an absolute path starts
// with "/"), any other value "/" with no leading "/" even when absolute.
// Style 3 with UTF-8 text is the native form of file names here, and the
// style of a new path.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "base/system/alloc.h"
#include "base/system/object.h"

class kel_array;
class kel_date;
class kel_hash_table;
class kel_string;
class kel_table;

class kel_path : public virtual kel_object {
public:
    static constexpr std::int16_t mac_style = 1;
    static constexpr std::int16_t windows_style = 2;
    static constexpr std::int16_t slash_style = 3;
    static constexpr std::uint32_t max_components = 65535;

    // An empty absolute path in the slash style: the root folder.
    kel_path();
    ~kel_path() override;

    // Copies the flags, the style and every component. False when a copy
    // cannot be made (the components copied so far stay).
    [[nodiscard]] bool assign(const kel_path* other);

    // --- text
    // Parses the text in the style. False for a null text, a failed split,
    // or a Windows text that yields no component.
    [[nodiscard]] bool set_string(const kel_string* text, std::int16_t style);
    // The bytes become a string of that charset (no conversion), then
    // set_string.
    [[nodiscard]] bool set_text(const char* text, std::int16_t style, std::int16_t charset);
    [[nodiscard]] bool set_utf8_text(const char* text, std::int16_t style);
    [[nodiscard]] bool set_windows_text(const char* text);
    // A native file name: UTF-8 in the slash style.
    [[nodiscard]] bool set_native_text(const char* text);
    // Rebuilds the cached text (charset 1) in the style and returns it,
    // owned by the path; null when it cannot be created.
    [[nodiscard]] kel_string* build_string(std::int16_t style);
    // The built text as 8-bit text in the charset, owned by the path and
    // valid until the next text request; null when the build failed.
    const char* get_text(std::int16_t style, std::int16_t charset);
    const char* get_windows_text();
    // The text in the Windows style as UTF-8.
    const char* get_utf8_text();
    // The native file name: the slash style in UTF-8.
    const char* get_native_text();
    void set_charset(std::int16_t charset);

    // --- components (1-based)
    std::uint32_t get_component_count() const { return static_cast<std::uint32_t>(components_.size()); }
    kel_string* get_component(std::uint32_t index) const;
    // Takes ownership; on refusal the string is freed and false returned.
    [[nodiscard]] bool append_component_owned(kel_string* component);
    [[nodiscard]] bool append_component(const kel_string* component);
    [[nodiscard]] bool append_component_text(const char* text, std::int16_t charset);
    // Takes ownership; on refusal the string is freed and false returned.
    [[nodiscard]] bool replace_component(kel_string* component, std::uint32_t index);
    [[nodiscard]] bool remove_component(std::uint32_t index);
    // Cuts the last component from its last "." (not a leading one) and
    // appends the extension, which carries its own dot.
    [[nodiscard]] bool replace_extension(const kel_string* extension);
    [[nodiscard]] bool replace_extension_text(const char* extension, std::int16_t charset);
    // Whether the last component ends with the suffix, ignoring case.
    bool name_ends_with(const kel_string* suffix) const;
    bool name_ends_with_text(const char* suffix, std::int16_t charset) const;

    // --- comparison and derivation
    // Same flags, same number of components, equal components (case
    // matters; charsets are converted). The style is not compared.
    bool equals(const kel_path* other) const;
    // A new relative path (caller owns) from this folder to the target;
    // null when it cannot be formed.
    [[nodiscard]] kel_path* relative_path_to(const kel_path* target) const;
    // A new absolute path (caller owns): this folder with the relative
    // path applied; null when it cannot be formed.
    [[nodiscard]] kel_path* resolve(const kel_path* relative_path) const;
    // True when this path is the folder itself or lies inside it.
    bool is_within(const kel_path* folder) const;

    // --- the file system (base/files.cpp); all by the native text
    // False for a path without components; else whether it is a regular
    // file.
    bool is_file();
    bool is_directory();
    // A new table (caller owns, no mutex) of new paths (caller owns) of the
    // entries of this absolute folder, "." and ".." left out. Filter 3 keeps
    // every entry; otherwise bit 1 keeps regular files and bit 0 folders.
    // Null for a relative path, a non-folder or a failed listing.
    [[nodiscard]] kel_table* list_directory(std::uint8_t filter);
    // Relative or empty path: true, nothing done. A regular file is deleted;
    // anything else is removed as a folder (fails unless empty).
    [[nodiscard]] bool remove();
    // Copies this regular file over the destination. Refused when both name
    // the same file.
    [[nodiscard]] bool copy_file_to(kel_path* destination);
    // Seconds since 1970 of the last change, into the date.
    [[nodiscard]] bool get_modification_time(kel_date* date);
    // Sets the access and modification times of a regular file; false for
    // a negative time.
    [[nodiscard]] bool set_modification_time(const kel_date* date);
    [[nodiscard]] bool get_file_size(std::uint64_t* size);
    // False for a relative path or a non-folder.
    [[nodiscard]] bool change_directory();
    [[nodiscard]] bool change_to_parent_directory();
    // Creates this folder and every missing parent; true when it exists.
    [[nodiscard]] bool create_directories();
    // Stores every file of this folder into the archive (a new one when
    // create is true): entry names relative to this folder with "/"
    // separators, deflated, dated with the file's time, no folder entries.
    // With recurse, sub-folders too. At the top level, a name table (keys
    // kel_string) keeps only the files and folders whose name finds a
    // non-null value; files whose names end with one of the excluded
    // suffixes (an array of strings, case ignored) are left out. A file
    // that cannot be read fails the whole operation; the reason goes into
    // *message when given.
    [[nodiscard]] bool zip_to(kel_path* archive, bool create, bool recurse, const kel_hash_table* names,
                              const kel_array* excluded_suffixes, std::string* message = nullptr);
    // Extracts every file of this archive into the folder. An archive with
    // a name that would land outside it (absolute, or with "..") is
    // refused before anything is written.
    [[nodiscard]] bool unzip_to(kel_path* destination, std::string* message = nullptr);

    bool is_relative() const { return relative != 0; }
    bool is_unc() const { return unc != 0; }
    std::int16_t get_style() const { return style; }

    std::uint8_t relative = 0;
    std::uint8_t unc = 0;
    std::int16_t style = slash_style;

private:
    void free_components();
    bool refused(kel_string* component, bool sets_drive);

    std::vector<kel_string*, kel_alloc::allocator<kel_string*>> components_;
    kel_string* cached_text_ = nullptr;
};

// The native file name of a path (get_native_text) as a string of its own,
// for a file call; empty for null or a path whose text cannot be built.
std::string kel_native_of(kel_path* path);

// A new path equal to path; null for null or when memory runs out.
kel_owned<kel_path> kel_path_copy(const kel_path* path);

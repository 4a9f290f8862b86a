/*
 * Keeps a path as an ordered list of owned components plus a relative flag, a unc flag and a
 * style, so text read with one separator can be written with another. The text setters end in
 * set_string, which splits the text and derives the flags; the text getters go through
 * build_string, which joins the components again. One cached text is shared by the getters, so
 * each build discards the result of the one before. Component positions count from 1 in the public
 * methods but from 0 in the vector. Editing, comparing and deriving paths work on components and
 * leave the cached text alone.
 */
#include "base/io/path.h"

#include <cstring>
#include <new>

#include "base/containers/list_view.h"
#include "base/text/intern.h"
#include "base/text/string.h"

namespace {

std::uint32_t separator_of(std::int16_t style) {
    // The step through unsigned char keeps a separator above 127 from being sign-extended, since
    // it is compared with and appended as a 32-bit code unit.
    return static_cast<unsigned char>(kel_path_separator_of(static_cast<std::uint16_t>(style)));
}

// Compares raw code units with no charset conversion. The length test comes first, so the loop
// cannot run past the end of either text.
bool is_unit_text(const kel_string* s, const char* ascii) {
    std::size_t n = std::strlen(ascii);
    if (s->length() != n) return false;
    const std::uint32_t* units = s->code_units();
    for (std::size_t i = 0; i < n; ++i)
        if (units[i] != static_cast<unsigned char>(ascii[i])) return false;
    return true;
}

bool is_dot(const kel_string* s) { return is_unit_text(s, "."); }
bool is_dot_dot(const kel_string* s) { return is_unit_text(s, ".."); }

// The caller owns the result. A string that was created but could not be filled is discarded here,
// so null leaves nothing to release.
kel_string* new_text(const char* text, std::int16_t charset) {
    kel_string* s = kel_create<kel_string>();
    if (!s) return nullptr;
    if (!s->set_text(text, charset)) {
        kel_object::discard(s);
        return nullptr;
    }
    return s;
}

// A drive: exactly two units, a letter A to Z and ':'. A lower-case letter
// is raised in place first.
bool is_drive(kel_string* s) {
    if (s->length() != 2) return false;
    s->to_upper();
    // get_code_unit counts from 1, while the array from code_units() counts from 0.
    std::uint32_t letter = s->get_code_unit(1);
    return letter >= 'A' && letter <= 'Z' && s->get_code_unit(2) == ':';
}

}  // namespace

kel_path::kel_path() {
    cached_text_ = kel_create<kel_string>();
    // A constructor cannot return a failure, so a missing cached text is reported through valid.
    if (!cached_text_) valid = false;
}

kel_path::~kel_path() {
    free_components();
    if (cached_text_) kel_object::discard(cached_text_);
}

void kel_path::free_components() {
    for (kel_string* component : components_) kel_object::discard(component);
    components_.clear();
}

// Makes deep copies, so the two paths never share a component. After a failed copy this path holds
// the other's flags and style but only the components copied so far.
bool kel_path::assign(const kel_path* other) {
    if (!other) return false;
    // Must come before free_components, which would otherwise destroy the very components about to
    // be copied.
    if (other == this) return true;
    free_components();
    relative = other->relative;
    unc = other->unc;
    style = other->style;
    try {
        // Reserving up front means push_back below cannot throw, so a fresh copy is never lost
        // between its creation and its storage.
        components_.reserve(other->components_.size());
    } catch (const std::bad_alloc&) {
        return false;
    }
    for (const kel_string* component : other->components_) {
        kel_string* copy = kel_new_copy(component);
        if (!copy) return false;
        components_.push_back(copy);
    }
    return true;
}

// ------------------------------------------------------------------ parsing

bool kel_path::set_string(const kel_string* text, std::int16_t new_style) {
    relative = 0;
    unc = 0;
    style = new_style;
    if (!text) return false;
    // Tested on the raw text because the split drops empty parts in this style, which removes the
    // trace of the two leading backslashes.
    if (style == windows_style && text->length() >= 2 && text->get_code_unit(1) == '\\' &&
        text->get_code_unit(2) == '\\')
        unc = 1;
    // In mac style an empty part carries meaning: a leading one marks a relative path and a later
    // one means the parent. Elsewhere empty parts are dropped, so "a//b" gives just a and b.
    const bool keep_empty = style == mac_style;
    kel_list* list = text->split_by_char(static_cast<char>(separator_of(style)), 3, keep_empty);
    if (!list) return false;
    std::vector<kel_string*, kel_alloc::allocator<kel_string*>> parts;
    bool taken = true;
    try {
        parts.reserve(list->count());
    } catch (const std::bad_alloc&) {
        taken = false;
    }
    // Runs even when the reserve failed, because each part has to be either kept or discarded
    // before the list itself goes. The parts outlive the list.
    for (kel_string* part : kel_list_view<kel_string>(list)) {
        if (taken)
            parts.push_back(part);
        else
            kel_object::discard(part);
    }
    kel_object::discard(list);
    if (!taken) return false;
    try {
        components_.reserve(parts.size());
    } catch (const std::bad_alloc&) {
        for (kel_string* part : parts) kel_object::discard(part);
        return false;
    }
    // The old components go only now, once the new parts are held and room for them is reserved;
    // nothing in the loop below can fail.
    free_components();
    for (kel_string* part : parts) {
        if (is_dot(part))
            kel_object::discard(part);
        else
            components_.push_back(part);  // fits: reserved by parts' size
    }

    if (style == windows_style && unc) {
        relative = 0;
        // A share needs two names. With fewer, unc is cleared and the path stays absolute.
        if (components_.size() <= 1) {
            unc = 0;
            return true;
        }
        // Server and share become one root component: "\\server\share\dir" splits into server,
        // share and dir, and ends as "\\server\share" and "dir". The root then counts as component
        // 1, as a drive does. The two originals are discarded only after the joined text is
        // complete.
        kel_string* joined = new_text("\\\\", components_[0]->charset_id());
        bool ok = joined && joined->append(components_[0]) && joined->append_code_unit('\\', joined->charset_id()) &&
                  joined->append(components_[1]);
        if (!ok) {
            if (joined) kel_object::discard(joined);
            return false;
        }
        kel_object::discard(components_[0]);
        kel_object::discard(components_[1]);
        components_.erase(components_.begin());
        components_[0] = joined;
        return true;
    }
    if (style == windows_style) {
        relative = 1;
        // Text with no usable part, such as "" or ".", is a failure in windows style, while the
        // slash style accepts it.
        if (components_.empty()) return false;
        // Only a leading drive makes the path absolute: "c:\a" is absolute with "C:" first, but
        // "\a" is relative.
        if (is_drive(components_[0])) relative = 0;
        return true;
    }
    if (style == mac_style) {
        relative = 0;
        // ":a:b" splits into "", a and b; the empty first part sets relative and is removed,
        // leaving a and b. "disk:a" has no such part and stays absolute.
        if (!components_.empty() && components_[0]->length() == 0) {
            relative = 1;
            kel_object::discard(components_[0]);
            components_.erase(components_.begin());
        }
        // The remaining empty parts become "..", so "disk:a::b" is held as disk, a, ".." and b,
        // the same form as in the other styles.
        for (kel_string*& component : components_) {
            if (component->length() != 0) continue;
            if (!component->set_text("..", 3)) return false;
        }
        return true;
    }
    // The leading slash survives only in this flag, as the split dropped its empty part. "/" alone
    // gives an absolute path with no components.
    relative = (text->length() > 0 && text->get_code_unit(1) == separator_of(style)) ? 0 : 1;
    return true;
}

bool kel_path::set_text(const char* text, std::int16_t new_style, std::int16_t charset) {
    if (!text) {
        relative = unc = 0;
        style = new_style;
        return false;
    }
    kel_owned<kel_string> s = kel_make<kel_string>();
    if (!s || !s->set_text(text, charset)) return false;
    return set_string(s.get(), new_style);
}

bool kel_path::set_utf8_text(const char* text, std::int16_t new_style) {
    if (!text) {
        relative = unc = 0;
        style = new_style;
        return false;
    }
    kel_owned<kel_string> s = kel_make<kel_string>();
    if (!s || !s->set_utf8(text)) return false;
    return set_string(s.get(), new_style);
}

bool kel_path::set_windows_text(const char* text) { return set_text(text, windows_style, 3); }

bool kel_path::set_native_text(const char* text) { return set_utf8_text(text, slash_style); }

// ----------------------------------------------------------------- building

kel_string* kel_path::build_string(std::int16_t build_style) {
    if (cached_text_) kel_object::discard(cached_text_);
    cached_text_ = kel_create<kel_string>();
    if (!cached_text_) return nullptr;
    kel_string* text = cached_text_;
    if (!text->set_length(0)) return nullptr;
    text->set_charset_id(1);
    const std::uint32_t separator = separator_of(build_style);
    // Slash style marks an absolute path with a leading separator and mac style marks a relative
    // one. Windows style needs neither, as the drive or share is itself the first component.
    if (!relative && build_style == slash_style) text->append_code_unit('/', 1);
    if (relative && build_style == mac_style) text->append_code_unit(':', 1);
    const std::size_t count = components_.size();
    for (std::size_t i = 0; i < count; ++i) {
        const kel_string* component = components_[i];
        if (is_dot(component)) continue;
        // The separator after the previous name is already written, so one more ":" expresses the
        // parent: a, ".." and b give "a:" then ":" then "b", that is "a::b".
        if (build_style == mac_style && is_dot_dot(component)) {
            text->append_code_unit(':', 1);
            continue;
        }
        text->append(component);
        if (i + 1 < count) text->append_code_unit(separator, 1);
    }
    // A lone root needs its trailing backslash: "C:" is written as "C:\".
    if (!relative && build_style == windows_style && count == 1) text->append_code_unit('\\', 1);
    return text;
}

const char* kel_path::get_text(std::int16_t build_style, std::int16_t charset) {
    kel_string* text = build_string(build_style);
    return text ? text->get_text(charset) : nullptr;
}

const char* kel_path::get_windows_text() { return get_text(windows_style, 3); }

const char* kel_path::get_utf8_text() {
    kel_string* text = build_string(windows_style);
    return text ? text->get_utf8() : nullptr;
}

const char* kel_path::get_native_text() {
    kel_string* text = build_string(slash_style);
    return text ? text->get_utf8() : nullptr;
}

void kel_path::set_charset(std::int16_t charset) {
    for (kel_string* component : components_) component->convert_to_charset(charset);
}

// --------------------------------------------------------------- components

kel_string* kel_path::get_component(std::uint32_t index) const {
    if (index == 0 || index > components_.size()) return nullptr;
    return components_[index - 1];
}

// Keeps the rule that an absolute windows path without unc starts with a drive. Callers pass
// sets_drive when the component would land in first place; the check also raises a lower-case
// drive letter.
bool kel_path::refused(kel_string* component, bool sets_drive) {
    if (sets_drive && style == windows_style && !relative && !unc && !is_drive(component)) return true;
    return false;
}

// Takes ownership whatever the outcome: a refused component is discarded, so the caller must not
// touch it after false.
bool kel_path::append_component_owned(kel_string* component) {
    if (!component) return false;
    if (component->length() == 0 || components_.size() >= max_components || refused(component, components_.empty())) {
        kel_object::discard(component);
        return false;
    }
    try {
        components_.push_back(component);
    } catch (const std::bad_alloc&) {
        kel_object::discard(component);
        return false;
    }
    return true;
}

// Checks the cheap conditions before copying. The copy is then handed to append_component_owned,
// which discards it on failure.
bool kel_path::append_component(const kel_string* component) {
    if (!component || component->length() == 0 || components_.size() >= max_components) return false;
    kel_string* copy = kel_new_copy(component);
    return copy && append_component_owned(copy);
}

bool kel_path::append_component_text(const char* text, std::int16_t charset) {
    if (!text || !*text || components_.size() >= max_components) return false;
    kel_string* s = new_text(text, charset);
    return s && append_component_owned(s);
}

// Takes ownership as append_component_owned does. The component must be a different object from
// the one it replaces, which is discarded first.
bool kel_path::replace_component(kel_string* component, std::uint32_t index) {
    if (!component) return false;
    if (component->length() == 0 || index == 0 || index > components_.size() || refused(component, index == 1)) {
        kel_object::discard(component);
        return false;
    }
    kel_object::discard(components_[index - 1]);
    components_[index - 1] = component;
    return true;
}

bool kel_path::remove_component(std::uint32_t index) {
    if (index == 0 || index > components_.size()) return false;
    // The drive or share of an absolute windows path cannot be removed; resolve relies on this to
    // fail when ".." climbs above the root.
    if (index == 1 && style == windows_style && !relative) return false;
    kel_object::discard(components_[index - 1]);
    components_.erase(components_.begin() + (index - 1));
    return true;
}

// The extension brings its own dot: for "a.txt" and ".md" the dot is at 2, one unit is kept and
// the result is "a.md". An empty extension just strips the old one.
bool kel_path::replace_extension(const kel_string* extension) {
    if (components_.empty() || !extension) return false;
    kel_string* name = components_.back();
    const std::uint32_t dot = name->rfind_char('.', name->charset_id(), name->length());
    // A dot in first place, as in ".profile", belongs to the name and is not cut.
    if (dot >= 2) name->keep_range(1, dot - 1);
    return extension->length() == 0 || name->append(extension);
}

bool kel_path::replace_extension_text(const char* extension, std::int16_t charset) {
    if (components_.empty() || !extension) return false;
    kel_owned<kel_string> s = kel_make<kel_string>();
    if (!s || !s->set_text(extension, charset)) return false;
    return replace_extension(s.get());
}

// Ignores case by raising copies of both texts, so the path itself is unchanged. For "photo.JPG"
// and ".jpg", n is 9 and m is 4, and the units from offset 5 are compared. An empty suffix never
// matches.
bool kel_path::name_ends_with(const kel_string* suffix) const {
    if (components_.empty() || !suffix) return false;
    kel_owned<kel_string> name(kel_new_copy(components_.back()));
    kel_owned<kel_string> tail(kel_new_copy(suffix));
    if (!name || !tail) return false;
    name->to_upper();
    tail->to_upper();
    tail->convert_to_charset(name->charset_id());
    const std::uint32_t n = name->length();
    const std::uint32_t m = tail->length();
    if (m == 0 || m > n) return false;
    return std::memcmp(name->code_units() + (n - m), tail->code_units(), m * sizeof(std::uint32_t)) == 0;
}

bool kel_path::name_ends_with_text(const char* suffix, std::int16_t charset) const {
    if (!suffix) return false;
    kel_owned<kel_string> s = kel_make<kel_string>();
    if (!s || !s->set_text(suffix, charset)) return false;
    return name_ends_with(s.get());
}

// --------------------------------------------------- comparison, derivation

namespace {

// Components compared as equals does: the same units once this one is
// brought into the other's charset.
bool same_component(const kel_string* mine, const kel_string* theirs, bool* failed) {
    // The failed flag separates "could not compare" from "different"; relative_path_to needs that
    // distinction, while equals and is_within simply answer false.
    if (mine->charset_id() == theirs->charset_id()) return mine->equals(theirs);
    kel_owned<kel_string> copy(kel_new_copy(mine));
    if (!copy) {
        *failed = true;
        return false;
    }
    copy->convert_to_charset(theirs->charset_id());
    return copy->equals(theirs);
}

}  // namespace

// Style is not compared, so the relative paths "a/b" in slash style and "a\b" in windows style are
// equal.
bool kel_path::equals(const kel_path* other) const {
    if (!other) return false;
    if (relative != other->relative || unc != other->unc || components_.size() != other->components_.size())
        return false;
    bool failed = false;
    for (std::size_t i = 0; i < components_.size(); ++i)
        if (!same_component(components_[i], other->components_[i], &failed)) return false;
    return true;
}

// Treats this path as a folder and gives the steps from it to the target: from "/a/b/c" to "/a/d"
// one component is shared, so two ".." and then d give "../../d". Equal paths give an empty
// relative path. The caller owns the result.
kel_path* kel_path::relative_path_to(const kel_path* target) const {
    if (!target || relative || target->relative || style != target->style) return nullptr;
    bool failed = false;
    if (style == mac_style || style == windows_style) {
        // No relative path can cross from one drive, share or volume to another, so the first
        // components must match in these styles.
        if (components_.empty() || target->components_.empty()) {
            if (components_.size() != target->components_.size()) return nullptr;
        } else if (!same_component(components_[0], target->components_[0], &failed)) {
            return nullptr;
        }
    }
    kel_owned<kel_path> result = kel_make<kel_path>();
    if (!result) return nullptr;
    // Set before anything is appended, since refused would turn down ".." as the first component
    // of an absolute windows path.
    result->relative = 1;
    result->style = style;
    std::size_t i = 0;
    while (i < components_.size() && i < target->components_.size() &&
           same_component(components_[i], target->components_[i], &failed))
        ++i;
    // A failed copy ends the loop like a real difference would, and the result would then climb
    // too far.
    if (failed) return nullptr;
    for (std::size_t k = i; k < components_.size(); ++k)
        if (!result->append_component_text("..", 3)) return nullptr;
    for (std::size_t k = i; k < target->components_.size(); ++k)
        if (!result->append_component(target->components_[k])) return nullptr;
    return result.release();
}

// Applies the relative components to a copy of this absolute path: "/a/b" with "../c" drops b and
// appends c, giving "/a/c". Climbing past the first component makes remove_component fail and the
// result null. The caller owns the result.
kel_path* kel_path::resolve(const kel_path* relative_path) const {
    if (!relative_path || !relative_path->relative || relative) return nullptr;
    kel_owned<kel_path> result = kel_make<kel_path>();
    if (!result || !result->assign(this)) return nullptr;
    // Taken from this path before the loop and not updated as components are removed. When this
    // path starts with none, ".." is appended as an ordinary component.
    const bool has_components = !components_.empty();
    for (const kel_string* c : relative_path->components_) {
        if (is_dot(c)) continue;
        if (is_dot_dot(c) && has_components) {
            if (!result->remove_component(result->get_component_count())) return nullptr;
            continue;
        }
        if (!result->append_component(c)) return nullptr;
    }
    return result.release();
}

// Compares whole components, so "/ab" is not within "/a", and a folder counts as within itself.
bool kel_path::is_within(const kel_path* folder) const {
    if (!folder || relative || folder->relative) return false;
    if (folder->components_.size() > components_.size()) return false;
    if (unc != folder->unc) return false;
    bool failed = false;
    for (std::size_t i = 0; i < folder->components_.size(); ++i)
        if (!same_component(folder->components_[i], components_[i], &failed)) return false;
    return true;
}

// Copies the text out, so the result stays valid after the path builds another text or is
// destroyed. A null path or a failed build gives an empty string.
std::string kel_native_of(kel_path* path) {
    const char* text = path ? path->get_native_text() : nullptr;
    return text ? std::string(text) : std::string();
}

kel_owned<kel_path> kel_path_copy(const kel_path* path) {
    kel_owned<kel_path> copy = kel_make<kel_path>();
    if (!copy || !path || !copy->assign(path)) return nullptr;
    return copy;
}

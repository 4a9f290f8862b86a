#include "modules/operations/formula_support.h"

#include <cstring>
#include <limits>
#include <new>

#include "base/containers/hash_container.h"
#include "base/graphics/graphic_attributes.h"
#include "base/system/memory.h"
#include "base/text/string.h"
#include "geometry/objects/vect_object.h"

std::string tq_formula_normalised(std::string_view text) {
    std::string f(text);
    for (char& c : f)
        if (c == '\n' || c == '\r') c = ' ';
    const std::size_t first = f.find_first_not_of(' ');
    if (first == std::string::npos) return std::string();
    const std::size_t last = f.find_last_not_of(' ');
    return f.substr(first, last - first + 1);
}

kel_owned<kel_string> tq_formula_string(const std::optional<std::string>& formula) {
    kel_owned<kel_string> text = kel_make<kel_string>();
    if (text && formula && !formula->empty() && !text->set_utf8(formula->c_str())) return nullptr;
    return text;
}

const kel_string* tq_pair_id_of(const kel_vect_object* object) {
    const kel_gid* id = object ? object->get_id() : nullptr;
    return id ? id->text : nullptr;
}

bool tq_make_pair_key(kel_string& key, const kel_string* row, const kel_string* column) {
    if (!key.set_length(0)) return false;
    key.set_charset_id(row->charset_id());
    if (row->length() > 0 && !key.append(row)) return false;
    if (!key.append_code_unit('>', key.charset_id())) return false;
    return column->length() == 0 || key.append(column);
}

std::uint64_t tq_pair_table_bytes(std::uint64_t pairs, std::uint64_t per_pair) {
    if (per_pair != 0 && pairs > std::numeric_limits<std::uint64_t>::max() / per_pair)
        return std::numeric_limits<std::uint64_t>::max();
    return pairs * per_pair;
}

bool tq_pair_tables_fit(std::uint64_t bytes_each, std::size_t inputs) {
    const std::uint64_t memory = kel_alloc::physical_memory();
    if (memory == 0) return true;
    return inputs == 0 || bytes_each <= memory / inputs;
}

namespace {

std::u32string_view units_of(const kel_string* text) {
    return text->length() ? std::u32string_view(reinterpret_cast<const char32_t*>(text->code_units()), text->length())
                          : std::u32string_view();
}

}  // namespace

bool tq_pair_places::make(std::span<const kel_string* const> ids) {
    bool first = true;
    for (std::uint32_t i = 0; i < ids.size(); ++i) {
        const kel_string* id = ids[i];
        if (!id) continue;
        if (first) charset_ = std::uint32_t(std::uint16_t(id->charset_id()));
        first = false;
        if (std::uint32_t(std::uint16_t(id->charset_id())) != charset_) return false;
        const std::u32string_view units = units_of(id);
        if (units.find(U'>') != std::u32string_view::npos) return false;
        by_id_[units].push_back(i);
    }
    return true;
}

std::optional<std::pair<std::u32string_view, std::u32string_view>> tq_pair_places::split_key(
    const kel_hash_entry& entry) const {
    // The key bytes are the code units of a kel_string, a terminator and
    // the charset.
    if (entry.key_length < 8 || entry.key_length % 4 != 0) return std::nullopt;
    const auto* units = reinterpret_cast<const char32_t*>(entry.key);
    const std::size_t length = (entry.key_length - 8) / 4;
    if (std::uint32_t(units[length + 1]) != charset_) return std::nullopt;
    const std::u32string_view key(units, length);
    const std::size_t split = key.find(U'>');
    if (split == std::u32string_view::npos) return std::nullopt;
    return std::pair{key.substr(0, split), key.substr(split + 1)};
}

bool tq_read_pair_values(const kel_hash_container& matrix, std::span<const kel_string* const> ids,
                         const tq_pair_places* places, std::span<double> values, std::span<std::uint8_t> unavailable,
                         std::uint64_t& present, const std::function<bool(std::uint64_t)>& advance) {
    const auto m = static_cast<std::uint64_t>(ids.size());
    const std::uint64_t pairs = m * m;
    present = 0;
    if (places) {
        std::memset(unavailable.data(), 1, unavailable.size());
        std::uint32_t walked = 0;
        for (kel_hash_entry* e = matrix.first_entry(); e; e = matrix.next_entry(e)) {
            places->place(*e, [&](std::uint32_t r, std::uint32_t c) {
                const std::uint64_t at = std::uint64_t(r) * m + c;
                std::memcpy(&values[at], e->value, sizeof(double));
                unavailable[at] = 0;
            });
            if (++walked % 65536 == 0 && !advance(0)) return false;
        }
        for (std::uint64_t at = 0; at < pairs; ++at)
            if (!unavailable[at]) ++present;
        return advance(pairs);
    }
    kel_owned<kel_string> key = kel_make<kel_string>();
    if (!key) throw std::bad_alloc();
    for (std::uint64_t i = 0; i < m; ++i) {
        for (std::uint64_t j = 0; j < m; ++j) {
            const std::uint64_t at = i * m + j;
            if (!ids[i] || !ids[j]) {
                unavailable[at] = 1;
                continue;
            }
            if (!tq_make_pair_key(*key, ids[i], ids[j])) throw std::bad_alloc();
            const void* cell = matrix.get_object_key(key.get());
            if (cell) {
                std::memcpy(&values[at], cell, sizeof(double));
                ++present;
            } else {
                unavailable[at] = 1;
            }
        }
        if (!advance(m)) return false;
    }
    return true;
}

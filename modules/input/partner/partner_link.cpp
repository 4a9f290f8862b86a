/*
 * Turns a partner request or answer into one flat byte record and back. The record holds a header
 * text, six strings, a blob with its length, a value type, the counted values, the counted names
 * and a status, in that order. Numbers are big-endian and texts are mac-charset bytes ended by a
 * zero. write_record and read_record must keep the same order, since no field carries a tag. The
 * names and the vector of the current value type run in parallel, index by index.
 */
#include "modules/input/partner/partner_link.h"

#include <cstdlib>
#include <cstring>

#include "base/text/charset_tables.h"
#include "base/text/string.h"

namespace {

constexpr const char* record_header = "kel_4d_ipc::V2";
// The limits for read_record: lengths and counts come from the record itself and are tested
// against these before they are used.
constexpr std::uint32_t max_blob = 10000000;
constexpr std::uint32_t max_count = 1000000;
constexpr std::int16_t max_type = 25;

// UTF-8 text to the mac-charset bytes of the record, and back.
std::string to_mac(const std::string& utf8) {
    kel_string s(utf8.c_str());
    const char* t = s.get_text(kel_charset_mac);
    return t ? std::string(t) : std::string();
}

std::string from_mac(const std::string& bytes) {
    kel_string s;
    if (!s.set_text(bytes.c_str(), kel_charset_mac)) return {};
    const char* t = s.get_utf8();
    return t ? std::string(t) : std::string();
}

struct writer {
    std::vector<unsigned char> out;
    void u32(std::uint32_t v) {
        // High byte first whatever the machine's own order: 0x01020304 is written as 01 02 03 04.
        for (int i = 3; i >= 0; --i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    void u16(std::uint16_t v) {
        out.push_back(static_cast<unsigned char>(v >> 8));
        out.push_back(static_cast<unsigned char>(v));
    }
    void f64(double d) {
        std::uint64_t v;
        // The bits are copied unchanged into an integer, so the shifts can put them out in the
        // record's byte order.
        std::memcpy(&v, &d, sizeof v);
        for (int i = 7; i >= 0; --i) out.push_back(static_cast<unsigned char>(v >> (8 * i)));
    }
    void text(const std::string& utf8) {
        const std::string mac = to_mac(utf8);
        out.insert(out.end(), mac.begin(), mac.end());
        out.push_back(0);
    }
};

// A cursor over the record whose failure sticks: once ok is false, later reads take nothing and
// give zero or an empty text. Callers can therefore read several fields and test ok once.
struct reader {
    const unsigned char* p;
    std::size_t left;
    bool ok = true;
    bool take(void* to, std::size_t n) {
        if (!ok || n > left) return ok = false;
        if (n) std::memcpy(to, p, n);
        p += n;
        left -= n;
        return true;
    }
    std::uint32_t u32() {
        // Zeroed first, so that a failed take yields 0 rather than indeterminate bytes.
        unsigned char b[4] = {};
        take(b, 4);
        return (std::uint32_t(b[0]) << 24) | (std::uint32_t(b[1]) << 16) | (std::uint32_t(b[2]) << 8) | b[3];
    }
    std::uint16_t u16() {
        unsigned char b[2] = {};
        take(b, 2);
        return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
    }
    double f64() {
        unsigned char b[8] = {};
        take(b, 8);
        std::uint64_t v = 0;
        for (unsigned char c : b) v = (v << 8) | c;
        double d;
        std::memcpy(&d, &v, sizeof d);
        return d;
    }
    std::string text() {
        if (!ok) return {};
        // The search stays within the bytes left, so a text without its closing zero fails instead
        // of running past the record.
        const void* end = std::memchr(p, 0, left);
        if (!end) {
            ok = false;
            return {};
        }
        const std::size_t n = static_cast<std::size_t>(static_cast<const unsigned char*>(end) - p);
        std::string bytes(reinterpret_cast<const char*>(p), n);
        // Steps over the closing zero too: for "ab" n is 2 and the cursor moves 3 bytes.
        p += n + 1;
        left -= n + 1;
        return from_mac(bytes);
    }
};

}  // namespace

kel_4d_ipc::kel_4d_ipc() {
    kind_ = 2;
    set_link_name("kel_4d_ipc");
}

kel_4d_ipc::~kel_4d_ipc() { clear(); }

void kel_4d_ipc::clear_values() {
    value_type_ = 0;
    names_.clear();
    integers_.clear();
    reals_.clear();
    texts_.clear();
    blob_.clear();
}

// Positions count from 1 to 6; any other n is ignored.
void kel_4d_ipc::set_string(int n, const std::string& text) {
    if (n >= 1 && n <= 6) strings_[static_cast<std::size_t>(n - 1)] = text;
}

// The type tells what value points to: 1 a std::int32_t, 2 a double, 5 a kel_string. Other types
// and null pointers are ignored.
void kel_4d_ipc::add_value(std::int16_t type, const kel_string* name, const void* value) {
    if (!name || !value || (type != 1 && type != 2 && type != 5)) return;
    // The first value accepted fixes the type until clear_values; a later value of another type is
    // dropped, which keeps names and values in step.
    if (value_type_ != 0 && value_type_ != type) return;
    kel_string copy;
    (void)copy.assign(name);
    const char* n = copy.get_utf8();
    names_.push_back(n ? n : "");
    value_type_ = type;
    if (type == 1) integers_.push_back(*static_cast<const std::int32_t*>(value));
    if (type == 2) reals_.push_back(*static_cast<const double*>(value));
    if (type == 5) {
        kel_string text;
        (void)text.assign(static_cast<const kel_string*>(value));
        const char* t = text.get_utf8();
        texts_.push_back(t ? t : "");
    }
}

std::vector<unsigned char> kel_4d_ipc::write_record() const {
    writer w;
    w.text(record_header);
    for (const std::string& s : strings_) w.text(s);
    w.u32(static_cast<std::uint32_t>(blob_.size()));
    w.out.insert(w.out.end(), blob_.begin(), blob_.end());
    w.u16(static_cast<std::uint16_t>(value_type_));
    w.u32(static_cast<std::uint32_t>(names_.size()));
    for (std::size_t i = 0; i < names_.size(); ++i) {
        if (value_type_ == 1) w.u32(static_cast<std::uint32_t>(integers_[i]));
        if (value_type_ == 2) w.f64(reals_[i]);
        if (value_type_ == 5) w.text(texts_[i]);
    }
    // The count is written a second time because the names form a list of their own after the
    // values.
    w.u32(static_cast<std::uint32_t>(names_.size()));
    for (const std::string& n : names_) w.text(n);
    // Widened with its sign: a status of -1 is written as FF FF FF FF and is read back as -1.
    w.u32(static_cast<std::uint32_t>(static_cast<std::int32_t>(status())));
    // The move is needed because out is a member of w, not a local variable, and would otherwise
    // be copied.
    return std::move(w.out);
}

// The old values go first, so a failed read leaves none. The six strings and the status are
// replaced only once the whole record has been read, and keep their earlier contents on failure.
bool kel_4d_ipc::read_record(const void* data, std::uint32_t length) {
    clear_values();
    if (!data) return false;
    reader r{static_cast<const unsigned char*>(data), length};
    if (r.text() != record_header || !r.ok) return false;
    std::array<std::string, 6> strings;
    for (std::string& s : strings) s = r.text();
    const std::uint32_t blob_length = r.u32();
    // Tested before the vector is made, so a false length cannot ask for more memory than the
    // record has bytes.
    if (!r.ok || blob_length > max_blob || blob_length > r.left) return false;
    std::vector<unsigned char> blob(blob_length);
    if (!r.take(blob.data(), blob_length)) return false;
    const std::int16_t type = static_cast<std::int16_t>(r.u16());
    const std::uint32_t count = r.u32();
    // A record without values may carry any type from 0 to 25; with values, only the three types
    // that can be decoded pass. A stored 0x8000 or above turns negative in the cast and fails.
    if (!r.ok || type < 0 || type > max_type || count > max_count || (count > 0 && type != 1 && type != 2 && type != 5))
        return false;
    std::vector<std::int32_t> integers;
    std::vector<double> reals;
    std::vector<std::string> texts;
    // Testing ok in the loop ends it at the first short read, whatever count announces.
    for (std::uint32_t i = 0; i < count && r.ok; ++i) {
        if (type == 1) integers.push_back(static_cast<std::int32_t>(r.u32()));
        if (type == 2) reals.push_back(r.f64());
        if (type == 5) texts.push_back(r.text());
    }
    const std::uint32_t name_count = r.u32();
    if (!r.ok || name_count > max_count) return false;
    std::vector<std::string> names;
    for (std::uint32_t i = 0; i < name_count && r.ok; ++i) names.push_back(r.text());
    const std::int32_t status = static_cast<std::int32_t>(r.u32());
    if (!r.ok) return false;
    // A name without a value (or the other way round) is of no use.
    if (names.size() > count) names.resize(count);
    strings_ = std::move(strings);
    blob_ = std::move(blob);
    value_type_ = count ? type : 0;
    // Both lists end at the shorter length: 3 values with 2 names keep 2 pairs, and 3 values with
    // 5 names keep 3.
    const std::size_t kept = names.size();
    integers.resize(type == 1 ? kept : 0);
    reals.resize(type == 2 ? kept : 0);
    texts.resize(type == 5 ? kept : 0);
    names_ = std::move(names);
    integers_ = std::move(integers);
    reals_ = std::move(reals);
    texts_ = std::move(texts);
    set_status(static_cast<std::int16_t>(status));
    return true;
}

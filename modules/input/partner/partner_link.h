// The client link to the partner database program, a structured link
// (base/system/struct_ipc.h) over the window-message kind of the base
// library's inter-process channels (channel
// "Ostrel2Plugin4D", outgoing message "4D_serves_Ostrel"). A request is a
// method name ("get_blob", "get_data") and a record; the answer is a record
// of the same layout, which replaces the link's fields.
//
// Record (numbers big-endian; strings are mac-charset bytes and one NUL):
//   "kel_4d_ipc::V2", strings 1 to 6, blob length (int32) and its bytes,
//   value type (int16: 1 int32, 2 double, 5 text, 0 none), value count
//   (int32) and the values, name count (int32) and the names, status
//   (int32). A reply is refused when its header differs, a count or the
//   blob length is out of range (blob 0..10,000,000, counts 0..1,000,000),
//   the value type is unknown while values are announced, or a field runs
//   past the end: the reply is untrusted input.
//
// Status after call(): 0 a reply was read, -1000 a reply came but was
// refused, otherwise the status field of the partner's reply (its low 16
// bits). Method names travel in the mac charset. The link name is
// "kel_4d_ipc".
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "base/system/struct_ipc.h"

class kel_string;

class kel_4d_ipc : public kel_struct_ipc {
public:
    kel_4d_ipc();
    ~kel_4d_ipc() override;

    std::uint32_t get_dde_format() override { return 0; }
    const char* get_channel_name() override { return "Ostrel2Plugin4D"; }
    bool uses_mac_charset() const override { return true; }

    // Empties the values and names and the blob.
    void clear_values();
    // Request string n (1 to 6), UTF-8.
    void set_string(int n, const std::string& text);
    const std::string& string_at(int n) const { return strings_[static_cast<std::size_t>(n - 1)]; }
    // Appends a value: type 1 reads an int32 at value, 2 a double, 5 a
    // kel_string. Nothing for a null name or value, or another type, or a
    // type other than that of the values already added.
    void add_value(std::int16_t type, const kel_string* name, const void* value);
    std::int32_t value_count() const { return static_cast<std::int32_t>(names_.size()); }
    std::int16_t value_type() const { return value_type_; }
    // Value i (1-based): name and value as UTF-8 text / number.
    const std::string& name_at(std::int32_t i) const { return names_[static_cast<std::size_t>(i - 1)]; }
    double real_at(std::int32_t i) const { return reals_[static_cast<std::size_t>(i - 1)]; }
    std::int32_t integer_at(std::int32_t i) const { return integers_[static_cast<std::size_t>(i - 1)]; }
    const std::string& text_at(std::int32_t i) const { return texts_[static_cast<std::size_t>(i - 1)]; }
    const std::vector<unsigned char>& blob() const { return blob_; }
    void set_blob(std::vector<unsigned char> bytes) { blob_ = std::move(bytes); }

    // The record of the current fields, and its reading (false: refused,
    // the values and the blob then empty). The method plays no part.
    [[nodiscard]] std::vector<unsigned char> write_record() const;
    [[nodiscard]] bool read_record(const void* data, std::uint32_t length);
    [[nodiscard]] std::vector<unsigned char> write_record(const std::string&) override { return write_record(); }
    [[nodiscard]] bool read_record(const std::string&, const void* data, std::uint32_t length) override {
        return read_record(data, length);
    }

private:
    std::array<std::string, 6> strings_;
    std::vector<unsigned char> blob_;
    std::int16_t value_type_ = 0;
    std::vector<std::string> names_;
    std::vector<std::int32_t> integers_;
    std::vector<double> reals_;
    std::vector<std::string> texts_;
};

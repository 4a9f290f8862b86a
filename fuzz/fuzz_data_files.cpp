// The text and dBase table readers on arbitrary bytes, and the write-back
// of what they read. The first byte chooses the reader and its settings:
//   bit 0 dBase (else text), bits 1-2 the kind (integer, real, text, file
//   name), bit 3 matrix form, bit 4 a header line (text), bits 5-7 the
//   value column.
// A read that succeeds has lists as long as its ids. In column form its
// values are written back into a copy of the same bytes, and a write that
// succeeds must read again, with as many ids (dBase) or at least as many
// (text).
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <vector>

#include "base/containers/hash_table.h"
#include "base/containers/list_view.h"
#include "base/containers/typed_array.h"
#include "base/io/path.h"
#include "base/text/charset_tables.h"
#include "base/text/intern.h"
#include "base/text/string.h"
#include "data/sources/dbf_file.h"
#include "data/sources/txt_file.h"

namespace {

constexpr std::int16_t kinds[] = {kel_value_integer, kel_value_real, kel_value_text, kel_value_file};

void check(bool condition) {
    if (!condition) std::abort();
}

void check_lists(const kel_table_results& r, std::int16_t kind) {
    const std::uint32_t n = r.ids->count();
    const kel_array* list = kind == kel_value_integer ? r.integers
                            : kind == kel_value_real  ? r.reals
                            : kind == kel_value_text  ? r.texts
                                                      : r.files;
    check(r.missing->count() == n);
    check(list->count() == n);
}

// The values of the read, as a write takes them (at most 64 ids).
struct table {
    kel_owned<kel_hash_table> values = kel_make<kel_hash_table>();
    kel_owned<kel_hash_table> missing = kel_make<kel_hash_table>();
    std::deque<std::int32_t> ints;
    std::deque<double> reals;

    table(const kel_table_results& r, std::int16_t kind) {
        static int mark = 1;
        for (std::uint32_t i = 1; i <= r.ids->count() && i <= 64; ++i) {
            const kel_string* id = r.ids->get_string(i);
            if (r.missing->get_char(i) == 1 || i % 5 == 0) {
                missing->insert_object_key(id, &mark);
                continue;
            }
            void* value = nullptr;
            switch (kind) {
                case kel_value_integer:
                    value = &ints.emplace_back(r.integers->get_int(i) + 1);
                    break;
                case kel_value_real:
                    value = &reals.emplace_back(r.reals->get_double(i) * 3.5);
                    break;
                case kel_value_text:
                    value = r.texts->get_string(i);
                    break;
                case kel_value_file:
                    value = r.files->get_path(i);
                    break;
            }
            if (value) values->insert_object_key(id, value);
        }
    }
};

void fuzz_text(const std::uint8_t* data, std::uint32_t size, std::int16_t kind, bool matrix, bool header,
               std::int16_t column) {
    kel_owned<kel_txt_file> file = kel_make<kel_txt_file>();
    if (!file || !file->open_read_memory(data, size)) return;
    const bool read = file->read_data(header, column, kind, matrix);
    if (read) check_lists(*file, kind);
    file->close();
    if (!file->open_read_memory(data, size)) return;
    kel_list* titles = file->read_header();
    if (titles) {
        kel_discard_items<kel_string>(titles);
        kel_object::discard(titles);
    }
    if (kel_list* preview = file->read_preview(8, 4)) {
        check(preview->count() % 4 == 0);
        kel_discard_items<kel_string>(preview);
        kel_object::discard(preview);
    }
    file->close();
    if (!read || matrix) return;

    const table t(*file, kind);
    kel_owned<kel_txt_file> source = kel_make<kel_txt_file>();
    kel_owned<kel_txt_file> target = kel_make<kel_txt_file>();
    unsigned char* buffer = nullptr;
    std::int32_t length = 0;
    if (!source->open_read_memory(data, size) || !target->open_write_memory(&buffer, &length)) return;
    const bool written = target->write_data(header, column, source.get(), kind, t.values.get(), t.missing.get(), false);
    target->close();
    if (written) {
        kel_owned<kel_txt_file> again = kel_make<kel_txt_file>();
        check(again->open_read_memory(buffer, static_cast<std::uint32_t>(length)));
        check(again->read_data(header, column, kind, false));
        // A line too short for the column that comes first for its id
        // takes the value, so rows can only be added.
        check(again->ids->count() >= file->ids->count());
    }
    std::free(buffer);
}

void fuzz_dbf(const std::uint8_t* data, std::uint32_t size, std::int16_t kind, bool matrix, std::int16_t column) {
    kel_owned<kel_dbf_file> file = kel_make<kel_dbf_file>();
    if (!file || !file->open_read_memory(data, size)) return;
    const bool read = file->read_data(column, kind, matrix);
    if (read) check_lists(*file, kind);
    file->close();
    if (!file->open_read_memory(data, size)) return;
    std::uint16_t fields = 0;
    if (kel_list* preview = file->read_preview(6, &fields)) {
        check(fields > 0 && preview->count() % fields == 0);
        kel_discard_items<kel_string>(preview);
        kel_object::discard(preview);
    }
    file->close();
    if (!read || matrix) return;

    const table t(*file, kind);
    kel_owned<kel_dbf_file> source = kel_make<kel_dbf_file>();
    kel_owned<kel_dbf_file> target = kel_make<kel_dbf_file>();
    unsigned char* buffer = nullptr;
    std::int32_t length = 0;
    if (!source->open_read_memory(data, size) || !target->open_write_memory(&buffer, &length)) return;
    const bool written = target->write_data(column, source.get(), kind, t.values.get(), t.missing.get(), false);
    target->close();
    if (written) {
        kel_owned<kel_dbf_file> again = kel_make<kel_dbf_file>();
        check(again->open_read_memory(buffer, static_cast<std::uint32_t>(length)));
        check(again->read_data(column, kind, false));
        check(again->ids->count() == file->ids->count());
    }
    std::free(buffer);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (!kel_create_charset_tables() || !kel_create_string_pool()) std::abort();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    const std::uint8_t mode = data[0];
    const std::int16_t kind = kinds[(mode >> 1) & 3];
    const bool matrix = (mode & 8) != 0;
    const bool header = (mode & 16) != 0;
    const std::int16_t column = static_cast<std::int16_t>(mode >> 5);
    const std::uint8_t* payload = data + 1;
    const std::uint32_t length = static_cast<std::uint32_t>(size - 1);
    // A memory reader needs a block even for no bytes.
    static const std::uint8_t empty = 0;
    if (length == 0) payload = &empty;
    if (mode & 1)
        fuzz_dbf(payload, length, kind, matrix, column);
    else
        fuzz_text(payload, length, kind, matrix, header, column > 0 ? column : 1);
    return 0;
}

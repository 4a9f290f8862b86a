// The Excel reader on arbitrary bytes, taken both as a compound file (the
// container is mounted, every stream read, the workbook decoded) and as a
// workbook stream alone (the record decoder). Every cell of what decodes
// is turned into its text and its string.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "data/excel/compound_file.h"
#include "data/excel/workbook.h"
#include "data/excel/xls_file.h"

namespace {

void touch(const xls_workbook& wb) {
    kel_owned<kel_string> s = kel_make<kel_string>();
    xls_text text;
    for (std::int32_t slot = 0; slot <= wb.last_slot_index(); ++slot) {
        const xls_sheet* sheet = wb.sheet(slot);
        if (!sheet) std::abort();
        xls_text_to_string(sheet->name(), s.get());
        // The corner of the sheet (a damaged file may name up to 65535 rows).
        const std::int32_t rows = std::min(sheet->greatest_row(), 300);
        for (std::int32_t r = 0; r <= rows; ++r)
            for (std::int32_t c = 0; c <= sheet->greatest_column(); ++c)
                if (sheet->cell_text(r, c, text) == xls_cell_state::text) xls_text_to_string(text, s.get());
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) { return kel_create_charset_tables() ? 0 : 1; }

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::span<const std::uint8_t> bytes(data, size);
    ole_error code;
    if (auto fs = ole_fs::mount_bytes(bytes, code)) {
        for (const ole_entry& e : fs->entries())
            if (e.type == ole_entry_type::stream) fs->open_stream(e, code);
        fs->find("/Workbook", code);
    }
    xls_workbook wb;
    if (wb.open_image(bytes)) touch(wb);
    if (wb.decode(bytes)) touch(wb);
    return 0;
}

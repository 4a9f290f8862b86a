// "OK and Export": the grid of the input matrix dialog as a tab-separated
// text file.
#include <wx/msgdlg.h>

#include "base/io/ascii_rw.h"
#include "base/table_model/dt_holder.h"
#include "base/text/string.h"
#include "data/sheet/input_matrix.h"
#include "data/sheet/sheet_support.h"
#include "data/sheet/sheet_table.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"

using namespace kel_sheet_support;

namespace {

// An id cut before its first "-" (kept whole without one, or when it
// begins with it).
std::string id_part(std::string_view text) {
    const std::size_t dash = text.find('-');
    // For "A12-north" the dash is at 3 and the result is "A12"; for "-4" the dash is at 0, so the
    // whole text is kept rather than cut to nothing.
    return std::string(dash == std::string_view::npos || dash == 0 ? text : text.substr(0, dash));
}

// The save path chosen in the file tool, offering text files only.
kel_owned<kel_path> ask_with_file_tool(wxWindow* parent) {
    kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
    if (!tool) return nullptr;
    tool->clear_filters();
    if (!tool->add_filter("filtool_ext_txt")) return nullptr;
    kel_path* chosen = tool->ask_save_path(nullptr, parent);
    // The path is copied into an object the caller owns, so the result does not depend on the
    // tool, which ends with this function. Null stands for no path chosen as well as for a failed
    // allocation or copy.
    kel_owned<kel_path> copy = chosen ? kel_make<kel_path>() : nullptr;
    if (copy && !copy->assign(chosen)) copy.reset();
    return copy;
}

}  // namespace

bool kel_input_matrix::export_to(kel_path* path) {
    // The extension is replaced in the caller's own path object, so path names the written file
    // afterwards.
    if (!path || !path->replace_extension_text(".txt", kel_charset_win)) return false;
    kel_owned<kel_ascii_rw> writer = kel_make<kel_ascii_rw>();
    if (!writer) return false;
    writer->set_charset(kel_charset_win);
    writer->set_end_of_line_option(true);
    if (!writer->open_write(path)) return false;
    auto write_line = [&writer](const std::vector<std::string>& fields) {
        std::string line;
        for (std::size_t i = 0; i < fields.size(); ++i) {
            if (i) line += '\t';
            line += fields[i];
        }
        kel_string text(line.c_str(), kel_charset_win);
        return text.valid && writer->write_string(&text);
    };
    const std::uint32_t rows = table_->row_count(), cols = table_->column_count();
    bool ok = true;
    // A matrix is written as one line per pair: for row texts "A-x", "B-y" and "3" the line is
    // "A>B", a tab, then "3". Other grids are written as they stand, labels first.
    if (matrix_) {
        ok = write_line({kel_utf8_of(kel_wx_catalogue_text("id")), kel_utf8_of(holder_name(value_))});
        // Testing ok in the loop condition stops the export at the first line that fails.
        for (std::uint32_t g = 0; ok && g < rows; ++g)
            ok = write_line(
                {id_part(table_->text(g, 0)) + ">" + id_part(table_->text(g, 1)), std::string(table_->text(g, 2))});
    } else {
        std::vector<std::string> fields;
        for (std::uint32_t c = 0; c < cols; ++c) fields.push_back(kel_utf8_of(table_->label(c)));
        ok = write_line(fields);
        for (std::uint32_t g = 0; ok && g < rows; ++g) {
            fields.clear();
            for (std::uint32_t c = 0; c < cols; ++c) fields.emplace_back(table_->text(g, c));
            ok = write_line(fields);
        }
    }
    // After a failed line the file is abandoned instead of closed. On the normal path the result
    // of close counts too, so an error found only there is still reported.
    if (!ok) {
        writer->abandon();
        return false;
    }
    return writer->close();
}

void kel_input_matrix::on_ok_export(wxCommandEvent&) {
    kel_owned<kel_path> path = ask_with_file_tool(this);
    if (path) {
        if (!export_to(path.get()))
            kel_wxwin_message_box(kel_wx_catalogue_text("error_writing"), "Message", wxOK | wxCENTRE, this);
    } else {
        Raise();
    }
    // The dialog ends with id_export even when no path was chosen or the writing failed. The
    // sheet's open_input_matrix treats that result like wxID_OK, so the edited values are applied
    // in each of these cases.
    EndModal(id_export);
}

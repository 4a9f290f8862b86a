// The run of the page setup: settings first, then the print or an export.
#include <wx/button.h>
#include <wx/html/htmprint.h>
#include <wx/msgdlg.h>
#include <wx/print.h>
#include <wx/utils.h>

#include <optional>

#include "base/io/files.h"
#include "base/io/path.h"
#include "base/text/messages.h"
#include "base/text/string.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/wx_text.h"
#include "mapfiles/pagesetup/page_printout.h"
#include "mapfiles/pagesetup/page_run.h"
#include "mapfiles/pagesetup/page_settings.h"
#include "mapfiles/pagesetup/page_setup.h"
#include "mapfiles/pagesetup/printing.h"
#include "view/map_view/wxdom.h"

namespace {

bool has_text(const kel_owned<kel_string>& text) { return text && text->length() > 0; }

// Asks before each existing file of the list but the first (which the save
// dialog asked about) is replaced; false at the first No.
bool may_replace_companions(wxWindow* parent, const std::vector<std::string>& files) {
    for (std::size_t i = 1; i < files.size(); ++i) {
        if (!kel_fs::is_file(files[i])) continue;
        wxString question = kel_wx_catalogue_text("filtool_replace_file");
        question.Replace("%s", wxString::FromUTF8(files[i].c_str()));
        wxMessageDialog box(parent, question, "Message", wxYES_NO | wxNO_DEFAULT | wxICON_QUESTION | wxCENTRE);
        if (box.ShowModal() != wxID_YES) return false;
    }
    return true;
}

}  // namespace

void kel_page_setup::on_run(wxCommandEvent&) {
    write_settings();
    if (in_print_mode())
        run_print();
    else
        run_export();
}

void kel_page_setup::write_settings() {
    if (!settings_path) return;
    choices_from_print_data();
    // A failure keeps the old file and is not shown: the run goes on.
    (void)kel_write_page_settings(*this, settings_path);
}

void kel_page_setup::run_print() {
    if (!page_view) return;
    if (!print_size_known) {
        wxCommandEvent none;
        on_configure_printer(none);
        if (!print_size_known) return;
    }
    run_button->Disable();
    kel_print_result result;
    {
        wxBusyCursor wait;
        page_view->unselect_all(true, true, true);
        kel_pageset_printout printout(page_view);
        result = kel_run_print(this, printout, print_dialog_data);
        // A page the printout could not draw fails the print too.
        if (result == kel_print_result::printed && printout.pages_printed() == 0) result = kel_print_result::failed;
    }
    if (result == kel_print_result::failed) tell("err_print");
    if (result == kel_print_result::printed && has_text(comment)) print_comment();
    run_button->Enable();
}

void kel_page_setup::print_comment() {
    wxMessageDialog question(this, kel_wx_catalogue_text("uid_pagesetup_printcomment"), "Message", wxYES_NO | wxCENTRE);
    if (question.ShowModal() != wxID_YES) return;
    kel_string html;
    if (!kel_page_comment_html(*comment, html)) return;
    // The toolkit's HTML printout, on the configured printer without its
    // dialog, through the same print as the page. Printed to a file, it
    // goes beside the page's file rather than over it.
    wxHtmlPrintout printout("Printing");
    printout.SetHtmlText(wxString::FromUTF8(html.to_utf8().c_str()), wxEmptyString, true);
    wxPrintData& target = print_dialog_data.GetPrintData();
    const std::string page_file = kel_print_output_file(target);
    if (!page_file.empty()) (void)kel_set_print_output_file(target, kel_comment_print_file(page_file));
    kel_print_result result;
    {
        wxBusyCursor wait;
        result = kel_run_print(this, printout, print_dialog_data);
    }
    if (!page_file.empty()) (void)kel_set_print_output_file(target, page_file);
    if (result == kel_print_result::failed) tell("err_print");
}

void kel_page_setup::run_export() {
    if (!page_view) return;
    kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
    if (!tool) return;
    tool->clear_filters();
    for (const char* key : kel_page_export_filter_keys())
        if (!tool->add_filter(key)) return;

    // The chosen file, once every file the export writes may be written.
    kel_path* chosen = nullptr;
    std::optional<kel_page_export_type> type;
    for (;;) {
        chosen = tool->ask_save_path(kel_message_text("im_export_image"), this);
        if (!chosen) return;
        type = kel_page_export_type_of_label(tool->chosen_label());
        if (!type || may_replace_companions(this, kel_page_export_files(*type, *chosen, has_text(comment)))) break;
    }

    kel_path written;
    bool exported = false;
    if (written.assign(chosen)) {
        page_view->Freeze();
        page_view->set_page_mode(false);
        {
            wxBusyCursor wait;
            kel_layers_guard hold(*page_view);
            exported = type && kel_run_page_export(*page_view, *type, image_width, image_height, written);
        }
        page_view->set_page_mode(true);
        page_view->Thaw();
    }
    if (!exported) {
        tell("err_export");
        return;
    }
    if (has_text(comment) && !kel_write_page_comment(*comment, written)) tell("err_export");
}

// The document pane's two export commands: the multi-map batch (button
// 107) and the web-map package (button 109).
#include <wx/msgdlg.h>
#include <wx/utils.h>

#include <memory>
#include <vector>

#include "app/diagram/diagram.h"
#include "app/document/doc_pane.h"
#include "app/multimap/multimap_batch.h"
#include "app/multimap/multimap_wiz.h"
#include "app/panes/map_pane.h"
#include "app/webmap/webmap_package.h"
#include "base/io/files.h"
#include "base/io/path.h"
#include "base/text/charset_tables.h"
#include "base/text/string.h"
#include "engine/gui/module_icon.h"
#include "engine/module/mod_gen.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"
#include "view/map_view/wxdom.h"

namespace {

// A box over the document's frame.
int tell(wxWindow* document, const wxString& text, long buttons = wxOK) {
    wxMessageDialog box(kel_wxwin_message_parent(document), text, "Message", buttons | wxCENTRE);
    return box.ShowModal();
}

wxString with_path(const char* key, kel_path* path) {
    wxString text = kel_wx_catalogue_text(key);
    // Plain replacement and not formatting, so other percent signs in the catalogue text stay as
    // they are. A null path leaves the place empty.
    text.Replace("%s", wxString::FromUTF8(path ? path->get_native_text() : ""));
    return text;
}

}  // namespace

std::vector<tq_multimap_icon> tq_doc::diagram_modules() const {
    std::vector<tq_multimap_icon> out;
    tq_diagram_handler* h = handler();
    for (kel_list_node* node = h ? h->icons.first_node() : nullptr; node; node = h->icons.next_node(node)) {
        auto* icon = dynamic_cast<dg_diagicon*>(kel_icon_of(node));
        // Icons without a module are left out, and a missing label gives an empty name, so the
        // list can be shorter than the diagram's row of icons.
        if (icon && icon->module()) out.push_back({icon->module(), icon->label ? icon->label->to_utf8() : ""});
    }
    return out;
}

void tq_doc::run_multimap() {
    tq_diagram_handler* h = handler();
    if (!h) return;
    std::vector<tq_multimap_icon> modules = diagram_modules();
    const bool has_path = path_ && path_->get_component_count() > 0;
    // The check gives the catalogue key of the reason to refuse, or null when the batch may go
    // ahead.
    if (const char* refusal = tq_multimap_check(has_path, modules)) {
        tell(this, kel_wx_catalogue_text(refusal));
        return;
    }
    // A wx window is ended with Destroy and not with delete; as the deleter it runs on each way
    // out of this function, a cancelled wizard included.
    std::unique_ptr<tq_multimap_wiz, void (*)(tq_multimap_wiz*)> wizard(new tq_multimap_wiz(this, tq_mm_wizard),
                                                                        [](tq_multimap_wiz* w) { w->Destroy(); });
    wizard->set_document(modules);
    wizard->count_modules();
    // The file's place is derived from the document's path, which the check above was told about
    // through has_path. A failed read is ignored and the wizard runs all the same.
    kel_owned<kel_path> settings_file = tq_multimap_settings::settings_path(path_.get());
    (void)wizard->settings.read_file(settings_file.get());
    // A run_wizard function, when set, takes the place of the wizard's own run. Leaving here on a
    // cancel keeps the settings file as it was.
    if (!(run_wizard ? run_wizard(wizard.get()) : wizard->run())) return;
    (void)wizard->settings.write_file(settings_file.get());  // not reported

    wxBusyCursor busy;
    tq_multimap_batch batch(wizard->settings, modules);
    batch.recompute = [h] {
        // The icons are refreshed only when the command reports success.
        if (h->run_command("ALLFROMROOT", nullptr)) h->refresh_icons();
    };
    // The page module composes in its open map pane, else in a view the
    // batch lends it.
    for (std::uint32_t n = 1;; ++n) {
        wxWindow* pane = nullptr;
        dg_mod_gen* page = nullptr;
        // Numbers start at 1 and the first one without a pane ends the search, so the panes must
        // be numbered without gaps.
        if (!find_map_pane(n, &pane, &page)) break;
        // Each map pane overwrites the view of the one before, so with three of them the batch
        // composes in the third.
        if (auto* map = dynamic_cast<tq_draw*>(pane)) batch.page_view = map->view();
    }
    const tq_multimap_outcome outcome = batch.run();
    for (const std::string& key : outcome.messages) {
        wxString text = kel_wx_catalogue_text(key.c_str());
        // Only this message lists files: one line is added for each file that failed.
        if (key == "tqdoc_multimap_export_fail")
            for (const std::string& file : outcome.failed_files) text += "\n" + wxString::FromUTF8(file.c_str());
        tell(this, text);
    }
}

void tq_doc::export_webmap() {
    tq_diagram_handler* h = handler();
    if (!h) return;
    // Unsaved changes stop the export as a missing path does, so a package is made only from a
    // diagram that matches its saved state.
    if (!path_ || path_->get_component_count() == 0 || h->modified) {
        tell(this, kel_wx_catalogue_text("tqdoc_yourmapnotsaved"));
        return;
    }
    std::vector<tq_webmap_page> pages;
    for (std::uint32_t n = 1;; ++n) {
        wxWindow* pane = nullptr;
        dg_mod_gen* page = nullptr;
        if (!find_map_pane(n, &pane, &page)) break;
        auto* map = dynamic_cast<tq_draw*>(pane);
        // A pane of another class still adds its page, with a null view, so pages keeps one entry
        // for each pane found.
        pages.push_back({page, map ? map->view() : nullptr});
    }
    if (pages.empty()) {
        tell(this, kel_wx_catalogue_text("tqdoc_yourmapnodraw"));
        return;
    }
    kel_owned<kel_path> folder = tq_webmap_folder(path_.get());
    if (!folder || !folder->create_directories()) {
        tell(this, with_path("tqdoc_yourmaperrcreatedir", folder.get()));
        return;
    }
    tq_webmap_result result;
    {
        // The inner block ends the busy cursor before any of the message boxes below opens.
        wxBusyCursor busy;
        kel_owned<kel_path> viewer(kel_get_program_folder());
        // When the name can't be appended the path is dropped, so the writer gets null and not the
        // bare program folder.
        if (viewer && !viewer->append_component_text("tqweb.zip", kel_charset_win)) viewer.reset();
        result = write_webmap_package(folder.get(), pages, h->group(), tq_webmap_base_name(folder.get()), viewer.get());
    }
    if (!result.written) {
        tell(this, with_path("tqdoc_yourmaperr", folder.get()));
        return;
    }
    // A missing preview is no failure: the user reads this note first and then the message of
    // success.
    if (result.preview_missing) tell(this, kel_wx_catalogue_text("tqdoc_yourmapnopreview"));
    tell(this, with_path("tqdoc_yourmapok", folder.get()));
    const wxString url = "file://" + wxString::FromUTF8(folder->get_native_text());
    // An open_folder function, when set, receives the address in place of the default browser.
    if (open_folder)
        open_folder(url);
    else
        (void)wxLaunchDefaultBrowser(url);
}

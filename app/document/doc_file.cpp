// The document pane's document: opening a document or a map file,
// the backup question, loading the modules into the diagram, saving,
// the backup, the path, title and captions.
#include <wx/arrstr.h>
#include <wx/aui/aui.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include <ctime>
#include <map>
#include <memory>
#include <vector>

#include "app/diagram/diagicon.h"
#include "app/diagram/diagram.h"
#include "app/document/backup.h"
#include "app/document/doc_pane.h"
#include "app/document/document_file.h"
#include "app/document/save_dialog.h"
#include "app/frame/app_context.h"
#include "app/frame/controller.h"
#include "app/frame/main_frame.h"
#include "app/partner/partner_layers.h"
#include "app/partner/star_link.h"
#include "base/containers/list_view.h"
#include "base/io/path.h"
#include "base/storage/prefs.h"
#include "base/text/error.h"
#include "base/text/messages.h"
#include "base/tree/data_tree.h"
#include "catalogue/local.h"
#include "engine/group/mod_group.h"
#include "engine/module/app_module.h"
#include "geometry/screen/file_tool.h"
#include "geometry/screen/html_dialogs.h"
#include "geometry/screen/message_box.h"
#include "geometry/screen/wx_text.h"
#include "mapfiles/columnwizard/column_wizard.h"
#include "mapfiles/import/map_import.h"

namespace {

constexpr std::uint16_t report_width = 400;
constexpr std::uint16_t report_height = 300;
constexpr int wizard_id = 10001;
// The failed modules, and the lines of each, that a document's first run
// names in its box; the report holds them all.
constexpr std::size_t shown_failures = 3;
constexpr std::size_t lines_per_failure = 6;

// A box of the catalogue text with the caption "Message"; the button
// pressed.
int message_box(wxWindow* parent, const wxString& text, long buttons) {
    wxMessageDialog box(kel_wxwin_message_parent(parent), text, "Message", buttons | wxCENTRE);
    return box.ShowModal();
}

// The document's modules loaded into the pane's diagram: each module an
// icon of its own, links drawn between icons.
class diagram_target : public tq_document_target {
public:
    diagram_target(tq_doc& doc, tq_diagram_handler& handler) : doc_(doc), handler_(handler) {}

    // The diagram's former modules go once the document's own arrive (a
    // load that fails before that leaves them).
    void clear_once() {
        // A second call returns here, so icons the load has already added are not deleted along
        // with the former ones.
        if (cleared_) return;
        cleared_ = true;
        handler_.delete_all_icons();
    }

    // The icon is made first, because the module is created through it. A null result means that
    // no module was added.
    dg_mod_gen* add_module_like(dg_mod_gen* model, tq_icon_position at) override {
        clear_once();
        dg_diagicon* icon = handler_.add_module_icon();
        if (!icon) return nullptr;
        dg_mod_gen* made = icon->create_module_like(model);
        if (!made) {
            // An icon whose module could not be made must not stay in the diagram.
            handler_.delete_icon(icon);
            return nullptr;
        }
        icon->set_position(at.x, at.y);
        // link() gets module pointers, while links are drawn between icons; this map leads from
        // one to the other.
        icons_[made] = icon;
        return made;
    }
    // A module that add_module_like did not record, or a pair that can_link_to refuses, gives
    // false and no link is tried.
    bool link(dg_mod_gen* father, dg_mod_gen* child) override {
        auto f = icons_.find(father), c = icons_.find(child);
        if (f == icons_.end() || c == icons_.end() || !f->second->can_link_to(c->second)) return false;
        return f->second->link_to(c->second);
    }
    // The tree is moved in and handed on to the group. Without a group it is freed when the
    // parameter goes.
    void adopt_extra_data(kel_owned<kel_data_tree> extra) override {
        clear_once();
        if (dg_mod_group* group = handler_.group()) group->set_extra_data(std::move(extra));
    }
    void apply_perspective(const kel_string* text) override {
        clear_once();
        if (doc_.controller && doc_.frame) doc_.controller->apply_perspective(text, doc_.frame);
    }

private:
    // Both references are borrowed: load_modules makes the target as a local, so it does not
    // outlive the pane or the handler.
    tq_doc& doc_;
    tq_diagram_handler& handler_;
    std::map<dg_mod_gen*, dg_diagicon*> icons_;
    bool cleared_ = false;
};

// The native text of a path as the toolkit shows it.
wxString shown_path(const kel_path* path) {
    // A null path, a failed copy and a missing native text all give an empty string, so callers
    // need no check of their own.
    kel_path copy;
    if (!path || !copy.assign(path)) return wxString();
    const char* native = copy.get_native_text();
    return wxString::FromUTF8(native ? native : "");
}

// The catalogue text of the key with its "%s" replaced by the path.
wxString text_naming(const char* key, const kel_path* path) {
    wxString text = kel_wx_catalogue_text(key);
    // The path goes in by plain replacement and not as a format argument, so a "%" in a file name
    // is shown as it is.
    text.Replace("%s", shown_path(path));
    return text;
}

// The map file's extension is one whose attributes come in a table with
// columns to choose (MapInfo, shapefile).
bool has_table_columns(const kel_path* path) {
    // The name alone decides here; check_map_file also asks what the reader made of the file
    // before the column wizard is offered.
    return path->name_ends_with_text(".mif", kel_charset_win) || path->name_ends_with_text(".tab", kel_charset_win) ||
           path->name_ends_with_text(".shp", kel_charset_win);
}

// The working folder of the preferences; null when none is stored.
const kel_path* working_folder() {
    kel_prefman* prefs = tq_app().prefs;
    if (!prefs) return nullptr;
    const kel_path* folder = prefs->get_path("tq_prefpath");
    // found tells of the lookup just made, so it is read before any other preference is asked for.
    // A stored path without components counts as none.
    return prefs->found && folder && folder->get_component_count() > 0 ? folder : nullptr;
}

}  // namespace

// ==================================================================== opening

wxWindow* tq_doc::message_parent(wxWindow* asker) const {
    // The asking window comes first, then the frame if it is on screen. A hidden frame is passed
    // over, so a box shown during an early opening has no parent.
    if (asker) return asker;
    if (frame && frame->IsShown()) return frame;
    return nullptr;
}

// Two routes lead through here. A document passes the backup question, is read and then run. A map
// file is checked, put into a fresh default diagram and run. False covers a cancel as well as a
// failure, so a caller cannot tell them apart by the result.
bool tq_doc::open_path(kel_path* path, wxWindow* asker) {
    tq_diagram_handler* h = handler();
    if (!path || !h) return false;
    // The cursor stays busy until the method returns, on whichever path, as the object's
    // destructor restores it.
    wxBusyCursor busy;
    wxWindow* over = message_parent(asker);
    kel_owned<kel_error> error = kel_make<kel_error>();
    if (tq_is_document_path(path)) {
        // Asked before anything is read or removed, so a cancel leaves the open document as it
        // was.
        if (!check_backup(path, over)) return false;
        if (!error || !read_document(path, error.get())) {
            show_open_failure(error.get(), path, over);
            return false;
        }
        // This needs the loaded modules, so it follows read_document; the run after it then sees
        // the group as this call leaves it.
        sync_partner_layers(h->group());
        recompute_all_quietly();
        // Gets asker and not over: its box is shown later, and the parent is chosen afresh then,
        // when the frame may have come on screen.
        offer_run_failures(path, asker);
        if (controller) {
            controller->add_recent(path);
            controller->refresh_window_menus();
        }
        return true;
    }
    // A path that is neither a document nor a map file is turned down without a box.
    if (!controller || !controller->is_map_file(path)) return false;
    bool wizard = false;
    // Checked while the old diagram still stands, so a refused file costs the user nothing.
    if (!check_map_file(path, over, &wizard)) return false;
    h->delete_all_icons();
    // The map becomes the content of an untitled document. With no path set, a later save() goes
    // to save_as() and asks for a name.
    set_path(nullptr);
    build_default_map_diagram();
    dg_diagicon* map_icon = nullptr;
    // build_default_map_diagram does not hand back its icons, so the map's is looked up by family.
    // None is found if that icon or its module could not be made.
    for (kel_list_node* n = h->icons.first_node(); n && !map_icon; n = h->icons.next_node(n)) {
        const dg_mod_gen* m = dg_module_of(kel_icon_of(n));
        if (m && m->family() == dg_family::map) map_icon = dynamic_cast<dg_diagicon*>(kel_icon_of(n));
    }
    if (!map_icon) {
        // The former document is gone by now, so the pane falls back to a new one.
        start_new_document();
        return false;
    }
    set_map_file(map_icon->module(), path, wizard);
    recompute_all_quietly();
    // The check above can pass and the run still fail on the file, so the module is asked again
    // once it has run.
    if (const dg_mod_gen* map = map_icon->module(); map && map->has_failed()) {
        // The box comes before start_new_document, which deletes the icon and with it the module
        // whose messages are shown.
        say_map_not_read(path, map, over);
        // Nothing of the map stays: the document is a new one again.
        start_new_document();
        return false;
    }
    return true;
}

void tq_doc::start_new_document() {
    tq_diagram_handler* h = handler();
    if (!h) return;
    h->delete_all_icons();
    set_path(nullptr);
    kel_prefman* prefs = tq_app().prefs;
    // An empty diagram needs the preference to be both stored and true; without preferences or a
    // stored value the default modules are built.
    const bool empty = prefs && prefs->get_bool("tq_diagnewempty") && prefs->found;
    if (!empty) build_default_map_diagram();
    // The problems of the modules that went go with them (the error
    // button follows).
    h->refresh_icons();
    // The two marks are reset last, after the icons have been removed, built and refreshed, so the
    // new document starts as saved and with no recompute due.
    h->mark_saved();
    h->set_needs_recompute_flag(false);
}

// Tries the file with an import object of its own and leaves the diagram alone. *wizard is written
// only when the file passes, so callers set it to false beforehand.
bool tq_doc::check_map_file(kel_path* path, wxWindow* over, bool* wizard) {
    kel_owned<kel_map_import> import = kel_make<kel_map_import>();
    if (!import) return false;
    const kel_map_check check = import->check_map_file({.path = path}, nullptr);
    if (!check.may_read) {
        say_map_not_read(path, &import->refusal_text(), over);
        return false;
    }
    // The columns are asked only of a table its own reader may read.
    if (wizard) *wizard = check.recognised && check.recognised_may_read && has_table_columns(path);
    return true;
}

// Picks the reasons to show: the reader's refusal if the module has one, else the module's text
// report. With a null map no reasons are given and the box just names the file.
void tq_doc::say_map_not_read(const kel_path* path, const dg_mod_gen* map, wxWindow* over) {
    const auto* m = dynamic_cast<const tq_mod_gen*>(map);
    if (const kel_string* refusal = m ? m->file_refusal() : nullptr) {
        say_map_not_read(path, refusal, over);
        return;
    }
    // Failed before any reader saw the file: the module's own messages.
    kel_owned<kel_string> report(map ? map->make_text_report(nullptr) : nullptr);
    say_map_not_read(path, report.get(), over);
}

void tq_doc::say_map_not_read(const kel_path* path, const kel_string* reasons, wxWindow* over) {
    wxString text = text_naming("tqmain_mapnotread", path);
    // The reasons follow the sentence after a blank line; null or empty ones leave the sentence on
    // its own.
    if (reasons && reasons->length() > 0) text += "\n\n" + kel_wx_text(reasons);
    (void)message_box(over, text, wxOK);
}

void tq_doc::recompute_all_quietly() {
    tq_diagram_handler* h = handler();
    if (!h || !h->run_command("ALLFROMROOT", nullptr)) return;
    // The mark is taken after the run and put back after refresh_icons, so refreshing does not
    // change it. A document marked as modified while being read, as with injected partner data,
    // stays marked.
    const bool was_modified = h->modified;
    h->refresh_icons();
    h->set_modified(was_modified);
}

// The text is gathered now, while the modules can be read, and the box is put off. The full report
// is made only after a Yes, from the group as it stands at that time.
void tq_doc::offer_run_failures(const kel_path* path, wxWindow* asker) {
    tq_diagram_handler* h = handler();
    // The modules' messages are read only while no worker is busy with them; otherwise the offer
    // is dropped.
    if (!h || !h->group() || !h->worker_idle()) return;
    // A partner's request gets the report in its reply, and waits for no box.
    if (controller && controller->star_link() && controller->star_link()->open_pending()) return;
    const std::vector<dg_mod_gen*> sources = h->group()->failure_sources();
    if (sources.empty()) return;
    // Each source's name, then its details (else its messages), a few lines
    // each: the modules below them failed only for want of their results.
    wxString lines;
    std::size_t shown = 0;
    for (const dg_mod_gen* m : sources) {
        // With five failed sources, three are named and the fourth turn adds the dots and ends the
        // loop. With exactly three there are no dots.
        if (shown == shown_failures) {
            lines += "...\n";
            break;
        }
        ++shown;
        lines += kel_wx_text(m->get_name()) + "\n";
        wxString said;
        if (m->details && m->details->length() > 0)
            said = kel_wx_text(m->details);
        else
            for (const kel_string* message : kel_list_view<kel_string>(m->messages))
                said += kel_wx_text(message) + "\n";
        std::size_t count = 0;
        // The '\0' switches off wxSplit's escape character, which is a backslash by default, so a
        // backslash before a line break does not join two lines.
        for (const wxString& line : wxSplit(said, '\n', '\0')) {
            if (line.empty()) continue;
            // Blank lines were skipped before counting. The count rises before the test, so six
            // lines are kept and a seventh is replaced by the dots.
            if (++count > lines_per_failure) {
                lines += "...\n";
                break;
            }
            lines += line + "\n";
        }
    }
    // Takes off the line break left after the last line.
    lines.Trim();
    // Said once the opening is over, so that the box stands over the
    // document's frame (shown by then) rather than before it; nothing is
    // said when the pane goes first.
    const wxString question = text_naming("tqmain_modulesfailed", path);
    // The asking window may be destroyed before the box comes up. The weak reference then gives
    // null, and message_parent turns to the frame.
    const wxWeakRef<wxWindow> asked_by(asker);
    // The texts are captured by value, since the locals are gone when this runs and the modules
    // they came from may be too.
    CallAfter([this, question, lines, asked_by] {
        wxWindow* over = message_parent(asked_by.get());
        wxMessageDialog box(kel_wxwin_message_parent(over), question, "Message", wxYES_NO | wxCENTRE);
        box.SetExtendedMessage(lines);
        if (box.ShowModal() != wxID_YES) return;
        // Everything is looked up again, because events ran while the box was open: the diagram
        // may have changed or a worker may have started.
        tq_diagram_handler* now = handler();
        if (!now || !now->group() || !now->worker_idle()) return;
        kel_owned<kel_string> report(now->group()->error_report_html());
        (void)kel_wxwin_show_html_dialog(over, report.get(), report_width, report_height, 1);
    });
}

void tq_doc::show_open_failure(const kel_error* error, const kel_path* path, wxWindow* over) {
    // Yes alone leads to the report; No or closing the box ends here.
    if (message_box(over, text_naming("tqmain_cannotopendiagfile", path), wxYES_NO) != wxID_YES) return;
    // The report headed by the file, one message a line.
    kel_owned<kel_string> title = kel_make<kel_string>();
    // If the heading cannot be set it is dropped, and the report is made with a null title.
    if (title && !title->set_utf8(shown_path(path).utf8_str())) title.reset();
    kel_owned<kel_string> report(error ? error->make_html_report(title.get()) : nullptr);
    (void)kel_wxwin_show_html_dialog(over, report.get(), report_width, report_height, 1);
}

// tq_check_backup does the work and calls the lambda when it needs the user's answer. A false
// result stops the opening in open_path.
bool tq_doc::check_backup(kel_path* path, wxWindow* over) {
    kel_owned<kel_error> error = kel_make<kel_error>();
    const bool go_on = tq_check_backup(
        path,
        [this, over] {
            switch (message_box(over ? over : this, kel_wx_catalogue_text("tq_has_backup"), wxYES_NO | wxCANCEL)) {
                case wxID_YES:
                    return tq_backup_answer::yes;
                case wxID_NO:
                    return tq_backup_answer::no;
                // Closing the box counts as a cancel, so it does not choose between the file and
                // its backup.
                default:
                    return tq_backup_answer::cancel;
            }
        },
        error.get());
    // False without an error can be a plain cancel, which needs no further box; a failure is
    // explained.
    if (!go_on && error && error->has_error) {
        kel_owned<kel_string> text(tq_save_failure_text(error.get()));
        if (text && text->length() > 0) (void)message_box(over ? over : this, kel_wx_text(text.get()), wxOK);
    }
    return go_on;
}

// The file is read into a tree, partner data is taken from the tree, and only then are the path
// and the modules replaced. A failure in the first two steps therefore leaves the pane as it was.
// Messages collect in error for the caller to show.
bool tq_doc::read_document(kel_path* path, kel_error* error) {
    kel_owned<kel_data_tree> root(tq_read_document_file(path, error));
    if (!root) return false;
    bool injected = false;
    if (!tq_take_partner_data(root.get(), controller ? controller->star_link() : nullptr, error, &injected))
        return false;
    // set_path replaces the object that path_ owns, so the old path has to be copied first to be
    // put back after a failed load.
    kel_owned<kel_path> former(path_ ? kel_new_copy(path_.get()) : nullptr);
    set_path(path);
    const bool loaded = load_modules(root.get(), error);
    // A document that did not load leaves the pane's own path and title.
    if (!loaded) set_path(former.get());
    // load_modules ends by clearing the modified mark, so the mark for injected data has to be set
    // after it.
    if (loaded && injected && handler()) handler()->set_modified(true);
    return loaded;
}

// The loader walks the tree and hands what it finds to the target, which turns it into icons and
// links. The result is the loader's own verdict.
bool tq_doc::load_modules(kel_data_tree* root, kel_error* error) {
    tq_diagram_handler* h = handler();
    if (!h) return false;
    diagram_target target(*this, *h);
    const tq_document_load load = tq_load_document(root, h->module_builder(), target, error);
    // A document that hands nothing to the target would leave the former icons standing; this
    // clears them. If they went during the load, the call does nothing.
    if (load.loaded) target.clear_once();
    // The warnings are catalogue keys, shown one box at a time, and do not change the result.
    for (const char* key : load.warnings) (void)message_box(this, kel_wx_catalogue_text(key), wxOK);
    // Icons and links added by a load are not the user's edits, so both marks are reset once the
    // loader is done.
    h->set_modified(false);
    h->set_needs_recompute_flag(false);
    if (diagram) diagram->Refresh();
    return load.loaded;
}

void tq_doc::on_open() {
    if (!controller) return;
    kel_owned<kel_file_tool> tool = kel_make<kel_file_tool>();
    if (!tool) return;
    tool->clear_filters();
    if (!tool->add_filter("filtool_ext_diagandmap")) return;
    kel_local* catalogue = kel_local::current.load();
    kel_path* chosen = tool->ask_open_path(catalogue ? catalogue->get_text("tqmain_opendiag") : nullptr, this);
    if (!chosen) return;
    // The rest of the method works on a copy of its own and not on the pointer the file tool
    // returned.
    kel_owned<kel_path> path(kel_new_copy(chosen));
    if (!path) return;
    if (controller->is_document_open(path.get())) {
        (void)message_box(this, kel_wx_catalogue_text("err_doc_already_opened"), wxOK);
        return;
    }
    // Asked last, once a file is chosen and found not to be open already, so giving up the choice
    // brings no question about unsaved changes.
    if (!controller->ask_save_before_close(frame)) return;
    (void)open_path(path.get(), frame);
}

// ==================================================================== map files

void tq_doc::build_default_map_diagram() {
    tq_diagram_handler* h = handler();
    if (!h) return;
    // icon stays null for a module that could not be made, which the test before linking relies
    // on.
    struct placed {
        dg_family family;
        dg_module_type type;
        std::int32_t x, y;
        dg_diagicon* icon = nullptr;
    };
    // Map, outlines and page stand in one column at x = 30, 150 apart; the data module sits to the
    // right, between the first two.
    placed modules[] = {{dg_family::map, dg_module_type::none, 30, 30},
                        {dg_family::representation, dg_module_type::outlines, 30, 180},
                        {dg_family::page, dg_module_type::none, 30, 330},
                        {dg_family::data, dg_module_type::none, 90, 90}};
    for (placed& p : modules) {
        dg_diagicon* icon = h->add_module_icon();
        if (!icon) continue;
        if (!icon->create_module(p.family, p.type)) {
            h->delete_icon(icon);
            continue;
        }
        icon->set_position(p.x, p.y);
        p.icon = icon;
    }
    // The names are bound by position, so they must keep the order of the array above.
    auto& [map, outlines, page, data] = modules;
    // The links are made all together or not at all: map to outlines to page, and map to data. If
    // one of the four is missing, the others stay unlinked.
    if (map.icon && outlines.icon && page.icon && data.icon) {
        (void)map.icon->link_to(outlines.icon);
        (void)map.icon->link_to(data.icon);
        (void)outlines.icon->link_to(page.icon);
    }
    if (diagram) diagram->Refresh();
}

void tq_doc::set_map_file(dg_mod_gen* module, kel_path* path, bool wizard_wanted) {
    auto* m = dynamic_cast<tq_mod_gen*>(module);
    if (!m || !path) return;
    const kel_path* folder = working_folder();
    // A file inside the working folder is passed relative to it, together with the folder. A file
    // elsewhere, no stored folder or a relative path that cannot be made leads to the full path.
    kel_owned<kel_path> relative(folder && path->is_within(folder) ? folder->relative_path_to(path) : nullptr);
    if (relative)
        m->set_map_path(relative.get(), false, folder);
    else
        m->set_map_path(path, true, nullptr);
    if (!wizard_wanted) return;
    auto* wizard = new kel_mifcol_wiz(frame ? static_cast<wxWindow*>(frame) : this, wizard_id);
    wizard->set_map_path(path);
    // The chosen columns go in through the module's parameters: they are saved to a tree, two
    // entries are set and the tree is loaded back, so the other parameters keep their values. If
    // either entry cannot be set, nothing is loaded.
    if (wizard->run()) {
        kel_owned<kel_data_tree> tree(m->save_parameters());
        if (tree && tree->set_child_integer("id_column", static_cast<std::int32_t>(wizard->get_id_column())) &&
            tree->set_child_integer("name_column", static_cast<std::int32_t>(wizard->get_name_column())))
            (void)m->load_parameters(tree.get());
    }
    // Reached after a finished wizard and after a cancelled one; a wx window is ended with Destroy
    // rather than delete.
    wizard->Destroy();
}

// Adds a map to the diagram as it stands, where open_path would replace it. The module is not run
// here; remove_unread_map can judge the file only after a run.
kel_wxdiagicon* tq_doc::add_map_module(kel_path* path, std::int32_t x, std::int32_t y) {
    tq_diagram_handler* h = handler();
    if (!h || !controller || !controller->is_map_file(path)) return nullptr;
    wxBusyCursor busy;
    bool wizard = false;
    if (!check_map_file(path, message_parent(nullptr), &wizard)) return nullptr;
    dg_diagicon* icon = h->add_module_icon();
    if (!icon) return nullptr;
    if (!icon->create_module(dg_family::map, dg_module_type::none)) {
        h->delete_icon(icon);
        return nullptr;
    }
    icon->set_position(x, y);
    set_map_file(icon->module(), path, wizard);
    return icon;
}

// True means that the icon has been deleted and the caller's pointer must not be used again. A
// module that has not failed is left alone. The box comes first, as it reads the module's
// messages.
bool tq_doc::remove_unread_map(kel_wxdiagicon* icon, const kel_path* path) {
    tq_diagram_handler* h = handler();
    const dg_mod_gen* map = dg_module_of(icon);
    if (!h || !map || !map->has_failed()) return false;
    say_map_not_read(path, map, message_parent(nullptr));
    (void)h->delete_icon(icon);
    return true;
}

// ==================================================================== saving

kel_data_tree* tq_doc::build_document_tree() {
    tq_diagram_handler* h = handler();
    // Returns a tree that the caller owns, or null. While a worker is busy there is no tree:
    // save_to then reports a failed save and write_backup writes nothing.
    if (!h || !h->group() || !h->worker_idle()) return nullptr;
    kel_owned<kel_string> perspective = kel_make<kel_string>();
    if (frame && perspective) (void)perspective->set_utf8(frame->aui.SavePerspective().utf8_str());
    return tq_build_document_tree(
        h->group(),
        [h](dg_mod_gen* m) -> std::optional<tq_icon_position> {
            const dg_diagicon* icon = h->find_icon_of_module(m);
            // No position at all keeps a module without an icon apart from one placed at 0, 0.
            if (!icon) return std::nullopt;
            return tq_icon_position{static_cast<std::int32_t>(icon->position.x),
                                    static_cast<std::int32_t>(icon->position.y)};
        },
        perspective.get());
}

void tq_doc::save() {
    if (!path_) {
        save_as();
        return;
    }
    (void)save_to(path_.get());
}

bool tq_doc::save_to(const kel_path* target) {
    tq_diagram_handler* h = handler();
    // Writing works on a copy, since it may add the ending to the path. The target can be path_
    // itself, as from save(), and must stay unchanged if the writing fails.
    kel_owned<kel_path> path(target ? kel_new_copy(target) : nullptr);
    kel_owned<kel_data_tree> root(build_document_tree());
    kel_owned<kel_error> error = kel_make<kel_error>();
    // The copy takes ".tq"; the document's path changes only once the file
    // is written.
    const bool saved = path && root && error && tq_save_document(root.get(), path.get(), error.get());
    if (saved) {
        set_path(path.get());
        last_save_ = std::time(nullptr);
    } else {
        kel_owned<kel_string> text(error ? tq_save_failure_text(error.get()) : nullptr);
        if (text && text->length() > 0) (void)message_box(this, kel_wx_text(text.get()), wxOK);
    }
    // After a failed save the document counts as modified, so the unsaved state stays visible.
    if (h) h->set_modified(!saved);
    return saved;
}

void tq_doc::save_as() {
    kel_owned<kel_path> chosen = tq_ask_save_path(tq_document_filter, "tqmain_savediag", this);
    if (!chosen || !save_to(chosen.get())) return;
    if (controller && path_) {
        // path_ and not chosen goes to the recent files, because save_to may have added the ending
        // to its own copy.
        controller->add_recent(path_.get());
        controller->refresh_window_menus();
    }
}

void tq_doc::write_backup() {
    // An untitled document has no backup, as the backup is placed by the document's path.
    if (!path_) return;
    kel_owned<kel_data_tree> root(build_document_tree());
    if (root) (void)tq_write_backup(root.get(), path_.get());
    last_save_ = std::time(nullptr);
}

// ==================================================================== path and captions

void tq_doc::set_path(const kel_path* path) {
    // The copy is made before path_ is touched. If it fails, the old path, number and title all
    // stay.
    kel_owned<kel_path> copy(path ? kel_new_copy(path) : nullptr);
    if (path && !copy) return;
    path_ = std::move(copy);
    // 0 stands for a document with a file. An untitled one gets a number that the controller finds
    // free, or 1 without a controller.
    untitled_number_ = path_ ? 0 : controller ? controller->free_untitled_number(this) : 1;
    kel_owned<kel_string> title(path_ ? tq_document_title(path_.get()) : tq_untitled_title(untitled_number_));
    if (title) title_ = std::move(title);
    update_captions();
}

void tq_doc::update_captions() {
    if (frame) {
        // For an unknown name wxAUI returns an invalid pane info and not null, hence the IsOk test
        // before the caption is written.
        wxAuiPaneInfo& pane = frame->aui.GetPane(tq_pane_doc);
        if (pane.IsOk()) {
            pane.Caption(kel_wx_text(title_.get()));
            // wxAUI shows the new caption only after an Update.
            frame->aui.Update();
        }
        frame->SetTitle(kel_wx_catalogue_text("tq_title") + " : " + kel_wx_text(title_.get()));
    }
    if (controller) controller->refresh_window_menus();
}

void tq_doc::set_controller(tq_auimain_handler* new_controller) {
    controller = new_controller;
    // An untitled document set up before it had a controller could not get a number chosen among
    // the open ones, so it gets one now. A document with a path keeps its title.
    if (!path_ && controller) {
        untitled_number_ = controller->free_untitled_number(this);
        if (kel_owned<kel_string> title{tq_untitled_title(untitled_number_)}) title_ = std::move(title);
    }
    update_captions();
}

/*
 * Checks, locates and answers partner requests without opening a document itself. Validation walks
 * the request tree top down and stops at the first broken rule, while counters enforce how many
 * children of each kind there must be. The path functions build on one another: text becomes a
 * path, a relative path is resolved against the request's folder, and the document path comes from
 * the same steps. Serving joins both halves: it validates first, then derives the document path,
 * then asks the tq_star_documents interface to open it. Each request gets one reply or error
 * before the link is reset.
 */
#include "app/partner/star_requests.h"

#include "app/partner/star_link.h"
#include "base/io/path.h"
#include "base/text/string.h"
#include "base/tree/data_tree.h"

namespace {

bool has_attribute(const kel_data_tree* element, const char* name) {
    const kel_data_tree* attributes = element ? element->get_xmltag() : nullptr;
    return attributes && attributes->find_child_named(name);
}

// The two flags only ever turn from false to true, so the order of the children does not matter.
// One unnamed "keyfield" or "field" rejects the category even when other named ones are present.
bool valid_category(const kel_data_tree* category) {
    if (!has_attribute(category, "table_name")) return false;
    bool keyfield = false, field = false;
    for (const kel_data_tree* child : kel_list_view<kel_data_tree>(category)) {
        const bool is_key = kel_dt_named(child, "keyfield"), is_field = kel_dt_named(child, "field");
        if (!is_key && !is_field) continue;
        if (!has_attribute(child, "name")) return false;
        keyfield = keyfield || is_key;
        field = field || is_field;
    }
    return keyfield && field;
}

bool valid_layer(const kel_data_tree* layer) {
    if (!has_attribute(layer, "module_name")) return false;
    int maps = 0, datas = 0;
    for (const kel_data_tree* child : kel_list_view<kel_data_tree>(layer)) {
        if (kel_dt_named(child, "category_ref")) {
            if (!has_attribute(child, "table_name")) return false;
        } else if (kel_dt_named(child, "map") || kel_dt_named(child, "data")) {
            // The reference picks the counter for this child's kind, so one test limits both. A
            // second "map" raises maps to 2 and fails at once, while one "map" and one "data"
            // leave both at 1 and pass.
            int& seen = kel_dt_named(child, "map") ? maps : datas;
            if (++seen > 1 || !has_attribute(child, "path")) return false;
        }
    }
    // Only a missing map can still fail here, since a second one has already returned false. A
    // layer without "data" is accepted.
    return maps == 1;
}

// Returns a std::string of its own, so the result stays valid after the local copy is destroyed. A
// null string, a failed copy and missing text all come back as empty, which tq_star_path then
// turns into null.
std::string text_of(const kel_string* s) {
    if (!s) return {};
    kel_string copy;
    if (!copy.assign(s)) return {};
    const char* t = copy.get_utf8();
    return t ? t : "";
}

kel_data_tree* open_diag_of(kel_data_tree* request) {
    return request ? request->find_child_named("open_diag") : nullptr;
}

}  // namespace

bool tq_validate_specific_data(kel_data_tree* node) {
    if (!node || !kel_dt_named(node, "specific_data") || !node->is_type(kel_dt_untyped_list)) return false;
    const kel_data_tree* open = node->find_child_named("open_diag");
    if (!open || !has_attribute(open, "version") || !has_attribute(open, "folder_path") ||
        !has_attribute(open, "diag_name"))
        return false;
    if (open->child_count() == 0) return false;
    int sources = 0, categories = 0, layers = 0;
    for (const kel_data_tree* child : kel_list_view<kel_data_tree>(open)) {
        if (kel_dt_named(child, "odbc_source")) {
            if (++sources > 1 || !has_attribute(child, "name")) return false;
        } else if (kel_dt_named(child, "category")) {
            if (!valid_category(child)) return false;
            ++categories;
        } else if (kel_dt_named(child, "layer")) {
            if (!valid_layer(child)) return false;
            ++layers;
        }
    }
    // A second "odbc_source" was refused in the loop, so sources > 0 means exactly one here.
    return sources > 0 && categories > 0 && layers > 0;
}

kel_string* tq_star_attribute(const kel_data_tree* element, const char* name) {
    const kel_data_tree* attributes = element ? element->get_xmltag() : nullptr;
    return attributes ? attributes->get_child_string(name) : nullptr;
}

kel_owned<kel_path> tq_star_path(const kel_string* text) {
    if (!text) return nullptr;
    std::string native = text_of(text);
    // Both separators are brought to one form before the path is built: "maps\a.txt" becomes
    // "maps/a.txt".
    for (char& c : native)
        if (c == '\\') c = '/';
    kel_owned<kel_path> path = kel_make<kel_path>();
    if (!path || native.empty() || !path->set_native_text(native.c_str())) return nullptr;
    return path;
}

kel_owned<kel_path> tq_star_request_folder(kel_data_tree* request) {
    return tq_star_path(tq_star_attribute(open_diag_of(request), "folder_path"));
}

// The document name goes through the same function as a layer's path, so it may use either
// separator and may include subfolders. With folder "/work" and name "sub\plan" the result is
// "sub/plan" resolved against "/work".
kel_owned<kel_path> tq_star_document_path(kel_data_tree* request) {
    kel_owned<kel_path> folder = tq_star_request_folder(request);
    const kel_string* name = tq_star_attribute(open_diag_of(request), "diag_name");
    if (!folder || !name) return nullptr;
    kel_owned<kel_path> document = tq_star_layer_path(name, folder.get());
    return document;
}

kel_owned<kel_path> tq_star_layer_path(const kel_string* text, const kel_path* folder) {
    kel_owned<kel_path> path = tq_star_path(text);
    if (!path || !path->is_relative() || !folder) return path;
    // The resolved path is a new result owned by the caller; the relative path it was made from is
    // released on return.
    return kel_owned<kel_path>(folder->resolve(path.get()));
}

void tq_serve_star_request(const std::string& name, kel_star_ipc& link, tq_star_documents& documents) {
    if (name == "is_present") {
        link.set_reply("ok");
    } else if (name == "open_diag") {
        // Declared ahead of the chain because one condition assigns it and the later branches use
        // it.
        kel_owned<kel_path> document;
        if (!tq_validate_specific_data(link.open_request())) {
            link.set_error(tq_star_bad_request);
        } else if (!(document = tq_star_document_path(link.open_request())) || !document->is_file()) {
            link.set_error(tq_star_cannot_open);
        } else if (documents.is_document_open(document.get())) {
            link.set_error(tq_star_already_open);
        } else {
            std::string report;
            if (documents.open_document(document.get(), &report))
                link.set_reply(report.c_str());
            else
                link.set_error(tq_star_cannot_open);
        }
    } else {
        link.set_error(tq_star_unknown_function);
    }
    link.reset();
}

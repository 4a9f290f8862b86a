// What the application does with the requests of the STAR partner
// (star_link.h): the validity of a "specific_data" tree, the paths a
// request names, and the serving of a request.
//
// A "specific_data" tree is valid when its root is an untyped list named
// "specific_data" holding "open_diag" (attributes version, folder_path,
// diag_name) whose children give exactly one "odbc_source" (name), at
// least one "category" (table_name; at least one "keyfield" and one
// "field", each with a name; category_ref and others ignored) and at
// least one "layer" (module_name; each "category_ref" with a table_name;
// exactly one "map" and at most one "data", each with a path). Other
// children are ignored.
//
// Paths: folder_path is read with either separator ("/" or "\"); a layer's
// map and data paths likewise, taken as they stand when absolute and
// resolved against folder_path when relative. The process's current
// folder is never changed.
//
// Serving (tq_serve_star_request): "is_present" is answered "ok";
// "open_diag" is checked (ERR2002), its document must exist (ERR2000) and
// not be open already (ERR2003), then it is opened (while it opens the
// request is pending, so the document reader takes it up): the reply is the
// opened diagram's problem report, or ERR2000 when it failed to open;
// every other name is answered ERR1000. The link is reset after every
// request, whatever its outcome, so no request stays pending for a
// document the user opens later.
//
// Interface thread only.
#pragma once

#include <string>

#include "base/system/object.h"

class kel_data_tree;
class kel_path;
class kel_star_ipc;
class kel_string;

[[nodiscard]] bool tq_validate_specific_data(kel_data_tree* node);

// The string of an element's attribute (its xmltag list); null when the
// element or the attribute is missing.
kel_string* tq_star_attribute(const kel_data_tree* element, const char* name);
// A path from a partner's text with either separator: absolute when it
// starts with a separator. Null when it cannot be made.
[[nodiscard]] kel_owned<kel_path> tq_star_path(const kel_string* text);
// The folder of a request's "open_diag" (folder_path); null when missing.
[[nodiscard]] kel_owned<kel_path> tq_star_request_folder(kel_data_tree* request);
// The document of a request: folder_path with diag_name appended; null
// when either is missing.
[[nodiscard]] kel_owned<kel_path> tq_star_document_path(kel_data_tree* request);
// A layer's map or data path text resolved against the folder (taken as
// it stands when absolute or without folder); null when it cannot be made.
[[nodiscard]] kel_owned<kel_path> tq_star_layer_path(const kel_string* text, const kel_path* folder);

// What serving a request needs of the application.
class tq_star_documents {
public:
    virtual ~tq_star_documents() = default;
    virtual bool is_document_open(const kel_path* path) = 0;
    // Opens the document (the link's request still pending); true when it
    // opened, with the diagram's problem report (HTML) in report.
    virtual bool open_document(kel_path* path, std::string* report) = 0;
};

void tq_serve_star_request(const std::string& name, kel_star_ipc& link, tq_star_documents& documents);

/*
 * Parses the path text into a path object that lasts for the call and lends it to the controller,
 * whose answer is dropped.
 */
#include "app/frame/doc_manager.h"

#include "app/frame/controller.h"
#include "base/io/path.h"
#include "base/system/object.h"

wxDocument* tq_docmanager::CreateDocument(const wxString& path, long) {
    if (!controller || path.empty()) return nullptr;
    kel_owned<kel_path> parsed = kel_make<kel_path>();
    if (parsed && parsed->set_utf8_text(path.utf8_str(), kel_path::slash_style))
        (void)controller->open_document(parsed.get());
    return nullptr;
}

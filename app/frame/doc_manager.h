// tq_docmanager: the toolkit's document manager of the program. Ostrel
// keeps its documents in its frames, so the manager only hands a path it
// is asked to create a document for (by the desktop or the toolkit) to the
// controller's open procedure, and never makes a toolkit document.
//
// GUI thread only.
#pragma once

#include <wx/docview.h>

class tq_auimain_handler;

class tq_docmanager : public wxDocManager {
public:
    explicit tq_docmanager(long flags = 1, bool initialize = true) : wxDocManager(flags, initialize) {}

    // Flags 1: the toolkit's default document-manager flags.
    // The path text goes through the controller's open procedure (a
    // document already open is said so); nothing without a controller or
    // a text. Always null.
    wxDocument* CreateDocument(const wxString& path, long flags = 0) override;

    tq_auimain_handler* controller = nullptr;  // not owned; null until the controller exists
};

// The partner data of a document (the "specific_data" node of its
// "module_group"): what the document reader does with it, and the layer
// synchronisation (tq_doc::sync_partner_layers, partner_layers.cpp).
//
// Reading (tq_take_partner_data), before anything is loaded:
// - a STAR request pending on the link replaces the stored node (or is
//   appended when there is none): the document counts as injected and is
//   marked modified once loaded;
// - with no request pending, a stored node must be valid
//   (star_requests.h); otherwise "err_star_xml" and the reading fails.
//
// Synchronisation, after the modules are loaded: the i-th STAR map module
// (family 111, group order) takes layer i's map file and module name;
// STAR map modules beyond the layers are deleted with their icons; each
// layer without one gets a STAR map module at (30 + 60k, 30), an outline
// module (104/603) at (x, 150) linked from it and, when the diagram has
// none, one page-composition module at (x, 210) that every added outline
// module feeds. A layer's data file gets a data module (qualitative,
// linked to the file, labelled "<data path> (1)") 30 right of and 60
// below its map icon, unless a data module present before the
// synchronisation already reads that very file. Map and data paths are
// resolved against the request's folder_path (absolute ones as they
// stand), so reopening a document adds nothing twice.
//
// Interface thread, worker idle.
#pragma once

class kel_data_tree;
class kel_error;
class kel_star_ipc;

// The partner-data step of reading a document tree (root "diagram").
// False, with "err_star_xml" in the record, when stored partner data are
// invalid and no request is pending; *injected tells whether the pending
// request went into the tree.
[[nodiscard]] bool tq_take_partner_data(kel_data_tree* root, kel_star_ipc* link, kel_error* error, bool* injected);

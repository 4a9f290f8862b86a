/*
 * Carries module parameter trees between diagrams as text. A sending object keeps its own copy of
 * the tree and writes the text when its size or bytes are first asked for; a receiving one parses
 * the bytes back into a tree, from which the single-module format also takes its codes. The drop
 * target offers that format together with file names, fetches what was dropped and passes it to
 * the diagram's handler.
 */
#include "engine/gui/module_data.h"

#include <cstdlib>
#include <cstring>

#include "base/text/error.h"
#include "engine/gui/module_diagram.h"

namespace {

// A deep copy of the tree; null for none or when it cannot be made.
kel_data_tree* copy_of(kel_data_tree* tree) {
    if (!tree) return nullptr;
    kel_owned<kel_data_tree> copy = kel_make<kel_data_tree>();
    if (!copy || !copy->assign_clone(tree)) return nullptr;
    return copy.release();
}

// The integer child as a 16-bit code (0 when missing).
std::uint16_t module_code_in(const kel_data_tree* tree, const char* name) {
    // Keeps the low 16 bits only: a stored 65537 reads as 1.
    return static_cast<std::uint16_t>(tree->get_child_integer(name) & 0xFFFF);
}

}  // namespace

// ==================================================================== modules

dg_modules_data::dg_modules_data() : dg_modules_data(format_name, nullptr) {}

dg_modules_data::dg_modules_data(kel_data_tree* tree) : dg_modules_data(format_name, tree) {}

dg_modules_data::dg_modules_data(const char* format, kel_data_tree* tree)
    : wxDataObjectSimple(wxDataFormat(format)), tree_(copy_of(tree)) {}

dg_modules_data::~dg_modules_data() { free_text(); }

void dg_modules_data::free_text() const {
    std::free(text_);
    text_ = nullptr;
    length_ = 0;
}

// The text is kept after the first success, so the size and the bytes handed out agree. Changes
// made through tree() after that do not reach it. A failed write keeps nothing and is tried again
// at the next request.
bool dg_modules_data::serialise() const {
    if (text_) return length_ > 0;
    kel_owned<kel_error> messages = kel_make<kel_error>();
    unsigned char* buffer = nullptr;
    std::int32_t length = 0;
    const bool written = messages && tree_->write_memory(&buffer, &length, messages.get());
    // Stored before the checks, so that free_text also releases a buffer left by a failed write.
    text_ = buffer;
    length_ = length;
    if (!written || !text_ || length_ <= 0) {
        free_text();
        return false;
    }
    return true;
}

size_t dg_modules_data::GetDataSize() const {
    if (!tree_) return 0;
    serialise();
    // A failed write has left length_ at 0, so the result above needs no test; a text of 100 bytes
    // gives 101.
    return static_cast<size_t>(length_) + 1;
}

bool dg_modules_data::GetDataHere(void* buffer) const {
    if (!tree_ || !buffer || !serialise()) return false;
    std::memcpy(buffer, text_, static_cast<size_t>(length_));
    // Lands on the last of the bytes announced by GetDataSize, so the buffer must have at least
    // that size.
    static_cast<unsigned char*>(buffer)[length_] = 0;
    return true;
}

bool dg_modules_data::SetData(size_t length, const void* bytes) {
    // The old tree and its text go first, so a refused payload leaves the object empty and no
    // stale text can be handed out.
    tree_.reset();
    free_text();
    if (!bytes || length == 0 || length > UINT32_MAX) return false;
    kel_owned<kel_error> messages = kel_make<kel_error>();
    if (!messages) return false;
    tree_.reset(kel_data_tree_read_memory(bytes, static_cast<std::uint32_t>(length), messages.get()));
    return tree_ != nullptr;
}

// ==================================================================== one dragged module

dg_moddrop_data::dg_moddrop_data() : dg_modules_data(format_name, nullptr) {}

dg_moddrop_data::dg_moddrop_data(dg_family family_code, dg_module_type type_code, kel_data_tree* tree)
    : dg_modules_data(format_name, tree), family(family_code), type(type_code) {}

// The codes are read only from a tree that parsed; after a failure they keep their former values,
// so check tree() before using them.
bool dg_moddrop_data::SetData(size_t length, const void* bytes) {
    if (!dg_modules_data::SetData(length, bytes)) return false;
    family = static_cast<dg_family>(module_code_in(tree(), "mod_type"));
    type = static_cast<dg_module_type>(module_code_in(tree(), "mod_subtype"));
    return true;
}

// ==================================================================== module or files

dg_modorfiledrop_data::dg_modorfiledrop_data() {
    files = new wxFileDataObject();
    module = new dg_moddrop_data();
    Add(files, false);
    Add(module, false);
}

bool dg_modorfiledrop_data::SetData(const wxDataFormat& format, size_t length, const void* bytes) {
    const bool taken = wxDataObjectComposite::SetData(format, length, bytes);
    // Set afresh at each delivery, because the drop target uses one data object for all its drops.
    file_drop = taken && format == wxDataFormat(wxDF_FILENAME);
    return taken;
}

// ==================================================================== drop target

dg_moddrop_tgt::dg_moddrop_tgt(kel_wxdiagram* diagram_window)
    : wxDropTarget(new dg_modorfiledrop_data()), window(diagram_window) {}

wxDragResult dg_moddrop_tgt::OnDragOver(wxCoord, wxCoord, wxDragResult suggested) {
    const kel_wxdiagram_handler* handler = window ? window->handler() : nullptr;
    return handler && handler->paste_enabled ? suggested : wxDragNone;
}

wxDragResult dg_moddrop_tgt::OnData(wxCoord x, wxCoord y, wxDragResult suggested) {
    // Null for a diagram whose handler is of another kind, which then takes nothing.
    auto* handler = window ? dynamic_cast<dg_diagram_handler*>(window->handler()) : nullptr;
    if (!handler || !handler->paste_enabled) return suggested;
    // Fills the data object through SetData; without this call drop would read what an earlier
    // drop left, or nothing.
    if (!GetData()) return suggested;
    handler->drop(*static_cast<dg_modorfiledrop_data*>(GetDataObject()), x, y);
    return suggested;
}

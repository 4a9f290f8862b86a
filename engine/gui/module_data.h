// The exchange formats of modules: copied modules on the clipboard
// ("kel_dg_modules_data") and one module icon dragged out of a diagram
// ("kel_dg_moddrop_data"), with the drop target of a module diagram, which
// takes either a dragged module or file names from the desktop.
//
// Payload of both formats: one data tree in its line text form as
// kel_data_tree::write_memory writes it (code page 1252, every line ended
// by CR LF), followed by one NUL byte; the announced size is the text's
// length plus one. A receiver parses the bytes and ignores the NUL.
//
//   "kel_dg_modules_data"  root "module_group" (untyped list), one child per
//                          copied module: its "module" parameter tree, in
//                          the icons' drawing order ("mod_dads" are those
//                          of the source diagram and are not used)
//   "kel_dg_moddrop_data"  root "module": the dragged module's parameter
//                          tree; family and type are its integer children
//                          "mod_type" and "mod_subtype" (0 when missing)
//
// Failures: a tree that cannot be written leaves the data empty (size 1,
// nothing handed out); a payload that does not parse leaves no tree. The
// reader's and writer's messages are dropped. Interface thread only.
#pragma once

#include <wx/dataobj.h>
#include <wx/dnd.h>

#include <cstdint>

#include "base/system/object.h"
#include "base/tree/data_tree.h"
#include "engine/module/module_codes.h"

class kel_wxdiagram;

class dg_modules_data : public wxDataObjectSimple {
public:
    static constexpr const char* format_name = "kel_dg_modules_data";

    // Empty, to receive.
    dg_modules_data();
    // Holds a deep copy of the tree (the caller keeps its own); empty when
    // the copy cannot be made.
    explicit dg_modules_data(kel_data_tree* tree);
    ~dg_modules_data() override;

    // 0 without a tree; else the text's length plus one (1 when the tree
    // cannot be written).
    size_t GetDataSize() const override;
    // The text and its NUL; false without a tree or text.
    bool GetDataHere(void* buffer) const override;
    // Replaces the tree by the one parsed from the bytes; true when one
    // was built.
    bool SetData(size_t length, const void* bytes) override;

    // The tree held; null when none.
    kel_data_tree* tree() const { return tree_.get(); }

protected:
    dg_modules_data(const char* format, kel_data_tree* tree);

private:
    // Writes the text once; false when it cannot be written.
    bool serialise() const;
    void free_text() const;

    kel_owned<kel_data_tree> tree_;
    mutable unsigned char* text_ = nullptr;  // malloc'ed by the writer
    mutable std::int32_t length_ = 0;
};

class dg_moddrop_data : public dg_modules_data {
public:
    static constexpr const char* format_name = "kel_dg_moddrop_data";

    dg_moddrop_data();
    // The module's codes and a deep copy of its parameter tree.
    dg_moddrop_data(dg_family family, dg_module_type type, kel_data_tree* tree);

    // As the base; a tree built gives the codes from its "mod_type" and
    // "mod_subtype".
    bool SetData(size_t length, const void* bytes) override;

    // As read from the tree: codes no enumerator names pass through.
    dg_family family = dg_family::none;
    dg_module_type type = dg_module_type::none;
};

// What a module diagram accepts on a drop: file names or a dragged module,
// neither preferred.
class dg_modorfiledrop_data : public wxDataObjectComposite {
public:
    dg_modorfiledrop_data();

    // The composite hands the bytes to the object of the format; the file
    // flag tells whether those were file names (false when refused).
    bool SetData(const wxDataFormat& format, size_t length, const void* bytes) override;

    wxFileDataObject* files = nullptr;  // owned by the composite
    dg_moddrop_data* module = nullptr;  // owned by the composite
    bool file_drop = false;
};

class dg_moddrop_tgt : public wxDropTarget {
public:
    explicit dg_moddrop_tgt(kel_wxdiagram* window);

    // Refused where the diagram takes no paste.
    wxDragResult OnDragOver(wxCoord x, wxCoord y, wxDragResult suggested) override;
    // Fetches the data and has the module diagram's handler take it;
    // answers the suggested result.
    wxDragResult OnData(wxCoord x, wxCoord y, wxDragResult suggested) override;

    kel_wxdiagram* window = nullptr;  // not owned
};

// A document held without windows: its modules in a module group of their
// own (made through the module builder), with each module's icon position,
// the pane layout and the extra data, as a document file gives them. It
// serves where a document is read and written with no diagram on screen
// (batch runs, tests) and is the headless twin of the document pane's
// diagram. The group has no worker; nothing here runs a module.
#pragma once

#include <map>
#include <optional>

#include "app/document/document_file.h"
#include "base/system/object.h"
#include "base/text/string.h"

class tq_document_group : public tq_document_target {
public:
    // Invalid (valid() false) when the group or the layout text cannot be
    // made.
    explicit tq_document_group(dg_mod_builder* builder);
    ~tq_document_group() override;
    tq_document_group(const tq_document_group&) = delete;
    tq_document_group& operator=(const tq_document_group&) = delete;

    bool valid() const { return group_ && perspective_; }
    dg_mod_group* group() const { return group_.get(); }
    std::optional<tq_icon_position> position_of(dg_mod_gen* module) const;
    const kel_string* perspective() const { return perspective_.get(); }
    kel_data_tree* extra_data() const;

    // Reads the file into this (empty) document; the version warnings come
    // back in the load record. False with messages in the record.
    [[nodiscard]] tq_document_load read(kel_path* path, kel_error* error);
    // A new document tree of what this holds (caller owns); null on failure.
    [[nodiscard]] kel_data_tree* build_tree();

    // ---- tq_document_target
    dg_mod_gen* add_module_like(dg_mod_gen* model, tq_icon_position at) override;
    bool link(dg_mod_gen* father, dg_mod_gen* child) override;
    void adopt_extra_data(kel_owned<kel_data_tree> extra) override;
    void apply_perspective(const kel_string* text) override;

private:
    dg_mod_builder* builder_;
    kel_owned<dg_mod_group> group_;
    kel_owned<kel_string> perspective_;
    std::map<const dg_mod_gen*, tq_icon_position> positions_;
};

/*
 * Holds a document as a module group, a map of icon positions, a layout text and extra data.
 * Reading turns the file into a tree and hands this object to the loader as the target to fill;
 * build_tree goes the other way, from the held parts to a new tree. Both need valid().
 */
#include "app/document/document_group.h"

#include <utility>

#include "base/tree/data_tree.h"
#include "engine/factory/mod_builder.h"
#include "engine/group/mod_group.h"
#include "engine/module/mod_gen.h"

tq_document_group::tq_document_group(dg_mod_builder* builder)
    : builder_(builder), group_(kel_make<dg_mod_group>()), perspective_(kel_make<kel_string>()) {
    if (group_) group_->set_builder(builder);
}

tq_document_group::~tq_document_group() = default;

// Positions are entered only by add_module_like, so a module that reached the group another way
// gives no position.
std::optional<tq_icon_position> tq_document_group::position_of(dg_mod_gen* module) const {
    auto found = positions_.find(module);
    if (found == positions_.end()) return std::nullopt;
    return found->second;
}

kel_data_tree* tq_document_group::extra_data() const { return group_ ? group_->extra_data() : nullptr; }

tq_document_load tq_document_group::read(kel_path* path, kel_error* error) {
    kel_owned<kel_data_tree> root(tq_read_document_file(path, error));
    if (!root || !valid()) return {};
    return tq_load_document(root.get(), builder_, *this, error);
}

kel_data_tree* tq_document_group::build_tree() {
    if (!valid()) return nullptr;
    return tq_build_document_tree(
        group_.get(), [this](dg_mod_gen* m) { return position_of(m); }, perspective_.get());
}

dg_mod_gen* tq_document_group::add_module_like(dg_mod_gen* model, tq_icon_position at) {
    if (!model || !builder_ || !group_) return nullptr;
    dg_mod_gen* made = builder_->create_module(model->family(), model->type(), group_.get());
    if (!made) return nullptr;
    // The parameters pass from the model to the new module through a temporary tree. A failed load
    // is ignored, and the module stays in the document.
    kel_owned<kel_data_tree> parameters(model->save_parameters());
    if (parameters) (void)made->load_parameters(parameters.get());
    positions_[made] = at;
    return made;
}

bool tq_document_group::link(dg_mod_gen* father, dg_mod_gen* child) {
    // can_feed is asked first; a refused pair never reaches link_child.
    return father && child && father->can_feed(child) && father->link_child(child);
}

void tq_document_group::adopt_extra_data(kel_owned<kel_data_tree> extra) {
    if (group_) group_->set_extra_data(std::move(extra));
}

void tq_document_group::apply_perspective(const kel_string* text) {
    if (perspective_ && text) (void)perspective_->assign(text);
}

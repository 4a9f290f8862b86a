/*
 * Turns a map's identifiers, values, class names and colours into the text files and tree nodes of
 * a web package. A caller can name a file with tq_web_name_data_file, fill it through the callback
 * of tq_web_write_text_file, laying out rows with tq_web_rows, and enter it in the tree with
 * tq_web_record_data_file. The stroke, fill and text helpers build the nodes beside it. Failures
 * travel up as false or null, and inside a callback a false answer abandons the file, so each
 * result has to be passed on.
 */
#include "modules/area/prj/web_data.h"

#include "base/containers/list_view.h"
#include "base/graphics/color.h"
#include "base/io/store.h"
#include "base/tree/data_tree.h"
#include "data/sources/table_values.h"
#include "engine/module/app_module.h"
#include "geometry/objects/vect_object.h"
#include "geometry/objects/vgroup.h"
#include "geometry/objects/vimage.h"
#include "modules/area/prj/legend_tree.h"

// A null object, a null id, a null text and an empty text all give null, so one test covers them.
// The string still belongs to the object's id and is only lent to the caller.
const kel_string* tq_web_entity_id(const kel_vect_object* object) {
    const kel_gid* id = object ? object->get_id() : nullptr;
    return id && id->text && id->text->length() > 0 ? id->text : nullptr;
}

// With base "city", number 3 and suffix ".txt" the name is "citydata3.txt", the relative form
// "data/citydata3.txt" and the path ends in the same two parts under the folder. A null or empty
// base gives "data3.txt". The && chain stops at the first failure, so after false the parts of out
// may be incomplete.
bool tq_web_name_data_file(const kel_path* folder, const kel_string* base, std::uint16_t number, const char* suffix,
                           tq_web_data_file& out) {
    out.name.clear();
    out.relative.clear();
    if (base && base->length() > 0 && !out.name.assign(base)) return false;
    return out.name.append_text("data", kel_charset_win) && out.name.append_long(number) &&
           out.name.append_text(suffix, kel_charset_win) && out.relative.append_text("data/", kel_charset_win) &&
           out.relative.append(&out.name) && out.path.assign(folder) &&
           out.path.append_component_text("data", kel_charset_win) && out.path.append_component(&out.name);
}

bool tq_web_record_data_file(kel_data_tree* module_tree, kel_data_tree* data_collection, const tq_web_data_file& file,
                             std::span<const char* const> field_types) {
    if (!module_tree || !data_collection) return false;
    kel_data_tree* structure = tq_tree_put_list(module_tree, "xml_datastruct", kel_dt_string_list);
    if (!structure || !module_tree->set_child_string("xml_datapath", &file.relative)) return false;
    for (const char* type : field_types)
        if (!tq_tree_append_text(structure, type, kel_charset_win)) return false;
    // The collection entry comes last, so a failure while the module's own tree is filled adds no
    // entry for the file.
    kel_data_tree* data = tq_tree_append_node(data_collection, "data", kel_dt_untyped_list);
    return data && data->set_child_string("name", &file.name) && data->set_child_string("src", &file.relative);
}

bool tq_web_quality_text(const kel_string* name, kel_string& out) {
    out.clear();
    if (name && name->length() > 0 && !out.assign(name)) return false;
    // The percent sign must go first, because the later replacements bring in percent signs of
    // their own. "a,b%" becomes "a,b%25" and then "a%2Cb%25"; with the comma first, its "%2C"
    // would turn into "%252C".
    out.replace_all_text("%", "%25", kel_charset_win);
    out.replace_all_text(",", "%2C", kel_charset_win);
    out.replace_all_text("\"", "%22", kel_charset_win);
    kel_flatten_field_text(&out);
    return true;
}

bool tq_web_append_hex(kel_string& target, const kel_color* colour) {
    // Six digits and the terminating null.
    char hex[7];
    (colour ? *colour : kel_color()).hex_text(hex);
    return target.append_text(hex, kel_charset_win);
}

bool tq_web_write_text_file(kel_path& file, const std::function<bool(kel_astore&)>& lines) {
    kel_owned<kel_astore> store = kel_make<kel_astore>();
    if (!store) return false;
    // A row is pieced together from several writes, so a line end added by the writer would break
    // it apart; the callbacks write CR LF themselves.
    store->set_end_of_line_option(false);
    if (!store->open_write(&file)) return false;
    if (!lines(*store)) {
        // Closing would commit the partial text over the target, so a failed callback ends in
        // abandon instead.
        store->abandon();
        return false;
    }
    return store->close();
}

// ---------------------------------------------------------------- rows

bool tq_web_rows::write_field() { return field_.length() == 0 || out_.write_string(&field_); }

// The tab goes before each added field and never after one, so a row has no trailing tab. The
// identifier "A1", the integer 5 and a missing value give "A1", tab, "5", tab, "----", CR LF.
bool tq_web_rows::separate() { return out_.kel_ascii_rw::write_text("\t"); }

// Must open each row, as it is the one field written without a tab. A null identifier still leaves
// an empty first column, so the later fields keep their places.
bool tq_web_rows::begin(const kel_string* id) {
    field_.clear();
    if (id && id->length() > 0 && !field_.assign(id)) return false;
    kel_flatten_field_text(&field_);
    return write_field();
}

// The tab is already out when the conversion or the write fails, so the row cannot be resumed
// after false. field_ is scratch space that each field overwrites.
bool tq_web_rows::add_integer(std::int32_t value) { return separate() && field_.set_long(value) && write_field(); }

bool tq_web_rows::add_double(double value) { return separate() && field_.set_double(value) && write_field(); }

bool tq_web_rows::add_name(const kel_string* name) {
    return separate() && tq_web_quality_text(name, field_) && write_field();
}

// Unlike add_name, this leaves percent signs, commas and quotes alone: "a,b" stays "a,b" here but
// becomes "a%2Cb" there.
bool tq_web_rows::add_text(const kel_string* text) {
    if (!separate()) return false;
    field_.clear();
    if (text && text->length() > 0 && !field_.assign(text)) return false;
    kel_flatten_field_text(&field_);
    return write_field();
}

bool tq_web_rows::add_missing() { return separate() && out_.kel_ascii_rw::write_text(tq_web_missing_text); }

bool tq_web_rows::end() { return out_.kel_ascii_rw::write_text("\r\n"); }

// ---------------------------------------------------------------- others

bool tq_web_write_thresholds(kel_path& file, const double* thresholds, std::uint32_t count) {
    return tq_web_write_text_file(file, [&](kel_astore& out) {
        kel_string field;
        // Null thresholds end the loop at once, which yields an empty file and success, just as a
        // count of zero does.
        for (std::uint32_t i = 0; thresholds && i < count; ++i)
            if (!field.set_double(thresholds[i]) || !out.write_string(&field) || !out.kel_ascii_rw::write_text("\r\n"))
                return false;
        return true;
    });
}

// Only the first parent counts, and null is a normal answer, for a null module as well, so callers
// must test the result.
tq_mod_gen* tq_web_classified_source(tq_mod_gen* module) {
    if (!module || module->family() != dg_family::processing || module->type() != dg_module_type::quantization)
        return nullptr;
    return module->parent_modules().first();
}

// The node is appended before its values are set. Null therefore means that the style is
// incomplete, not that the parent is unchanged.
kel_data_tree* tq_web_add_stroke_node(kel_data_tree* parent, const kel_color* colour, double weight) {
    kel_string hex;
    kel_data_tree* node = tq_tree_append_node(parent, "stroke", kel_dt_untyped_list);
    const bool ok = node && tq_web_append_hex(hex, colour) && node->set_child_boolean("active", 1) &&
                    node->set_child_integer("alpha", 100) && node->set_child_double("weight", weight) &&
                    node->set_child_text("unit", "mapunit", kel_charset_win) && node->set_child_string("color", &hex);
    return ok ? node : nullptr;
}

kel_data_tree* tq_web_add_fill_node(kel_data_tree* parent, const kel_color* colour, bool flat_alpha) {
    kel_string hex;
    kel_data_tree* node = tq_tree_append_node(parent, "fill", kel_dt_untyped_list);
    if (!node || !node->set_child_boolean("active", 1) || !node->set_child_integer("alpha", 100) ||
        !node->set_child_boolean("flat", 1))
        return nullptr;
    // The fill node gets two children called "flat": the boolean set above and this list with the
    // colour. Code that looks "flat" up by name has to tell them apart.
    kel_data_tree* flat = tq_tree_append_node(node, "flat", kel_dt_untyped_list);
    const bool ok = flat && tq_web_append_hex(hex, colour) && flat->set_child_string("color", &hex) &&
                    (!flat_alpha || flat->set_child_integer("alpha", 100));
    // The outer fill node is returned, not the inner "flat" one.
    return ok ? node : nullptr;
}

// The flag changes only the spelling of codes 6 and 7; the other names are in lower case either
// way.
const char* tq_web_shape_name(std::int32_t code, bool lower_case_triangles) {
    switch (code) {
        case 3:
            return "box";
        case 6:
            return lower_case_triangles ? "triangleup" : "triangleUp";
        case 7:
            return lower_case_triangles ? "triangledown" : "triangleDown";
        case 13:
            return "plus";
        case 15:
            return "cross";
        default:
            return "circle";
    }
}

kel_vimage* tq_web_first_picture(kel_vgroup* group) {
    if (!group) return nullptr;
    // The search goes depth first in list order, so a picture inside an earlier group wins over a
    // later direct member. For a line, a group holding picture A, and picture B, the answer is A.
    for (kel_vect_object* member : kel_list_view<kel_vect_object>(group)) {
        if (member->is_image()) return dynamic_cast<kel_vimage*>(member);
        if (member->is_group())
            if (kel_vimage* inner = tq_web_first_picture(dynamic_cast<kel_vgroup*>(member))) return inner;
    }
    return nullptr;
}

bool tq_web_flat_text(const kel_string* text, kel_string& out) {
    out.clear();
    // Null and empty differ here: null reads "?", while an empty text stays empty.
    if (!text) return out.append_text("?", kel_charset_win);
    if (text->length() > 0 && !out.assign(text)) return false;
    kel_flatten_field_text(&out);
    return true;
}

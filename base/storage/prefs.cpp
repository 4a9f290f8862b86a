/*
 * Stores values under text tags in the two-field "prefs" table of a record store, and a version
 * number in a one-field "version" table. The preference methods share one layout record, with the
 * tag in field 1 and the value in field 2, so each call overwrites what the last one left there.
 * Getters search through look_up and set found to 1 once they have a value; setters fill both
 * fields, then write the row through store_row.
 */
#include "base/storage/prefs.h"

#include "base/io/path.h"
#include "base/storage/record_store.h"
#include "base/system/date.h"
#include "base/text/string.h"

namespace {

constexpr std::uint16_t big_endian = 1;  // the byte-order code of every cell

}  // namespace

kel_prefman::kel_prefman(kel_db* store) : store_(store) {
    tag_ = kel_make<kel_string>();
    text_value_ = kel_make<kel_string>();
    path_value_ = kel_make<kel_path>();
    date_value_ = kel_make<kel_global_date>();
    layout_ = kel_make<kel_db_record>(store);
    // The null tests stand before the calls on layout_, since || stops at the first failure. An
    // object that fails here stays usable: valid is false, and lookups and writes then return
    // early.
    if (!tag_ || !text_value_ || !path_value_ || !date_value_ || !layout_ || !store ||
        !layout_->set_name("prefs", kel_charset_win) || !layout_->set_field_count(2)) {
        valid = false;
        return;
    }
    kel_db_field* tag = layout_->get_field(1);
    kel_db_field* value = layout_->get_field(2);
    if (!tag->set_name("tag", kel_charset_win) || !value->set_name("value", kel_charset_win)) {
        valid = false;
        return;
    }
    // Searches match on the tag, and the value is what a matching row brings back.
    tag->key = true;
    tag->set_match(true);
    value->read_back = true;
    layout_->set_keyed(true, true);
}

kel_prefman::~kel_prefman() = default;

bool kel_prefman::put_tag(const char* tag) {
    if (!valid || !tag || !tag_->set_text(tag, kel_charset_win)) return false;
    return layout_->get_field(1)->set_string(tag_.get());
}

bool kel_prefman::look_up(const char* tag) {
    found = 0;
    if (!valid) return false;
    // The cursor is reset first, so that no earlier row stays current.
    store_->begin_search(layout_.get());
    // The tag has to be in field 1 before the read, as it selects the row.
    return put_tag(tag) && store_->read_next(layout_.get(), big_endian);
}

// The result belongs to this object and is refilled by the next call, so a caller that needs two
// strings at once must copy the first. A missing tag gives an empty string with found at 0.
kel_string* kel_prefman::get_string(const char* tag) {
    if (!text_value_) return nullptr;
    text_value_->set_text("", kel_charset_win);
    if (look_up(tag)) {
        // The copy keeps the stored text in Unicode, so no character is
        // lost; the caller reads it in any charset.
        if (kel_string* value = layout_->get_field(2)->get_string(); value && text_value_->assign(value)) found = 1;
    }
    return text_value_.get();
}

kel_path* kel_prefman::get_path(const char* tag) {
    if (!path_value_) return nullptr;
    const kel_path empty;
    (void)path_value_->assign(&empty);  // copies no component: cannot fail
    if (look_up(tag)) {
        if (const kel_path* value = layout_->get_field(2)->get_path(); value && path_value_->assign(value)) found = 1;
    }
    return path_value_.get();
}

// A stored 0 and a missing tag both return 0; only found tells them apart.
std::int32_t kel_prefman::get_int(const char* tag) {
    if (!look_up(tag)) return 0;
    found = 1;
    return layout_->get_field(2)->get_int();
}

bool kel_prefman::get_bool(const char* tag) {
    if (!look_up(tag)) return false;
    found = 1;
    return layout_->get_field(2)->get_bool();
}

kel_global_date* kel_prefman::get_date(const char* tag) {
    if (!date_value_) return nullptr;
    // The default for a missing tag: midnight on day 1 of month 1, year 0.
    date_value_->set_all(0, 0, 0, 1, 1, 0);
    if (look_up(tag)) {
        if (const kel_global_date* value = layout_->get_field(2)->get_date()) {
            date_value_->set_all(value->second, value->minute, value->hour, value->day, value->month, value->year);
            found = 1;
        }
    }
    return date_value_.get();
}

// Unlike the string, path and date getters, this hands out the field's own value without copying
// it, so use it before the next call refills the shared layout.
const kel_color* kel_prefman::get_color(const char* tag) {
    if (!look_up(tag)) return nullptr;
    const kel_color* value = layout_->get_field(2)->get_color();
    if (value) found = 1;
    return value;
}

// False can also mean that the row was written but its commit failed.
bool kel_prefman::store_row() {
    if (!store_->write_record(layout_.get(), big_endian)) return false;
    return !auto_commit_ || store_->commit();
}

// The && chain stops at the first failure, so no row is written with a tag or value that was not
// accepted.
bool kel_prefman::set_string(const char* tag, const kel_string* value) {
    return put_tag(tag) && layout_->get_field(2)->set_string(value) && store_row();
}

bool kel_prefman::set_path(const char* tag, const kel_path* value) {
    return put_tag(tag) && layout_->get_field(2)->set_path(value) && store_row();
}

bool kel_prefman::set_int(const char* tag, std::int32_t value) {
    return put_tag(tag) && layout_->get_field(2)->set_int(value) && store_row();
}

bool kel_prefman::set_bool(const char* tag, bool value) {
    return put_tag(tag) && layout_->get_field(2)->set_bool(value ? 1 : 0) && store_row();
}

bool kel_prefman::set_date(const char* tag, const kel_global_date* value) {
    return put_tag(tag) && layout_->get_field(2)->set_date(value) && store_row();
}

bool kel_prefman::set_color(const char* tag, const kel_color* value) {
    return put_tag(tag) && layout_->get_field(2)->set_color(value) && store_row();
}

// Uses look_up only to place the cursor on the row. Removing a tag that has no row counts as
// success.
bool kel_prefman::remove(const char* tag) {
    look_up(tag);
    found = 0;
    // The row is deleted even when its value could not be read.
    if (!valid || layout_->row_cursor == -1) return true;
    if (!store_->remove_current(layout_.get())) return false;
    return !auto_commit_ || store_->commit();
}

// Also switches auto_commit_ on, so each later write or removal commits by itself.
bool kel_prefman::commit() {
    auto_commit_ = true;
    return !valid || store_->commit();
}

bool kel_db_write_version(kel_db* store, std::int32_t version) {
    if (!store) return false;
    kel_owned<kel_db_record> layout = kel_make<kel_db_record>(store);
    if (!layout || !layout->set_name("version", kel_charset_win) || !layout->set_field_count(1)) return false;
    kel_db_field* field = layout->get_field(1);
    return field->set_name("version", kel_charset_win) && field->set_int(version) &&
           store->write_record(layout.get(), big_endian) && store->commit();
}

bool kel_db_read_version(kel_db* store, std::int32_t* version) {
    if (!store || !version) return false;
    kel_owned<kel_db_record> layout = kel_make<kel_db_record>(store);
    if (!layout || !layout->set_name("version", kel_charset_win) || !layout->set_field_count(1)) return false;
    kel_db_field* field = layout->get_field(1);
    if (!field->set_name("version", kel_charset_win)) return false;
    field->read_back = true;
    store->begin_search(layout.get());
    // A version stored as anything but an integer counts as unreadable, and *version keeps its old
    // value on every failure.
    if (!store->read_next(layout.get(), big_endian) || field->type() != kel_db_field::type_int) return false;
    *version = field->get_int();
    return true;
}

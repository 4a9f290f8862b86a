// The output device of the Flash export: one movie and every writer object
// drawn into it, owned here until the device is disposed of.
#pragma once

#include "base/containers/table.h"
#include "base/graphics/swf_writer.h"
#include "base/system/object.h"
#include "base/text/string.h"

class kel_swf_dc : public virtual kel_object {
public:
    // Creates the tables and the movie, which it records in movie_table.
    kel_swf_dc();
    // Deletes every recorded object: the tables in the order of the fields
    // below, each in table order.
    ~kel_swf_dc() override;
    kel_object* delete_self(unsigned flags) override;

    // Record an object made for this movie in the table of its kind, which
    // then owns it. When the table cannot grow, the object is deleted at
    // once and null is returned. A text field goes to text_fields and to
    // text_field_list.
    [[nodiscard]] kel_swf_sprite* record(kel_swf_sprite* sprite);
    [[nodiscard]] kel_swf_shape* record(kel_swf_shape* shape);
    [[nodiscard]] kel_swf_fill* record(kel_swf_fill* fill);
    [[nodiscard]] kel_swf_action* record(kel_swf_action* action);
    [[nodiscard]] kel_swf_display_item* record(kel_swf_display_item* item);
    [[nodiscard]] kel_swf_bitmap* record(kel_swf_bitmap* bitmap);
    [[nodiscard]] kel_swf_text_field* record(kel_swf_text_field* field);
    [[nodiscard]] kel_swf_font* record(kel_swf_font* font);

    // Writes the movie to the file (UTF-8 path) through a temporary file
    // beside it. Returns the bytes written, 0 on failure.
    [[nodiscard]] long save(const char* path) const;
    [[nodiscard]] long save(kel_string& path) const { return save(path.get_utf8()); }

    // Appends the text to a frame script as it must stand between double
    // quotes there (kel_swf_action::escape), so that an identifier or name
    // comes back exactly and cannot break the script. False when the
    // script cannot grow; it is then unchanged.
    [[nodiscard]] static bool append_script_text(kel_string& script, kel_string& text);

    kel_swf_movie* movie = nullptr;
    // While a vector object draws a fill pattern, the sprite receiving it.
    kel_swf_sprite* pattern_sprite = nullptr;
    // Page height in movie pixels: a drawing y becomes page_height - y.
    double page_height = 0.0;
    kel_table movie_table;
    kel_table sprites;
    kel_table shapes;
    kel_table fills;
    kel_table actions;
    kel_table display_items;
    kel_table bitmaps;
    kel_table text_fields;
    kel_table text_field_list;  // the objects of text_fields again, not owned
    kel_table fonts;            // the device fonts of the text fields

private:
    template <class T>
    T* keep(kel_table& table, T* object);
    void release();
    bool released_ = false;
};

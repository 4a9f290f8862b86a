// The graphic attribute records: the small objects that vector objects
// keep for their style, and the two composed records kel_gfill (fill
// colour with hatch) and kel_gstroke (stroke colour with dash) that the
// palettes, legends, editors and module parameters pass around as one
// value. They live in the base library because the typed data tree stores
// them; the geometry library hands them on to its users.
//
// Colours are shared pointers into the colour pool: records copy the
// pointer and never free it. Dash and hatch lengths are 32-bit floats kept
// in the data words of list nodes, with no allocation per length.
#pragma once

#include <cstdint>
#include <memory>

#include "base/containers/list.h"
#include "base/graphics/vector.h"
#include "base/system/object.h"
#include "base/text/string.h"

class kel_array;
class kel_color;
class kel_vect_object;

// A 32-bit float kept in (and read back from) a list node's data word.
void* kel_float_to_word(float value);
float kel_word_to_float(const void* word);

class kel_gstroke_color : public virtual kel_object {
public:
    // The pool's black.
    kel_gstroke_color();
    void set_color(const kel_color* shared) { color = shared; }
    const kel_color* color;
};

class kel_gfill_color : public virtual kel_object {
public:
    // The pool's white.
    kel_gfill_color();
    void set_color(const kel_color* shared) { color = shared; }
    const kel_color* color;
};

// Dash lengths in world units, alternating gaps and dashes.
class kel_gdash : public virtual kel_object {
public:
    kel_gdash();
    ~kel_gdash() override;

    virtual void add_length(float length);
    // Empties the list and appends the other's lengths in order. False
    // only when memory runs out (the lengths copied so far stay).
    [[nodiscard]] virtual bool assign(const kel_gdash* other);
    // Same count and every pair of lengths nearly equal for the scale.
    virtual bool equals(const kel_gdash* other, double scale) const;

    void clear_lengths();
    std::uint32_t length_count() const { return desc_list ? desc_list->count() : 0; }
    // 1-based; 0 outside 1..count.
    float length_at(std::uint32_t position) const;
    // The lengths added up as 32-bit floats.
    float length_sum() const;

    kel_list* desc_list = nullptr;
};

// Two families of lines (or, with is_weft on, a dot screen described by
// the first list).
class kel_ghatch : public virtual kel_object {
public:
    kel_ghatch();
    ~kel_ghatch() override;

    virtual void add_line1(float length);
    virtual void add_line2(float length);
    virtual void set_angles(double first, double second);
    virtual void set_is_weft(std::uint8_t on);
    // Copies both angles, both lists and is_weft. False only when memory
    // runs out.
    [[nodiscard]] virtual bool assign(const kel_ghatch* other);
    // is_weft equal, angles within 0.1 degree, equal counts, and the list
    // values pairwise nearly equal for the scale.
    virtual bool equals(const kel_ghatch* other, double scale) const;

    // The constructor's state.
    void reset();
    // The values of the first list added up as 32-bit floats.
    float line1_sum() const;

    double angle1 = 0.0;
    double angle2 = 0.0;
    kel_list* desc_list1 = nullptr;
    kel_list* desc_list2 = nullptr;
    std::uint8_t is_weft = 1;
};

// Fill colour with an optional hatch: every operation that describes a
// hatch switches has_hatch on; only assign and set_has_hatch switch it off.
class kel_gfill : public kel_ghatch, public kel_gfill_color {
public:
    kel_gfill() = default;

    void add_line1(float length) override;
    void add_line2(float length) override;
    void set_angles(double first, double second) override;
    // Switches has_hatch on only when the flag is on.
    void set_is_weft(std::uint8_t on) override;
    // The hatch part of the other, then has_hatch on.
    [[nodiscard]] bool assign(const kel_ghatch* other) override;
    bool equals(const kel_ghatch* other, double scale) const override { return kel_ghatch::equals(other, scale); }

    // The hatch part, the colour pointer and has_hatch of the other.
    [[nodiscard]] bool assign(const kel_gfill* other);
    void set_has_hatch(std::uint8_t on) { has_hatch = on; }

    std::uint8_t has_hatch = 0;
};

// Stroke colour with an optional dash.
class kel_gstroke : public kel_gdash, public kel_gstroke_color {
public:
    kel_gstroke() = default;

    void add_length(float length) override;
    // The dash part of the other, then has_dash on.
    [[nodiscard]] bool assign(const kel_gdash* other) override;
    bool equals(const kel_gdash* other, double scale) const override { return kel_gdash::equals(other, scale); }

    // The dash lengths, the colour pointer and has_dash of the other.
    [[nodiscard]] bool assign(const kel_gstroke* other);
    void set_has_dash(std::uint8_t on) { has_dash = on; }

    std::uint8_t has_dash = 0;
};

// Gradient fill: stop positions from 0 to 1, one shared colour per stop.
// It is drawn only with at least two positions and as many colours.
class kel_ggrad : public virtual kel_object {
public:
    static constexpr std::int16_t top_to_bottom = 1;
    static constexpr std::int16_t left_to_right = 2;
    static constexpr std::int16_t radial = 3;

    // Invalid when an array cannot be created.
    kel_ggrad();
    ~kel_ggrad() override;

    std::int16_t kind = top_to_bottom;
    // Centre offsets of the radial kind, as fractions of the width and
    // height.
    kel_vector centre;
    kel_array* positions = nullptr;  // doubles
    kel_array* colors = nullptr;     // shared colours
};

// Stroke width in world units.
class kel_gthickness : public virtual kel_object {
public:
    void set_width(double w) { width = w; }
    double width = 0.0;
};

// A record holding one text (font description, identifier, name).
//
// The text is a value that is never changed in place: set_text replaces it
// with a new copy of the source, in storage of its size (a map holds one
// per object); share_text makes the record read the other record's very
// text, so the copies of an object (a module's drawing of a map, a page)
// hold one text between them. A shared text lives as long as any record
// holds it; its count of holders (kept beside the text) is atomic and
// nothing writes it, so records on different threads may share one.
class kel_gtext_record : public virtual kel_object {
public:
    kel_gtext_record();
    ~kel_gtext_record() override;
    // A new text copied from the source (units and charset id). False when
    // memory runs out or the source is null, the text then as it was.
    [[nodiscard]] bool set_text(const kel_string* source);
    // The other record's text, shared.
    void share_text(const kel_gtext_record& other);
    // The empty text.
    void clear_text();

    // The record's text (never null; empty until set), held by the record:
    // never assigned from outside. It stays valid until the record's text
    // is set, shared, cleared or the record goes.
    const kel_string* text;
};

// Font description, e.g. "family:Arial-face:medium-size:12".
class kel_gfont : public kel_gtext_record {};
// The object's identifier, shared by the objects of one entity.
class kel_gid : public kel_gtext_record {};
class kel_gname : public kel_gtext_record {};

// Shared text records: what the font, identifier and name cells of a
// vector object hold. Such a record is made in one block with its text (of
// its size) and never changes after; every object whose cell names it
// holds it, so an object and its copies (a module's drawing of a map, a
// page) hold one record and one text between them instead of a record
// each. A record lives as long as any holder: its count of holders is
// atomic and nothing else in it is written, so holders on different
// threads may share one. R is kel_gfont, kel_gid or kel_gname.
//
// A shared record of the source's text, held once: the source's own record
// held again when the source is the text of such a record of the same
// kind, else a new one with a copy of the text; the kind's empty record
// for a null source or when memory runs out (never null).
template <class R>
[[nodiscard]] const R* kel_hold_text_record_of(const kel_string* source);
// One holder more of a shared record.
template <class R>
const R* kel_hold_text_record(const R* record);
// One holder less; the last frees the record with its text.
template <class R>
void kel_release_text_record(const R* record);

// The data values of an object: owned texts, 1-based, the array made on
// first use.
class kel_gdata : public virtual kel_object {
public:
    ~kel_gdata() override;

    // Makes an empty array when there is none (it stays null when that
    // fails).
    void ensure_values();
    // Empties the array when there is one.
    void clear_values();
    // Ensures, empties, then copies every text of the array. False when
    // memory runs out.
    [[nodiscard]] bool set_values(const kel_array* texts);
    // Stores a new copy of the text at count + 1.
    [[nodiscard]] bool append_value(const kel_string* text);
    // Null without an array or outside 1..count.
    kel_string* get_item(std::uint32_t index) const;
    std::uint32_t get_count() const;

    kel_array* values = nullptr;
};

class kel_ggroup : public virtual kel_object {
public:
    void set_number(std::int32_t n) { number = n; }
    void set_flag(std::uint8_t f) { flag = f; }
    std::int32_t number = 0;
    std::uint8_t flag = 0;
};

class kel_gstate : public virtual kel_object {
public:
    void set_flags(std::uint8_t locked_, std::uint8_t selectable_, std::uint8_t html_, std::uint8_t visible_) {
        locked = locked_;
        selectable = selectable_;
        html = html_;
        visible = visible_;
    }
    void set_numbers(std::uint16_t first, std::uint16_t second) {
        number1 = first;
        number2 = second;
    }
    std::uint8_t locked = 0;
    std::uint8_t selectable = 0;
    std::uint8_t html = 0;
    std::uint8_t visible = 0;
    std::uint16_t number1 = 0;
    std::uint16_t number2 = 0;
};

class kel_gcentroid : public virtual kel_object {
public:
    void set_point(const kel_vector* p) { point = *p; }
    kel_vector point;
};

class kel_glength : public virtual kel_object {
public:
    void set_value(double v) { value = v; }
    double value = 0.0;
};

class kel_gsurface : public virtual kel_object {
public:
    void set_value(double v) { value = v; }
    double value = 0.0;
};

class kel_gvolume : public virtual kel_object {
public:
    void set_value(double v) { value = v; }
    double value = 0.0;
};

// The root of every drawable map object: polygon and polyline, arrow, arc
// and ellipse, point symbol, rectangle, text, picture, group, layer marker
// and reference point.
//
// Model. An object is its bounding box in world coordinates (x right, y up,
// z normally 0) plus a block of optional attribute records:
//
//   cell  attribute         record              kind
//    0    stroke colour     kel_gstroke_color   style
//    1    fill colour       kel_gfill_color     style
//    2    dash              kel_gdash           style
//    3    hatch             kel_ghatch          style
//    4    gradient          kel_ggrad           style
//    5    thickness         kel_gthickness      style
//    6    font              kel_gfont           style
//    7    identifier        kel_gid             style
//    8    name              kel_gname           style
//    9    group             kel_ggroup          style
//   10    state             kel_gstate          style
//   11    attached data     kel_gdata           this object only
//   12    display link      kel_gdisplay        this object only
//   13    entity link       kel_vect_object     this object only
//   14-17 centroid, length, surface, volume     measure caches
//   18    index (a plain integer, 0 = none)     this object only
//
// A record is made by the first setter of its kind, reused by later ones
// (setting twice overwrites), and released by its remover, by remove_style,
// drop_cached_measures or clear. The font, identifier and name records are
// the exception: shared with the object's copies and never changed, each
// setter gives the cell another one (kel_hold_text_record_of). The fill
// colour cell holds the one record of its colour, made once per colour
// and shared by every object of that colour, never freed. Getters return
// the record itself (still owned by the object, or the colour's) or null.
// Copies (clone, copy_style_from) carry style and geometry only, never
// data, display, entity, index or caches.
//
// Ownership. The object owns its records, kept sparse (kel_vect_records):
// an object pays for the cells it uses. Colours are shared pool colours
// stored by pointer; lists and arrays given to setters are copied. A text
// cell holds a shared text record, made in one block with its text: set
// from the text of such a record of its kind it holds that very record, so
// an object and its copies hold one font, one identifier and one name
// record between them (the getters answer them as const).
// The display record points to the view, the object's node in its layer's
// list and the layer: none of them is owned. The entity cell holds the
// entity's main object itself (not owned); an object that is its own
// entity's main object (most of a map's objects) holds no cell but a bit of
// the mask.
//
// Stroke margin. With a thickness record of width w > 0 the box includes w/2
// on each side in x and y. set_thickness takes the old margin off and puts
// the new one on; remove_style takes it off before the thickness goes;
// remove_thickness alone leaves the box as it is. grow_bounds_by_stroke and
// shrink_bounds_by_stroke each add or remove the margin once: callers pair
// them around a change of geometry.
//
// Measure caches. get_centroid, get_length, get_surface and get_volume
// compute once and keep the value. Every operation of an object that
// changes its geometry (moving, resizing, placing handles, editing
// vertices) drops the caches, so a moved object never reports its old
// centroid, length or area. Subclasses that override a geometric operation
// call geometry_changed() after changing their points; code that changes an
// object's points from outside its operations calls drop_cached_measures.
//
// Failures. No operation reports an error: a record that cannot be made
// (out of memory) leaves its cell empty; a measure whose cache cannot be
// made is returned uncached. Objects are created with kel_create (or
// kel_make) and disposed of with kel_object::discard (clear, then delete).
//
// Threads. Objects have no lock. An object is used by one thread at a time:
// those shown in a view are guarded by the view's layer lock
// (kel_view_model::lock_layers), those inside a module's results are only
// touched by the worker while the module computes. Even a measure query
// writes (it fills a cache).
//
// Subclasses. Each kind overrides the virtual operations its geometry needs
// (clone, hit tests, handles, paint, measures, moves and sizes) and answers
// true to its own type test. Devices are the painters' business (geometry/
// devices/painter.h): a kind paints once, over the painter, on all of them.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>

#include "base/graphics/graphic_attributes.h"
#include "base/graphics/vector.h"
#include "base/system/object.h"
#include "geometry/objects/display_record.h"

class kel_array;
class kel_ascii_rw;
class kel_color;
class kel_emf_dc;
class kel_image;
class kel_list;
struct kel_list_node;
class kel_painter;
class kel_pdf_dc;
class kel_screen_device;
class kel_string;
class kel_swf_dc;
class kel_view_model;
class kel_vlayer;

// The records of one object, kept sparse: a mask of the cells in use and
// one block holding, in cell order, a pointer to each record present (a
// map's objects use a few of the eighteen cells). The index, a plain
// integer, lives beside them, and the mark of an identifier table in a bit
// of the mask above the cells'.
class kel_vect_records {
public:
    enum cell : std::uint8_t {
        stroke_color,
        fill_color,
        dash,
        hatch,
        gradient,
        thickness,
        font,
        id,
        name,
        group,
        state,
        data,
        display,
        entity,
        centroid,
        length,
        surface,
        volume,
        cell_count
    };

    kel_vect_records() = default;
    kel_vect_records(const kel_vect_records&) = delete;
    kel_vect_records& operator=(const kel_vect_records&) = delete;
    // Discards every record left.
    ~kel_vect_records();

    // The record of the cell (of the cell's record class), or null.
    void* find(cell c) const {
        const std::uint32_t bit = std::uint32_t{1} << c;
        return (mask_ & bit) ? slots_[std::popcount(mask_ & (bit - 1))] : nullptr;
    }
    // No record in any cell.
    bool empty() const { return (mask_ & cells_mask) == 0; }
    // Puts the record (of the cell's record class) into the empty cell.
    // False when the block cannot grow: the record is then not stored.
    [[nodiscard]] bool insert(cell c, void* record);
    // Puts the record in place of the one in its cell, which is answered
    // for the caller to dispose of; nothing (null) when the cell is empty.
    void* replace(cell c, void* record);
    // Takes the record out of its cell: the caller disposes of it. Null
    // when the cell is empty.
    void* take(cell c);

    // The object is its own entity's main object (no entity cell then).
    bool own_entity() const { return (mask_ & own_entity_bit) != 0; }
    void note_own_entity(bool own) { mask_ = own ? (mask_ | own_entity_bit) : (mask_ & ~own_entity_bit); }
    // An identifier table has read the object.
    bool id_tabled() const { return (mask_ & tabled_bit) != 0; }
    void note_id_tabled() { mask_ |= tabled_bit; }
    // The object's class keeps a record of this object outside it (made on
    // request, rare), which it looks up only while this mark is set.
    bool outside_record() const { return (mask_ & outside_bit) != 0; }
    void note_outside_record(bool held) { mask_ = held ? (mask_ | outside_bit) : (mask_ & ~outside_bit); }

private:
    static constexpr std::uint32_t cells_mask = (std::uint32_t{1} << cell_count) - 1;
    static constexpr std::uint32_t tabled_bit = std::uint32_t{1} << 31;
    static constexpr std::uint32_t outside_bit = std::uint32_t{1} << 30;
    static constexpr std::uint32_t own_entity_bit = std::uint32_t{1} << 29;
    static_assert(cell_count < 29);

    void** slots_ = nullptr;
    // The cells in use (bits 0 to cell_count - 1), the own entity, outside
    // record and tabled bits.
    std::uint32_t mask_ = 0;

public:
    std::int32_t index = 0;
};

// A number that moves on whenever an object read into a map's identifier
// table (kel_identifier_table) takes another identifier or loses its own:
// a table made at one number still holds its objects' identifiers while
// the number stays. Any thread.
std::uint64_t kel_identifier_generation();

// Sort comparator over pointers to vectors by ascending x: -1, 1 or 0.
int kel_compare_vector_x(const kel_vector* const* a, const kel_vector* const* b);

class kel_vect_object : public virtual kel_object {
public:
    kel_vect_object() = default;
    ~kel_vect_object() override;

    // Releases every record: style (taking the margin off), display,
    // entity, caches and data. The index needs no release.
    void clear() override;

    // Style and bounds of the other (its copy_style_from, then its box).
    // Subclass copies call it first, then copy their own geometry.
    bool assign(const kel_vect_object* other);

    // ---- getters: the record, still owned by the object, or null
    kel_gstroke_color* get_stroke_color() const {
        return static_cast<kel_gstroke_color*>(a_.find(kel_vect_records::stroke_color));
    }
    // The fill colour record is its colour's, shared: only read.
    const kel_gfill_color* get_fill_color() const {
        return static_cast<const kel_gfill_color*>(a_.find(kel_vect_records::fill_color));
    }
    kel_gdash* get_dash() const { return static_cast<kel_gdash*>(a_.find(kel_vect_records::dash)); }
    kel_ghatch* get_hatch() const { return static_cast<kel_ghatch*>(a_.find(kel_vect_records::hatch)); }
    kel_ggrad* get_gradient() const { return static_cast<kel_ggrad*>(a_.find(kel_vect_records::gradient)); }
    kel_gthickness* get_thickness() const { return static_cast<kel_gthickness*>(a_.find(kel_vect_records::thickness)); }
    // The text records are shared with the object's copies: only read.
    const kel_gfont* get_font() const { return static_cast<const kel_gfont*>(a_.find(kel_vect_records::font)); }
    const kel_gid* get_id() const { return static_cast<const kel_gid*>(a_.find(kel_vect_records::id)); }
    const kel_gname* get_name() const { return static_cast<const kel_gname*>(a_.find(kel_vect_records::name)); }
    kel_ggroup* get_group() const { return static_cast<kel_ggroup*>(a_.find(kel_vect_records::group)); }
    kel_gstate* get_state() const { return static_cast<kel_gstate*>(a_.find(kel_vect_records::state)); }
    kel_gdata* get_data() const { return static_cast<kel_gdata*>(a_.find(kel_vect_records::data)); }
    kel_gdisplay* get_display() const { return static_cast<kel_gdisplay*>(a_.find(kel_vect_records::display)); }
    // The main object of the object's entity (the object itself when it is
    // its entity's main object), or null without entity link.
    kel_vect_object* get_entity() const {
        return a_.own_entity() ? const_cast<kel_vect_object*>(this)
                               : static_cast<kel_vect_object*>(a_.find(kel_vect_records::entity));
    }
    std::int32_t get_index() const { return a_.index; }
    // The identifier that ties the object to others: to the objects of its
    // entity and to the data rows of that identifier. Null for an object
    // without identifier or with an empty one, which stands alone (its own
    // entity) and joins no row.
    const kel_string* entity_key() const {
        const kel_gid* id = get_id();
        return id && id->text && id->text->length() > 0 ? id->text : nullptr;
    }
    // The view the object is shown in, or null.
    kel_view_model* get_view() const;

    // Marks the object as read into an identifier table: each later change
    // of its identifier (set_id, remove_id and what calls them) moves
    // kel_identifier_generation on. Never unmarked.
    void note_identifier_tabled() { a_.note_id_tabled(); }

    // ---- copying, hit tests and handles
    // A new object of the same class (caller owns): style and geometry, no
    // data, display, entity, index or caches. Null on failure; the base
    // answers null.
    virtual kel_vect_object* clone() const;
    // The copy clone makes, made in a spare object when the class can: a
    // spare of the very same class that belongs to no list or view becomes
    // the copy (its records and buffers reused) and is answered; otherwise
    // a new object is answered and the spare is left as it was. Null on
    // failure, the spare then fit only to be discarded. The base always
    // makes a new object.
    virtual kel_vect_object* clone_into(kel_vect_object* spare) const;
    // The object meets a device box of its view, with a margin of a quarter
    // of the view's hit tolerance. False when not shown in a view.
    virtual bool hit_test_screen_box(const kel_bounds& device_box) const;
    // The object meets the box grown by the margin on all three axes.
    virtual bool intersects_box(const kel_bounds& box, double margin) const;
    // Snaps the point to a corner of the box within the view's hit
    // tolerance; false when none is near or the object is not shown.
    virtual bool snap_to_vertex(const kel_vector& point, kel_vector& out) const;
    virtual int get_handle_count() const { return 2; }
    // The handles are vertices.
    virtual bool has_vertices() const { return false; }
    // Handle 1 is the min corner of the box, any other the max corner. The
    // vector lives inside the object.
    virtual kel_vector* get_handle(int index);
    // Moves a handle by (dx, dy), the min corner never passing the max one
    // nor the reverse, then places and sizes the object through
    // set_position and set_size.
    virtual void move_handle(int index, double dx, double dy);
    virtual void delete_vertex(int index) { (void)index; }
    // Adds a vertex where the user clicked (a point in device units of the
    // object's view); the base has no vertices and does nothing.
    virtual void insert_vertex(const kel_vector& device_point) { (void)device_point; }

    // ---- drawing
    // Paints the object on the painter of a device (geometry/devices/
    // painter.h), in the painter's view: the one drawing operation of every
    // kind, the device's rules staying in the painter. An object without a
    // display record draws nothing; the base draws nothing.
    virtual void paint(kel_painter& painter) { (void)painter; }
    // The object alone on one device: the painter of the device in the
    // object's view, then paint (kel_draw_on_device). Nothing without a
    // view or with a device that has nothing to draw on.
    void draw_gd(kel_image* image);
    void draw_gdi_clipped(kel_emf_dc* dc);
    void draw_postscript(kel_ascii_rw* writer);
    void draw_swf(kel_swf_dc* dc);
    void draw_pdf(kel_pdf_dc* dc);
    // The screen and the printer, through the toolkit-free screen device.
    void draw_screen(kel_screen_device* dc);
    // The mark of a selected object: its box, converted and rounded, handed
    // to the view's kel_view_model::draw_highlight_box, which paints it in
    // the view's highlight style. Nothing when not shown.
    virtual void draw_screen_highlight(kel_screen_device* dc);

    // ---- measures: computed on the first request, then cached
    virtual kel_vector get_centroid();
    virtual double get_length();
    virtual double get_surface();
    virtual double get_volume();
    // The centre of the box.
    virtual kel_vector get_anchor_point() const;
    virtual double compute_length() const { return 0.0; }
    virtual double compute_surface() const { return 0.0; }
    virtual double compute_volume() const { return 0.0; }

    // ---- attribute setters
    virtual void set_stroke_color(const kel_color* shared);
    virtual void set_fill_color(const kel_color* shared);
    // The lengths (32-bit floats in the nodes' data words) copied in order.
    virtual void set_dash(const kel_list* lengths);
    virtual void set_hatch(double angle1, double angle2, const kel_list* lines1, const kel_list* lines2,
                           std::uint8_t is_weft);
    // Copies of both arrays (doubles, shared colours).
    virtual void set_gradient(std::int16_t kind, const kel_vector& centre, const kel_array* positions,
                              const kel_array* colors);
    // Takes the old stroke margin off, stores the width, puts the new
    // margin on.
    virtual void set_thickness(double width);
    virtual void set_font(const kel_string* description);
    virtual void set_id(const kel_string* identifier);
    virtual void set_name(const kel_string* name);
    virtual void set_group(std::int32_t number, std::uint8_t flag);
    virtual void set_state(std::uint8_t locked, std::uint8_t selectable, std::uint8_t html, std::uint8_t visible,
                           std::uint16_t number1, std::uint16_t number2);
    // A deep copy of the texts replaces the record's values.
    virtual void set_data(const kel_array* texts);
    // The data record present with an empty array.
    virtual void clear_data();
    virtual void set_index(std::int32_t index);
    // Attaches the object to a view: view, node (often null, filled by the
    // caller once the object is in the layer's list), layer, the next
    // drawing order number of the view and the layer's numbers.
    virtual void set_display(kel_view_model* view, kel_list_node* node, kel_vlayer* layer);
    // Point and text objects recompute their box from the view's scale.
    virtual void update_scale_dependent_bounds() {}
    virtual void set_display_order(std::int32_t order);
    // Links the object to its entity's main object (null: no link, as
    // remove_entity).
    virtual void set_entity(kel_vect_object* main_object);

    // ---- removers: nothing when the cell is empty
    virtual void remove_stroke_color();
    virtual void remove_fill_color();
    virtual void remove_dash();
    virtual void remove_hatch();
    virtual void remove_gradient();
    // The box keeps its margin (remove_style takes it off first).
    virtual void remove_thickness();
    virtual void remove_font();
    virtual void remove_id();
    virtual void remove_name();
    virtual void remove_group();
    virtual void remove_state();
    virtual void remove_data();
    virtual void clear_index();
    virtual void remove_display();
    virtual void remove_entity();
    virtual void remove_centroid();
    virtual void remove_length();
    virtual void remove_surface();
    virtual void remove_volume();

    // Removes this object's style, then takes every style record of the
    // other (cells 0 to 10) through the setters, so the stroke margin
    // follows the new width. The state's two numbers become 0.
    virtual void copy_style_from(const kel_vect_object* other);
    // Stroke colour, fill colour, dash, hatch, gradient; the margin off;
    // thickness, font, identifier, name, group, state.
    virtual void remove_style();
    virtual void drop_cached_measures();

    // ---- type tests: true only in their own class (is_poly also for the
    // arrow, which is a polygon)
    virtual bool is_arc() const { return false; }
    virtual bool is_arrow() const { return false; }
    virtual bool is_group() const { return false; }
    virtual bool is_image() const { return false; }
    virtual bool is_layer() const { return false; }
    virtual bool is_none() const { return false; }
    virtual bool is_poly() const { return false; }
    virtual bool is_point() const { return false; }
    virtual bool is_rect() const { return false; }
    virtual bool is_ref() const { return false; }
    virtual bool is_text() const { return false; }
    // A polygon whose last point repeats its first; false for every other
    // kind.
    virtual bool is_closed() const { return false; }

    // ---- moving and sizing (the base works on the box; each drops the
    // measure caches)
    // The min corner lands on the point.
    virtual void move_to(const kel_vector& point);
    virtual void translate(const kel_vector& delta);
    virtual void fit_into_box(const kel_bounds& box);
    // Min corner kept; the stroke margin is not adjusted.
    virtual void set_size(double width, double height);
    // Resizes inside a width x height frame keeping the proportions,
    // anchored at the min corner, margin kept out of the proportions.
    virtual void fit_size(double width, double height);
    virtual void set_position(const kel_vector& point);
    // A box of that size around the current centre; margin not adjusted.
    virtual void set_size_centred(double width, double height);
    // fit_size about the centre of the box without margin.
    virtual void fit_size_centred(double width, double height);
    virtual void move_centre_to(const kel_vector& point);
    virtual void set_box(const kel_bounds& box);
    virtual void grow_bounds_by_stroke();
    virtual void shrink_bounds_by_stroke();

    // The box in world coordinates; with a thickness, margin included.
    kel_bounds bounds;

protected:
    // To be called by every operation that changed the geometry.
    void geometry_changed() { drop_cached_measures(); }
    // The mark of a record the subclass keeps outside the object
    // (kel_vect_records::outside_record); clear, copies and records leave
    // it as it is.
    bool holds_outside_record() const { return a_.outside_record(); }
    void note_outside_record(bool held) { a_.note_outside_record(held); }
    // What assign(other) makes of a new object, made of this one: none of
    // its own records (data, display, entity, index, measures), the other's
    // style in records reused where this one has them, the other's box.
    void become_copy_of(const kel_vect_object* other);

private:
    // The records (their cells stay empty until a setter fills them).
    kel_vect_records a_;
};

// Small concrete objects for the tests of the object base, lists and views:
// the base itself has no geometry beyond its box and no copy of its own.
#pragma once

#include <string>
#include <vector>

#include "base/text/string.h"
#include "geometry/devices/emf_painter.h"
#include "geometry/devices/pdf_painter.h"
#include "geometry/devices/ps_painter.h"
#include "geometry/devices/raster_painter.h"
#include "geometry/devices/screen_painter.h"
#include "geometry/devices/swf_painter.h"
#include "geometry/objects/vect_object.h"

// The device a painter draws on, named as the tests note it.
inline const char* painter_kind(const kel_painter& p) {
    if (dynamic_cast<const kel_raster_painter*>(&p)) return "gd";
    if (dynamic_cast<const kel_emf_painter*>(&p)) return "emf";
    if (dynamic_cast<const kel_ps_painter*>(&p)) return "ps";
    if (dynamic_cast<const kel_pdf_painter*>(&p)) return "pdf";
    if (dynamic_cast<const kel_screen_painter*>(&p)) return "screen";
    if (dynamic_cast<const kel_swf_painter*>(&p)) return "swf";
    return "other";
}

// An object whose geometry is its box. Its length is the perimeter and its
// surface the area of the box without stroke margin, unless fixed values
// are given; its kind is chosen per test. Every drawing is recorded: the
// kind of the painter and the painter.
class test_box : public kel_vect_object {
public:
    enum class kind { plain, closed_poly, open_poly, point, rect };

    test_box() = default;
    test_box(double x0, double y0, double x1, double y1) { bounds.set_2d(x0, y0, x1, y1); }

    test_box* clone() const override {
        test_box* copy = kel_create<test_box>();
        if (!copy) return nullptr;
        copy->assign(this);
        copy->shape = shape;
        copy->fixed_length = fixed_length;
        copy->fixed_surface = fixed_surface;
        return copy;
    }

    double compute_length() const override {
        ++length_computations;
        return fixed_length >= 0 ? fixed_length : 2 * (bounds.width() + bounds.height());
    }
    double compute_surface() const override {
        ++surface_computations;
        return fixed_surface >= 0 ? fixed_surface : bounds.width() * bounds.height();
    }

    bool is_poly() const override { return shape == kind::closed_poly || shape == kind::open_poly; }
    bool is_closed() const override { return shape == kind::closed_poly; }
    bool is_point() const override { return shape == kind::point; }
    bool is_rect() const override { return shape == kind::rect; }

    void paint(kel_painter& painter) override { note(painter_kind(painter), &painter); }

    kind shape = kind::plain;
    double fixed_length = -1;
    double fixed_surface = -1;
    mutable int length_computations = 0;
    mutable int surface_computations = 0;
    std::vector<std::pair<std::string, const void*>> drawn;

private:
    void note(const char* what, const void* device) { drawn.emplace_back(what, device); }
};

inline kel_owned<test_box> make_box(double x0, double y0, double x1, double y1) {
    return kel_make<test_box>(x0, y0, x1, y1);
}

inline kel_string text(const char* utf8) { return kel_string(utf8); }

inline std::string utf8(const kel_string* s) {
    if (!s) return "<null>";
    kel_string copy;
    copy.assign(s);
    return copy.get_utf8();
}

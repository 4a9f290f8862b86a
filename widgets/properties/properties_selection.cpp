// The graphic properties dialog over a view's selection: loading the
// pages from the selected objects and applying them as one undo record.
#include <wx/checkbox.h>
#include <wx/msgdlg.h>
#include <wx/notebook.h>
#include <wx/textctrl.h>

#include <cmath>
#include <vector>

#include "base/graphics/color.h"
#include "base/text/string.h"
#include "geometry/objects/layer_objects.h"
#include "geometry/objects/vect_list.h"
#include "geometry/objects/vect_object.h"
#include "geometry/objects/vimage.h"
#include "geometry/objects/vtext.h"
#include "geometry/screen/wx_text.h"
#include "geometry/screen/wxwin.h"
#include "view/map_view/wxdom.h"
#include "widgets/fonts/font_chooser.h"
#include "widgets/image/image_chooser.h"
#include "widgets/properties/properties.h"
#include "widgets/properties/selection_summary.h"

namespace {

using state = kel_shared_state;

// The selected objects in drawing order (layer by layer, each layer's list
// in order): the first of them decides the page shown. The caller holds
// the layer lock.
std::vector<kel_vect_object*> selected_objects(const kel_map_view& view) {
    std::vector<kel_vect_object*> out;
    out.reserve(view.selected_count());
    const kel_list& layers = view.get_layers();
    for (kel_list_node* n = layers.first_node(); n; n = layers.next_node(n)) {
        const kel_vlayer* layer = kel_view_model::layer_of(n);
        if (!layer || !layer->objects) continue;
        for (kel_vect_object* o : *layer->objects) {
            // An object without display data cannot count as selected, so each pointer returned
            // has a non-null get_display(). apply() relies on this when it reads the order value
            // without a test.
            const kel_gdisplay* d = o ? o->get_display() : nullptr;
            if (d && d->selected) out.push_back(o);
        }
    }
    return out;
}

// Mixed leaves the switch and takes the final return. A box set here and not touched afterwards
// comes back from flag_of() as the state's own number: none gives 0, one gives 1, mixed gives 2.
wxCheckBoxState box_state(state s) {
    switch (s) {
        case state::none:
            return wxCHK_UNCHECKED;
        case state::one:
            return wxCHK_CHECKED;
        case state::mixed:
            break;
    }
    return wxCHK_UNDETERMINED;
}

// 0 cleared, 1 checked, 2 the third state.
std::int32_t flag_of(const wxCheckBox* box) {
    switch (box->Get3StateValue()) {
        case wxCHK_UNCHECKED:
            return 0;
        case wxCHK_CHECKED:
            return 1;
        case wxCHK_UNDETERMINED:
            break;
    }
    return 2;
}

// The default hatch: two lists of 10 and 10, angles 0, not a dot screen.
void default_hatch(kel_ghatch& hatch) {
    // Both lists have to be empty before the loop, whose two passes give each of them its 10 and
    // 10. A list that is null after the reset is passed over.
    hatch.reset();
    if (hatch.desc_list1) hatch.desc_list1->remove_all();
    if (hatch.desc_list2) hatch.desc_list2->remove_all();
    for (int k = 0; k < 2; ++k) {
        hatch.add_line1(10.0f);
        hatch.add_line2(10.0f);
    }
    hatch.set_angles(0.0, 0.0);
    hatch.set_is_weft(0);
}

}  // namespace

// Reads the selection into a summary first and sets the controls from it afterwards. False means
// that no page was loaded: no view, nothing selected, an unusable factor, or several pictures
// alone. The view and the factor are stored even then, and apply() works with them.
bool kel_properties::show_selection(kel_wxdom* view, double factor) {
    view_ = view;
    factor_ = factor;
    // The factor test is written as a negation so that NaN is refused along with zero and negative
    // values; lengths are divided by the factor further down.
    if (!view || view->selected_count() == 0 || !(factor > 0)) return false;

    // Held until the function returns, because the list built next keeps plain pointers to the
    // layers' objects.
    kel_layers_guard hold(*view);
    const std::vector<kel_vect_object*> selected = selected_objects(*view);
    if (selected.empty()) return false;
    // Several pictures and nothing else: one picture at a time.
    bool only_pictures = true;
    for (const kel_vect_object* o : selected)
        if (!o->is_image()) {
            only_pictures = false;
            break;
        }
    if (only_pictures && selected.size() > 1) {
        wxMessageDialog box(this, kel_wx_catalogue_text("uid_sel_multi_im"), "Message", wxOK);
        box.ShowModal();
        return false;
    }

    // Loading writes the fields without running their change handling.
    ++thickness_reentry_;
    wxWindow* colour_page = notebook_->GetPage(color_page);
    wxWindow* text_page = notebook_->GetPage(font_page);
    wxWindow* picture_page = notebook_->GetPage(image_page);
    // All three pages start disabled and the loop over the objects enables those it needs, so a
    // page that concerns no selected object stays disabled.
    for (wxWindow* page : {colour_page, text_page, picture_page}) (void)kel_wxwin_enable_children(page, 0);

    const double hatch_scale = view->map_extent.width() + view->map_extent.height();
    kel_properties_summary summary(hatch_scale);
    bool first = true, picture_seen = false;
    std::uint32_t texts = 0;
    wxTextCtrl* text_field = font_panel_->text_field();
    for (kel_vect_object* o : selected) {
        if (first) {
            notebook_->SetSelection(o->is_image() ? image_page : o->is_text() ? font_page : color_page);
            first = false;
        }
        if (o->is_image()) {
            // Only a single picture can be edited. The first one opens the page and sets
            // image_flag_; a second one, even with shapes between them, disables the page again,
            // drops the copy and clears the flag, so that apply() sets no picture.
            if (!picture_seen) {
                (void)kel_wxwin_enable_children(picture_page, 1);
                image_flag_ = true;
                (void)picture_view_->show_copy_of(static_cast<const kel_vimage*>(o));
                picture_seen = true;
            } else {
                (void)kel_wxwin_enable_children(picture_page, 0);
                image_flag_ = false;
                (void)picture_view_->show_copy_of(nullptr);
                notebook_->SetSelection(color_page);
            }
            continue;
        }
        if (o->is_text()) {
            const auto* t = static_cast<const kel_vtext*>(o);
            (void)kel_wxwin_enable_children(text_page, 1);
            // With one text its words go into the field and text_flag_ is set. A second text
            // empties the field, locks it and clears the flag, so apply() does not write one
            // text's words over the others.
            if (texts == 0 && text_field && text_field->IsEditable()) {
                text_flag_ = true;
                text_field->ChangeValue(kel_wx_text(t->get_text()));
            } else if (text_field) {
                text_flag_ = false;
                text_field->ChangeValue(wxString());
                text_field->SetEditable(false);
            }
            if (texts == 0) {
                // The first text's angle stands for all the texts, without its fraction: 45.7
                // shows as 45 and -45.7 as -45.
                font_panel_->set_angle(std::trunc(t->get_angle()));
                angle_flag_ = true;
            }
            ++texts;
        }
        (void)kel_wxwin_enable_children(colour_page, 1);
        // Texts reach this point as well as shapes, so a text opens both its own page and the
        // colour page. Pictures have already left through the continue.
        summary.consider(o);
    }

    // The controls, in order.
    with_fill_->Set3StateValue(box_state(summary.fill_presence.state));
    with_hatch_->Set3StateValue(box_state(summary.hatch.state));
    // The hatch needs one shared fill colour, not just a fill everywhere. A red and a blue shape
    // give fill_presence one but fill_value mixed: the fill box is checked while the hatch box is
    // disabled.
    with_hatch_->Enable(summary.fill_value.state == state::one);
    hatch_button_->Enable(with_hatch_->Get3StateValue() == wxCHK_CHECKED);
    with_stroke_->Set3StateValue(box_state(summary.thickness_presence.state));
    curve_field_->Enable(summary.arrow_seen);
    if (wxCheckBox* box = font_panel_->background_box()) box->Set3StateValue(box_state(summary.text_background.state));
    original_shape_->SetValue(false);

    const kel_color* black = kel_color_pool_get_rgb(0, 0, 0);
    // Black is only a placeholder when the colour is not shared. What counts is the undefined
    // mark, by which apply() turns a checked fill box back to the third state.
    if (summary.fill_value.state == state::one) {
        fill_colour_->set_color(summary.fill_colour);
        fill_->set_defined(true);
    } else {
        fill_->set_defined(false);
        fill_colour_->set_color(black);
    }
    fill_->set_colour(fill_colour_->color);

    if (summary.hatch.state == state::one)
        (void)hatch_->assign(&summary.hatch_value);
    else
        default_hatch(*hatch_);

    // Values the objects do not share leave the field empty: Apply then
    // leaves each object's own.
    const bool thickness_shared = summary.thickness_value.state == state::one;
    // Fields show lengths divided by the factor and apply() multiplies them again: a width of 6
    // with factor 2 shows as 3 and is written back as 6. When no object has a thickness the field
    // shows the number 0; it is empty only for mixed values.
    thickness_ = thickness_shared ? summary.thickness / factor : 0.0;
    const wxString thickness_text =
        summary.thickness_value.state == state::mixed ? wxString() : kel_wx_number_text(thickness_);

    if (!summary.arrow_seen) {
        curve_ = 0.0;
        curve_field_->ChangeValue("0");
    } else if (summary.curve.state == state::one) {
        curve_ = summary.curve_value / factor;
        curve_field_->ChangeValue(kel_wx_number_text(curve_));
    } else {
        // An arrow always has a curve value, so once one was seen the state cannot be none: this
        // branch is the mixed case.
        curve_ = 0.0;
        curve_field_->ChangeValue(wxString());
    }

    if (summary.stroke.state == state::one) {
        stroke_colour_->set_color(summary.stroke_colour);
        stroke_->set_defined(true);
    } else {
        stroke_->set_defined(false);
        stroke_colour_->set_color(black);
    }
    stroke_->set_colour(stroke_colour_->color);

    if (summary.font.state == state::one && summary.face) {
        face_ = summary.face;
        font_panel_->select_font(face_);
    }
    if (summary.text_colour.state == state::one) {
        text_colour_->set_color(summary.text_colour_value);
        font_panel_->set_text_colour(text_colour_->color);
    } else {
        font_panel_->set_text_colour(black);
        text_colour_->set_color(nullptr);
        font_panel_->set_text_colour(nullptr);
    }
    if (summary.text_background.state == state::one) {
        text_background_->set_color(summary.background_colour);
        font_panel_->set_background_colour(text_background_->color);
    } else {
        text_background_->set_color(nullptr);
        font_panel_->set_background_colour(nullptr);
    }
    // Unlike thickness_ and curve_, size_ keeps the objects' own unit here and only the panel gets
    // the divided number: 24 with factor 2 shows as 12. apply() then overwrites size_ with the
    // panel's number and multiplies it by factor_.
    size_ = summary.text_size.state == state::one ? summary.size : 0.0;
    font_panel_->set_size(size_ / factor);
    // The size's link wrote into the thickness field: the loaded text
    // stands.
    thickness_field_->ChangeValue(thickness_text);
    // Pairs with the increment before the pages are disabled. A return added between the two would
    // leave the counter raised after loading.
    --thickness_reentry_;
    fill_->Refresh();
    stroke_->Refresh();
    font_panel_->refresh_sample();
    return true;
}

// Works in a fixed order: commit the fields, copy the controls into the members, fill the record,
// collect the objects' keys, hand the record to the view and only then run it. Objects are not
// changed directly here.
void kel_properties::apply() {
    if (!view_) return;
    auto record = kel_make<kel_wxdom_undo>(view_, undo_kind_attributes);
    if (!record || !record->objects) return;

    // What the fields hold counts, Enter pressed or not.
    commit_thickness();
    commit_curve();
    font_panel_->commit_fields();
    fill_colour_->set_color(fill_->colour());
    stroke_colour_->set_color(stroke_->colour());
    // Emptiness is read from the text because the number cannot tell it: loading mixed widths
    // leaves thickness_ at 0.0, the same as a real zero. Without these two flags, values the
    // objects do not share would be indistinguishable from 0.
    const bool leave_thickness = thickness_field_->GetValue().empty();
    const bool leave_curve = curve_field_->GetValue().empty();
    face_ = font_panel_->current_face();
    kel_color_select* ink = font_panel_->text_colour_chooser();
    kel_color_select* back = font_panel_->background_chooser();
    wxCheckBox* back_box = font_panel_->background_box();
    text_colour_->set_color(ink ? ink->colour() : nullptr);
    text_background_->set_color(back ? back->colour() : nullptr);
    size_ = font_panel_->size();

    // A checked box over a chooser without a colour leaves each object's
    // own.
    if (with_fill_->Get3StateValue() == wxCHK_CHECKED && !fill_->is_defined())
        with_fill_->Set3StateValue(wxCHK_UNDETERMINED);
    if (back_box && back && back_box->Get3StateValue() == wxCHK_CHECKED && !back->is_defined())
        back_box->Set3StateValue(wxCHK_UNDETERMINED);

    // An angle that is not a number is not applied.
    double angle = 0.0;
    bool angle_applies = false;
    if (angle_flag_ && font_panel_->angle_field()) {
        // The angle applies only if the field's text could be fetched, parses as a number and is
        // finite. If one of these fails, both the flag and the later set_font_angle() are left
        // out.
        kel_owned<kel_string> typed = kel_string_of_field(font_panel_->angle_field());
        angle_applies = typed && typed->parse_double(angle) && std::isfinite(angle);
    }
    // The text colour has no box of its own, so whether its chooser has a colour serves as the
    // flag. A missing background box passes 2, the same as a box in the third state.
    record->set_apply_flags(flag_of(with_fill_), flag_of(with_hatch_), flag_of(with_stroke_), ink && ink->is_defined(),
                            back_box ? flag_of(back_box) : 2, text_flag_, angle_applies, original_shape_->GetValue(),
                            image_flag_);
    record->leave_stroke_color = !stroke_->is_defined();
    record->leave_stroke_thickness = leave_thickness;
    record->leave_curve = leave_curve;

    record->reset_attributes();
    record->set_fill_color(fill_colour_.get());
    (void)record->set_fill_hatch(hatch_.get());
    record->set_stroke_color(stroke_colour_.get());
    // Back from the field's unit to the objects' unit, with the factor that show_selection()
    // stored. The curve and the font size below follow the same rule.
    record->set_stroke_thickness(thickness_ * factor_);
    record->set_curve(curve_ * factor_);
    record->set_font(face_);
    record->set_font_color(text_colour_.get());
    record->set_font_background_color(text_background_.get());
    record->set_font_size(size_ * factor_);
    // image_flag_ alone is not enough: the viewer must also hold a picture with a width above
    // zero.
    if (image_flag_ && picture_view_->picture() && picture_view_->picture()->picture_width() > 0)
        record->set_image(picture_view_->picture());
    if (text_flag_ && font_panel_->text_field()) {
        kel_owned<kel_string> words = kel_string_of_field(font_panel_->text_field());
        (void)record->set_font_text(words.get());
    }
    if (angle_applies) record->set_font_angle(angle);
    {
        // The block limits the lock to the walk over the layers; it is released before the record
        // is pushed and applied. The record gets each object's order value, not its pointer.
        kel_layers_guard hold(*view_);
        for (const kel_vect_object* o : selected_objects(*view_)) record->keys.push_back(o->get_display()->order);
    }
    // Taken before the move, which gives the record away and leaves the local owner unusable. From
    // then on this pointer is good only as long as the view keeps the record.
    kel_wxdom_undo* applied = record.get();
    view_->push_undo(std::move(record));
    applied->apply(true);
}

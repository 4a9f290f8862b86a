/*
 * Lets the user give a strip entry a hatch or a plain colour in a modal panel. The panel starts
 * from the entry's own hatch, or from a default pattern when it has none, and chosen is written
 * only after OK.
 */
#include "widgets/hatch/entry_hatch.h"

#include <wx/checkbox.h>
#include <wx/toplevel.h>

#include "geometry/screen/wxwin.h"
#include "widgets/hatch/hatch_panel.h"

namespace {

// The default pattern's gap and line, in strip pixels.
constexpr double default_pixels = 5.0;

}  // namespace

void kel_default_entry_hatch(double scale, kel_ghatch& into) {
    into.reset();
    into.set_is_weft(0);
    into.set_angles(0.0, 0.0);
    // Turns strip pixels into pattern units: a scale of 0.5 gives 2.5. The two passes then give
    // both line lists a pair of equal lengths.
    const auto length = static_cast<float>(default_pixels * scale);
    for (int k = 0; k < 2; ++k) {
        into.add_line1(length);
        into.add_line2(length);
    }
}

bool kel_choose_entry_hatch(wxWindow* strip, const kel_gfill& entry, double scale, kel_gfill& chosen) {
    // Written as a negation so that NaN is refused along with zero and negatives, before the
    // division below.
    if (!(scale > 0.0)) return false;
    wxTopLevelWindow* top = kel_wxwin_find_top_level_parent(strip);
    auto* dialog = new kel_hatch_panel(top, kel_hatch_panel::id_dialog, wxString(), wxDefaultPosition,
                                       wxSize(kel_hatch_panel::caller_width, kel_hatch_panel::caller_height),
                                       kel_hatch_panel::caller_style);
    kel_wxwin_center_window(dialog, top);
    dialog->show_apply(false);
    dialog->use_hatch_box()->Show();
    // The inverse of the factor used for the default lengths: with 0.5 the panel gets 2.0, and 2.5
    // * 2.0 is 5 pixels again.
    dialog->set_scale(1.0 / scale, true);
    kel_gfill_color colour;
    if (entry.color) colour.set_color(entry.color);
    dialog->set_preview_colour(&colour);
    if (entry.has_hatch) {
        dialog->set_hatch(&entry);
        dialog->set_use_hatch(true);
    } else {
        // The default pattern is loaded although the box starts unticked, so that ticking it has a
        // pattern to begin with.
        dialog->set_use_hatch(false);
        kel_ghatch fallback;
        kel_default_entry_hatch(scale, fallback);
        dialog->set_hatch(&fallback);
    }

    const bool ok = dialog->ShowModal() == wxID_OK;
    if (ok) {
        if (dialog->use_hatch()) {
            (void)chosen.kel_ghatch::assign(&dialog->result());
            // The assignment above covers the kel_ghatch part alone, so the colour is carried over
            // separately.
            chosen.color = entry.color;
            chosen.set_has_hatch(1);
        } else {
            chosen.kel_ghatch::reset();
            chosen.color = dialog->preview_colour().color;
            chosen.set_has_hatch(0);
        }
    }
    dialog->Destroy();
    return ok;
}

/*
 * Shows the dragged picture through a one-shot idle callback, queued before the base class enters
 * its blocking drag loop so that it runs inside that loop. The two methods share pending_, which
 * is nonzero only while the callback is still queued.
 */
#include "engine/gui/drag_source.h"

#include <gtk/gtk.h>

kel_picture_drop_source::kel_picture_drop_source(wxDataObject& data, wxWindow* window, const wxBitmap& picture)
    : wxDropSource(data, window), picture_(picture) {}

wxDragResult kel_picture_drop_source::DoDragDrop(int flags) {
    // Runs in the drag's own loop, after the toolkit set its blank picture.
    if (picture_.IsOk()) pending_ = g_idle_add_full(G_PRIORITY_HIGH, GSourceFunc(show_picture), this, nullptr);
    const wxDragResult result = wxDropSource::DoDragDrop(flags);
    // Still set when the drag ended before the callback ran; left queued, it would later run on a
    // source that may be gone.
    if (pending_) g_source_remove(pending_);
    pending_ = 0;
    return result;
}

int kel_picture_drop_source::show_picture(void* source) {
    auto* self = static_cast<kel_picture_drop_source*>(source);
    self->pending_ = 0;
    if (self->m_dragContext)
        gtk_drag_set_icon_pixbuf(self->m_dragContext, self->picture_.GetPixbuf(), self->picture_.GetWidth() / 2,
                                 self->picture_.GetHeight() / 2);
    return G_SOURCE_REMOVE;
}

// The canvas's paint, size and scroll handlers and its back buffer.
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>

#include <algorithm>
#include <cmath>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

#include "geometry/objects/entity_rings.h"
#include "geometry/screen/cairo_image_device.h"
#include "geometry/screen/wx_screen_device.h"
#include "view/map_view/wxdom.h"
#include "view/map_view_events/band_workers.h"
#include "view/map_view_events/screen_resolution.h"

namespace {

// Shifts that are whole pixels up to this much are moved, not redrawn.
constexpr double whole_pixel_slack = 1e-6;

// More stale rectangles than this are redrawn as the box around them: each
// redraw walks every layer once.
constexpr int separate_refresh_limit = 4;

// The painting of a box clips to the box grown by this many units
// (kel_map_view::paint_area): the picture is copied as far.
constexpr int clip_margin_units = 5;

// The exact drawing after wheel notches goes in this many bands of rows,
// each at least exact_band_rows high.
constexpr int exact_bands = 12;
constexpr int exact_band_rows = 48;

// Bands drawn by the band workers are at least this many rows high, and
// there are up to this many for each thread.
constexpr int worker_band_rows = 32;
constexpr int bands_per_slot = 2;

// Memory for the images the bands are drawn on, shared by the canvases:
// each band of a drawing takes the memory of its number (band i draws its
// rows on memory i, whichever thread draws it) and gives it back, so that
// the rows of a band take memory once and are found in place at the next
// drawing, whose band i lies about there. Up to spare_limit wait for the
// next drawing.
class band_memory_pool {
public:
    std::unique_ptr<kel_screen_memory> take(std::size_t band, int width, int height) {
        {
            std::lock_guard<std::mutex> hold(mutex_);
            auto fits = [&](const spare& s) { return s.memory->width() == width && s.memory->height() == height; };
            auto it =
                std::find_if(spare_.begin(), spare_.end(), [&](const spare& s) { return s.band == band && fits(s); });
            if (it == spare_.end()) it = std::find_if(spare_.begin(), spare_.end(), fits);
            if (it != spare_.end()) {
                std::unique_ptr<kel_screen_memory> memory = std::move(it->memory);
                spare_.erase(it);
                return memory;
            }
        }
        return std::make_unique<kel_screen_memory>(width, height);
    }
    void give(std::size_t band, std::unique_ptr<kel_screen_memory> memory) {
        std::lock_guard<std::mutex> hold(mutex_);
        spare_.insert(spare_.begin(), spare{band, std::move(memory)});
        if (spare_.size() > spare_limit) spare_.pop_back();
    }

private:
    struct spare {
        std::size_t band;
        std::unique_ptr<kel_screen_memory> memory;
    };
    static constexpr std::size_t spare_limit = 40;
    std::mutex mutex_;
    std::vector<spare> spare_;
};

band_memory_pool& band_memories() {
    static band_memory_pool pool;
    return pool;
}

bool same_box(const kel_bounds& a, const kel_bounds& b) {
    return a.min.x == b.min.x && a.min.y == b.min.y && a.max.x == b.max.x && a.max.y == b.max.y;
}

}  // namespace

// ==================================================================== paint

void kel_wxdom::on_paint(wxPaintEvent&) {
    wxPaintDC dc(this);
    if (!input_enabled) return;
    if (has_changes_to_follow()) {
        // The mapping is the layers': the worker may hold both (a page
        // being composed). After five tries the buffer is shown as it
        // stands, the page as it was, and what it does not follow waits
        // for the next paint.
        kel_layers_lock hold(*this, kel_layers_lock::mode::try_only);
        if (hold.held() || layers_locked_by_this_thread()) {
            follow_size_and_mapping();
            if (!stale_.IsEmpty()) {
                stop_exact_job();
                redraw_stale();
            }
        }
    }
    if (!buffer_.IsOk()) return;
    auto draw_over = [this](wxDC& on) {
        kel_wx_screen_device device(on);
        paint_feedback(device);
        paint_over(on);
    };
    // In a window of its own nothing is double buffered: what goes over
    // the buffer is drawn off the screen first.
    if (own_window_ && (!overlay().empty() || print_zone_selecting || paints_over())) {
        if (server_copy_.paint(dc, buffer_, draw_over)) return;
    } else if (server_copy_.paint(dc, buffer_)) {
        draw_over(dc);
        return;
    }
    // Where the paint does not draw through cairo.
    dc.DrawBitmap(buffer_, 0, 0, false);
    draw_over(dc);
}

bool kel_wxdom::has_changes_to_follow() const {
    const wxSize size = GetClientSize();
    return !buffer_.IsOk() || buffer_.GetWidth() != size.x || buffer_.GetHeight() != size.y || !stale_.IsEmpty() ||
           !drawn_.set || mapping_changes() != drawn_changes_;
}

bool kel_wxdom::update_back_buffer(bool wait) {
    kel_layers_lock hold(*this, wait ? kel_layers_lock::mode::wait : kel_layers_lock::mode::try_only);
    if (!hold.held() && !layers_locked_by_this_thread()) return false;
    follow_size_and_mapping();
    if (!buffer_.IsOk()) return false;
    if (stale_.IsEmpty()) return true;
    // The job waits for the lock this thread holds: it ends without
    // drawing once let go.
    stop_exact_job();
    redraw_stale();
    return true;
}

namespace {

// Moves the bitmap's pixels by whole units and the region with them; what
// they uncover joins the region.
void shift_pixels(wxBitmap& bitmap, wxRegion& stale, int sx, int sy, const wxRect& client) {
    wxBitmap moved(client.width, client.height, 24);
    {
        wxMemoryDC from(bitmap);
        wxMemoryDC to(moved);
        to.Blit(sx, sy, client.width, client.height, &from, 0, 0);
    }
    bitmap = moved;
    // An empty region has nothing to move (the toolkit refuses to offset
    // it).
    if (!stale.IsEmpty()) stale.Offset(sx, sy);
    wxRegion uncovered(client);
    uncovered.Subtract(wxRect(sx, sy, client.width, client.height));
    stale.Union(uncovered);
    stale.Intersect(client);
}

}  // namespace

void kel_wxdom::follow_size_and_mapping() {
    const wxSize size = GetClientSize();
    const wxRect client(0, 0, std::max(size.x, 0), std::max(size.y, 0));
    if (client.IsEmpty()) return;
    const bool wheel_zoomed = std::exchange(wheel_zoomed_, false);
    if (!buffer_.IsOk() || buffer_.GetWidth() != client.width || buffer_.GetHeight() != client.height) {
        buffer_.Create(client.width, client.height, 24);
        server_copy_.changed_all();
        picture_.Create(client.width, client.height, 24);
        stale_ = wxRegion(client);
        picture_stale_ = wxRegion(client);
        drawn_ = drawn_mapping();
        exact_buffer_ = wxBitmap();
        exact_pending_ = false;
    }
    drawn_changes_ = mapping_changes();
    drawn_mapping now;
    now.visible = visible_rect;
    now.area = device_area;
    now.scale = pixels_per_world;
    now.keep_y = keep_y_direction;
    now.set = true;
    if (drawn_.set && same_box(drawn_.visible, now.visible) && same_box(drawn_.area, now.area) &&
        drawn_.scale == now.scale && drawn_.keep_y == now.keep_y)
        return;

    // Only scrolled: the same scale and device area, the visible rectangle
    // moved by whole pixels. The pixels move with it; the strips they leave
    // are stale.
    bool moved = false;
    if (!exact_pending_ && drawn_.set && same_box(drawn_.area, now.area) && drawn_.keep_y == now.keep_y &&
        drawn_.scale == now.scale && drawn_.scale > 0) {
        const double dx = (drawn_.visible.min.x - now.visible.min.x) * now.scale;
        const double dy = now.keep_y ? (drawn_.visible.min.y - now.visible.min.y) * now.scale
                                     : (now.visible.max.y - drawn_.visible.max.y) * now.scale;
        const double rx = std::round(dx), ry = std::round(dy);
        if (std::fabs(dx - rx) < whole_pixel_slack * std::max(1.0, std::fabs(dx)) &&
            std::fabs(dy - ry) < whole_pixel_slack * std::max(1.0, std::fabs(dy)) && std::fabs(rx) < client.width &&
            std::fabs(ry) < client.height) {
            const int sx = static_cast<int>(rx), sy = static_cast<int>(ry);
            shift_pixels(buffer_, stale_, sx, sy, client);
            server_copy_.shifted(sx, sy);
            shift_pixels(picture_, picture_stale_, sx, sy, client);
            moved = true;
        }
    }
    if (!moved && wheel_zoomed && drawn_.set && show_scaled_picture(now)) {
        drawn_ = now;
        return;
    }
    if (!moved) {
        stale_ = wxRegion(client);
        picture_stale_ = wxRegion(client);
        exact_buffer_ = wxBitmap();
        exact_pending_ = false;
    }
    drawn_ = now;
}

bool kel_wxdom::show_scaled_picture(const drawn_mapping& now) {
    // The exact buffer the notches started from: scaling it again and
    // again would blur it.
    if (!exact_pending_) {
        // Only an up-to-date buffer is exact.
        if (!stale_.IsEmpty()) return false;
        exact_buffer_ = buffer_;
        exact_drawn_ = drawn_;
    }
    const drawn_mapping& from = exact_drawn_;
    if (!exact_buffer_.IsOk() || !same_box(from.area, now.area) || from.keep_y != now.keep_y || !(from.scale > 0) ||
        !(now.scale > 0))
        return false;
    // Where the exact buffer's device area lands in the new mapping.
    const kel_bounds& A = from.area;
    kel_bounds world;
    world.min.x = from.visible.min.x - A.min.x / from.scale;
    world.max.x = world.min.x + buffer_.GetWidth() / from.scale;
    kel_bounds target;
    target.min.x = (world.min.x - now.visible.min.x) * now.scale + now.area.min.x;
    target.max.x = (world.max.x - now.visible.min.x) * now.scale + now.area.min.x;
    if (now.keep_y) {
        const double y0 = from.visible.min.y - A.min.y / from.scale;
        target.min.y = (y0 - now.visible.min.y) * now.scale + now.area.min.y;
    } else {
        const double y0 = from.visible.max.y + A.min.y / from.scale;  // world y of the buffer's top row
        target.min.y = (now.visible.max.y - y0) * now.scale + now.area.min.y;
    }
    target.max.y = target.min.y + buffer_.GetHeight() * now.scale / from.scale;
    {
        const int x = static_cast<int>(std::lround(target.min.x)), y = static_cast<int>(std::lround(target.min.y));
        const int w = static_cast<int>(std::lround(target.max.x)) - x;
        const int h = static_cast<int>(std::lround(target.max.y)) - y;
        // Every pixel is drawn again: a buffer still sharing its pixels
        // with the exact one gives way to a new bitmap rather than have
        // the toolkit copy them first.
        if (buffer_.IsSameAs(exact_buffer_))
            buffer_ = wxBitmap(exact_buffer_.GetWidth(), exact_buffer_.GetHeight(), 24);
        wxMemoryDC to(buffer_);
        // White where the scaled picture leaves room (a zoom out); a
        // zoom in covers the whole buffer, beyond its edges.
        if (x >= 0 || y >= 0 || x + w <= buffer_.GetWidth() || y + h <= buffer_.GetHeight()) {
            to.SetBackground(*wxWHITE_BRUSH);
            to.Clear();
        }
        wxMemoryDC source(exact_buffer_);
        if (w > 0 && h > 0)
            to.StretchBlit(x, y, w, h, &source, 0, 0, exact_buffer_.GetWidth(), exact_buffer_.GetHeight());
    }
    const wxRect client(0, 0, buffer_.GetWidth(), buffer_.GetHeight());
    picture_stale_ = wxRegion(client);
    stale_.Clear();
    server_copy_.changed_all();
    exact_pending_ = true;
    return true;
}

void kel_wxdom::on_exact_timer(wxTimerEvent&) {
    if (exact_pending_) exact_due_ = true;
    // The drawing itself comes when the event queue is empty.
    wxWakeUpIdle();
}

void kel_wxdom::on_idle(wxIdleEvent& event) {
    event.Skip();
    if (size_pending_ && input_enabled && follow_client_size()) {
        size_pending_ = false;
        Refresh(false);
    }
    if (!exact_due_) return;
    {
        kel_layers_lock hold(*this, kel_layers_lock::mode::try_only);
        if (!hold.held() && !layers_locked_by_this_thread()) {
            // The worker keeps the layers and the mapping: a later turn.
            event.RequestMore();
            return;
        }
        follow_size_and_mapping();
        if (exact_pending_ && exact_on_gui_) {
            // One band of the layers' picture per idle turn, so that a
            // wheel notch or a click waits for a band at most; a new notch
            // starts over.
            if (!draw_picture_band()) {
                redraw_stale();
                wxWindow::Refresh(false);
                return;
            }
            event.RequestMore();
            return;
        }
    }
    exact_due_ = false;
    // Off the GUI thread; the window goes on answering meanwhile.
    if (exact_pending_) start_exact_job();
}

bool kel_wxdom::draw_picture_band() {
    const wxRect client(0, 0, picture_.GetWidth(), picture_.GetHeight());
    const std::size_t layers = kept_layer_count();
    if (layers != picture_layers_) {
        picture_layers_ = layers;
        picture_stale_ = wxRegion(client);
    }
    if (picture_stale_.IsEmpty()) return false;
    const wxRect box = picture_stale_.GetBox();
    const int rows = std::max(exact_band_rows, client.height / exact_bands);
    const wxRect band(box.x, box.y, box.width, std::min(rows, box.height));
    {
        wxMemoryDC memory(picture_);
        kel_wx_screen_device device(memory);
        kel_screen_resolution_device screen(device);
        paint_kept_layers(screen,
                          kel_bounds({double(band.x), double(band.y), 0},
                                     {double(band.x + band.width), double(band.y + band.height), 0}),
                          picture_layers_, kel_paint_detail::screen);
    }
    picture_stale_.Subtract(band);
    return true;
}

bool kel_wxdom::draw_bands(const wxRect& client, const wxRect& area, std::size_t layers, const std::atomic<bool>* stop,
                           std::vector<wxRect>& rows, kel_screen_image* into, kel_screen_image* also,
                           std::size_t* banded) {
    rows.clear();
    const wxRect box = area.Intersect(client);
    if (box.IsEmpty()) return false;
    kel_band_workers& workers = kel_band_workers::shared();
    // Bands of about equal work, a few for each thread: a thread slowed by
    // others on the machine leaves its share to the rest.
    const int most = std::clamp(box.height / worker_band_rows, 1, static_cast<int>(workers.slots()) * bands_per_slot);
    // Whether the layers may be drawn in bands, the plan of the bands and
    // the rings of the layers' entities (worked out once for every band)
    // read the layers only: all three at once. The plan takes longest:
    // first, so that this thread (already running) takes it while the
    // workers wake.
    band_plan plan;
    std::vector<std::unique_ptr<kel_entity_rings>> ready;
    std::size_t paintable = 0;
    // The plan's objects are worked out in runs by the threads the other
    // two leave free.
    const job_runner on_workers = [&workers](const std::vector<std::function<void()>>& jobs) {
        std::vector<kel_band_workers::task> tasks;
        tasks.reserve(jobs.size());
        for (const std::function<void()>& job : jobs) tasks.emplace_back([&job](unsigned) { job(); });
        workers.run(tasks);
    };
    workers.run({[&](unsigned) {
                     plan = kept_bands({box.x, box.y, box.width, box.height}, layers, most,
                                       static_cast<int>(workers.slots()), worker_band_rows, on_workers);
                 },
                 [&](unsigned) { ready = ready_entity_rings(layers); },
                 [&](unsigned) { paintable = band_layer_count(layers); }});
    // The bands paint the leading layers they may. A caller that cannot
    // paint the others over them gets bands only for all the layers, and
    // never in page mode (the page's corner handles are its to place).
    if (banded) {
        if (paintable == 0 && layers > 0) return false;
        *banded = paintable;
    } else if (paintable < layers || page_mode) {
        return false;
    }
    const std::size_t count = paintable;
    const int bands = static_cast<int>(plan.edges.size()) - 1;
    band_drawn_ = plan.drawn;
    band_objects_ = plan.objects;
    // Memory for an image of the client area for each band (from the
    // memory the canvases share), and the image of this canvas the bands'
    // rows are gathered in.
    std::vector<std::unique_ptr<kel_screen_memory>> memories(static_cast<std::size_t>(bands));
    for (int i = 0; i < bands; ++i)
        memories[std::size_t(i)] = band_memories().take(std::size_t(i), client.width, client.height);
    if (!into) {
        if (!band_result_ || band_result_->width() != client.width || band_result_->height() != client.height)
            band_result_ = std::make_unique<kel_screen_image>(0, 0, client.width, client.height);
        into = band_result_.get();
    }
    // Each band is painted as the whole client area is, with only the
    // objects that reach it: its rows are the one-pass painting's (under a
    // clip of its own rows cairo shades a few edge pixels a step apart).
    const kel_bounds whole({0, 0, 0}, {double(client.width), double(client.height), 0});
    rows.resize(static_cast<std::size_t>(bands));
    std::vector<char> missed(static_cast<std::size_t>(bands), 0);
    std::vector<kel_entity_rings*> rings;
    for (const auto& r : ready) rings.push_back(r.get());
    std::vector<kel_band_workers::task> tasks;
    // The mappings drawn before.
    band_mapping now;
    now.visible = visible_rect;
    now.area = device_area;
    now.scale = pixels_per_world;
    now.keep_y = keep_y_direction;
    now.width = client.width;
    now.height = client.height;
    now.set = true;
    auto same = [](const kel_bounds& a, const kel_bounds& b) { return a.min == b.min && a.max == b.max; };
    const bool drawn_before = std::any_of(band_mappings_.begin(), band_mappings_.end(), [&](const band_mapping& m) {
        return m.set && same(m.visible, now.visible) && same(m.area, now.area) && m.scale == now.scale &&
               m.keep_y == now.keep_y && m.width == now.width && m.height == now.height;
    });
    if (!drawn_before) {
        band_mappings_[band_mapping_next_ % band_mappings_.size()] = now;
        ++band_mapping_next_;
    }
    // At a mapping drawn before every figure is looked for and kept; at a
    // new one only those of objects reaching several bands, for this
    // drawing: the first band to draw one keeps it for the others.
    kel_figure_coverage_cache* figures = drawn_before ? &band_figures_ : &band_edge_figures_;
    const kel_figure_keeping keeping = drawn_before ? kel_figure_keeping::every : kel_figure_keeping::shared;
    if (!drawn_before) band_edge_figures_.forget();
    figures->begin_drawing();
    for (int i = 0; i < bands; ++i) {
        const int y0 = plan.edges[std::size_t(i)], y1 = plan.edges[std::size_t(i) + 1];
        rows[std::size_t(i)] = wxRect(box.x, y0, box.width, y1 - y0);
        tasks.push_back([this, i, count, stop, into, also, figures, keeping, &plan, &rows, &missed, &whole, &rings,
                         &memories](unsigned slot) {
            const wxRect& r = rows[std::size_t(i)];
            // Each slot draws through a cairo library of its own: the
            // threads share none of its pools.
            kel_screen_image image(*memories[std::size_t(i)], kel_cairo_private_calls(slot));
            if (!image.ok()) {
                missed[std::size_t(i)] = 1;
                return;
            }
            {
                kel_cairo_image_device device(image, figures, keeping);
                kel_screen_resolution_device screen(device);
                paint_kept_band(screen, whole, plan, std::size_t(i), count, kel_paint_detail::screen, stop, rings);
                missed[std::size_t(i)] = device.missed();
            }
            into->copy_part_from(image, {r.x, r.y, r.width, r.height});
            if (also) also->copy_part_from(image, {r.x, r.y, r.width, r.height});
        });
    }
    workers.run(tasks);
    for (int i = 0; i < bands; ++i) band_memories().give(std::size_t(i), std::move(memories[std::size_t(i)]));
    if (stop && stop->load()) return false;
    for (char m : missed)
        if (m) return false;
    return true;
}

bool kel_wxdom::copy_bands(const std::vector<wxRect>& rows) {
    if (rows.empty() || !band_result_) return false;
    wxRect box = rows.front();
    for (const wxRect& r : rows) box.Union(r);
    if (!band_result_->copy_to(picture_, {box.x, box.y, box.width, box.height})) return false;
    ++worker_drawings_;
    return true;
}

bool kel_wxdom::draw_picture_on_workers(const wxRect& area, wxRect& in_buffer) {
    in_buffer = wxRect();
    const wxRect client(0, 0, picture_.GetWidth(), picture_.GetHeight());
    std::vector<wxRect> rows;
    // The bands paint the leading layers of polygons (a page's map under
    // its legend and titles); this thread paints the others over them on
    // the box grown by the clip margin, which the bands paint too, so that
    // the margin is painted anew as a painting on this thread paints it.
    std::size_t banded = picture_layers_;
    wxRect painted = area;
    painted.Inflate(clip_margin_units);
    if (page_mode) place_page_handles();
    bool direct = false;
    {
        // The bands write their rows straight into the picture where the
        // toolkit lets them, and into the back buffer too when it is the
        // picture's size: the buffer then needs no copy of them.
        const kel_bitmap_pixels pixels(picture_);
        if (kel_screen_image* into = pixels.image()) {
            direct = true;
            // Only where the whole box is stale in both (a scroll leaves two
            // strips whose box is the whole area: the buffer keeps the rest).
            const wxRect box = area.Intersect(client);
            const bool buffer_too = !box.IsEmpty() && picture_stale_.Contains(box) == wxInRegion &&
                                    stale_.Contains(box) == wxInRegion && buffer_.IsOk() &&
                                    buffer_.GetWidth() == client.width && buffer_.GetHeight() == client.height &&
                                    !buffer_.IsSameAs(picture_);
            std::optional<kel_bitmap_pixels> buffer_pixels;
            if (buffer_too) buffer_pixels.emplace(buffer_);
            kel_screen_image* also = buffer_pixels ? buffer_pixels->image() : nullptr;
            if (!draw_bands(client, painted, picture_layers_, nullptr, rows, into, also, &banded)) {
                // Rows between the stale parts may have been written: the
                // drawing on this thread draws the whole box again (and the
                // buffer over it is made stale with it).
                if (!rows.empty()) {
                    picture_stale_.Union(painted.Intersect(client));
                    if (also) stale_.Union(painted.Intersect(client));
                }
                return false;
            }
            if (also) {
                // What lies over the kept layers is drawn again wherever the
                // buffer was written; where the bands left layers to this
                // thread the picture is copied there once they are painted.
                wxRect written;
                for (const wxRect& r : rows) written.Union(r);
                stale_.Union(written);
                if (banded == picture_layers_) {
                    in_buffer = written;
                    server_copy_.changed(in_buffer);
                }
            }
        }
    }
    if (!direct) return draw_bands(client, area, picture_layers_, nullptr, rows) && copy_bands(rows);
    if (banded < picture_layers_) {
        wxMemoryDC memory(picture_);
        kel_wx_screen_device device(memory);
        kel_screen_resolution_device screen(device);
        const wxRect box = area.Intersect(client);
        paint_layers_over(
            screen,
            kel_bounds({double(box.x), double(box.y), 0}, {double(box.x + box.width), double(box.y + box.height), 0}),
            banded, picture_layers_, kel_paint_detail::screen);
    }
    ++worker_drawings_;
    return true;
}

void kel_wxdom::start_exact_job() {
    stop_exact_job();
    if (exact_job_.joinable()) exact_job_.join();
    exact_cancel_ = false;
    const std::uint64_t generation = ++exact_generation_;
    ++exact_jobs_started_;
    const wxRect client(0, 0, picture_.GetWidth(), picture_.GetHeight());
    exact_job_ = std::thread([this, generation, client] {
        bool drawn = false;
        std::size_t layers = 0;
        std::vector<wxRect> rows;
        {
            kel_layers_lock hold(*this);
            if (hold.held() && !exact_cancel_) {
                layers = kept_layer_count();
                drawn = draw_bands(client, client, layers, &exact_cancel_, rows);
            }
        }
        job_drawn_ = drawn;
        job_layers_ = layers;
        job_rows_ = std::move(rows);
        CallAfter([this, generation] { apply_exact_job(generation); });
    });
}

void kel_wxdom::stop_exact_job() {
    if (!exact_job_.joinable()) return;
    exact_cancel_ = true;
    ++exact_generation_;
    // A job waiting for the lock this thread holds ends once it is let go.
    if (!layers_locked_by_this_thread()) exact_job_.join();
}

void kel_wxdom::apply_exact_job(std::uint64_t generation) {
    if (generation != exact_generation_) return;  // cancelled: a later drawing follows
    if (exact_job_.joinable()) exact_job_.join();
    kel_layers_lock hold(*this, kel_layers_lock::mode::try_only);
    if (!hold.held() && !layers_locked_by_this_thread()) {
        // The worker keeps the layers and the mapping: the idle turn
        // follows them later and draws again.
        exact_due_ = true;
        wxWakeUpIdle();
        return;
    }
    follow_size_and_mapping();
    if (!exact_pending_) return;
    const wxRect client(0, 0, picture_.GetWidth(), picture_.GetHeight());
    if (!job_drawn_ || picture_.GetWidth() != client.width || !copy_bands(job_rows_)) {
        // The layers need the GUI thread: the idle bands draw them.
        exact_on_gui_ = true;
        exact_due_ = true;
        wxWakeUpIdle();
        return;
    }
    picture_layers_ = job_layers_;
    picture_stale_.Clear();
    ++picture_redraws_;
    // The marks and the layers above, over the picture.
    redraw_stale();
    wxWindow::Refresh(false);
}

bool kel_wxdom::finish_wheel_zoom(bool wait) {
    exact_timer_.Stop();
    stop_exact_job();
    kel_layers_lock hold(*this, wait ? kel_layers_lock::mode::wait : kel_layers_lock::mode::try_only);
    if (!hold.held() && !layers_locked_by_this_thread()) return false;
    follow_size_and_mapping();
    if (!exact_pending_) {
        exact_due_ = false;
        return true;
    }
    redraw_stale();
    wxWindow::Refresh(false);
    return true;
}

void kel_wxdom::redraw_stale() {
    const wxRect client(0, 0, buffer_.GetWidth(), buffer_.GetHeight());
    if (exact_pending_) {
        // The scaled picture of a wheel zoom gives way to the exact one.
        exact_pending_ = false;
        exact_due_ = false;
        exact_on_gui_ = false;
        exact_buffer_ = wxBitmap();
        // The picture is stale since the first notch, but for the bands
        // idle turns drew.
        stale_ = wxRegion(client);
        ++exact_redraws_;
    }
    // The selection decides how many layers the picture holds.
    const std::size_t layers = kept_layer_count();
    if (layers != picture_layers_) {
        picture_layers_ = layers;
        picture_stale_ = wxRegion(client);
        stale_ = wxRegion(client);
    }
    auto parts_of = [](const wxRegion& region) {
        std::vector<wxRect> parts;
        for (wxRegionIterator it(region); it; ++it) parts.push_back(it.GetRect());
        if (static_cast<int>(parts.size()) > separate_refresh_limit) parts = {region.GetBox()};
        return parts;
    };
    auto box_of = [](const wxRect& r) {
        // Whole pixels: the box of the rectangle's pixels.
        return kel_bounds({double(r.x), double(r.y), 0}, {double(r.x + r.width), double(r.y + r.height), 0});
    };
    // Where the bands wrote the picture's pixels into the buffer as well.
    wxRect in_buffer;
    if (!picture_stale_.IsEmpty()) {
        if (!draw_picture_on_workers(picture_stale_.GetBox(), in_buffer)) {
            wxMemoryDC memory(picture_);
            kel_wx_screen_device device(memory);
            kel_screen_resolution_device screen(device);
            for (const wxRect& r : parts_of(picture_stale_))
                paint_kept_layers(screen, box_of(r), picture_layers_, kel_paint_detail::screen);
        }
        picture_stale_.Clear();
        ++picture_redraws_;
    }
    const std::vector<wxRect> parts = parts_of(stale_);
    if (parts.empty()) return;
    {
        wxMemoryDC memory(buffer_);
        wxMemoryDC picture(picture_);
        kel_wx_screen_device device(memory);
        kel_screen_resolution_device screen(device);
        for (const wxRect& r : parts) {
            // The picture under the box and the margin the painting clips
            // to, then what lies over the kept layers.
            wxRect grown = r;
            grown.Inflate(clip_margin_units);
            grown.Intersect(client);
            if (!in_buffer.Contains(grown))
                memory.Blit(grown.x, grown.y, grown.width, grown.height, &picture, grown.x, grown.y);
            server_copy_.changed(grown);
            paint_over_kept_layers(screen, box_of(r), picture_layers_, kel_paint_detail::screen);
        }
    }
    stale_.Clear();
    ++redraws_;
}

// ==================================================================== size

void kel_wxdom::on_size(wxSizeEvent& event) {
    event.Skip();
    if (!input_enabled) return;
    stop_exact_job();
    size_pending_ = !follow_client_size();
}

bool kel_wxdom::follow_client_size() {
    const wxSize size = GetClientSize();
    if (size.x < 0 || size.y < 0) return true;
    kel_layers_lock hold(*this, kel_layers_lock::mode::try_only);
    if (!hold.held()) return false;
    // A page fitted while the frame was still being laid out follows the
    // frame's final size.
    const bool fitted = shows_fitted_mapping();
    set_device_area(kel_bounds({0, 0, 0}, {double(size.x), double(size.y), 0}));
    if (fitted && size.x > 0 && size.y > 0)
        zoom_to_fit(static_cast<std::uint16_t>(std::min(size.x, 0xFFFF)),
                    static_cast<std::uint16_t>(std::min(size.y, 0xFFFF)));
    return true;
}

// ==================================================================== scrolling

void kel_wxdom::on_scroll(wxScrollWinEvent& event) {
    stop_exact_job();
    const bool horizontal = event.GetOrientation() == wxHORIZONTAL;
    const std::int32_t thumb = horizontal ? hscroll_thumb : vscroll_thumb;
    const std::int32_t position = horizontal ? hscroll_position : vscroll_position;
    const wxEventType type = event.GetEventType();
    std::int32_t target;
    if (type == wxEVT_SCROLLWIN_THUMBTRACK || type == wxEVT_SCROLLWIN_THUMBRELEASE)
        target = event.GetPosition();
    else if (type == wxEVT_SCROLLWIN_LINEUP)
        target = position - thumb / 10;
    else if (type == wxEVT_SCROLLWIN_LINEDOWN)
        target = position + thumb / 10;
    else if (type == wxEVT_SCROLLWIN_PAGEUP)
        target = position - thumb;
    else if (type == wxEVT_SCROLLWIN_PAGEDOWN)
        target = position + thumb;
    else
        return;
    if (horizontal)
        scroll_x_to(target);
    else
        scroll_y_to(target);
}

void kel_wxdom::scroll_x_to(std::int32_t position) {
    position = std::clamp(position, 0, std::max(hscroll_range - hscroll_thumb, 0));
    if (position == hscroll_position) return;
    kel_layers_guard hold(*this);
    const double x0 = map_extent.min.x + device_to_world_length(position);
    const double width = visible_rect.width();
    visible_rect.min.x = x0;
    visible_rect.max.x = x0 + width;
    update_mapping();
}

void kel_wxdom::scroll_y_to(std::int32_t position) {
    position = std::clamp(position, 0, std::max(vscroll_range - vscroll_thumb, 0));
    if (position == vscroll_position) return;
    kel_layers_guard hold(*this);
    const double y0 = map_extent.min.y + device_to_world_length(vscroll_range - position - vscroll_thumb);
    const double height = visible_rect.height();
    visible_rect.min.y = y0;
    visible_rect.max.y = y0 + height;
    update_mapping();
}

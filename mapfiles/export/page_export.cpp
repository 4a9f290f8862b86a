// The raster and vector page exports and their common driver.
#include "mapfiles/export/page_export.h"

#include <gd.h>
#include <hpdf.h>
#include <hpdf_doc.h>
#include <hpdf_pages.h>
#include <hpdf_streams.h>
#include <zlib.h>

#include <cmath>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "base/containers/list.h"
#include "base/graphics/image.h"
#include "base/graphics/pdf_error.h"
#include "base/graphics/swf_device.h"
#include "base/io/ascii_rw.h"
#include "base/io/path.h"
#include "base/io/safe_write.h"
#include "base/text/charset_tables.h"
#include "geometry/devices/device_kind.h"
#include "geometry/devices/emf/emf_writer.h"
#include "geometry/devices/emf_dc.h"
#include "geometry/devices/pdf_painter.h"
#include "geometry/viewmodel/view_model.h"
#include "mapfiles/export/export_support.h"
#include "mapfiles/export/world_file.h"

using namespace kel_export_detail;

namespace {

bool force_extension(kel_path& path, const char* extension) {
    return path.get_component_count() > 0 && path.replace_extension_text(extension, kel_charset_win);
}

}  // namespace

// ====================================================================== raster

bool export_view_as_raster(kel_view_model& view, std::uint32_t width, std::uint32_t height, kel_path& path,
                           std::uint8_t quality, const kel_list& layers, kel_raster_kind kind) {
    view_borrow borrow(view);
    if (!can_export(view, width, height, path, layers)) return false;
    const char* extension = kind == kel_raster_kind::gif ? ".gif" : kind == kel_raster_kind::jpeg ? ".jpeg" : ".png";
    if (!force_extension(path, extension)) return false;

    borrow.fit(width, height, true);
    auto picture = kel_make<kel_image>();
    if (!picture || !picture->create(true, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(height)))
        return false;
    gdImageFilledRectangle(picture->gd_image, 0, 0, int(width) - 1, int(height) - 1, gdTrueColor(255, 255, 255));
    draw_visible_layers(view, layers, kel_device_ref(picture.get()));
    const kel_bounds world = world_rectangle(view, width, height);
    borrow.restore();

    bool saved = false;
    const char* world_ext = ".pgw";
    switch (kind) {
        case kel_raster_kind::gif:
            saved = picture->save_gif(&path);
            world_ext = ".gfw";
            break;
        case kel_raster_kind::jpeg:
            saved = picture->save_jpeg(&path, quality > 100 ? 100 : quality);
            world_ext = ".jgw";
            break;
        case kel_raster_kind::png:
        default:
            saved = picture->save_png(&path);
            break;
    }
    return saved && write_world_beside(path, world_ext, world, true, width, height);
}

bool export_view_as_png(kel_view_model& view, std::uint32_t width, std::uint32_t height, kel_path& path,
                        const kel_list& layers) {
    return export_view_as_raster(view, width, height, path, 100, layers, kel_raster_kind::png);
}

bool export_view_as_jpeg(kel_view_model& view, std::uint32_t width, std::uint32_t height, kel_path& path,
                         std::uint8_t quality, const kel_list& layers) {
    return export_view_as_raster(view, width, height, path, quality, layers, kel_raster_kind::jpeg);
}

bool export_view_as_gif(kel_view_model& view, std::uint32_t width, std::uint32_t height, kel_path& path,
                        const kel_list& layers) {
    return export_view_as_raster(view, width, height, path, 100, layers, kel_raster_kind::gif);
}

// ====================================================================== driver

bool export_view_to_device(kel_view_model& view, std::uint32_t width, std::uint32_t height, kel_path& path,
                           const kel_list& layers, const kel_device_ref& device) {
    kel_bounds world;
    if (!draw_page(view, width, height, path, layers, device, world)) return false;
    return write_world_beside(path, world_extension(device.kind), world, false, width, height);
}

// ====================================================================== EMF

bool export_view_as_emf(kel_view_model& view, std::uint32_t width, std::uint32_t height, kel_path& path,
                        const kel_list& layers) {
    view_borrow borrow(view);
    if (!force_extension(path, ".emf")) return false;
    if (!can_export(view, width, height, path, layers)) return false;
    kel_emf_writer metafile;  // removes its temporary file unless closed
    if (!metafile.open(path.get_native_text())) return false;
    const auto w = static_cast<std::int32_t>(width), h = static_cast<std::int32_t>(height);
    if (!metafile.frame_window(w, h)) return false;

    kel_emf_dc dc(&metafile, h);
    kel_bounds world;
    if (!draw_page(view, width, height, path, layers, kel_device_ref(&dc), world)) return false;
    if (!metafile.close()) return false;
    return write_world_beside(path, ".efw", world, false, width, height);
}

// ====================================================================== PDF

namespace {

// The library keeps a page's content in a list of 4 KiB blocks whose table
// of blocks grows by a fixed 20 entries, each time copied whole: a page of
// a few hundred thousand shapes (tens of megabytes) spent a time in those
// copies that grows with the square of its size. A step of 16,384 blocks
// (64 MiB of content, a table of 128 KiB made once the page passes 80 KiB)
// keeps the copies a small, linear share for any page we draw.
constexpr HPDF_UINT content_blocks_per_step = 16384;

void grow_content_in_large_steps(HPDF_Page page) {
    const auto* attr = page ? static_cast<const HPDF_PageAttr_Rec*>(page->attr) : nullptr;
    HPDF_Stream content = attr ? attr->stream : nullptr;
    if (!content || content->type != HPDF_STREAM_MEMORY || !content->attr) return;
    HPDF_List blocks = static_cast<HPDF_MemStreamAttr>(content->attr)->buf;
    if (blocks && blocks->items_per_block < content_blocks_per_step) blocks->items_per_block = content_blocks_per_step;
}

// The page's content is deflated by the export itself, at zlib's fastest
// level: the library deflates at zlib's default level, which took about
// three times as long on a page of tens of thousands of shapes for a file a
// fifth smaller. It is deflated as it is drawn: the content stream's writes
// go through the deflater, and the library's memory keeps only the deflated
// bytes (a page of a few hundred thousand shapes held tens of megabytes of
// plain content until it was saved). Before the content dictionary is
// written, the deflater ends the deflate and gives the stream back to the
// library (which then copies its bytes as they are and counts their
// length); while it is written, the filter is named. Destroyed before the document, the
// deflater gives the stream back whatever happened.
//
// The deflate runs on a thread of its own while the page is drawn (it was
// about a third of a large page's export): the drawing fills blocks of
// 64 KiB and hands each over, at most a few ahead; the thread deflates them
// in order, each as the one thread did, so the bytes are the same; the
// deflated bytes are handed to the library's stream on the drawing thread,
// at the next hand-over and at the end (the library is only ever called
// from the drawing thread). When no thread can be had, the drawing thread
// deflates each block itself.
constexpr int content_deflate_level = Z_BEST_SPEED;

class content_deflater {
public:
    explicit content_deflater(HPDF_Page page) {
        const auto* attr = page ? static_cast<const HPDF_PageAttr_Rec*>(page->attr) : nullptr;
        HPDF_Dict contents = attr ? attr->contents : nullptr;
        HPDF_Stream content = contents ? contents->stream : nullptr;
        if (!content || content != attr->stream || content->type != HPDF_STREAM_MEMORY || !content->write_fn) return;
        if (deflateInit(&z_, content_deflate_level) != Z_OK) return;
        z_open_ = true;
        try {
            plain_.reserve(plain_size);
            deflating_ = std::thread([this] { deflate_handed_blocks(); });
        } catch (const std::exception&) {
            // The drawing thread deflates (see hand_over).
        }
        stream_ = content;
        library_ = *content;
        content->attr = this;
        content->write_fn = write;
        // Nothing reads the content while the page is drawn.
        content->read_fn = nullptr;
        content->seek_fn = nullptr;
        content->tell_fn = nullptr;
        content->size_fn = nullptr;
        content->free_fn = nullptr;
        contents->filter = HPDF_STREAM_FILTER_NONE;
        contents->before_write_fn = save;
        contents->write_fn = name_filter;
    }
    ~content_deflater() {
        end_thread();
        give_back();
        if (z_open_) deflateEnd(&z_);
    }
    content_deflater(const content_deflater&) = delete;
    content_deflater& operator=(const content_deflater&) = delete;

    [[nodiscard]] bool attached() const { return stream_ != nullptr; }

private:
    static constexpr std::size_t plain_size = std::size_t{1} << 16;
    // Blocks handed over and not yet deflated, at most: the drawing waits
    // beyond them.
    static constexpr std::size_t most_waiting = 4;

    struct block {
        std::vector<unsigned char> plain;
        bool last = false;
    };

    static HPDF_STATUS write(HPDF_Stream stream, const HPDF_BYTE* bytes, HPDF_UINT size) {
        auto* self = static_cast<content_deflater*>(stream->attr);
        while (size > 0) {
            const auto room = static_cast<HPDF_UINT>(plain_size - self->plain_.size());
            const HPDF_UINT n = size < room ? size : room;
            self->plain_.insert(self->plain_.end(), bytes, bytes + n);
            bytes += n;
            size -= n;
            if (self->plain_.size() == plain_size && !self->hand_over(false)) return HPDF_INVALID_STREAM;
        }
        return HPDF_OK;
    }

    // The plain bytes gathered so far go to the deflate (which ends with
    // `last`); what was deflated meanwhile goes to the library's stream.
    // With `last`, returns once everything is deflated and kept.
    bool hand_over(bool last) {
        if (!deflating_.joinable()) {
            // No thread: deflated here, at once.
            bool deflated = false;
            try {
                deflated = deflate_block(plain_, last, packed_);
            } catch (const std::bad_alloc&) {
            }
            plain_.clear();
            return deflated && keep_packed();
        }
        std::vector<unsigned char> next;
        try {
            next.reserve(plain_size);
        } catch (const std::bad_alloc&) {
            return false;
        }
        {
            std::unique_lock<std::mutex> hold(mutex_);
            room_.wait(hold, [this] { return waiting_.size() < most_waiting || failed_; });
            if (failed_) return false;
            try {
                waiting_.push_back(block{std::move(plain_), last});
            } catch (const std::bad_alloc&) {
                return false;
            }
            plain_ = std::move(next);
            packed_.swap(deflated_);
        }
        work_.notify_one();
        if (!keep_packed()) return false;
        if (!last) return true;
        deflating_.join();
        // The thread has ended: what it left is read without the lock.
        packed_.swap(deflated_);
        return !failed_ && keep_packed();
    }

    // The deflating thread: the blocks in the order handed over, until the
    // last or the end is asked for.
    void deflate_handed_blocks() {
        std::vector<unsigned char> out;
        for (;;) {
            block b;
            {
                std::unique_lock<std::mutex> hold(mutex_);
                work_.wait(hold, [this] { return !waiting_.empty() || ending_; });
                if (waiting_.empty()) return;
                b = std::move(waiting_.front());
                waiting_.pop_front();
            }
            room_.notify_one();
            out.clear();
            bool deflated = false;
            try {
                deflated = deflate_block(b.plain, b.last, out);
            } catch (const std::bad_alloc&) {
            }
            {
                std::lock_guard<std::mutex> hold(mutex_);
                try {
                    if (deflated) deflated_.insert(deflated_.end(), out.begin(), out.end());
                } catch (const std::bad_alloc&) {
                    deflated = false;
                }
                if (!deflated) failed_ = true;
            }
            if (!deflated) {
                room_.notify_one();
                return;
            }
            if (b.last) return;
        }
    }

    // One block through the deflate (ended with `last`), its deflated bytes
    // appended to `out`. False when the deflate fails (or memory runs out).
    bool deflate_block(std::vector<unsigned char>& plain, bool last, std::vector<unsigned char>& out) {
        z_.next_in = plain.data();
        z_.avail_in = static_cast<uInt>(plain.size());
        unsigned char chunk[1 << 16];
        do {
            z_.next_out = chunk;
            z_.avail_out = sizeof chunk;
            if (deflate(&z_, last ? Z_FINISH : Z_NO_FLUSH) == Z_STREAM_ERROR) return false;
            out.insert(out.end(), chunk, chunk + (sizeof chunk - z_.avail_out));
        } while (z_.avail_out == 0);
        return true;
    }

    // The deflated bytes gathered on this thread, into the library's
    // memory stream (under its own state).
    bool keep_packed() {
        if (packed_.empty()) return true;
        const auto n = static_cast<HPDF_UINT>(packed_.size());
        stream_->attr = library_.attr;
        const HPDF_STATUS kept = library_.write_fn(stream_, packed_.data(), n);
        stream_->attr = this;
        packed_.clear();
        if (kept != HPDF_OK) return false;
        packed_size_ += n;
        return true;
    }

    // The deflating thread ended (a page whose drawing failed ends it here).
    void end_thread() {
        if (!deflating_.joinable()) return;
        {
            std::lock_guard<std::mutex> hold(mutex_);
            ending_ = true;
        }
        work_.notify_one();
        deflating_.join();
    }

    static HPDF_STATUS save(HPDF_Dict contents) {
        HPDF_Stream content = contents->stream;
        if (!content || content->write_fn != write) return HPDF_INVALID_STREAM;
        auto* self = static_cast<content_deflater*>(content->attr);
        bool deflated = false;
        try {
            deflated = self->hand_over(true);
        } catch (const std::exception&) {
        }
        self->end_thread();
        self->give_back();
        if (!deflated) return HPDF_INVALID_STREAM;
        // The writes counted the plain bytes; the stream holds the deflated.
        content->size = self->packed_size_;
        return HPDF_OK;
    }

    static HPDF_STATUS name_filter(HPDF_Dict, HPDF_Stream out) {
        return HPDF_Stream_WriteStr(out, "/Filter /FlateDecode\012");
    }

    // The stream's own functions and memory back, as the library made them.
    void give_back() {
        if (!stream_) return;
        stream_->attr = library_.attr;
        stream_->write_fn = library_.write_fn;
        stream_->read_fn = library_.read_fn;
        stream_->seek_fn = library_.seek_fn;
        stream_->tell_fn = library_.tell_fn;
        stream_->size_fn = library_.size_fn;
        stream_->free_fn = library_.free_fn;
        stream_ = nullptr;
    }

    z_stream z_{};  // the deflating thread's while it runs
    bool z_open_ = false;
    HPDF_Stream stream_ = nullptr;       // the page's content, while its writes come here
    HPDF_Stream_Rec library_{};          // the stream's functions and memory as the library made them
    std::vector<unsigned char> plain_;   // the block being filled (drawing thread)
    std::vector<unsigned char> packed_;  // deflated bytes on their way to the library (drawing thread)
    HPDF_UINT packed_size_ = 0;

    // Shared with the deflating thread, under the mutex.
    std::mutex mutex_;
    std::condition_variable work_;  // a block was handed over, or the end asked for
    std::condition_variable room_;  // a block was taken, or the deflate failed
    std::deque<block> waiting_;
    std::vector<unsigned char> deflated_;  // deflated, not yet taken by the drawing thread
    bool failed_ = false;
    bool ending_ = false;
    std::thread deflating_;
};

// The library's writes of the document, straight into the file being made.
HPDF_STATUS write_to_safe_file(HPDF_Stream stream, const HPDF_BYTE* bytes, HPDF_UINT size) {
    auto* out = static_cast<kel_safe_file*>(stream->attr);
    return out->write(bytes, size) ? HPDF_OK : HPDF_FILE_IO_ERROR;
}

// The document's bytes, written through a temporary file beside the target
// as the library produces them. Saved into the library's memory first, the
// whole document went into a list of blocks whose table grows as slowly,
// then was copied out of it once more.
bool save_pdf(HPDF_Doc doc, kel_path& path) {
    const char* name = path.get_native_text();
    kel_safe_file out;
    if (!name || !out.open(name)) return false;
    // The document's save stream, freed with the document.
    doc->stream = HPDF_CallbackWriter_New(doc->mmgr, write_to_safe_file, &out);
    if (!doc->stream) return false;
    const bool written = HPDF_SaveToStream(doc) == HPDF_OK && !out.failed();
    // The stream names the file, which goes away with this function.
    doc->stream->attr = nullptr;
    doc->stream->write_fn = nullptr;
    return written && out.commit();
}

}  // namespace

bool export_view_as_pdf(kel_view_model& view, std::uint32_t width, std::uint32_t height, kel_path& path,
                        const kel_list& layers) {
    view_borrow borrow(view);
    if (!force_extension(path, ".pdf")) return false;
    // A side below the library's smallest page (3 points) would give a
    // default page of another size: refused like every unusable size.
    if (width < kel_pdf_min_side || height < kel_pdf_min_side) return false;
    unsigned char failed = 0;
    HPDF_Doc doc = HPDF_New(kel_pdf_error_hook, &failed);
    if (!doc) return false;
    struct doc_owner {
        HPDF_Doc doc;
        ~doc_owner() { HPDF_Free(doc); }
    } owner{doc};
    // The embedded fonts and the pictures deflated by the library, the
    // page's content by the export (content_deflater).
    if (HPDF_SetCompressionMode(doc, HPDF_COMP_IMAGE | HPDF_COMP_METADATA) != HPDF_OK) return false;
    HPDF_Page page = HPDF_AddPage(doc);
    if (failed || !page) return false;
    HPDF_Page_SetWidth(page, static_cast<HPDF_REAL>(width));
    HPDF_Page_SetHeight(page, static_cast<HPDF_REAL>(height));
    if (failed) return false;
    grow_content_in_large_steps(page);
    content_deflater deflater(page);
    if (!deflater.attached()) return false;
    kel_pdf_dc dc(page, doc);
    kel_bounds world;
    if (!draw_page(view, width, height, path, layers, kel_device_ref(&dc), world)) return false;
    // An error the library reported while drawing means a damaged page.
    if (failed || !save_pdf(doc, path)) return false;
    return write_world_beside(path, ".pfw", world, false, width, height);
}

// ====================================================================== SWF

bool export_view_as_swf(kel_view_model& view, std::uint32_t width, std::uint32_t height, kel_path& path,
                        const kel_list& layers) {
    view_borrow borrow(view);
    if (!force_extension(path, ".swf")) return false;
    auto dc = kel_make<kel_swf_dc>();
    if (!dc || !dc->valid || !dc->movie) return false;
    dc->movie->set_dimension(double(width), double(height));
    dc->page_height = double(height);
    kel_bounds world;
    if (!draw_page(view, width, height, path, layers, kel_device_ref(dc.get()), world)) return false;
    if (dc->save(path.get_native_text()) <= 0) return false;
    return write_world_beside(path, ".sfw", world, false, width, height);
}

// ====================================================================== screen

int draw_visible_layers_to_dc(kel_view_model& view, kel_screen_device* device, const kel_list& layers) {
    if (device) draw_visible_layers(view, layers, kel_device_ref(device));
    return 1;
}

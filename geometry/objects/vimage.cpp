/*
 * Loads, edits, saves and shares the pixels of a raster picture placed on a map or page, and keeps
 * a screen copy in step with them. Loading, blank creation and setting a picture start by giving
 * up the old block and taking a fresh one, fill it, then derive the screen copy from it; setting a
 * screen copy runs the other way first. Edits first look for a pixel that would change, then
 * obtain a block held by this object alone, write to it and rebuild the screen copy. Copying an
 * object only adds a holder to the block, so pixels must be written through own_picture or into a
 * block just made.
 */
#include "geometry/objects/vimage.h"

#include <gd.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <new>
#include <string>
#include <typeinfo>
#include <unordered_set>
#include <vector>

#include "base/graphics/color.h"
#include "base/io/path.h"
#include "base/text/error.h"
#include "base/text/string.h"

namespace {

// The native text of a path given as const (building the text caches it in
// the path, so a copy is asked).
std::string native_text(const kel_path* path) {
    // A null path, a failed copy and a missing text all give the empty string. The result is a
    // std::string because the cached text belongs to the local copy, which is gone on return.
    if (!path) return {};
    kel_path copy;
    if (!copy.assign(path)) return {};
    const char* text = copy.get_native_text();
    return text ? std::string(text) : std::string();
}

// Names the file in messages.
void report(kel_error* errors, const char* key, const std::string& file) {
    // Callers may pass null when they want no message, so they need not test it themselves.
    if (!errors) return;
    kel_string name;
    (void)name.set_utf8(file.c_str());
    errors->add_error(key, &name);
}

// The first colour from (1, 0, 0) on, red counting fastest, that no pixel
// of the picture has; false when every colour up to (254, 254, 254) is
// used, as happens only in pictures of at least 16 million pixels.
bool first_unused_color(const std::vector<std::uint8_t>& rgb, kel_screen_color& out) {
    // One bit for each of the 2^24 colours, in 262144 words of 64 bits: 2 MiB whatever the size of
    // the picture.
    std::vector<std::uint64_t> used((1u << 24) / 64, 0);
    for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
        // The key is red, green, blue from the high byte down; its upper bits choose the word and
        // its low six the bit. (1, 0, 0) gives 65536, so word 1024, bit 0.
        const std::uint32_t key = std::uint32_t(rgb[i]) << 16 | std::uint32_t(rgb[i + 1]) << 8 | rgb[i + 2];
        used[key >> 6] |= std::uint64_t(1) << (key & 63);
    }
    // Black is skipped by starting red at 1 when blue and green are 0, and no component reaches
    // 255. A picture using (1, 0, 0) and (2, 0, 0) but not (3, 0, 0) gets (3, 0, 0).
    for (int b = 0; b < 255; ++b)
        for (int g = 0; g < 255; ++g)
            for (int r = (b == 0 && g == 0) ? 1 : 0; r < 255; ++r) {
                const std::uint32_t key = std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b);
                if (!(used[key >> 6] & (std::uint64_t(1) << (key & 63)))) {
                    out = {std::uint8_t(r), std::uint8_t(g), std::uint8_t(b)};
                    return true;
                }
            }
    return false;
}

// A GIF holds at most 256 colours, one of which may be transparent. The
// palette copy of the picture for saving: its exact colours when there are
// at most 255 of them, else GD's quantization (without dithering); every
// pixel whose alpha is not 0 gets the transparent entry.
bool gif_copy(const kel_image& picture, kel_image& out) {
    gdImagePtr src = picture.gd_image;
    if (!src) return false;
    const int w = gdImageSX(src), h = gdImageSY(src);
    // A copy with the alpha stripped, so that the colour lookup and the quantization below see
    // plain red, green and blue. The smart pointer frees it on every way out.
    std::unique_ptr<gdImage, void (*)(gdImagePtr)> opaque(gdImageCreateTrueColor(w, h), gdImageDestroy);
    if (!opaque) return false;
    // Only opaque pixels are counted, since the others end up on the transparent entry. Inserting
    // stops at 256 colours, which is enough to know that 255 is exceeded and keeps the set small
    // for photographs.
    std::unordered_set<int> distinct;
    bool transparent = false;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int c = gdImageGetPixel(src, x, y);
            const int rgb = gdTrueColor(gdImageRed(src, c), gdImageGreen(src, c), gdImageBlue(src, c));
            opaque->tpixels[y][x] = rgb;
            if (gdImageAlpha(src, c) != 0)
                transparent = true;
            else if (distinct.size() <= 255)
                distinct.insert(rgb);
        }
    // The sorted position of a colour doubles as its palette index, because GD hands out the
    // entries of a new palette picture in order from 0. Blue 0x0000FF and red 0xFF0000 alone
    // become entries 0 and 1. Allocating in another order would break the search below.
    std::vector<int> colors(distinct.begin(), distinct.end());
    std::sort(colors.begin(), colors.end());
    gdImagePtr pal = nullptr;
    if (colors.size() <= 255) {
        pal = gdImageCreate(w, h);
        if (!pal) return false;
        for (int rgb : colors)
            gdImageColorAllocate(pal, gdTrueColorGetRed(rgb), gdTrueColorGetGreen(rgb), gdTrueColorGetBlue(rgb));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const int rgb = opaque->tpixels[y][x];
                // A colour that is not found belongs to a pixel that is not opaque; it gets entry
                // 0 for now and is overwritten in the transparent pass.
                const auto at = std::lower_bound(colors.begin(), colors.end(), rgb);
                pal->pixels[y][x] =
                    static_cast<unsigned char>(at != colors.end() && *at == rgb ? at - colors.begin() : 0);
            }
    } else {
        // With transparency one of the 256 entries is held back, so that the allocation below
        // still finds a free one.
        pal = gdImageCreatePaletteFromTrueColor(opaque.get(), 0, transparent ? 255 : 256);
        if (!pal) return false;
    }
    if (transparent) {
        // The allocation adds an entry even if the palette already has black, so opaque black
        // pixels keep their own entry and do not turn transparent.
        const int entry = gdImageColorAllocate(pal, 0, 0, 0);
        if (entry < 0) {
            gdImageDestroy(pal);
            return false;
        }
        gdImageColorTransparent(pal, entry);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (gdImageAlpha(src, gdImageGetPixel(src, x, y)) != 0)
                    pal->pixels[y][x] = static_cast<unsigned char>(entry);
    }
    // The receiving image takes over the palette picture and must free it; pixels it held before
    // are destroyed first.
    if (out.gd_image) gdImageDestroy(out.gd_image);
    out.gd_image = pal;
    return true;
}

// Some pixel of the picture (its red, green, blue and alpha as GD unpacks
// them) meets the test: an edit that would change no pixel is left out, so
// that it copies nothing of a shared picture.
template <class Test>
bool any_pixel(const kel_image& picture, Test test) {
    // Stops at the first pixel that meets the test, so a full scan is paid only when none does or
    // the match comes late. No pixels counts as no match.
    gdImagePtr im = picture.gd_image;
    if (!im) return false;
    const int w = gdImageSX(im), h = gdImageSY(im);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const int c = gdImageGetPixel(im, x, y);
            if (test(gdImageRed(im, c), gdImageGreen(im, c), gdImageBlue(im, c), gdImageAlpha(im, c))) return true;
        }
    return false;
}

}  // namespace

// Null both when the allocation fails and when the image inside reports itself not valid, so
// callers have a single test to make.
kel_vimage::picture_block* kel_vimage::picture_block::make() {
    auto* block = new (std::nothrow) picture_block;
    if (block && !block->image.valid) {
        delete block;
        return nullptr;
    }
    return block;
}

// Null is accepted. The subtraction returns the count before it: with two holders the first call
// sees 2 and leaves, the second sees 1 and deletes.
void kel_vimage::picture_block::release(picture_block* block) {
    if (!block) return;
    // The last holder sees every other holder's reads done before it frees.
    if (block->references.fetch_sub(1, std::memory_order_acq_rel) != 1) return;
    delete block;
}

kel_vimage::~kel_vimage() { release(); }

// Leaves the object without picture and without screen copy. The pointer is cleared so that a
// later release, the destructor's included, does not give up the same hold twice.
void kel_vimage::release() {
    picture_block::release(block_);
    block_ = nullptr;
    display_image_.reset();
}

// The old hold is given up before the new block is asked for, so failure leaves no picture. The
// screen copy is not touched: callers drop or rebuild it.
bool kel_vimage::make_own_block() {
    picture_block::release(block_);
    block_ = picture_block::make();
    return block_ != nullptr;
}

// A count of 1 means that this object is the sole holder, and new holders come only through a
// holder, so writing in place is then allowed. If another holder lets go just after the count is
// read, the cost is one unneeded copy. After a copy, pointers taken earlier from get_picture refer
// to the block given up.
kel_image* kel_vimage::own_picture() {
    if (!block_) return nullptr;
    if (block_->references.load(std::memory_order_acquire) == 1) return &block_->image;
    picture_block* own = picture_block::make();
    if (!own) return nullptr;
    // A copy that cannot be made leaves the shared block in place.
    if (block_->image.gd_image && !own->image.assign(block_->image)) {
        picture_block::release(own);
        return nullptr;
    }
    picture_block::release(block_);
    block_ = own;
    return &block_->image;
}

std::uint32_t kel_vimage::picture_width() const {
    const kel_image* picture = get_picture();
    return picture && picture->gd_image ? static_cast<std::uint32_t>(gdImageSX(picture->gd_image)) : 0;
}

std::uint32_t kel_vimage::picture_height() const {
    const kel_image* picture = get_picture();
    return picture && picture->gd_image ? static_cast<std::uint32_t>(gdImageSY(picture->gd_image)) : 0;
}

// ------------------------------------------------------------ files

bool kel_vimage::load(const kel_path* path, kel_picture_format format, kel_error* errors) {
    // This gives up the former picture before the file is read, so a failed load does not bring it
    // back.
    if (!create_image(true, 10, 10)) return false;
    // A new block, held by this object alone.
    kel_image& picture = block_->image;
    const std::string file = native_text(path);
    const kel_picture_status status = kel_read_picture_file(file, format, picture);
    // The path of a file that could be opened is kept with the picture,
    // for information.
    if (status != kel_picture_status::not_openable && path) (void)picture.source_path.assign(path);
    if (status != kel_picture_status::ok) {
        if (errors) {
            kel_string name;
            (void)name.set_utf8(file.c_str());
            kel_report_picture_status(status, &name, format, errors);
        }
        return false;
    }
    // Palette pictures become true colour; should memory run out for the
    // copy, the palette picture is kept as it is (every device reads both).
    (void)picture.convert_to_true_color();
    rebuild_display_image();
    return true;
}

bool kel_vimage::load_jpeg(const kel_path* path, kel_error* errors) {
    return load(path, kel_picture_format::jpeg, errors);
}
bool kel_vimage::load_png(const kel_path* path, kel_error* errors) {
    return load(path, kel_picture_format::png, errors);
}
bool kel_vimage::load_gif(const kel_path* path, kel_error* errors) {
    return load(path, kel_picture_format::gif, errors);
}

// The caller's path already carries the new extension when the save is refused or fails; the
// message about an existing file names the new path.
bool kel_vimage::save(kel_path* path, kel_picture_format format, int quality, kel_error* errors) {
    const kel_image* picture = get_picture();
    if (!picture || !path) return false;
    const std::string asked = native_text(path);
    if (!path->replace_extension_text(kel_picture_extension(format), 3)) {
        report(errors, "err_image_not_saved", asked);
        return false;
    }
    const char* text = path->get_native_text();
    const std::string target = text ? text : "";
    // A new extension names another file: one already there is not the
    // caller's choice to replace.
    std::error_code ignored;
    // Asking for "logo.jpg" as JPEG gives the target "logo.jpeg", refused if that exists, while
    // asking for "logo.jpeg" itself may replace it. The link's own status is read, so a link
    // pointing nowhere counts as existing too. A status that cannot be read counts as absent, and
    // the write then decides.
    if (target != asked && std::filesystem::exists(std::filesystem::symlink_status(target, ignored))) {
        report(errors, "err_image_file_exists", target);
        return false;
    }
    bool saved = false;
    switch (format) {
        case kel_picture_format::jpeg:
            // Held to the range before narrowing: 300 becomes 100 and does not wrap to 44.
            saved = picture->save_jpeg(target, static_cast<std::uint8_t>(std::clamp(quality, 0, 100)));
            break;
        case kel_picture_format::png:
            saved = picture->save_png(target);
            break;
        // The reduction to a palette is made in a temporary image, so the picture, which others
        // may hold, is only read.
        case kel_picture_format::gif: {
            kel_image copy;
            saved = gif_copy(*picture, copy) && copy.save_gif(target);
            break;
        }
    }
    if (!saved) report(errors, "err_image_not_saved", target);
    return saved;
}

bool kel_vimage::save_jpeg(kel_path* path, int quality, kel_error* errors) {
    return save(path, kel_picture_format::jpeg, quality, errors);
}
// The quality is used by the JPEG case alone; the 0 passed here and for GIF has no effect.
bool kel_vimage::save_png(kel_path* path, kel_error* errors) { return save(path, kel_picture_format::png, 0, errors); }
bool kel_vimage::save_gif(kel_path* path, kel_error* errors) { return save(path, kel_picture_format::gif, 0, errors); }

// ------------------------------------------------------------ the picture

bool kel_vimage::create_image(bool true_color, int width, int height) {
    release();
    if (!make_own_block()) return false;
    // Clamping comes before the cast to 16 bits: 70000 becomes 65535, where the cast alone would
    // give 4464.
    const auto side = [](int v) { return static_cast<std::uint16_t>(std::clamp(v, 0, 65535)); };
    if (!block_->image.create(true_color, side(width), side(height))) {
        picture_block::release(block_);
        block_ = nullptr;
        return false;
    }
    rebuild_display_image();
    return true;
}

bool kel_vimage::set_picture(const kel_image* source) {
    // Both representations go first, so a null source leaves the object empty.
    release();
    if (!source || !make_own_block()) return false;
    // The block is kept even when the copy fails, and the screen copy is made from whatever pixels
    // it then has, 0 x 0 if none.
    const bool copied = block_->image.assign(*source);
    rebuild_display_image();
    return copied;
}

void kel_vimage::set_display_image(std::shared_ptr<const kel_display_image> image) {
    // The parameter is a shared pointer held by value, so this release cannot free the image even
    // if it was this object's own.
    release();
    display_image_ = std::move(image);
    rebuild_picture_from_display();
}

void kel_vimage::adjust_brightness(std::int8_t step) {
    if (!block_ || step == 0) return;
    // Tests the held result, not the step: with a step of 20, 250 moves to 255 but 255 stays.
    // Brightening a white picture therefore copies nothing.
    const auto moves = [step](int c) { return std::clamp(c + step, 0, 255) != c; };
    if (!any_pixel(block_->image, [&](int r, int g, int b, int) { return moves(r) || moves(g) || moves(b); })) return;
    kel_image* picture = own_picture();
    if (!picture) return;
    picture->adjust_brightness(step);
    rebuild_display_image();
}

void kel_vimage::make_color_transparent(const kel_color* color) {
    if (!block_ || !color) return;
    // Pixels already fully transparent do not count, so repeating the call with the same colour
    // copies nothing. Partly transparent pixels of that colour do count.
    if (!any_pixel(block_->image, [&](int r, int g, int b, int a) {
            return r == color->red && g == color->green && b == color->blue && a != gdAlphaTransparent;
        }))
        return;
    kel_image* picture = own_picture();
    if (!picture) return;
    picture->set_color_alpha(color, gdAlphaTransparent);
    rebuild_display_image();
}

void kel_vimage::make_opaque() {
    // Any alpha other than opaque is reason enough to go on; the scan comes before own_picture
    // because that call may copy the whole picture.
    if (!block_ || !any_pixel(block_->image, [](int, int, int, int a) { return a != gdAlphaOpaque; })) return;
    kel_image* picture = own_picture();
    if (!picture) return;
    picture->make_opaque();
    rebuild_display_image();
}

bool kel_vimage::assign(const kel_vimage* other) {
    if (!other) return false;
    // Assigning to itself must stop here: the release below would drop the screen copy before it
    // could be taken over.
    if (other == this) return block_ && block_->image.gd_image;
    // The other's block first: this object may be its only other holder.
    picture_block* shared = other->block_ ? other->block_->share() : nullptr;
    release();
    kel_vect_object::assign(other);
    block_ = shared;
    // Only the answer depends on the pixels; style, box and block have been taken over by now in
    // either case.
    const bool copied = block_ && block_->image.gd_image;
    // The screen's copy is shared too.
    display_image_ = other->display_image_;
    geometry_changed();
    return copied;
}

void kel_vimage::rebuild_display_image() {
    if (!block_) return;
    // Dropped before the new one is built, so that running out of memory leaves no outdated screen
    // copy. A new object is made because copies of this one may still hold the old.
    display_image_.reset();
    auto display = std::make_shared<kel_display_image>();
    gdImagePtr im = block_->image.gd_image;
    const std::uint32_t w = im ? static_cast<std::uint32_t>(gdImageSX(im)) : 0;
    const std::uint32_t h = im ? static_cast<std::uint32_t>(gdImageSY(im)) : 0;
    try {
        // The width is widened before multiplying, so the product is not computed in 32 bits.
        // Without pixels both sides are 0 and the buffer is empty.
        display->rgb.resize(std::size_t(w) * h * 3);
    } catch (const std::bad_alloc&) {
        // No screen copy: the screen shows nothing, the devices still draw.
        return;
    }
    display->width = w;
    display->height = h;
    // Masked pixels are only noted in the first pass: the mask colour can be chosen once every
    // colour is known.
    std::vector<std::uint32_t> masked;
    for (std::uint32_t y = 0; y < h; ++y)
        for (std::uint32_t x = 0; x < w; ++x) {
            const int c = gdImageGetPixel(im, int(x), int(y));
            // Rows are packed without padding, three bytes a pixel: in a picture 10 wide, x = 3, y
            // = 2 starts at byte (2 * 10 + 3) * 3 = 69.
            std::uint8_t* p = &display->rgb[(std::size_t(y) * w + x) * 3];
            p[0] = static_cast<std::uint8_t>(gdImageRed(im, c));
            p[1] = static_cast<std::uint8_t>(gdImageGreen(im, c));
            p[2] = static_cast<std::uint8_t>(gdImageBlue(im, c));
            if (gdImageAlpha(im, c) > 0) masked.push_back(y * w + x);
        }
    // Transparent pixels take a colour no pixel has, which becomes the
    // mask colour.
    if (!masked.empty() && first_unused_color(display->rgb, display->mask_color)) {
        // Set only when an unused colour was found. Otherwise the pixels keep their own colours
        // and the screen copy has no mask.
        display->has_mask = true;
        for (std::uint32_t i : masked) {
            std::uint8_t* p = &display->rgb[std::size_t(i) * 3];
            p[0] = display->mask_color.red;
            p[1] = display->mask_color.green;
            p[2] = display->mask_color.blue;
        }
    }
    display_image_ = std::move(display);
}

void kel_vimage::rebuild_picture_from_display() {
    if (!display_image_) return;
    // A second hold on the source image, because the rebuild at the end replaces the member.
    const std::shared_ptr<const kel_display_image> display = display_image_;
    if (!make_own_block()) return;
    const std::uint32_t w = display->width, h = display->height;
    // A buffer shorter than its stated size is not read at all; the block then stays without
    // pixels.
    const bool complete = display->rgb.size() >= std::size_t(w) * h * 3;
    gdImagePtr im = complete
                        ? gdImageCreateTrueColor(int(std::max<std::uint32_t>(w, 1)), int(std::max<std::uint32_t>(h, 1)))
                        : nullptr;
    if (im) {
        gdImageAlphaBlending(im, 0);
        for (std::uint32_t y = 0; y < h; ++y)
            for (std::uint32_t x = 0; x < w; ++x) {
                const std::uint8_t* p = &display->rgb[(std::size_t(y) * w + x) * 3];
                const int alpha = display->is_masked(x, y) ? gdAlphaTransparent : gdAlphaOpaque;
                im->tpixels[y][x] = gdTrueColorAlpha(p[0], p[1], p[2], alpha);
            }
    }
    // The block is new and holds no pixels yet, so nothing is lost by this assignment, and the
    // block now owns the GD picture.
    block_->image.gd_image = im;
    // The mask colour may differ from the one given: pixels masked with (255, 0, 255) keep that
    // colour in the picture, so it counts as used and another, such as (1, 0, 0), is chosen.
    rebuild_display_image();
}

// ------------------------------------------------------------ overrides

kel_vimage* kel_vimage::clone() const {
    kel_vimage* copy = kel_create<kel_vimage>();
    if (!copy) return nullptr;
    // assign answers false for a picture without pixels, so such an object has no clone and the
    // half-made copy is discarded.
    if (!copy->assign(this)) {
        kel_object::discard(copy);
        return nullptr;
    }
    return copy;
}

kel_vect_object* kel_vimage::clone_into(kel_vect_object* spare) const {
    // The exact type is compared, so the cast below is valid and a derived object is not reused as
    // a plain picture. An unsuitable spare is left alone and a new object returned.
    if (!spare || spare == this || typeid(*spare) != typeid(kel_vimage)) return clone();
    auto* copy = static_cast<kel_vimage*>(spare);
    // clone answers null for a picture without pixels; so does this.
    if (!block_ || !block_->image.gd_image) return nullptr;
    // When the spare already holds this block the count stays as it is. Otherwise releasing first
    // is harmless, since this object keeps its own hold on the block to be shared.
    if (copy->block_ != block_) {
        picture_block::release(copy->block_);
        copy->block_ = block_->share();
    }
    copy->display_image_ = display_image_;
    // A reused spare may have had this cleared; setting it gives the same result as a fresh clone.
    copy->smooth_scaling = true;
    copy->become_copy_of(this);
    copy->geometry_changed();
    return copy;
}

// The area of the box, not of the pixels: a box from (10, 20) to (40, 60) gives 40 * 30 = 1200
// whatever picture it shows.
double kel_vimage::compute_surface() const { return (bounds.max.y - bounds.min.y) * (bounds.max.x - bounds.min.x); }

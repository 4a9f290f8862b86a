/*
 * Finds a picture's size in its header bytes, refuses what is too large, and only then lets GD
 * decode the data. The file reader loads the bytes and passes them to the decoder, which asks the
 * header function for the size, which in turn picks the reader for the format. Both the file
 * reader and the decoder free the old pixels first, so a failure leaves the target image empty.
 * Results travel up as statuses and become messages only in the reporting function.
 */
#include "geometry/objects/picture_decode.h"

#include <gd.h>
#include <sys/stat.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <vector>

// jpeglib.h needs the standard types declared first.
#include <jpeglib.h>

#include "base/graphics/image.h"
#include "base/text/error.h"
#include "base/text/string.h"

namespace {

std::uint32_t big_endian_32(const std::uint8_t* p) {
    // PNG stores the highest byte first: 00 00 01 2C gives 256 + 44 = 300. The casts come before
    // the shifts because a byte promoted to int could be shifted into the sign bit.
    return std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

bool png_size(std::span<const std::uint8_t> b, std::uint32_t& width, std::uint32_t& height) {
    static const std::uint8_t signature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // The header chunk must come first: its length, "IHDR", width, height.
    if (b.size() < 24 || std::memcmp(b.data(), signature, 8) != 0 || std::memcmp(b.data() + 12, "IHDR", 4) != 0)
        return false;
    // Signature, chunk length and chunk type take bytes 0 to 15, so the width starts at 16 and the
    // height ends at 23, which is why 24 bytes are required above.
    width = big_endian_32(b.data() + 16);
    height = big_endian_32(b.data() + 20);
    return true;
}

bool gif_size(std::span<const std::uint8_t> b, std::uint32_t& width, std::uint32_t& height) {
    // Every frame must fit the logical screen, so the screen bounds what is
    // allocated.
    if (b.size() < 10 || (std::memcmp(b.data(), "GIF87a", 6) != 0 && std::memcmp(b.data(), "GIF89a", 6) != 0))
        return false;
    // GIF stores the low byte first: 40 01 gives 64 + 256 = 320.
    width = std::uint32_t(b[6]) | std::uint32_t(b[7]) << 8;
    height = std::uint32_t(b[8]) | std::uint32_t(b[9]) << 8;
    return true;
}

// The JPEG library reads the header exactly as it will when GD decodes the
// file, so the size checked is the size that will be allocated. Its errors
// jump back here; its messages are not printed.
struct jpeg_failure {
    // Must stay the first member: jpeg_fail gets only a pointer to the manager and casts it back
    // to the whole structure.
    jpeg_error_mgr manager;
    std::jmp_buf back;
};

[[noreturn]] void jpeg_fail(j_common_ptr info) { std::longjmp(reinterpret_cast<jpeg_failure*>(info->err)->back, 1); }
void jpeg_quiet(j_common_ptr) {}

bool jpeg_size(std::span<const std::uint8_t> b, std::uint32_t& width, std::uint32_t& height) {
    // FF D8 opens a JPEG stream. The last test matters where unsigned long has 32 bits, as
    // jpeg_mem_src takes the length in that type.
    if (b.size() < 4 || b[0] != 0xFF || b[1] != 0xD8 || b.size() > std::numeric_limits<unsigned long>::max())
        return false;
    jpeg_decompress_struct info;
    jpeg_failure failure;
    // jpeg_std_error fills in the whole manager, so the two handlers are set after it; called
    // later, it would restore the default that ends the program.
    info.err = jpeg_std_error(&failure.manager);
    failure.manager.error_exit = jpeg_fail;
    failure.manager.output_message = jpeg_quiet;
    // Nothing with a destructor lives between here and the jump.
    if (setjmp(failure.back)) {
        // Reached only by the jump from jpeg_fail. It frees what the library had allocated; width
        // and height have not been written yet.
        jpeg_destroy_decompress(&info);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_mem_src(&info, b.data(), static_cast<unsigned long>(b.size()));
    const bool read = jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    width = info.image_width;
    height = info.image_height;
    jpeg_destroy_decompress(&info);
    return read;
}

}  // namespace

bool kel_picture_header_size(std::span<const std::uint8_t> bytes, kel_picture_format format, std::uint32_t& width,
                             std::uint32_t& height) {
    width = height = 0;
    switch (format) {
        case kel_picture_format::png:
            return png_size(bytes, width, height);
        case kel_picture_format::gif:
            return gif_size(bytes, width, height);
        case kel_picture_format::jpeg:
            return jpeg_size(bytes, width, height);
    }
    return false;
}

kel_picture_status kel_decode_picture(std::span<const std::uint8_t> bytes, kel_picture_format format, kel_image& into,
                                      std::uint64_t max_pixels) {
    if (into.gd_image) {
        gdImageDestroy(into.gd_image);
        into.gd_image = nullptr;
    }
    std::uint32_t width = 0, height = 0;
    if (!kel_picture_header_size(bytes, format, width, height) || width == 0 || height == 0)
        return kel_picture_status::damaged;
    // Multiplied in 64 bits, because 65536 by 65536 would wrap to 0 in 32 bits and pass as small.
    if (std::uint64_t(width) * height > max_pixels) return kel_picture_status::too_large;
    if (bytes.size() > std::size_t(std::numeric_limits<int>::max())) return kel_picture_status::too_large;
    const int size = static_cast<int>(bytes.size());
    // GD reads the bytes and never writes them.
    void* data = const_cast<std::uint8_t*>(bytes.data());
    gdImagePtr picture = nullptr;
    switch (format) {
        case kel_picture_format::png:
            picture = gdImageCreateFromPngPtr(size, data);
            break;
        case kel_picture_format::gif:
            picture = gdImageCreateFromGifPtr(size, data);
            break;
        case kel_picture_format::jpeg:
            picture = gdImageCreateFromJpegPtr(size, data);
            break;
    }
    if (!picture) return kel_picture_status::damaged;
    into.gd_image = picture;
    return kel_picture_status::ok;
}

kel_picture_status kel_read_picture_file(const std::string& native_path, kel_picture_format format, kel_image& into,
                                         std::uint64_t max_pixels) {
    if (into.gd_image) {
        gdImageDestroy(into.gd_image);
        into.gd_image = nullptr;
    }
    if (native_path.empty()) return kel_picture_status::not_openable;
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(native_path.c_str(), "rb"), std::fclose);
    // The open file is asked, not the path, so the checks and the read concern the same file. Some
    // systems let a directory be opened for reading, hence the test for a regular file.
    struct stat info {};
    if (!file || ::fstat(::fileno(file.get()), &info) != 0 || !S_ISREG(info.st_mode))
        return kel_picture_status::not_openable;
    if (std::uint64_t(info.st_size) > std::uint64_t(std::numeric_limits<int>::max()))
        return kel_picture_status::too_large;
    std::vector<std::uint8_t> bytes;
    try {
        bytes.resize(static_cast<std::size_t>(info.st_size));
    } catch (const std::bad_alloc&) {
        return kel_picture_status::too_large;
    }
    // An empty file skips the read, since data() may then be null, and goes on to the decoder,
    // which finds no header and answers damaged.
    const std::size_t read = bytes.empty() ? 0 : std::fread(bytes.data(), 1, bytes.size(), file.get());
    // A short count alone may only mean that the file shrank after fstat, so ferror decides
    // whether the read failed.
    if (std::ferror(file.get())) return kel_picture_status::not_openable;
    // Zeros left behind by a short read must not reach the decoder as file data.
    bytes.resize(read);
    return kel_decode_picture(bytes, format, into, max_pixels);
}

const char* kel_picture_extension(kel_picture_format format) {
    switch (format) {
        case kel_picture_format::jpeg:
            return ".jpeg";
        case kel_picture_format::png:
            return ".png";
        case kel_picture_format::gif:
            return ".gif";
    }
    return "";
}

const char* kel_picture_format_name(kel_picture_format format) {
    switch (format) {
        case kel_picture_format::jpeg:
            return "JPEG";
        case kel_picture_format::png:
            return "PNG";
        case kel_picture_format::gif:
            return "GIF";
    }
    return "";
}

void kel_report_picture_status(kel_picture_status status, const kel_string* file_name, kel_picture_format format,
                               kel_error* errors) {
    if (!errors) return;
    kel_string empty;
    const kel_string* name = file_name ? file_name : &empty;
    switch (status) {
        case kel_picture_status::ok:
            break;
        case kel_picture_status::not_openable:
            errors->add_error("err_image_file_not_openable", name);
            break;
        case kel_picture_status::damaged:
            errors->add_error("err_image_file_damaged", name, kel_picture_format_name(format));
            break;
        case kel_picture_status::too_large:
            errors->add_error("err_image_too_large", name);
            break;
    }
}

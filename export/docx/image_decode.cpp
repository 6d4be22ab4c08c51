#include "export/docx/image_decode.h"

#include <jerror.h>  // after jpeglib.h: the warning codes
#include <jpeglib.h>
#include <png.h>

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <cstdlib>
#include <cstring>

namespace quild::docx {

// Both libraries report a fault by a long jump out of the decoding function: the functions that
// set the jump point hold no object with a destructor, and free their one buffer by hand.

namespace {

// ---- PNG --------------------------------------------------------------------------------------

struct PngSource {
    const unsigned char* data;
    std::size_t size;
    std::size_t at;
};

void pngRead(png_structp png, png_bytep out, png_size_t n) {
    auto* source = static_cast<PngSource*>(png_get_io_ptr(png));
    if (n > source->size - source->at) png_error(png, "truncated");
    std::memcpy(out, source->data + source->at, n);
    source->at += n;
}

[[noreturn]] void pngError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}
void pngWarning(png_structp, png_const_charp) {}  // an odd ancillary chunk is no reason to refuse

// Reads the header and every row of every pass. A file that ends after its last row (the end
// chunk cut off) still shows whole, and counts as read.
bool readPngRows(png_structp png, png_infop info, DecodedSize* size) {
    unsigned char* volatile row = nullptr;
    volatile bool rowsRead = false;
    if (setjmp(png_jmpbuf(png))) {
        std::free(row);
        return rowsRead;
    }
    png_read_info(png, info);
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    size->width = png_get_image_width(png, info);
    size->height = png_get_image_height(png, info);
    row = static_cast<unsigned char*>(std::malloc(png_get_rowbytes(png, info)));
    if (!row) return false;
    for (int pass = 0; pass < passes; ++pass)
        for (png_uint_32 y = 0; y < size->height; ++y) png_read_row(png, row, nullptr);
    std::free(row);
    row = nullptr;
    rowsRead = true;
    png_read_end(png, nullptr);
    return true;
}

// ---- JPEG -------------------------------------------------------------------------------------

struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf jump;
    bool endedEarly;
};

[[noreturn]] void jpegErrorExit(j_common_ptr jpeg) {
    std::longjmp(reinterpret_cast<JpegErrors*>(jpeg->err)->jump, 1);
}

// libjpeg makes up the missing end of a file cut short and only warns: that picture is grey
// below the cut, so the warning counts as a fault. Other warnings (stray bytes between markers)
// leave a picture that shows whole.
void jpegMessage(j_common_ptr jpeg, int level) {
    if (level < 0 && jpeg->err->msg_code == JWRN_JPEG_EOF)
        reinterpret_cast<JpegErrors*>(jpeg->err)->endedEarly = true;
}

bool readJpegRows(jpeg_decompress_struct* jpeg, JpegErrors* errors, std::string_view bytes,
                  DecodedSize* size) {
    unsigned char* volatile row = nullptr;
    if (setjmp(errors->jump)) {
        std::free(row);
        return false;
    }
    jpeg_create_decompress(jpeg);
    jpeg_mem_src(jpeg, reinterpret_cast<const unsigned char*>(bytes.data()),
                 static_cast<unsigned long>(bytes.size()));
    if (jpeg_read_header(jpeg, TRUE) != JPEG_HEADER_OK || errors->endedEarly) return false;
    size->width = jpeg->image_width;
    size->height = jpeg->image_height;
    // Every coefficient is still read and checked; an eighth of the pixels is all that is drawn.
    jpeg->scale_num = 1;
    jpeg->scale_denom = 8;
    jpeg->dct_method = JDCT_IFAST;
    jpeg->do_fancy_upsampling = FALSE;
    jpeg_start_decompress(jpeg);
    row =
        static_cast<unsigned char*>(std::malloc(static_cast<std::size_t>(jpeg->output_width) *
                                                static_cast<std::size_t>(jpeg->output_components)));
    if (!row) return false;
    while (jpeg->output_scanline < jpeg->output_height && !errors->endedEarly) {
        JSAMPROW rows[1] = {row};
        jpeg_read_scanlines(jpeg, rows, 1);
    }
    std::free(row);
    row = nullptr;
    if (errors->endedEarly) return false;
    jpeg_finish_decompress(jpeg);
    return !errors->endedEarly;
}

}  // namespace

std::optional<DecodedSize> decodePng(std::string_view bytes) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngError, pngWarning);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    if (!info) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    PngSource source{reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), 0};
    png_set_read_fn(png, &source, pngRead);
    // Checksums are what tells a damaged file: keep libpng's strict default for critical chunks.
    DecodedSize size;
    const bool read = readPngRows(png, info, &size);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read || size.width == 0 || size.height == 0) return std::nullopt;
    return size;
}

std::optional<DecodedSize> decodeJpeg(std::string_view bytes) {
    jpeg_decompress_struct jpeg{};
    JpegErrors errors{};
    jpeg.err = jpeg_std_error(&errors.manager);
    errors.manager.error_exit = jpegErrorExit;
    errors.manager.emit_message = jpegMessage;
    DecodedSize size;
    const bool read = readJpegRows(&jpeg, &errors, bytes, &size);
    jpeg_destroy_decompress(&jpeg);
    if (!read || size.width == 0 || size.height == 0) return std::nullopt;
    return size;
}

}  // namespace quild::docx

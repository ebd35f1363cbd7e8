// PNG through libpng.
//
// libpng reports errors by longjmp. Each function that calls setjmp below keeps only plain
// data in its frame; buffers are owned by the caller's frame, which never calls setjmp, so
// no destructor is skipped by a jump.
#include "imaging/png_codec.h"

#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "imaging/quantizer.h"
#include "imaging/resolution.h"
#include "platform/error.h"

namespace tess {

namespace {

// Limits against decompression bombs: header dimensions, ancillary chunk memory, and the
// decoded bytes per input byte (deflate cannot exceed ~1032:1).
constexpr png_uint_32 kMaxSide = 1u << 20;
// Passed to png_set_chunk_malloc_max, this caps the memory libpng may allocate for any single
// ancillary chunk.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t{8} << 20;
// Together with kExpansionSlack this bounds decoded bytes by input size: a 1000-byte stream may
// decode to at most 1000 * 1040 + 65536 = 1105536 bytes.
constexpr std::uint64_t kMaxExpansion = 1040;
constexpr std::uint64_t kExpansionSlack = 1 << 16;

// An in-memory cursor that readFn advances; pos never passes size.
struct ReadSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

void readFn(png_structp png, png_bytep out, png_size_t n) {
    auto* s = static_cast<ReadSource*>(png_get_io_ptr(png));
    // The remaining length is compared as size - pos rather than pos + n, so the test cannot
    // overflow. png_error does not return: it reaches errorFn, which jumps to the active setjmp.
    if (s->pos > s->size || n > s->size - s->pos) png_error(png, "PNG stream truncated");
    std::memcpy(out, s->data + s->pos, n);
    s->pos += n;
}

// Errors longjmp back to the setjmp in readHeader, readRows or writeImage, and their message is
// dropped. Warnings are ignored outright, so a warning alone never fails a decode.
void errorFn(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void warningFn(png_structp, png_const_charp) {}

// Plain data copied out of libpng inside readHeader's setjmp frame; the palette is copied by
// value.
struct Header {
    png_uint_32 width = 0, height = 0;
    int bitDepth = 0, colourType = 0;
    bool hasTrns = false;
    std::size_t nativeRowBytes = 0;
    png_uint_32 ppmX = 0, ppmY = 0;
    int unit = 0;
    int paletteCount = 0;
    png_color palette[256];
};

// Reads up to the image data and sets the transforms to 8-bit BGRA. Plain data only.
bool readHeader(png_structp png, png_infop info, Header* h) {
    // Any libpng error, whether in png_read_info or while setting the transforms, comes back here
    // and returns false.
    if (setjmp(png_jmpbuf(png))) return false;
    // The limits are set before png_read_info, so libpng rejects an oversize IHDR itself, before
    // the header checks in decodePng.
    png_set_user_limits(png, kMaxSide, kMaxSide);
    png_set_chunk_malloc_max(png, kMaxChunkBytes);
    // Caps how many ancillary chunks libpng keeps while reading, so a stream made of many small
    // chunks cannot pile up memory.
    png_set_chunk_cache_max(png, 1000);
    png_read_info(png, info);
    h->width = png_get_image_width(png, info);
    h->height = png_get_image_height(png, info);
    h->bitDepth = png_get_bit_depth(png, info);
    h->colourType = png_get_color_type(png, info);
    h->hasTrns = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
    // Taken before png_read_update_info, so this is the stored row size that the expansion check
    // in decodePng needs, not the expanded size.
    h->nativeRowBytes = png_get_rowbytes(png, info);
    png_uint_32 rx = 0, ry = 0;
    int unit = 0;
    if (png_get_pHYs(png, info, &rx, &ry, &unit)) {
        h->ppmX = rx;
        h->ppmY = ry;
        h->unit = unit;
    }
    png_colorp pal = nullptr;
    int count = 0;
    // Only palette images record PLTE; the clamp keeps the memcpy within the 256-entry array.
    if (h->colourType == PNG_COLOR_TYPE_PALETTE && png_get_PLTE(png, info, &pal, &count) && pal) {
        h->paletteCount = std::clamp(count, 0, 256);
        std::memcpy(h->palette, pal, sizeof(png_color) * static_cast<std::size_t>(h->paletteCount));
    }
    // With expand, strip_16, gray_to_rgb, the filler and bgr together, every colour type comes out
    // as 8-bit B, G, R, A, opaque where the file has no alpha; interlace handling makes
    // png_read_image de-interlace.
    png_set_expand(png);
    png_set_strip_16(png);
    png_set_gray_to_rgb(png);
    png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
    png_set_bgr(png);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    // This confirms the transforms produced exactly 4 bytes per pixel (width 100 gives 400); any
    // other layout is refused as Corrupt.
    return png_get_rowbytes(png, info) == static_cast<std::size_t>(h->width) * 4;
}

// png_read_end reads on past the image data, so a stream cut short after the pixels also fails
// here.
bool readRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

// Frees the read structs on every path out of decodePng.
struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadStructs() { png_destroy_read_struct(&png, &info, nullptr); }
};

// Only a metre unit converts: 11811 pixels per metre gives 11811 * 0.0254 + 0.5 = 300.5, truncated
// to 300. A missing pHYs leaves unit 0, and 0 ppm also gives the default.
int dpiFromPhys(png_uint_32 ppm, int unit) {
    if (unit != PNG_RESOLUTION_METER || ppm == 0) return kDefaultDpi;
    return static_cast<int>(static_cast<double>(ppm) * 0.0254 + 0.5);
}

}  // namespace

LoadResult decodePng(Bytes data, Image& image, TIOParamsVals& params) {
    // The signature is checked before any libpng struct is created.
    if (data.size() < 8 || png_sig_cmp(data.data(), 0, 8) != 0) return LoadResult::Corrupt;
    ReadStructs s;
    s.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, errorFn, warningFn);
    if (!s.png) return LoadResult::Corrupt;
    s.info = png_create_info_struct(s.png);
    if (!s.info) return LoadResult::Corrupt;
    ReadSource src{data.data(), data.size(), 0};
    png_set_read_fn(s.png, &src, readFn);

    Header h;
    if (!readHeader(s.png, s.info, &h)) return LoadResult::Corrupt;
    // These bounds keep the casts to int below in range.
    if (h.width == 0 || h.height == 0 || h.width > INT32_MAX || h.height > INT32_MAX)
        return LoadResult::Corrupt;
    const int w = static_cast<int>(h.width), ht = static_cast<int>(h.height);
    const bool grey = (h.colourType & PNG_COLOR_MASK_COLOR) == 0;
    // A 1-bit grey file without tRNS becomes a BlackWhite1 image; every other file becomes Bgr24.
    const bool blackWhite = grey && h.bitDepth == 1 && !h.hasTrns;
    // Used only for the memory estimate; the code below decides whether an alpha plane is really
    // created, by scanning the pixels.
    const bool mayHaveAlpha = (h.colourType & PNG_COLOR_MASK_ALPHA) != 0 || h.hasTrns;
    const PixelFormat format = blackWhite ? PixelFormat::BlackWhite1 : PixelFormat::Bgr24;
    // libpng expands every pixel to 4 bytes; the image then copies them into its planes.
    const std::uint64_t pixelCount = static_cast<std::uint64_t>(h.width) * h.height;
    // The decode holds both libpng's 4-byte rows and the finished image: 1000 x 1000 costs 4000000
    // bytes plus Image::storageBytes.
    const std::uint64_t bytes = 4 * pixelCount + Image::storageBytes(w, ht, format, mayHaveAlpha);
    if (!params.decodeLimits.allows(pixelCount, bytes) || !Image::sizeAllowed(w, ht))
        return LoadResult::TooLarge;
    // Decoded bytes (filter byte and interlace passes included) must be reachable from
    // the compressed input.
    const std::uint64_t native = (static_cast<std::uint64_t>(h.nativeRowBytes) + 8) * h.height;
    // Each row adds 8 bytes for the filter byte and interlace overhead. For 1000 x 1000 8-bit RGB,
    // (3000 + 8) * 1000 = 3008000, so an input of 2829 bytes or fewer is refused.
    if (native > static_cast<std::uint64_t>(data.size()) * kMaxExpansion + kExpansionSlack)
        return LoadResult::Corrupt;

    std::vector<std::uint8_t> pixels;
    std::vector<png_bytep> rows;
    // An allocation failure counts as TooLarge, not Corrupt.
    try {
        pixels.resize(static_cast<std::size_t>(w) * 4 * static_cast<std::size_t>(ht));
        rows.resize(static_cast<std::size_t>(ht));
    } catch (const std::bad_alloc&) {
        return LoadResult::TooLarge;
    }
    // All row pointers index one contiguous buffer with a stride of w * 4 bytes.
    for (int y = 0; y < ht; ++y) rows[y] = pixels.data() + static_cast<std::size_t>(y) * w * 4;
    // Until the image is assigned below, every early return leaves image and params unchanged.
    if (!readRows(s.png, s.info, rows.data())) return LoadResult::Corrupt;

    Image out(w, ht, format);
    bool transparent = false;
    // The scan stops at the first alpha below 255, so a fully opaque file never gets an alpha
    // plane.
    for (int y = 0; y < ht && !transparent; ++y) {
        const std::uint8_t* p = rows[y];
        for (int x = 0; x < w; ++x)
            if (p[4 * x + 3] != 255) {
                transparent = true;
                break;
            }
    }
    if (transparent) out.ensureAlpha();
    for (int y = 0; y < ht; ++y) {
        const std::uint8_t* p = rows[y];
        // Grey has been expanded so that B, G and R are equal, and 1-bit samples become 0 or 255;
        // values of 128 and above set the bit.
        if (blackWhite) {
            for (int x = 0; x < w; ++x) out.setBit(x, y, p[4 * x] >= 128);
            continue;
        }
        std::uint8_t* d = out.row(y);
        for (int x = 0; x < w; ++x) {
            // The first three bytes are copied in the order libpng produced them; alpha goes to
            // the separate plane, and only if one exists.
            d[3 * x] = p[4 * x];
            d[3 * x + 1] = p[4 * x + 1];
            d[3 * x + 2] = p[4 * x + 2];
        }
        if (transparent) {
            std::uint8_t* a = out.alphaRow(y);
            for (int x = 0; x < w; ++x) a[x] = p[4 * x + 3];
        }
    }

    // The image and params are replaced only once decoding has finished completely.
    image = std::move(out);
    params.width = w;
    params.height = ht;
    // This records the file's stored depth, so a 16-bit file reports 16 even though its pixels
    // were reduced to 8 bits.
    params.bitsPerSample = h.bitDepth;
    switch (h.colourType) {
        case PNG_COLOR_TYPE_GRAY_ALPHA: params.samplesPerPixel = 2; break;
        case PNG_COLOR_TYPE_RGB: params.samplesPerPixel = 3; break;
        case PNG_COLOR_TYPE_RGB_ALPHA: params.samplesPerPixel = 4; break;
        // Palette and grey files report one sample per pixel.
        default: params.samplesPerPixel = 1; break;
    }
    params.dpiX = dpiFromPhys(h.ppmX, h.unit);
    params.dpiY = dpiFromPhys(h.ppmY, h.unit);
    params.colorMap.clear();
    // For palette files the colour map is rebuilt from PLTE; for every other file it stays empty.
    for (int i = 0; i < h.paletteCount; ++i)
        params.colorMap.push_back(Rgb{h.palette[i].blue, h.palette[i].green, h.palette[i].red});
    return LoadResult::Loaded;
}

namespace {

// The vector's exception is caught here, and png_error, which longjmps, is raised only after the
// handler has finished.
void writeFn(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<std::uint8_t>*>(png_get_io_ptr(png));
    bool failed = false;
    try {
        out->insert(out->end(), data, data + n);
    } catch (...) {
        failed = true;
    }
    // Jump only after the handler has finished with its exception.
    if (failed) png_error(png, "out of memory");
}
void flushFn(png_structp) {}

// Raw pointers and scalars only, so writeImage's setjmp frame holds nothing with a destructor.
struct WriteJob {
    png_uint_32 width, height;
    int bitDepth, colourType;
    png_color* palette;
    int paletteCount;
    png_byte* trns;
    int trnsCount;
    png_uint_32 ppmX, ppmY;
    int compressionLevel;  // -1 zlib's default
    png_bytepp rows;
};

bool writeImage(png_structp png, png_infop info, const WriteJob* j) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_compression_level(png, j->compressionLevel);
    png_set_IHDR(png, info, j->width, j->height, j->bitDepth, j->colourType, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (j->paletteCount > 0) png_set_PLTE(png, info, j->palette, j->paletteCount);
    // With one entry of value 0, tRNS makes palette index 0 fully transparent.
    if (j->trnsCount > 0) png_set_tRNS(png, info, j->trns, j->trnsCount, nullptr);
    // pHYs is written only when both resolutions are positive.
    if (j->ppmX > 0 && j->ppmY > 0) png_set_pHYs(png, info, j->ppmX, j->ppmY, PNG_RESOLUTION_METER);
    png_write_info(png, info);
    png_write_image(png, j->rows);
    png_write_end(png, info);
    return true;
}

struct WriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteStructs() { png_destroy_write_struct(&png, &info); }
};

// Pixels per metre for pHYs, saturated at PNG's largest value (2^31 - 1): any dpi a file
// may have given comes out as a valid chunk.
png_uint_32 ppm(int dpi) {
    // A dpi of zero or below gives 0, which makes writeImage leave out pHYs. Otherwise 300 dpi
    // gives 300 / 0.0254 + 0.5 = 11811.5, stored as 11811.
    if (dpi <= 0) return 0;
    const double v = static_cast<double>(dpi) / 0.0254 + 0.5;
    return v >= static_cast<double>(PNG_UINT_31_MAX) ? PNG_UINT_31_MAX : static_cast<png_uint_32>(v);
}

// Z_DEFAULT_COMPRESSION (-1) is what libpng uses when no level is set.
int compressionLevelOf(const TIOParamsVals& params) {
    const int level = params.pngCompressionLevel;
    // A level outside 0..9, such as 12, becomes zlib's default.
    return level >= 0 && level <= 9 ? level : Z_DEFAULT_COMPRESSION;
}

}  // namespace

// The PNG layout follows params rather than the image's pixel format: 1 sample of 1 bit gives
// 1-bit grey, any other single sample gives an 8-bit palette, and everything else gives RGB, or
// RGBA when the image has transparency.
std::vector<std::uint8_t> encodePng(const Image& image, const TIOParamsVals& params) {
    const int w = image.width(), h = image.height();
    if (w <= 0 || h <= 0) throw Error("Cannot write an empty image as PNG");
    std::vector<std::uint8_t> pixels;
    std::vector<png_color> palette;
    std::vector<png_byte> trns;
    int bitDepth = 8, colourType;
    std::size_t rowBytes;

    if (params.samplesPerPixel == 1 && params.bitsPerSample == 1) {
        colourType = PNG_COLOR_TYPE_GRAY;
        bitDepth = 1;
        // Bits are packed most significant first and the buffer starts zeroed, so a black pixel
        // needs no write. A width of 10 takes 2 bytes per row.
        rowBytes = (static_cast<std::size_t>(w) + 7) / 8;
        pixels.assign(rowBytes * h, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // A BlackWhite1 image supplies its own bit; any other image is thresholded through
                // Image::isLight.
                const bool white = image.format() == PixelFormat::BlackWhite1 ? image.bit(x, y)
                                                                              : Image::isLight(image.pixel(x, y));
                if (white) pixels[rowBytes * y + x / 8] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            }
    } else if (params.samplesPerPixel == 1) {
        colourType = PNG_COLOR_TYPE_PALETTE;
        rowBytes = static_cast<std::size_t>(w);
        pixels.resize(rowBytes * h);
        // A pixel with alpha below half counts as transparent; it takes the reserved entry 0.
        bool transparent = false;
        for (int y = 0; y < h && !transparent; ++y)
            for (int x = 0; x < w; ++x)
                if (image.alpha(x, y) < 128) {
                    transparent = true;
                    break;
                }
        Image colour = image;
        colour.convertToBgr24();
        // When transparency is found, index 0 is reserved: the quantizer gets only 255 colours and
        // every one of its indices is raised by 1.
        const int shift = transparent ? 1 : 0;
        const TIEQuantizer q(colour, 256 - shift);
        if (transparent) {
            palette.push_back(png_color{0, 0, 0});
            trns.push_back(0);
        }
        // At least one palette entry is always written, even when the quantizer reports none used.
        for (int k = 0; k < std::max(q.usedCount(), 1); ++k)
            palette.push_back(png_color{q.palette()[k].r, q.palette()[k].g, q.palette()[k].b});
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels[rowBytes * y + x] = (transparent && image.alpha(x, y) < 128)
                                               ? 0
                                               : static_cast<std::uint8_t>(q.index(colour.pixel(x, y)) + shift);
    } else {
        // RGBA is chosen only when the image reports transparency; otherwise alpha is not written
        // at no cost.
        const bool alpha = image.hasTransparency();
        colourType = alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB;
        const int n = alpha ? 4 : 3;
        rowBytes = static_cast<std::size_t>(w) * n;
        pixels.resize(rowBytes * h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const Rgb c = image.pixel(x, y);
                std::uint8_t* d = pixels.data() + rowBytes * y + static_cast<std::size_t>(x) * n;
                // The bytes go out in R, G, B order, because no BGR transform is set on the write
                // side.
                d[0] = c.r;
                d[1] = c.g;
                d[2] = c.b;
                if (alpha) d[3] = image.alpha(x, y);
            }
    }

    std::vector<png_bytep> rows(static_cast<std::size_t>(h));
    for (int y = 0; y < h; ++y) rows[y] = pixels.data() + rowBytes * y;
    std::vector<std::uint8_t> out;
    WriteStructs s;
    s.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, errorFn, warningFn);
    if (!s.png) throw Error("Cannot encode PNG");
    s.info = png_create_info_struct(s.png);
    if (!s.info) throw Error("Cannot encode PNG");
    // libpng's output is appended to `out` through writeFn.
    png_set_write_fn(s.png, &out, writeFn, flushFn);
    const WriteJob job{static_cast<png_uint_32>(w), static_cast<png_uint_32>(h), bitDepth, colourType,
                       palette.data(), static_cast<int>(palette.size()), trns.data(),
                       static_cast<int>(trns.size()), ppm(params.dpiX), ppm(params.dpiY),
                       compressionLevelOf(params), rows.data()};
    // On failure the partly filled `out` is discarded and an Error is thrown instead.
    if (!writeImage(s.png, s.info, &job)) throw Error("Cannot encode PNG");
    return out;
}

}  // namespace tess

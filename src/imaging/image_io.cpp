// Load and save by format code or extension.
#include "imaging/image_io.h"

#include "iconfile/icon_codec.h"
#include "imaging/bitmap_codec.h"
#include "imaging/file_io.h"
#include "imaging/jpeg_codec.h"
#include "imaging/png_codec.h"
#include "platform/error.h"
#include "platform/paths.h"

namespace tess {

// Chooses the decoder by format code; icon and cursor share ReadIconFrame, which differs only by
// its last flag. A code with no case here, such as FormatCode::None or ByExtension, falls through
// to the initial Corrupt.
LoadResult loadFromMemory(const std::uint8_t* data, std::size_t size, int formatCode, Image& image,
                          TIOParamsVals& params) {
    // A null or empty buffer is refused here, so no decoder is ever handed zero bytes.
    if (!data || size == 0) return LoadResult::Corrupt;
    const Bytes bytes(data, size);
    LoadResult result = LoadResult::Corrupt;
    switch (formatCode) {
        case FormatCode::Bitmap: result = decodeBitmap(bytes, params.isResource, image, params); break;
        case FormatCode::Icon: result = ReadIconFrame(bytes, image, params, false); break;
        case FormatCode::Cursor: result = ReadIconFrame(bytes, image, params, true); break;
        case FormatCode::Png: result = decodePng(bytes, image, params); break;
        case FormatCode::Jpeg: result = decodeJpeg(bytes, image, params); break;
        default: break;
    }
    // fileType changes only on success, so a failed load leaves the previous code in params.
    if (result == LoadResult::Loaded) params.fileType = formatCode;
    return result;
}

namespace {

// The format code a file's extension names; raises for an extension the layer cannot read.
int readableFormatOf(const std::string& fileName) {
    // The extension is lower-cased first, so "SCAN.PNG" and "scan.png" map to the same code.
    const std::string ext = asciiLowerCase(extensionOf(fileName));
    const int code = formatCodeForExtension(ext);
    if (code == FormatCode::None)
        throw Error("Cannot read \"" + fileName + "\": the extension \"" + ext +
                    "\" is not an image format this program reads");
    return code;
}

}  // namespace

LoadResult loadFromFile(const std::string& fileName, Image& image, TIOParamsVals& params) {
    // The returned code is discarded: the call is made only so that an unreadable extension throws
    // before the file's bytes are read.
    readableFormatOf(fileName);  // before reading a file that could not be decoded anyway
    const std::vector<std::uint8_t> bytes = readFileBytes(fileName);
    return loadFromFileBytes(fileName, bytes, image, params);
}

LoadResult loadFromFileBytes(const std::string& fileName, std::span<const std::uint8_t> bytes,
                             Image& image, TIOParamsVals& params) {
    // Checked again because callers can reach loadFromFileBytes directly, without passing through
    // loadFromFile.
    const int code = readableFormatOf(fileName);
    // A file always carries its header and directory.
    const bool resource = params.isResource;
    // The flag is cleared for this one decode and restored once loadFromMemory returns, so the
    // caller's setting survives.
    params.isResource = false;
    const LoadResult result = loadFromMemory(bytes.data(), bytes.size(), code, image, params);
    params.isResource = resource;
    return result;
}

void saveToFile(const std::string& fileName, int formatCode, const Image& image,
                const TIOParamsVals& params) {
    const std::string ext = asciiLowerCase(extensionOf(fileName));
    // With ByExtension the extension decides the writer; any other code is used as given, whatever
    // the extension says.
    const int code = formatCode == FormatCode::ByExtension ? formatCodeForExtension(ext) : formatCode;
    // Emptiness is checked before the format, so an empty image raises this error even when the
    // format could not be written.
    if (image.isEmpty()) throw Error("Cannot save \"" + fileName + "\": the image is empty");
    switch (code) {
        // The icon writer is given the file name and writes the file itself; every other case
        // encodes to a byte vector and then writes it.
        case FormatCode::Icon:
            WriteIconSizes(fileName, image, params);
            return;
        case FormatCode::Bitmap:
            writeFileBytes(fileName, encodeBitmapFile(image, params));
            return;
        case FormatCode::Png:
            writeFileBytes(fileName, encodePng(image, params));
            return;
        case FormatCode::Jpeg:
            writeFileBytes(fileName, encodeJpeg(image, params, params.jpegQuality));
            return;
        default:
            break;
    }
    // The message names the extension or the numeric code, whichever chose the writer.
    if (formatCode == FormatCode::ByExtension)
        throw Error("Cannot save \"" + fileName + "\": the extension \"" + ext +
                    "\" is not an image format this program writes");
    throw Error("Cannot save \"" + fileName + "\": image format code " + std::to_string(formatCode) +
                " is not writable");
}

}  // namespace tess

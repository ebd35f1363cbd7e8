/*
 * Builds a QIcon by decoding each frame of an icon file with the program's codec and adding every
 * frame that converts to a non-null QImage as one pixmap size.
 */
#include "widgets/app_icon.h"

#include <QPixmap>

#include "iconfile/icon_codec.h"
#include "imaging/image_io.h"
#include "platform/error.h"
#include "widgets/image_to_qimage.h"

namespace tess {

QIcon loadApplicationIcon(const std::string& fileName) {
    QIcon icon;
    const std::int32_t frames = CountIconFrames(fileName);
    for (std::int32_t i = 0; i < frames; ++i) {
        Image image;
        TIOParamsVals params;
        params.imageIndex = i;
        // A frame that does not load is skipped; the file fails only when no frame at all is
        // added.
        if (loadFromFile(fileName, image, params) != LoadResult::Loaded) continue;
        const QImage frame = toQImage(image, params.decodeLimits);
        if (!frame.isNull()) icon.addPixmap(QPixmap::fromImage(frame));
    }
    // Also reached when the frame count is 0 and the loop never runs.
    if (icon.isNull())
        throw Error("Cannot open file \"" + fileName + "\". The file holds no icon image.");
    return icon;
}

}  // namespace tess

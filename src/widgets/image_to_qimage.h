// Converting an image of the imaging layer into a QImage for display.
#pragma once

#include <QImage>

#include "imaging/io_params.h"

namespace tess {

class Image;

// True when the screen image of `image` (4 bytes per pixel) stays within `limits`.
bool screenImageAllowed(const Image& image, const DecodeLimits& limits);

// ARGB32 (not premultiplied) when the image has an alpha plane, RGB32 otherwise; a null
// QImage for an empty image, or for one whose screen image `limits` refuse (checked
// before the QImage is allocated). 1-bit images become black and white.
QImage toQImage(const Image& image, const DecodeLimits& limits = {});

}  // namespace tess

#include "Platform/PictureFitting.h"

#include <cmath>

namespace {

double pictureFittingWholeSize(double value)
{
    return std::isfinite(value) ? std::trunc(value) : 0.0;
}

} // namespace

QRectF ShrinkToFitCentered(double width, double height, double frameWidth, double frameHeight)
{
    if (frameWidth >= width && frameHeight >= height)
        return QRectF(0.0, 0.0, width, height);
    // fmax: a 0 / 0 ratio (an empty side in an empty frame side) does not
    // decide the fit.
    const double ratio = std::fmax(width / frameWidth, height / frameHeight);
    const double newWidth = pictureFittingWholeSize(width / ratio);
    const double newHeight = pictureFittingWholeSize(height / ratio);
    return QRectF((frameWidth - newWidth) / 2.0, (frameHeight - newHeight) / 2.0, newWidth, newHeight);
}

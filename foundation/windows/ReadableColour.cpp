/*
 * Measures the contrast of two colours from their relative luminances, and finds a text colour
 * with enough contrast on a given background. It keeps the text colour's hue and saturation and
 * moves its lightness away from the background.
 */
#include "foundation/windows/ReadableColour.h"

#include <algorithm>
#include <cmath>

namespace {

double luminance(const QColor& c)
{
    const auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
    const QColor rgb = c.toRgb();
    // Each channel is linearised, then weighted; white gives 1 and black gives 0.
    return 0.2126 * linear(rgb.redF()) + 0.7152 * linear(rgb.greenF()) + 0.0722 * linear(rgb.blueF());
}

} // namespace

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    // The order of the arguments does not matter; black on white gives (1 + 0.05) / (0 + 0.05) =
    // 21.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& text, const QColor& background, double minimum)
{
    if (ContrastRatio(text, background) >= minimum)
        return text;
    // The direction is toward whichever of black or white contrasts more with the background.
    const bool darken = ContrastRatio(Qt::black, background) >= ContrastRatio(Qt::white, background);
    // A grey has hue -1 and saturation 0, so hue 0 is used and the greys stay grey.
    const int hue = std::max(text.hslHue(), 0);
    const int saturation = text.hslSaturation();
    const int step = darken ? -8 : 8;
    // For example, dark text with lightness 100 on a light background tries 92, 84 and so on down
    // to 4, then falls back to black.
    for (int l = text.lightness() + step; l >= 0 && l <= 255; l += step) {
        const QColor c = QColor::fromHsl(hue, saturation, l);
        if (ContrastRatio(c, background) >= minimum)
            return c;
    }
    return darken ? QColor(Qt::black) : QColor(Qt::white);
}

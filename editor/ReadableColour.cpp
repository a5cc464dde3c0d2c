#include "editor/ReadableColour.h"

#include <algorithm>
#include <cmath>

double RelativeLuminance(const QColor& colour) {
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double ContrastRatio(const QColor& a, const QColor& b) {
    const double la = RelativeLuminance(a);
    const double lb = RelativeLuminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QColor ReadableOn(const QColor& colour, const QColor& background, double ratio) {
    if (ContrastRatio(colour, background) >= ratio)
        return colour;
    // Mixing with white or black keeps the hue and reaches the full ratio at the end, since
    // white or black stands out from any background by at least 4.58:1.
    const bool darkBackground = RelativeLuminance(background) < 0.18;
    const QColor target = darkBackground ? QColor(Qt::white) : QColor(Qt::black);
    QColor mixed = colour;
    for (int step = 1; step <= 20; ++step) {
        const double t = step / 20.0;
        mixed = QColor::fromRgbF(
            static_cast<float>(colour.redF() + (target.redF() - colour.redF()) * t),
            static_cast<float>(colour.greenF() + (target.greenF() - colour.greenF()) * t),
            static_cast<float>(colour.blueF() + (target.blueF() - colour.blueF()) * t));
        if (ContrastRatio(mixed, background) >= ratio)
            break;
    }
    return mixed;
}

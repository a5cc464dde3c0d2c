#pragma once
// Text colours that stay readable on whatever background a style gives: the contrast ratio of
// two colours (relative luminance, as the accessibility guidelines define it), and a colour
// moved just far enough towards white or black to reach a ratio on a background.
#include <QColor>

// Contrast of normal text the guidelines ask for.
inline constexpr double ReadableContrast = 4.5;

double RelativeLuminance(const QColor& colour);
double ContrastRatio(const QColor& a, const QColor& b);
// `colour` itself when it reaches `ratio` on `background`; otherwise the same hue made lighter
// (on a dark background) or darker (on a light one) until it does.
QColor ReadableOn(const QColor& colour, const QColor& background, double ratio = ReadableContrast);

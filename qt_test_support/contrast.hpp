// Legibility of a text as the window draws it: the contrast ratio of its
// colour (with the opacity of it and its parents) against the colour most
// often drawn behind it, read from a picture of the window; and of what a
// part of the screen's pixels shows against its commonest colour.
//
// Header only.
#pragma once

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QQuickItem>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <optional>

#include "qt_test_support/ui_test.hpp"

namespace tovu::test::ui {

// Relative luminance of an sRGB colour.
inline double relative_luminance(QRgb c) {
    auto channel = [](int v) {
        const double x = v / 255.0;
        return x <= 0.03928 ? x / 12.92 : std::pow((x + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(qRed(c)) + 0.7152 * channel(qGreen(c)) + 0.0722 * channel(qBlue(c));
}

inline double contrast_ratio(QRgb a, QRgb b) {
    const double la = relative_luminance(a), lb = relative_luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct TextContrast {
    double ratio = 0;
    double needed = 4.5;  // 3.0 for large text
    QRgb text = 0;        // as drawn: its colour over the ground at its opacity
    QRgb ground = 0;
};

// The contrast of the text item `text` in `shot` (a picture of its window
// at `scale` device pixels per item pixel); nothing when its box shows no
// ground beside its glyphs.
inline std::optional<TextContrast> text_contrast(QQuickItem* text, const QImage& shot, double scale = 1.0) {
    const QColor fg = text->property("color").value<QColor>();
    double opacity = 1.0;
    for (QQuickItem* p = text; p != nullptr; p = p->parentItem()) opacity *= p->opacity();
    const QRect box = scene_rect(text).toAlignedRect();
    // Pixels near the text colour are the glyphs themselves.
    auto near_fg = [&](QRgb c) {
        return std::abs(qRed(c) - fg.red()) + std::abs(qGreen(c) - fg.green()) + std::abs(qBlue(c) - fg.blue()) < 60;
    };
    QHash<QRgb, int> counts;
    QRgb ground = 0;
    int best = 0;
    for (int y = int(box.top() * scale); y < int((box.bottom() + 1) * scale) && y < shot.height(); ++y)
        for (int x = int(box.left() * scale); x < int((box.right() + 1) * scale) && x < shot.width(); ++x) {
            if (x < 0 || y < 0) continue;
            const QRgb c = shot.pixel(x, y);
            if (near_fg(c)) continue;
            const int n = ++counts[c];
            if (n > best) best = n, ground = c;
        }
    if (best == 0) return std::nullopt;
    const double a = fg.alphaF() * opacity;
    auto mix = [&](int f, int b) { return int(std::lround(f * a + b * (1.0 - a))); };
    const QRgb drawn =
        qRgb(mix(fg.red(), qRed(ground)), mix(fg.green(), qGreen(ground)), mix(fg.blue(), qBlue(ground)));
    const QFont font = text->property("font").value<QFont>();
    const double px = font.pixelSize() > 0 ? font.pixelSize() : font.pointSizeF() * 96.0 / 72.0;
    const bool large = px >= 18.0 || (px >= 14.0 * 96.0 / 72.0 && font.weight() >= QFont::Bold);
    return TextContrast{contrast_ratio(drawn, ground), large ? 3.0 : 4.5, drawn, ground};
}

// The commonest colour of `image`: the ground a text or box is drawn on.
inline QRgb ground_colour(const QImage& image) {
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y) | 0xff000000u];
    if (counts.empty()) return 0;
    return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// The contrast of the pixel of `image` farthest from its ground: a legible
// body text reaches 4.5:1.
inline double text_contrast(const QImage& image) {
    const QRgb ground = ground_colour(image);
    double best = 1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) best = std::max(best, contrast_ratio(image.pixel(x, y), ground));
    return best;
}

}  // namespace tovu::test::ui

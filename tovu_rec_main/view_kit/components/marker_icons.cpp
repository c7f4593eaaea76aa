/*
 * Draws the marker icons from SVG text built into the program and serves them to QML under the
 * "tovuicons" image scheme. icon_source writes an icon name and an optional tint into a URL;
 * requestImage takes the same form apart again and hands the parts to render_icon, so the two must
 * agree on the format. MarkerIcons is the side that builds these URLs, from a marker type number
 * or directly from a name.
 */
#include "view_kit/components/marker_icons.hpp"

#include <QPainter>
#include <QSvgRenderer>

#include <array>
#include <string_view>

namespace tovu::rec::components {

namespace {

// Both views point at string literals, which live as long as the program; render_icon relies on
// that when it wraps the text without copying it.
struct IconSvg {
    std::string_view name;
    std::string_view svg;
};

// clang-format off
constexpr std::array<IconSvg, 11> icons{{
    {"undetermined", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><path fill="#ff9800" d="M8 1c-2.2 0-4 1.8-4 4 0 3.5 4 10 4 10s4-6.5 4-10c0-2.2-1.8-4-4-4zm0 5.5c-.8 0-1.5-.7-1.5-1.5s.7-1.5 1.5-1.5 1.5.7 1.5 1.5-.7 1.5-1.5 1.5z"/></svg>)svg"},
    {"start", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><rect x="1" y="0" width="2" height="16" rx="0.7" fill="#777777"/><circle cx="2" cy="1.5" r="1.3" fill="#ff5500"/><polygon points="3,1 14,8 3,15" fill="#4caf50"/></svg>)svg"},
    {"end", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><rect x="13" y="0" width="2" height="16" rx="0.7" fill="#777777"/><circle cx="14" cy="1.5" r="1.3" fill="#ff5500"/><polygon points="13,1 2,8 13,15" fill="#f44336"/></svg>)svg"},
    {"pause_start", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><rect x="1" y="0" width="2" height="16" rx="0.7" fill="#777777"/><circle cx="2" cy="1.5" r="1.3" fill="#ff5500"/><polygon points="3,1 14,8 3,15" fill="#3388ee"/><rect x="3.5" y="5.5" width="1.5" height="5" rx="0.5" fill="#000000"/><rect x="6" y="5.5" width="1.5" height="5" rx="0.5" fill="#000000"/></svg>)svg"},
    {"pause_end", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><rect x="13" y="0" width="2" height="16" rx="0.7" fill="#777777"/><circle cx="14" cy="1.5" r="1.3" fill="#ff5500"/><polygon points="13,1 2,8 13,15" fill="#3388ee"/><rect x="10.5" y="5.5" width="1.5" height="5" rx="0.5" fill="#000000"/><rect x="7.5" y="5.5" width="1.5" height="5" rx="0.5" fill="#000000"/></svg>)svg"},
    {"custom", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><path fill="#ffa726" d="M0 0h7l9 9-7 7-9-9zm4 5.5c-.8 0-1.5-.7-1.5-1.5s.7-1.5 1.5-1.5 1.5.7 1.5 1.5-.7 1.5-1.5 1.5z"/></svg>)svg"},
    {"silence", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><path d="M0 8c.7-5 1.5-5 2.2 0S3.7 13 4.4 8" fill="none" stroke="#4dd0e1" stroke-width="1.6"/><path d="M11.6 8c.7-5 1.5-5 2.2 0s1.5 5 2.2 0" fill="none" stroke="#4dd0e1" stroke-width="1.6"/><rect x="5.6" y="7.2" width="4.8" height="1.6" fill="#b0bec5"/></svg>)svg"},
    {"block", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24"><rect x="2" y="11" width="5.5" height="8" rx="1" fill="#4caf50"/><rect x="9.25" y="5" width="5.5" height="14" rx="1" fill="#2196f3"/><rect x="16.5" y="14" width="5.5" height="5" rx="1" fill="#ff9800"/><rect x="2" y="21" width="20" height="1.5" rx="0.75" fill="#9e9e9e"/></svg>)svg"},
    {"delete", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><path fill="#ef5350" fill-rule="evenodd" d="M5 1h6l1 2h3v1h-1l-1 11H3L2 4H1V3h3zm1.5 3h-1v8h1zm2 0h-1v8h1zm2 0h-1v8h1zM5.5 2l-.5 1h6l-.5-1z"/></svg>)svg"},
    {"pause_glyph", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><rect x="4.5" y="2" width="2.5" height="12" rx="0.6" fill="#ffffff"/><rect x="9" y="2" width="2.5" height="12" rx="0.6" fill="#ffffff"/></svg>)svg"},
    {"speaker", R"svg(<svg xmlns="http://www.w3.org/2000/svg" width="16" height="16" viewBox="0 0 16 16"><path fill="#b0bec5" d="M2 6h3l4-3.5v11L5 10H2z"/><path d="M11 5.5c1.2 1.4 1.2 3.6 0 5M12.8 3.8c2.1 2.4 2.1 6 0 8.4" fill="none" stroke="#b0bec5" stroke-width="1.3" stroke-linecap="round"/></svg>)svg"},
}};
// clang-format on

const IconSvg* find_icon(QStringView name) {
    // A linear search is enough for this short table. The match is exact, including case, and the
    // pointer returned refers to the constant table, so it stays valid.
    for (const IconSvg& icon : icons) {
        // The length is passed along because a string_view does not promise a terminating zero.
        if (name == QLatin1String(icon.name.data(), static_cast<qsizetype>(icon.name.size()))) return &icon;
    }
    return nullptr;
}

// An invalid or fully transparent tint means the icon keeps its own colours. icon_source and
// render_icon share this test, so a tint left out of the URL is also one that would not be
// painted.
bool tints(const QColor& tint) {
    return tint.isValid() && tint.alpha() > 0;
}

}  // namespace

QString marker_icon_name(int type) {
    // Each name returned here must have an entry in the table, or the marker would show an empty
    // picture. Numbers without a case, 0 and negative ones included, become "undetermined".
    // "delete", "pause_glyph" and "speaker" have no number and are reached by name.
    switch (type) {
        case 1:
            return QStringLiteral("start");
        case 2:
            return QStringLiteral("end");
        case 3:
            return QStringLiteral("pause_start");
        case 4:
            return QStringLiteral("pause_end");
        case 5:
            return QStringLiteral("custom");
        case 6:
            return QStringLiteral("silence");
        case 7:
            return QStringLiteral("block");
        default:
            return QStringLiteral("undetermined");
    }
}

bool has_icon(QStringView name) {
    return find_icon(name) != nullptr;
}

QImage render_icon(QStringView name, QSize pixels, const QColor& tint) {
    // An empty size gives a null image, on which no painter could work.
    if (pixels.isEmpty()) return {};
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before the icon is drawn over it.
    image.fill(Qt::transparent);
    const IconSvg* icon = find_icon(name);
    // An unknown name gives a transparent picture of the requested size, not a null image.
    if (icon == nullptr) return image;
    // fromRawData does not copy, so the bytes must outlive the renderer; they are constants.
    QSvgRenderer renderer(QByteArray::fromRawData(icon->svg.data(), static_cast<qsizetype>(icon->svg.size())));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // The drawing is scaled to fill the whole image, so a size that is not square stretches it.
    renderer.render(&painter, QRectF(QPointF(0, 0), QSizeF(pixels)));
    if (tints(tint)) {
        // SourceIn keeps the coverage already drawn and replaces its colour: each painted pixel
        // takes the tint, weighted by its alpha, and empty pixels stay empty. This must follow the
        // rendering, and the icon's separate colours merge into one.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        painter.fillRect(image.rect(), tint);
    }
    return image;
}

QString icon_source(const QString& name, const QColor& tint) {
    QString source = QStringLiteral("image://tovuicons/") + name;
    if (tints(tint)) source += QLatin1Char('/') + QString::number(tint.rgba(), 16).rightJustified(8, QLatin1Char('0'));
    return source;
}

MarkerIconProvider::MarkerIconProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QImage MarkerIconProvider::requestImage(const QString& id, QSize* size, const QSize& requested_size) {
    // The id is the part after the provider name, such as "start/80ff0000". Without a slash the
    // whole id is the icon name.
    const qsizetype slash = id.indexOf(QLatin1Char('/'));
    const QString name = slash < 0 ? id : id.left(slash);
    QColor tint;
    if (slash >= 0) {
        bool ok = false;
        const uint argb = id.mid(slash + 1).toUInt(&ok, 16);
        // fromRgba keeps the alpha, which fromRgb would drop. If the text is not a hex number the
        // tint stays invalid and the icon is drawn in its own colours.
        if (ok) tint = QColor::fromRgba(argb);
    }
    // Each side falls back to 16 by itself, so a request of 24 by 0 gives 24 by 16. The size is
    // therefore never empty when it reaches render_icon.
    const QSize pixels(requested_size.width() > 0 ? requested_size.width() : 16,
                       requested_size.height() > 0 ? requested_size.height() : 16);
    // Reports the size of the image really produced, fallback included; the caller may pass null.
    if (size != nullptr) *size = pixels;
    return render_icon(name, pixels, tint);
}

QString MarkerIcons::typeSource(int type, const QColor& tint) const {
    return icon_source(marker_icon_name(type), tint);
}

QString MarkerIcons::source(const QString& name, const QColor& tint) const {
    return icon_source(name, tint);
}

}  // namespace tovu::rec::components

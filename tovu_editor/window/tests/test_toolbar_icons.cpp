// The toolbar's pictures as the window decodes them: each 16 × 16 (the
// block picture drawn into the same square), not empty, as its reference
// picture; mirrored pairs mirror each other pixel for pixel, up to the
// rasteriser's sampling, which is not mirror-symmetric along slanted edges
// (at most 4 of 255 levels there).
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <cstdlib>

#include "qt_test_support/ui_test.hpp"

namespace {

const QString kIcons = QStringLiteral(":/qt/qml/Tovu/Editor/qml/toolbar/icons/");

QImage decode(const QString& name, QImage::Format format = QImage::Format_ARGB32) {
    QImageReader reader(kIcons + name + QStringLiteral(".svg"));
    reader.setScaledSize(QSize(16, 16));
    return reader.read().convertToFormat(format);
}

// Pixels of two 16 × 16 pictures, compared as drawn (premultiplied, so the
// colour of an almost clear pixel does not count beyond its coverage), that
// differ by more than the rasteriser's sampling (4 of 255 levels): its
// anti-aliasing of slanted and round edges differs a little between
// mirrored shapes and between processors' vector paths.
struct PixelDifference {
    int differing = 0;
    int worst = 0;
};

PixelDifference difference(const QImage& a, const QImage& b) {
    const QImage p_image = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage q_image = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    PixelDifference result;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const QRgb p = p_image.pixel(x, y), q = q_image.pixel(x, y);
            const int d = std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                                    std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
            result.differing += d > 4;
            result.worst = std::max(result.worst, d);
        }
    return result;
}

TEST(ToolbarIcons, EachPictureIsSixteenSquareNotEmptyAndAsItsReference) {
    const QStringList files = QDir(kIcons).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    EXPECT_EQ(files.size(), 56);  // 55 unit pictures and the loudspeaker
    const QString write_to = qEnvironmentVariable("TOVU_WRITE_ICON_REFERENCES");
    for (const QString& file : files) {
        const QString name = file.chopped(4);
        const QImage image = decode(name);
        ASSERT_FALSE(image.isNull()) << name.toStdString();
        EXPECT_EQ(image.size(), QSize(16, 16)) << name.toStdString();
        int painted = 0;
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x) painted += qAlpha(image.pixel(x, y)) > 0;
        EXPECT_GT(painted, 16) << name.toStdString();
        if (!write_to.isEmpty()) {
            image.save(write_to + QLatin1Char('/') + name + QStringLiteral(".png"));
            continue;
        }
        const QImage reference = QImage(QStringLiteral(TOVU_ICON_REFERENCES "/") + name + QStringLiteral(".png"))
                                     .convertToFormat(QImage::Format_ARGB32);
        ASSERT_FALSE(reference.isNull()) << name.toStdString();
        ASSERT_EQ(reference.size(), QSize(16, 16)) << name.toStdString();
        const PixelDifference d = difference(image, reference);
        EXPECT_EQ(d.differing, 0) << name.toStdString() << " worst " << d.worst;
    }
}

TEST(ToolbarIcons, MirroredPairsMirrorPixelForPixel) {
    const std::pair<const char*, const char*> pairs[] = {
        {"undo", "redo"},
        {"cursor_to_start", "cursor_to_end"},
        {"fit_start_to_target", "fit_end_to_target"},
        {"previous_marker", "next_marker"},
        {"fade_in_linear", "fade_out_linear"},
        {"fade_in_log", "fade_out_log"},
        {"fade_in_exp", "fade_out_exp"},
        {"fade_in_scurve", "fade_out_scurve"},
        {"fade_in_equalpower", "fade_out_equalpower"},
    };
    for (auto [left, right] : pairs) {
        const QImage a = decode(QString::fromLatin1(left), QImage::Format_ARGB32_Premultiplied);
        const QImage b = decode(QString::fromLatin1(right), QImage::Format_ARGB32_Premultiplied);
        const PixelDifference d = difference(a.mirrored(true, false), b);
        EXPECT_EQ(d.differing, 0) << left << " / " << right << " worst " << d.worst;
    }
}

TEST(ToolbarIcons, ABrokenPictureDecodesToNothing) {
    QImageReader reader(QStringLiteral(TOVU_ICON_REFERENCES "/../broken.svg"));
    EXPECT_TRUE(reader.read().isNull());
}

}  // namespace

int main(int argc, char** argv) {
    return tovu::test::ui::run_ui_tests(argc, argv);
}

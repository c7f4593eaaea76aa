// Rendered pictures as the window gets them: opaque ones as 32-bit RGB, any
// other as premultiplied ARGB, with the picture's colours either way.
#include "tovu/ui/picture_item.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace {

tovu::waveform::RgbaImage picture(std::uint32_t width, std::uint32_t height, std::vector<std::uint8_t> pixels) {
    tovu::waveform::RgbaImage image;
    image.width = width;
    image.height = height;
    image.pixels = std::move(pixels);
    return image;
}

TEST(ScreenImage, OpaquePicturesAreRgbAndOthersPremultipliedWithTheirColours) {
    const struct {
        const char* name;
        std::uint32_t width;
        std::vector<std::uint8_t> pixels;
        QImage::Format format;
    } cases[] = {
        {"opaque", 3, {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255}, QImage::Format_RGB32},
        // The last of an odd number of pixels, and one inside.
        {"last translucent", 3, {10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 128},
         QImage::Format_ARGB32_Premultiplied},
        {"one translucent", 4, {10, 20, 30, 255, 40, 50, 60, 64, 70, 80, 90, 255, 1, 2, 3, 255},
         QImage::Format_ARGB32_Premultiplied},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QImage image = tovu::ui::screen_image(picture(c.width, 1, c.pixels));
        ASSERT_EQ(image.size(), QSize(int(c.width), 1));
        EXPECT_EQ(image.format(), c.format);
        // Premultiplied colours come back within rounding.
        for (std::uint32_t x = 0; x < c.width; ++x) {
            const std::uint8_t* p = &c.pixels[x * 4];
            const QRgb got = image.pixelColor(int(x), 0).rgba();
            EXPECT_EQ(qAlpha(got), p[3]) << x;
            EXPECT_NEAR(qRed(got), p[0], 4) << x;
            EXPECT_NEAR(qGreen(got), p[1], 4) << x;
            EXPECT_NEAR(qBlue(got), p[2], 4) << x;
        }
    }
}

TEST(ScreenImage, EmptyOrShortPicturesGiveANullImage) {
    EXPECT_TRUE(tovu::ui::screen_image(picture(0, 4, {})).isNull());
    EXPECT_TRUE(tovu::ui::screen_image(picture(2, 0, {})).isNull());
    EXPECT_TRUE(tovu::ui::screen_image(picture(2, 2, std::vector<std::uint8_t>(12, 255))).isNull());
}

}  // namespace

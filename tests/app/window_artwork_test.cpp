// The window's pictures drawn from their PNG files look as drawn from their SVG
// files at every scale a screen offers, and the PNG file drawn is the one with the
// pixels the device needs.
#include "Artwork.h"

#include <QDir>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace fernwick::testing {
namespace {

// Every picture in app/art, by its name without ".svg".
QStringList Pictures() {
    QStringList names =
        QDir(QStringLiteral(FERNWICK_APP_SOURCES "/art")).entryList({QStringLiteral("*.svg")}, QDir::Files, QDir::Name);
    for (QString& name : names)
        name.chop(4);
    return names;
}

QImage Blank(const QSize& pixels, qreal ratio) {
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.setDevicePixelRatio(ratio);
    image.fill(Qt::transparent);
    return image;
}

// The picture drawn over the whole of an image of `size` device-independent
// pixels at device pixel ratio `ratio`.
QImage Drawn(const cArtwork& artwork, const QSizeF& size, qreal ratio) {
    QImage image = Blank((size * ratio).toSize(), ratio);
    QPainter painter(&image);
    artwork.Render(painter, QRectF(QPointF(), image.deviceIndependentSize()));
    return image;
}

// One of the PNG files as it is, or smoothly scaled to `pixels`.
QImage File(const QString& name, int percent, const QSize& pixels) {
    const QImage file(ArtworkPngPath(name, percent));
    return file.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_ARGB32_Premultiplied);
}

// How far apart two pictures of the same size are, in levels (0 to 255) of one
// channel (premultiplied alpha, red, green, blue).
struct Difference {
    double mean = 0;      // over every channel of every pixel
    double worstArea = 0; // the mean over the worst square of `area` pixels a side
    QPoint worstAt;       // that square's top-left corner
    int largest = 0;      // of any one channel of one pixel
};

Difference Compare(const QImage& a, const QImage& b, int area = 8) {
    const QImage first = a.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    const QImage second = b.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    Difference difference;
    if (first.size() != second.size()) {
        ADD_FAILURE() << "sizes " << first.width() << "x" << first.height() << " and " << second.width() << "x"
                      << second.height();
        difference.mean = difference.worstArea = difference.largest = 255;
        return difference;
    }
    const int width = first.width();
    const int height = first.height();
    // Each pixel's difference, its four channels' summed.
    std::vector<int> pixels(static_cast<size_t>(width) * height);
    double sum = 0;
    for (int y = 0; y < height; ++y) {
        const auto* one = reinterpret_cast<const QRgb*>(first.constScanLine(y));
        const auto* other = reinterpret_cast<const QRgb*>(second.constScanLine(y));
        for (int x = 0; x < width; ++x) {
            const int channels[] = {
                std::abs(qAlpha(one[x]) - qAlpha(other[x])), std::abs(qRed(one[x]) - qRed(other[x])),
                std::abs(qGreen(one[x]) - qGreen(other[x])), std::abs(qBlue(one[x]) - qBlue(other[x]))};
            int& pixel = pixels[static_cast<size_t>(y) * width + x];
            for (const int channel : channels) {
                pixel += channel;
                difference.largest = std::max(difference.largest, channel);
            }
            sum += pixel;
        }
    }
    difference.mean = sum / (4.0 * width * height);
    // Squares side by side, the last of a row or column flush with the edge, so
    // that each is whole.
    const int side = std::min({area, width, height});
    for (int top = 0; top < height; top += side) {
        const int y0 = std::min(top, height - side);
        for (int left = 0; left < width; left += side) {
            const int x0 = std::min(left, width - side);
            double inside = 0;
            for (int y = y0; y < y0 + side; ++y)
                for (int x = x0; x < x0 + side; ++x)
                    inside += pixels[static_cast<size_t>(y) * width + x];
            const double mean = inside / (4.0 * side * side);
            if (mean > difference.worstArea) {
                difference.worstArea = mean;
                difference.worstAt = QPoint(x0, y0);
            }
        }
    }
    return difference;
}

// Pictures drawn from the two sources agree where they differ by no more than
// the two renderers' smoothing of edges: a few levels on the whole (most on the
// 16-pixel page icons, whose every shape is edge), and no square of 8 by 8
// device-independent pixels far off. A picture drawn one device pixel aside, or
// a detailed one from a smaller scale's file, has such a square.
constexpr double kMeanTolerance = 5.0;
constexpr double kAreaTolerance = 8.0;

TEST(ArtworkTest, EveryPictureFromPngAgreesWithItsSvgAtEveryScale) {
    if (!HasSvgArtwork())
        GTEST_SKIP() << "this build has no Qt Svg module: its window draws from the PNG files only";
    const QStringList pictures = Pictures();
    ASSERT_FALSE(pictures.isEmpty()) << FERNWICK_APP_SOURCES "/art";
    Difference largest;
    for (const QString& name : pictures) {
        SCOPED_TRACE(name.toStdString());
        const cArtwork svg(name, ArtworkSource::Svg);
        const cArtwork png(name, ArtworkSource::Png);
        ASSERT_TRUE(svg.IsValid());
        ASSERT_TRUE(png.IsValid());
        EXPECT_EQ(png.DefaultSize(), svg.DefaultSize());
        for (const int percent : kArtworkScales) {
            const qreal ratio = percent / 100.0;
            SCOPED_TRACE(percent);
            const QImage fromSvg = Drawn(svg, svg.DefaultSize(), ratio);
            const QImage fromPng = Drawn(png, svg.DefaultSize(), ratio);
            const Difference difference = Compare(fromPng, fromSvg, static_cast<int>(std::ceil(8 * ratio)));
            EXPECT_LT(difference.mean, kMeanTolerance);
            EXPECT_LT(difference.worstArea, kAreaTolerance)
                << "at " << difference.worstAt.x() << "," << difference.worstAt.y();
            largest.mean = std::max(largest.mean, difference.mean);
            largest.worstArea = std::max(largest.worstArea, difference.worstArea);
            largest.largest = std::max(largest.largest, difference.largest);
        }
    }
    // The largest differences met, in the XML report (--gtest_output=xml).
    RecordProperty("largest_mean", QString::number(largest.mean, 'f', 3).toStdString());
    RecordProperty("largest_area", QString::number(largest.worstArea, 'f', 3).toStdString());
    RecordProperty("largest_channel", largest.largest);
}

// A file drawn again, to the same pixels, is off by no more than a few levels
// where the drawing does not map its pixels exactly one to one. Another file
// scaled to them is off by far more at the edges of its shapes.
constexpr int kSameFile = 4;

// A picture drawn from its PNG files, or as an icon, is the file of the expected
// scale, as it is or smoothly scaled, and not any other file scaled to the same
// pixels.
void ExpectDrawnFrom(const QImage& drawn, const QString& name, int expected) {
    const QSize pixels = drawn.size();
    EXPECT_LE(Compare(drawn, File(name, expected, pixels)).largest, kSameFile) << "not the " << expected << "% file";
    for (const int percent : kArtworkScales) {
        if (percent != expected) {
            EXPECT_GT(Compare(drawn, File(name, percent, pixels)).largest, kSameFile) << "the " << percent << "% file";
        }
    }
}

TEST(ArtworkTest, PngFileIsTheSmallestWithThePixelsTheTargetCovers) {
    const QString name = QStringLiteral("fernwick");
    const cArtwork artwork(name, ArtworkSource::Png);
    ASSERT_TRUE(artwork.IsValid());
    ASSERT_EQ(artwork.DefaultSize(), QSize(64, 64));
    struct Case {
        double size; // of the target, times the picture's own size
        qreal ratio; // the device's pixel ratio
        int percent; // the file drawn
    };
    const Case cases[] = {
        {1.0, 1.0, 100},
        {1.0, 1.25, 125},
        {1.0, 1.5, 150},
        {1.0, 2.0, 200},
        {1.0, 2.5, 250},
        // What counts is the pixels covered, not the ratio alone.
        {0.5, 2.0, 100},
        {0.5, 2.5, 125},
        {2.0, 1.25, 250},
        // Between two scales the larger one, scaled down; above them all the largest, scaled up.
        {1.0, 1.75, 200},
        {1.0, 1.1, 125},
        {1.0, 3.0, 250},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "target " << c.size << "x, ratio " << c.ratio);
        ExpectDrawnFrom(Drawn(artwork, QSizeF(artwork.DefaultSize()) * c.size, c.ratio), name, c.percent);
    }
}

TEST(ArtworkTest, IconFromPngHasEachSizeFromTheSmallestFileWithItsPixels) {
    struct Case {
        const char* name;
        int size;
        int percent;
    };
    const Case cases[] = {
        {"page-scan", 16, 100}, {"page-scan", 24, 150}, {"page-scan", 32, 200}, {"page-scan", 48, 250},
        {"fernwick", 64, 100},  {"fernwick", 128, 200}, {"fernwick", 256, 250},
    };
    for (const Case& c : cases) {
        const QString name = QString::fromLatin1(c.name);
        SCOPED_TRACE(::testing::Message() << c.name << " " << c.size);
        const QIcon icon = ArtworkIcon(name, ArtworkSource::Png);
        ASSERT_FALSE(icon.isNull());
        ASSERT_TRUE(icon.availableSizes().contains(QSize(c.size, c.size)));
        const QImage drawn = icon.pixmap(QSize(c.size, c.size), 1.0).toImage();
        ASSERT_EQ(drawn.size(), QSize(c.size, c.size));
        ExpectDrawnFrom(drawn, name, c.percent);
    }
}

TEST(ArtworkTest, UnknownPictureIsNotValidAndDrawsNothing) {
    for (const ArtworkSource source : {ArtworkSource::Svg, ArtworkSource::Png}) {
        SCOPED_TRACE(source == ArtworkSource::Svg ? "SVG" : "PNG");
        const cArtwork artwork(QStringLiteral("no-such-picture"), source);
        EXPECT_FALSE(artwork.IsValid());
        EXPECT_TRUE(artwork.DefaultSize().isEmpty());
        QImage image = Blank(QSize(40, 40), 2.0);
        image.fill(Qt::darkCyan);
        const QImage before = image;
        QPainter painter(&image);
        artwork.Render(painter, QRectF(0, 0, 20, 20));
        painter.end();
        EXPECT_EQ(image, before);
        EXPECT_TRUE(ArtworkIcon(QStringLiteral("no-such-picture"), source).isNull());
    }
}

} // namespace
} // namespace fernwick::testing

/*
 * Draws a named picture from the program's resources at whatever size is asked. cArtwork picks a
 * Drawing by source: an SVG renderer where Qt SVG is compiled in, or a set of PNG files at fixed
 * scales. A drawing is kept only when it reports itself valid; otherwise drawing_ stays null,
 * DefaultSize is empty and Render does nothing. ArtworkIcon goes the same way, rendering into
 * pixmaps of several sizes.
 */
#include "Artwork.h"

#include <QImage>
#include <QImageReader>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#if FERNWICK_HAVE_QTSVG
#include <QSvgRenderer>
#endif

#include <vector>

namespace fernwick {

class cArtwork::Drawing {
public:
    virtual ~Drawing() = default;
    virtual QSize DefaultSize() const = 0;
    virtual void Render(QPainter& painter, const QRectF& target) const = 0;
};

namespace {

#if FERNWICK_HAVE_QTSVG
class SvgDrawing final : public cArtwork::Drawing {
public:
    explicit SvgDrawing(const QString& name) : renderer_(ArtworkPath(name)) {}

    bool IsValid() const { return renderer_.isValid(); }
    QSize DefaultSize() const override { return renderer_.defaultSize(); }
    void Render(QPainter& painter, const QRectF& target) const override { renderer_.render(&painter, target); }

private:
    // QSvgRenderer::render() is not const, though drawing changes nothing of it.
    mutable QSvgRenderer renderer_;
};
#endif

class PngDrawing final : public cArtwork::Drawing {
public:
    explicit PngDrawing(const QString& name) {
        // Only the files' headers are read here; a file is read whole when drawn.
        for (const int percent : kArtworkScales) {
            const QString path = ArtworkPngPath(name, percent);
            const QSize size = QImageReader(path).size();
            if (!size.isValid())
                continue;
            files_.push_back({path, size});
            // The 100 percent file sets the default size, so without it IsValid is false even when
            // other scales were found.
            if (percent == 100)
                defaultSize_ = size;
        }
    }

    bool IsValid() const { return !defaultSize_.isEmpty(); }
    QSize DefaultSize() const override { return defaultSize_; }

    void Render(QPainter& painter, const QRectF& target) const override {
        // The pixels `target` covers on the device: a screen's or an image's
        // device pixel ratio and the painter's own scaling both count.
        const qreal ratio = painter.device() ? painter.device()->devicePixelRatio() : 1.0;
        // A target of 100 by 50 on a device of ratio 2, with no painter scaling, needs 200 by 100
        // pixels.
        const QSize pixels = (painter.worldTransform().mapRect(target).size() * ratio).toSize();
        if (pixels.isEmpty())
            return;
        // A PngDrawing holds one picture, so the pixel size alone tells whether the cached image
        // still fits; repaints at an unchanged size read no file.
        if (shown_.size() != pixels)
            shown_ = Scaled(pixels);
        painter.save();
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, shown_);
        painter.restore();
    }

    // The picture in `pixels`: from the smallest file that has them, else from
    // the largest.
    QImage Scaled(const QSize& pixels) const {
        const File* chosen = nullptr;
        for (const File& file : files_) {
            // Set before the test, so that when no file is big enough the loop ends with the last
            // one, the largest. With square files 100, 200 and 400 pixels wide, a 150 pixel square
            // comes from the 200 one.
            chosen = &file;
            if (file.size.width() >= pixels.width() && file.size.height() >= pixels.height())
                break;
        }
        if (!chosen)
            return {};
        QImage image(chosen->path);
        if (image.size() != pixels)
            image = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        // Premultiplied ARGB is a format Qt's raster painter blends quickly, which pays off as the
        // cached image is drawn again.
        return image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    }

private:
    struct File {
        QString path;
        QSize size;
    };
    // From the smallest scale to the largest, as kArtworkScales lists them.
    std::vector<File> files_;
    QSize defaultSize_;
    // The picture as last drawn, in the device pixels it was drawn in.
    mutable QImage shown_;
};

} // namespace

bool HasSvgArtwork() {
#if FERNWICK_HAVE_QTSVG
    return true;
#else
    return false;
#endif
}

ArtworkSource WindowArtworkSource() { return HasSvgArtwork() ? ArtworkSource::Svg : ArtworkSource::Png; }

QString ArtworkPath(const QString& name) { return QStringLiteral(":/art/%1.svg").arg(name); }

QString ArtworkPngPath(const QString& name, int percent) {
    return QStringLiteral(":/art/%1@%2.png").arg(name).arg(percent);
}

cArtwork::cArtwork(const QString& name, ArtworkSource source) {
    switch (source) {
    // In a build without Qt SVG this case leaves drawing_ null; it does not turn to the PNG files
    // instead.
    case ArtworkSource::Svg: {
#if FERNWICK_HAVE_QTSVG
        auto svg = std::make_unique<SvgDrawing>(name);
        if (svg->IsValid())
            drawing_ = std::move(svg);
#endif
        break;
    }
    case ArtworkSource::Png: {
        auto png = std::make_unique<PngDrawing>(name);
        if (png->IsValid())
            drawing_ = std::move(png);
        break;
    }
    }
}

// Defined here because Drawing is complete only in this file, and destroying one needs the whole
// type.
cArtwork::~cArtwork() = default;

bool cArtwork::IsValid() const { return drawing_ != nullptr; }

QSize cArtwork::DefaultSize() const { return drawing_ ? drawing_->DefaultSize() : QSize(); }

void cArtwork::Render(QPainter& painter, const QRectF& target) const {
    if (drawing_)
        drawing_->Render(painter, target);
}

QIcon ArtworkIcon(const QString& name, ArtworkSource source) {
    const cArtwork artwork(name, source);
    QIcon icon;
    if (!artwork.IsValid())
        return icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        QPixmap pixmap(size, size);
        // A new pixmap's contents are undefined, so whatever the picture leaves uncovered has to
        // be cleared first.
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        artwork.Render(painter, QRectF(0, 0, size, size));
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

} // namespace fernwick

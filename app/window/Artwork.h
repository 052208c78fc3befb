// Fernwick's pictures (app/art/*.svg), compiled into the program and drawn at
// whatever size and pixel density the screen asks for. They come from one of two
// sources: the SVG files themselves where Qt has its Svg module, else PNG files
// rsvg-convert draws of them at build time at the scales of kArtworkScales. CMake
// picks the window's source and compiles in its files only.
#pragma once

#include <QIcon>
#include <QRectF>
#include <QSize>
#include <QString>

#include <array>
#include <memory>

class QPainter;

namespace fernwick {

enum class ArtworkSource { Svg, Png };

// The scales of the PNG files, in percent of a picture's own size: those Windows
// offers for a screen.
inline constexpr std::array<int, 5> kArtworkScales = {100, 125, 150, 200, 250};

// Whether this build draws from SVG files at all (Qt's Svg module was there).
bool HasSvgArtwork();

// The source the window draws from: the SVG files where the build has them.
ArtworkSource WindowArtworkSource();

// The resource path of the picture `name` (a file name in app/art/ without ".svg").
QString ArtworkPath(const QString& name);

// The resource path of the picture `name` drawn at `percent` (one of
// kArtworkScales) of its own size.
QString ArtworkPngPath(const QString& name, int percent);

// One picture, ready to be drawn from `source`. A picture the source does not
// have is not valid and draws nothing.
class cArtwork {
public:
    explicit cArtwork(const QString& name, ArtworkSource source = WindowArtworkSource());
    ~cArtwork();
    cArtwork(const cArtwork&) = delete;
    cArtwork& operator=(const cArtwork&) = delete;

    bool IsValid() const;
    // The picture's own size, in device-independent pixels; empty where not valid.
    QSize DefaultSize() const;
    // Draws the picture stretched over `target`. From PNG files: the smallest one
    // with the pixels `target` covers on the painter's device, else the largest,
    // smoothly scaled to them.
    void Render(QPainter& painter, const QRectF& target) const;

    class Drawing;

private:
    std::unique_ptr<Drawing> drawing_;
};

// The picture as an icon, drawn for the usual icon sizes (16 to 256 pixels).
QIcon ArtworkIcon(const QString& name, ArtworkSource source = WindowArtworkSource());

} // namespace fernwick

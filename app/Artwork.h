// Fernwick's pictures: SVG files compiled into the program (app/art/), drawn at
// whatever size and pixel density the screen asks for.
#pragma once

#include <QIcon>
#include <QString>

namespace fernwick {

// The resource path of the picture `name` (a file name in app/art/ without ".svg").
QString ArtworkPath(const QString& name);

// The picture as an icon, rendered for the usual icon sizes at 1x and 2x.
QIcon ArtworkIcon(const QString& name);

} // namespace fernwick

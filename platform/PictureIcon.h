#pragma once

#include <QIcon>
#include <QList>
#include <QSize>
#include <QString>

// One of the program's pictures (resources/<folder>/<name>.svg, named "<folder>/<name>") as an
// icon drawn sharp at every size asked for. offeredSizes: the sizes named to those who ask which
// sizes exist (the window system takes a window's icon in exactly these). Drawn from the SVG
// where the toolkit has Svg (platform/qt/SvgPictureIcon.cpp), else from pictures rendered from
// it at build time (platform/win/PngPictureIcon.cpp).
QIcon PictureIcon(const QString &name, const QList<QSize> &offeredSizes = {});

#pragma once

#include <QFont>
#include <QString>

// A font of the given family and character height in pixels. Where the family is not
// installed, or lacks a glyph (Japanese captions), a font that has Japanese glyphs stands in.
QFont UiFont(const QString &family, int pixelHeight, bool bold = false);

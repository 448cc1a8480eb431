#pragma once

#include <QFont>
#include <QString>
#include <QStringList>

// Which fonts Qt draws a text with, and whether every character found a glyph in one of them
// (a missing one is drawn as an empty box).
struct TextCoverage {
    QStringList families;
    int missingGlyphs = 0;
};

TextCoverage CoverageOf(const QString &text, const QFont &font);

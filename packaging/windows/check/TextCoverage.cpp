/*
 * Lays the text out and reads the fonts from its glyph runs, since Qt may substitute other fonts
 * for characters the requested one lacks.
 */
#include "TextCoverage.h"

#include <QGlyphRun>
#include <QRawFont>
#include <QTextLayout>

TextCoverage CoverageOf(const QString &text, const QFont &font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    TextCoverage coverage;
    for (const QGlyphRun &run : layout.glyphRuns()) {
        const QString family = run.rawFont().familyName();
        // Runs can share a family; each is listed once, in order of first use.
        if (!coverage.families.contains(family))
            coverage.families.append(family);
        for (const quint32 glyph : run.glyphIndexes())
            coverage.missingGlyphs += glyph == 0 ? 1 : 0; // glyph 0 is the font's "not defined"
    }
    return coverage;
}

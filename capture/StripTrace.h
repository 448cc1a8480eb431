#pragma once

#include <QImage>

// What a piece of the screen still shows of the strip after the strip was hidden, judged
// against a picture of the strip as it was drawn.
enum class StripTrace {
    // Nothing of the strip: the screen shows what lies beneath it.
    None,
    // Only plain stretches of the strip's background colour match. A desktop of exactly that
    // colour looks the same, so these alone cannot tell whether the strip is still there.
    PlainOnly,
    // Part of the strip's drawing (icons, lines, edges) is still on the screen.
    Visible,
};

// Compares screen with look (same size, Format_RGB32 or ARGB32; the alpha byte is ignored) in
// full-height tiles about as wide as the strip is high, so that a strip left behind on part of
// its width is found too. A tile shows the strip when at least half of the pixels that carry its
// drawing (those unlike the strip's background) are exactly as drawn and at least half of all
// its pixels are; tiles without such pixels count only when nearly all their pixels match.
// Differently sized pictures are compared on their common top-left part.
StripTrace FindStripTrace(const QImage &screen, const QImage &look);

#pragma once

#include <QList>
#include <QRect>
#include <QSize>
#include <optional>

// One output of a Wayland compositor as it describes itself.
struct WaylandOutput {
    // Where the output lies in the layout and how much of it it covers, in layout (logical)
    // units: XWayland's root pixels.
    QRect logical;
    // The output's current mode: its own pixels, before its transform.
    QSize mode;
    // wl_output's transform: 0 normal, 1–3 rotated by 90°, 180°, 270°, 4–7 the same flipped.
    int transform = 0;

    // How many of its own pixels one layout unit is; 0 when the sizes say nothing.
    qreal Scale() const;
};

// The outputs of the compositor at WAYLAND_DISPLAY with their place in the layout; nullopt where
// there is no compositor to ask or it does not tell the places (no xdg-output).
std::optional<QList<WaylandOutput>> ReadWaylandOutputs();

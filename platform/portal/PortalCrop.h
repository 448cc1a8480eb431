#pragma once

#include "platform/wayland/OutputLayout.h"

#include <QImage>
#include <QList>
#include <QRect>
#include <QSize>
#include <optional>

// The screenshot portal gives a picture of the compositor's whole layout, at the layout's largest
// output scale, while the frame knows its place in X11 pixels of XWayland's root window, which
// spans the same layout from the same origin. One factor maps one onto the other.

// How many picture pixels one root pixel is, from the two sizes; nullopt when the sizes do not
// share one factor for width and height (a layout the picture does not cover as the root does).
std::optional<qreal> PortalPictureScale(QSize picture, QSize root);

// The part of picture under rootRect (root pixels), each edge mapped by scale and rounded to the
// nearest picture pixel; what lies outside the picture is white. Format_RGB32.
QImage CropPortalPicture(const QImage &picture, qreal scale, const QRect &rootRect);

// A monitor's picture (a screen cast's frame) and where the monitor lies in the layout, in root
// pixels.
struct MonitorPicture {
    QImage picture;
    QRect place;
};

// The part under rootRect from the pictures of the monitors it touches, each cut at its own
// scale as CropPortalPicture cuts; across monitors the part is laid at the largest of their
// scales, as the screenshot portal lays the whole layout. What no monitor shows is white.
// nullopt when a picture's size does not share one factor with its place, or no monitor is
// touched.
std::optional<QImage> CropMonitorPictures(const QList<MonitorPicture> &monitors,
                                          const QRect &rootRect);

// The scale a part under rootRect is kept at: that of the outputs it lies on, the largest where it
// straddles, and never more than the picture has (pictureScale). pictureScale where no output
// is known there.
qreal CaptureScale(const QRect &rootRect, const QList<WaylandOutput> &outputs, qreal pictureScale);

// The part of picture (scale pictureScale) under rootRect, as CropPortalPicture cuts it, at the
// smaller captureScale: each pixel is the picture's pixel at its centre, so an output the picture
// shows enlarged gives back its own pixels where the enlarging kept them.
QImage CropPortalPictureAt(const QImage &picture, qreal pictureScale, const QRect &rootRect,
                           qreal captureScale);

// The output a screen cast stream shows: the one at the position the portal names (portalPlace,
// whose size is in the output's own pixels or in layout units depending on the portal); an empty
// portalPlace names the only output there is. nullopt where that cannot be told for certain, or
// the output is turned or flipped: its frames are then not the layout's picture of it.
std::optional<WaylandOutput> StreamOutput(const QRect &portalPlace,
                                          const QList<WaylandOutput> &outputs);

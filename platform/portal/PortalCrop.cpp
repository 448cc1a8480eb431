/*
 * Cuts the part of the screen a caller wants out of portal pictures, which may have more pixels
 * than the layout has units. A scale is first derived from a picture's size and the area it
 * covers, and the cut then maps the wanted rectangle by that scale. Several monitors' pictures are
 * cut one by one and painted onto a common canvas. Further functions choose the scale to keep,
 * reduce a cut to it, and match a stream to its output. Doubtful matches give nullopt instead of a
 * guess.
 */
#include "platform/portal/PortalCrop.h"

#include "core/DevicePixels.h"

#include <QPainter>
#include <cmath>
#include <vector>

namespace {

// Pictures are whole pixels: a factor that misses the sizes by more than a pixel's rounding is
// another layout, not another scale.
bool Matches(int pictureSide, int rootSide, qreal scale) {
    // A root of 1000 × 500 with a picture 1500 wide gives 1.5 and expects a height of 750; 750
    // passes, 751 is a full pixel off and fails.
    return std::abs(pictureSide - rootSide * scale) < 1.0;
}

} // namespace

std::optional<qreal> PortalPictureScale(QSize picture, QSize root) {
    if (picture.isEmpty() || root.isEmpty())
        return std::nullopt;
    const qreal scale = qreal(picture.width()) / root.width();
    if (!Matches(picture.height(), root.height(), scale))
        return std::nullopt;
    return scale;
}

QImage CropPortalPicture(const QImage &picture, qreal scale, const QRect &rootRect) {
    const QRect target = ScaledToDevice(rootRect, scale);
    const QRect inside = target.intersected(picture.rect());
    // The plain copy serves the usual case. Otherwise the visible part is painted on white at its
    // offset: a target that starts 10 pixels left of the picture has its content drawn from x =
    // 10.
    if (inside == target)
        return picture.copy(target).convertToFormat(QImage::Format_RGB32);
    QImage cropped(target.size(), QImage::Format_RGB32);
    cropped.fill(Qt::white);
    if (!inside.isEmpty()) {
        QPainter painter(&cropped);
        // Source mode replaces the white instead of blending with it, so pixels with alpha keep
        // their own colour values.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(inside.topLeft() - target.topLeft(), picture, inside);
    }
    return cropped;
}

std::optional<QImage> CropMonitorPictures(const QList<MonitorPicture> &monitors,
                                          const QRect &rootRect) {
    struct Piece {
        const MonitorPicture *monitor;
        qreal scale;
    };
    QList<Piece> pieces;
    qreal largest = 0;
    for (const MonitorPicture &monitor : monitors) {
        if (!monitor.place.intersects(rootRect))
            continue;
        const auto scale = PortalPictureScale(monitor.picture.size(), monitor.place.size());
        // One touched monitor that does not fit spoils the whole result; leaving it out would pass
        // white off as screen content. Monitors outside rootRect are not checked.
        if (!scale)
            return std::nullopt;
        pieces.append({&monitor, *scale});
        largest = std::max(largest, *scale);
    }
    if (pieces.isEmpty())
        return std::nullopt;
    // One monitor: exactly the screenshot's cut, at that monitor's scale.
    if (pieces.size() == 1)
        return CropPortalPicture(pieces[0].monitor->picture, pieces[0].scale,
                                 rootRect.translated(-pieces[0].monitor->place.topLeft()));
    QImage whole(ScaledToDevice(rootRect.width(), largest),
                 ScaledToDevice(rootRect.height(), largest), QImage::Format_RGB32);
    whole.fill(Qt::white);
    QPainter painter(&whole);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    for (const Piece &piece : pieces) {
        const QRect place = piece.monitor->place;
        const QRect part = rootRect.intersected(place);
        const QImage cut = CropPortalPicture(piece.monitor->picture, piece.scale,
                                             part.translated(-place.topLeft()));
        const QPoint from = part.topLeft() - rootRect.topLeft();
        // Pieces of a lower scale are stretched to the common one: beside a monitor at scale 2, a
        // 100 pixel wide cut at scale 1 fills 200 pixels.
        const QRect target = ScaledToDevice(QRect(from, part.size()), largest);
        painter.drawImage(target, cut);
    }
    return whole;
}

qreal CaptureScale(const QRect &rootRect, const QList<WaylandOutput> &outputs, qreal pictureScale) {
    qreal largest = 0;
    for (const WaylandOutput &output : outputs) {
        if (output.logical.intersects(rootRect))
            largest = std::max(largest, output.Scale());
    }
    // Zero means that no output was touched. With outputs at 1 and 1.5 under the part and a
    // picture at 2, the result is 1.5.
    return largest > 0 ? std::min(largest, pictureScale) : pictureScale;
}

QImage CropPortalPictureAt(const QImage &picture, qreal pictureScale, const QRect &rootRect,
                           qreal captureScale) {
    const QImage cut = CropPortalPicture(picture, pictureScale, rootRect);
    if (captureScale >= pictureScale)
        return cut;
    // The size is the distance between the scaled edges, not the scaled width, so neighbouring
    // parts meet without gap or overlap. At scale 1.2, left 2 and width 1 have edges at 2.4 and
    // 3.6, rounded to 2 and 4: two pixels, where the width alone would give one.
    const QSize size(ScaledToDevice(rootRect.left() + rootRect.width(), captureScale) -
                         ScaledToDevice(rootRect.left(), captureScale),
                     ScaledToDevice(rootRect.top() + rootRect.height(), captureScale) -
                         ScaledToDevice(rootRect.top(), captureScale));
    QImage smaller(size, QImage::Format_RGB32);
    if (smaller.isNull() || cut.isNull())
        return smaller;
    // The source column is the same for every row, so it is worked out once. Reducing 4 columns to
    // 2 picks columns 1 and 3; the upper bound keeps a rounded result inside the cut.
    std::vector<int> columns(size_t(size.width()));
    for (int x = 0; x < size.width(); ++x)
        columns[size_t(x)] = std::min(cut.width() - 1, int((x + 0.5) * cut.width() / size.width()));
    for (int y = 0; y < size.height(); ++y) {
        const int from = std::min(cut.height() - 1, int((y + 0.5) * cut.height() / size.height()));
        // Reading both rows as QRgb relies on CropPortalPicture giving Format_RGB32, as smaller
        // has.
        const auto *source = reinterpret_cast<const QRgb *>(cut.constScanLine(from));
        auto *target = reinterpret_cast<QRgb *>(smaller.scanLine(y));
        for (int x = 0; x < size.width(); ++x)
            target[x] = source[columns[size_t(x)]];
    }
    return smaller;
}

std::optional<WaylandOutput> StreamOutput(const QRect &portalPlace,
                                          const QList<WaylandOutput> &outputs) {
    const WaylandOutput *found = nullptr;
    for (const WaylandOutput &output : outputs) {
        // Position alone is not enough: the size must also equal the output's mode or its logical
        // size. An output of 3840 × 2160 at scale 2 may thus be named with that size or with 1920
        // × 1080. Without a place, a sole output is the only certain answer.
        const bool named = portalPlace.isEmpty()
                               ? outputs.size() == 1
                               : output.logical.topLeft() == portalPlace.topLeft() &&
                                     (portalPlace.size() == output.mode ||
                                      portalPlace.size() == output.logical.size());
        if (!named)
            continue;
        // Two outputs at one place (a mirror) leave the stream's one unknown.
        if (found)
            return std::nullopt;
        found = &output;
    }
    // A turned output's frames are its unturned buffer: laid on the layout as they are they would
    // show another part of the screen, turned.
    if (!found || found->transform != 0)
        return std::nullopt;
    return *found;
}

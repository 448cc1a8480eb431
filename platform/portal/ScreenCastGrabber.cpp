#include "platform/portal/ScreenCastGrabber.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/pipewire/PipeWireFrames.h"
#include "platform/portal/PortalCrop.h"
#include "platform/portal/PortalScreenCast.h"

#include <QRegion>

namespace {

// How long a grab waits for a frame made after it was asked for. A compositor sends frames only
// when the screen changes, so on a still screen the whole wait passes and the newest frame is
// taken; a change just before the grab (the frame's own strip hidden, a new slide) is on its
// way through the compositor and PipeWire for a frame or two.
constexpr std::chrono::milliseconds kFreshFrameWait{100};

QList<quint32> Nodes(const QList<PortalScreenCast::Stream> &streams) {
    QList<quint32> nodes;
    for (const auto &stream : streams)
        nodes.append(stream.node);
    return nodes;
}

} // namespace

ScreenCastGrabber::ScreenCastGrabber(std::unique_ptr<PortalScreenCast> session)
    : session_(std::move(session)),
      frames_(std::make_unique<PipeWireFrames>(session_->TakePipeWireRemote(),
                                               Nodes(session_->Streams()))) {}

ScreenCastGrabber::~ScreenCastGrabber() = default;

QString ScreenCastGrabber::RestoreToken() const {
    return session_->RestoreToken();
}

bool ScreenCastGrabber::EveryStreamHasFramed() const {
    for (int i = 0; i < session_->Streams().size(); ++i)
        if (frames_->Serial(i) == 0)
            return false;
    return true;
}

std::optional<QImage> ScreenCastGrabber::Grab(const QRect &rootRect, QSize rootSize) {
    const QList<PortalScreenCast::Stream> &streams = session_->Streams();
    // Where each monitor lies in the layout, from the compositor's own description: portals give
    // a stream's size in their own units (the output's pixels for wlroots), which says nothing of
    // its scale. A monitor whose place cannot be told is left to a screenshot, which is right.
    const auto outputs = ReadWaylandOutputs();
    if (!outputs)
        return std::nullopt;
    QList<std::optional<WaylandOutput>> shown;
    for (const auto &stream : streams)
        shown.append(StreamOutput(stream.place, *outputs));
    QRegion uncovered = QRegion(rootRect.intersected(QRect(QPoint(), rootSize)));
    QList<int> needed;
    for (int i = 0; i < shown.size(); ++i) {
        if (shown[i] && shown[i]->logical.intersects(rootRect)) {
            // The root starts where the layout's origin is; a monitor left of or above it would
            // put the frame's rectangle in the wrong place (the screenshot says so with its box).
            if (shown[i]->logical.left() < 0 || shown[i]->logical.top() < 0)
                return std::nullopt;
            needed.append(i);
            uncovered -= shown[i]->logical;
        }
    }
    if (!uncovered.isEmpty() || needed.isEmpty())
        return std::nullopt;

    QList<std::uint64_t> before;
    for (int i : needed)
        before.append(frames_->Serial(i));
    const QDeadlineTimer fresh(kFreshFrameWait);
    QList<MonitorPicture> monitors;
    for (qsizetype n = 0; n < needed.size(); ++n) {
        const int i = needed[n];
        auto frame = frames_->FrameAfter(i, before[n], fresh);
        if (!frame)
            frame = frames_->FrameAfter(i, 0, QDeadlineTimer(0));
        const QString failure = frames_->Failure();
        if (!failure.isEmpty())
            throw EPlatformError(UserTexts::ScreenCastFailed(failure));
        // A compositor starts a stream with the next change of the screen: until then the
        // screen is still, and a screenshot shows it. A frame of another size than the output's
        // mode was made before the output changed.
        if (!frame || frame->size() != shown[i]->mode)
            return std::nullopt;
        monitors.append({*std::move(frame), shown[i]->logical});
    }
    return CropMonitorPictures(monitors, rootRect);
}

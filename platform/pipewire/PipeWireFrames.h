#pragma once

#include <QDeadlineTimer>
#include <QImage>
#include <QList>
#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

// The pictures of one or more PipeWire video streams on a remote someone else opened for us (the
// screen cast portal's): each stream keeps only its newest frame. The streams run on a thread of
// their own; a frame is copied out of PipeWire's buffer as it arrives (the buffer goes back to the
// producer at once) and handed over under a mutex. Frames come in shared memory as BGRx, BGRA,
// RGBx or RGBA, cropped where the producer says so; they are kept as Format_RGB32.
class PipeWireFrames {
public:
    // Takes fd, the remote, and closes it in every case. Raises EPlatformError when no stream
    // can be made on it.
    PipeWireFrames(int fd, const QList<quint32> &nodes);
    ~PipeWireFrames();
    PipeWireFrames(const PipeWireFrames &) = delete;
    PipeWireFrames &operator=(const PipeWireFrames &) = delete;

    // How many frames stream has had so far.
    std::uint64_t Serial(int stream) const;
    // The newest frame of stream once it has had more than after frames, waiting until until;
    // nullopt when none came in time or the streams have failed.
    std::optional<QImage> FrameAfter(int stream, std::uint64_t after, QDeadlineTimer until) const;
    // Why the streams stopped (the remote went away, a stream failed); empty while they run.
    QString Failure() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

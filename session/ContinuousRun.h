#pragma once

#include "capture/RunRecord.h"
#include "capture/SettleRule.h"

#include <QDateTime>
#include <QImage>
#include <QRect>
#include <QString>

class Clock;
class SimilarityMask;
struct FrameSettings;
struct SlideSettings;

// What became of a capture.
enum class CaptureOutcome { Saved, NotSaved, NoFolder };

// The pictures of a continuous run: each through the near-duplicate test against the last kept
// one (ignored regions left out), the settle rule that lets a changed screen come to rest before
// it is kept, and the run's record beside the pictures.
class ContinuousRun {
public:
    // clock and both settings outlive the run; they are read at each picture.
    ContinuousRun(Clock &clock, const FrameSettings &settings, const SlideSettings &slides);

    // A new run: an empty reference, a fresh settle rule, a new record.
    void Start();
    // A picture of a tick: dropped as a near-duplicate, left to settle, or kept and written into
    // folder. mask leaves the ignored regions out of the comparison.
    CaptureOutcome Keep(const QImage &picture, const SimilarityMask &mask, const QRect &area,
                        const QString &folder);
    // At the end of a run: the picture that was still waiting to settle is kept. NoFolder when
    // its folder cannot be made.
    CaptureOutcome KeepWaiting();
    // After a failed tick: the folder or the disk has failed, so what still waits is not written
    // there again.
    void Abandon();
    // A slide was kept without waiting because part of the screen never stops changing.
    bool NeverSettles() const { return settle_.NeverSettles(); }

    // What the next picture is compared with: the last one kept (a single capture outside a run
    // sets it too). Empty at start and at every run's start.
    QImage PrevImage;

private:
    CaptureOutcome WriteKept(const QImage &picture, const QDateTime &captured, int similarity,
                             const QRect &area, const QString &folder);

    Clock &clock_;
    const FrameSettings &settings_;
    const SlideSettings &slides_;
    // The changed picture that waits to settle, with what its record needs.
    struct WaitingPicture {
        QImage picture;
        QDateTime captured;
        QRect area;
        int similarity = 0;
        QString folder;
    } waiting_;
    SettleRule settle_{0};
    RunRecord runRecord_;
};

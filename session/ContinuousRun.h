#pragma once

#include "capture/RunRecord.h"
#include "capture/SettleRule.h"
#include "platform/Services.h"
#include "platform/controls/Timer.h"

#include <QDateTime>
#include <QImage>
#include <QObject>
#include <QRect>
#include <QString>
#include <QStringList>
#include <chrono>

class CaptureSession;
class RunView;
class SimilarityMask;
struct CommandReply;
struct FrameSettings;
struct SlideSettings;

// What became of a capture.
enum class CaptureOutcome { Saved, NotSaved, NoFolder };

// The continuous run: started and stopped by the series buttons (or a command), a picture at
// every tick of its timer until the run time is up, into the run's own folder where runs get
// one. Each picture goes through the near-duplicate test against the last kept one (ignored
// regions left out) and the settle rule that lets a changed screen come to rest before it is
// kept; the run's record is written beside the pictures. What the run shows goes through view.
class ContinuousRun : public QObject {
    Q_OBJECT
public:
    // Everything given outlives the run; both settings are read at each start and tick. The run
    // grabs through session, which compares through the run: neither uses the other while made.
    ContinuousRun(Services services, RunView &view, CaptureSession &session,
                  const FrameSettings &settings, const SlideSettings &slides);

    // A run is on: from its start until it is stopped, its time is up or a tick fails.
    bool Running() const { return running_; }
    // Starts a run, or stops the one going on (the series buttons).
    void Toggle();
    void SetRunning(bool running);
    // Starts a run for the command line, which hears at once when the run's folder cannot be
    // written; a box a press would show comes after the reply.
    CommandReply RemoteStart();
    // The interval setting has changed: the timer takes it at once; an unchanged interval leaves
    // its count alone.
    void ApplyInterval();
    // Ends everything that would run by itself from now on: no tick comes any more, and a
    // grabber that streams the screen for the run stops. The run is not ended otherwise.
    void StopForShutdown();

    // The dated subfolder of the latest run that started with subfolders on; set only at such a
    // start, never cleared.
    QString SubFolder() const { return subFolder_; }
    // Where a run's pictures are, in the order they are looked for (by the open-folder button and
    // for the announced end): its subfolder, then the continuous-capture folder.
    QStringList Folders() const;
    // The folder the current or last run saved into: its subfolder once that exists, else the
    // continuous-capture folder.
    QString LastFolder() const;
    // The timer whose ticks take the pictures.
    TTimer &TickTimer() { return timer_; }

    // A picture of a tick: dropped as a near-duplicate, left to settle, or kept and written into
    // folder. mask leaves the ignored regions out of the comparison.
    CaptureOutcome Keep(const QImage &picture, const SimilarityMask &mask, const QRect &area,
                        const QString &folder);

    // What the next picture is compared with: the last one kept (a single capture outside a run
    // sets it too). Empty at start and at every run's start.
    QImage PrevImage;

signals:
    // A run has ended, stopped or with its time up; folder holds its pictures (empty when there
    // is none). A run ended by a failure is not announced: its box says what happened.
    void Ended(const QString &folder);

private:
    enum class End { Stopped, TimeUp, Failed };

    void Start();
    void Stop(End how);
    void Tick();
    // Where the next picture goes: the run's subfolder, or the continuous-capture folder.
    QString Target() const;

    // The pictures' part of a start: an empty reference, a fresh settle rule, a new record.
    void StartPictures();
    CaptureOutcome WriteKept(const QImage &picture, const QDateTime &captured, int similarity,
                             const QRect &area, const QString &folder);
    // At the end of a run: the picture that was still waiting to settle is kept. NoFolder when
    // its folder cannot be made.
    CaptureOutcome KeepWaiting();
    // After a failed tick: the folder or the disk has failed, so what still waits is not written
    // there again.
    void Abandon();

    Services services_;
    RunView &view_;
    CaptureSession &session_;
    const FrameSettings &settings_;
    const SlideSettings &slides_;

    TTimer timer_;
    bool running_ = false;
    // True while a tick runs, including any message box it opened: ticks that fall due then are
    // skipped, so boxes never pile up.
    bool tickRunning_ = false;
    // The run's length is measured on the steady clock, so that setting the clock neither ends
    // nor lengthens it.
    std::chrono::milliseconds startSteady_{};
    QString subFolder_;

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

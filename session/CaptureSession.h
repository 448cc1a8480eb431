#pragma once

#include "platform/Services.h"
#include "session/CaptureFrame.h"
#include "session/Command.h"
#include "session/ContinuousRun.h"

#include <QObject>
#include <QString>
#include <exception>
#include <functional>
#include <optional>

struct FrameSettings;

// The text the standard error box shows for an error (as RunHandler words it).
QString ErrorText(const std::exception_ptr &error);

// Grabbing, comparing and writing through the frame: the single capture, one entry for the
// toolbar's button, the compact toolbar, a hotkey, the tray and the command line, and the grab
// of each tick of a continuous run. Where the screen must be awaited (a Wayland session's portal)
// the program goes on meanwhile and the capture ends when the picture comes.
class CaptureSession : public QObject {
    Q_OBJECT
public:
    // A capture's end: what became of it, the file written, or the error it raised.
    struct Result {
        CaptureOutcome outcome = CaptureOutcome::NotSaved;
        QString path;
        std::exception_ptr error;
    };

    // Everything given outlives the session.
    CaptureSession(Services services, CaptureFrame &frame, const FrameSettings &settings,
                   ContinuousRun &run);

    // A single capture as a press makes it: errors and an unusable folder end in a box.
    void SingleCapture();
    // A single capture for the command line: the saved file's absolute path, or why nothing was
    // saved; a box a press would show is shown after the reply.
    CommandReply RemoteCapture();

    // Copies the screen under the client area (with or without the strip) and writes it into
    // folder, named after the capture time. False when dropped as a near-duplicate or when the
    // folder cannot be made; a write error is raised.
    bool CaptureAndSave(bool checkSimilar, bool includeStrip, const QString &folder);
    // The capture for the user interface: done is called once it is saved, at once where the
    // screen needs no waiting. False, and nothing done, while another capture awaits the screen.
    bool CaptureThen(bool checkSimilar, bool includeStrip, const QString &folder,
                     std::function<void(const Result &)> done);
    void ShowSaveFailedMessage();

    // The folder of the last single capture when captures get a folder of their day.
    QString SingleCaptureDir;

signals:
    // A single capture has saved a picture into folder.
    void SingleCaptureSaved(const QString &folder);

private:
    CaptureOutcome CaptureInto(bool checkSimilar, bool includeStrip, const QString &folder,
                               QString *savedPath = nullptr);
    CaptureOutcome FinishCapture(const CaptureFrame::PreparedGrab &prepared, bool checkSimilar,
                                 bool includeStrip, const QString &folder, QString *savedPath);
    // The single capture's work through CaptureThen; false while a capture waits.
    bool SingleCaptureThen(std::function<void(const Result &)> done);
    // Where a single capture made now goes (the day's folder, where captures get one).
    QString SingleCaptureTarget();
    CommandReply RemoteCaptureReply(const Result &result);

    Services services_;
    CaptureFrame &frame_;
    const FrameSettings &settings_;
    ContinuousRun &run_;
    // A capture awaits the screen.
    bool captureWaiting_ = false;
};

// Single capture: one picture per press, acknowledged on the button for 200 ms.
#include "forms/Unit1.h"

#include "capture/TimeStamp.h"
#include "core/UserTexts.h"
#include "forms/Unit4.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/Shell.h"
#include "platform/controls/Timer.h"
#include "settings/PathHelpers.h"

// A failed capture hands its error over in the result instead of throwing it, so it is rethrown
// inside Handle to reach the error box. NotSaved passes without a message.
void TForm1::ToolButton1Click(QObject *) {
    SingleCaptureThen([this](const CaptureResult &result) {
        Handle([this, &result] {
            if (result.error)
                std::rethrow_exception(result.error);
            if (result.outcome == CaptureOutcome::NoFolder)
                ShowSaveFailedMessage();
        });
    });
}

QString TForm1::SingleCaptureTarget() {
    if (!SaveSingleCaptureToSubDir)
        return SaveDir_SnglCapture;
    // Named after the day of each press, so captures after midnight go to the new day.
    // No folder set gives no dated folder either, never one at the root.
    SingleCaptureDir = DatedFolder(SaveDir_SnglCapture, DayFolderName(services_.clock.Now()));
    return SingleCaptureDir;
}

// The result tells whether a capture was started; RemoteCapture relies on it to refuse a second
// one. The target is fixed here and copied into the callback, so a picture finished after midnight
// is still reported with the folder it was meant for.
bool TForm1::SingleCaptureThen(std::function<void(const CaptureResult &)> done) {
    const QString target = SingleCaptureTarget();
    return CaptureThen(false, IncldCntrlArea_SnglCapture, target,
                       [this, target, done = std::move(done)](const CaptureResult &result) {
                           // The button is acknowledged before done runs, so an error box opened
                           // by the caller cannot delay it.
                           if (!result.error && result.outcome == CaptureOutcome::Saved)
                               AcknowledgeSingleCapture(target);
                           done(result);
                       });
}

void TForm1::AcknowledgeSingleCapture(const QString &folder) {
    ToolButton1->setImageIndex(1);
    if (Form4)
        Form4->ToolButton1->setImageIndex(1);
    // Timer2Timer puts the normal image back on both buttons at the next tick.
    Timer2->SetEnabled(true);
    emit SingleCaptureSaved(folder);
}

// The dated folder comes first; it is empty until a capture has set it, and then the base folder
// is tried.
void TForm1::ToolButton3Click(QObject *) {
    OpenFirstExistingFolder({SingleCaptureDir, SaveDir_SnglCapture});
}

void TForm1::Timer2Timer(QObject *) {
    ToolButton1->setImageIndex(0);
    if (Form4)
        Form4->ToolButton1->setImageIndex(0);
    // Switching itself off makes the timer fire once per acknowledgement.
    Timer2->SetEnabled(false);
}

// The list order is the priority; an empty result means that none of the folders exists.
QString TForm1::FirstExistingFolder(const QStringList &folders) {
    for (const QString &folder : folders)
        if (DirectoryExists(folder))
            return folder;
    return {};
}

void TForm1::OpenFirstExistingFolder(const QStringList &folders) {
    if (const QString folder = FirstExistingFolder(folders); !folder.isEmpty())
        services_.shell.OpenFolder(folder);
    else
        services_.messages.ShowMessage(UserTexts::NoSaveFolder());
}

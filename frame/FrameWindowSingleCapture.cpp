// Single capture: one picture per press, acknowledged on the button for 200 ms.
#include "frame/FrameWindow.h"

#include "capture/TimeStamp.h"
#include "core/UserTexts.h"
#include "frame/CompactToolbar.h"
#include "platform/Clock.h"
#include "platform/MessageService.h"
#include "platform/Shell.h"
#include "platform/controls/Timer.h"
#include "settings/PathHelpers.h"

// A press is handed to the session, while the saved picture is acknowledged by image 1 on both
// toolbars until image 0 returns.
void FrameWindow::SingleCaptureClicked(QObject *) {
    session_.SingleCapture();
}

void FrameWindow::AcknowledgeSingleCapture(const QString &folder) {
    singleCaptureButton->setImageIndex(1);
    // The compact toolbar may not exist, so it is tested before each use.
    if (compact_)
        compact_->singleCaptureButton->setImageIndex(1);
    AcknowledgeTimer->SetEnabled(true);
    emit SingleCaptureSaved(folder);
}

void FrameWindow::OpenSingleFolderClicked(QObject *) {
    // The session's own folder is listed ahead of the configured one.
    OpenFirstExistingFolder({session_.SingleCaptureDir, SaveDir_SnglCapture});
}

void FrameWindow::EndCaptureAcknowledgement(QObject *) {
    singleCaptureButton->setImageIndex(0);
    if (compact_)
        compact_->singleCaptureButton->setImageIndex(0);
    // Switched off here, so each acknowledgement resets the image once instead of repeatedly.
    AcknowledgeTimer->SetEnabled(false);
}

void FrameWindow::OpenFirstExistingFolder(const QStringList &folders) {
    // An empty result means no listed folder exists, which brings a message.
    if (const QString folder = FirstExistingFolder(folders); !folder.isEmpty())
        services_.shell.OpenFolder(folder);
    else
        services_.messages.ShowMessage(UserTexts::NoSaveFolder());
}

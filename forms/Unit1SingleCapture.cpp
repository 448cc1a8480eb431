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

void TForm1::ToolButton1Click(QObject *) {
    QString target = SaveDir_SnglCapture;
    if (SaveSingleCaptureToSubDir) {
        // Named after the day of each press, so captures after midnight go to the new day.
        // No folder set gives no dated folder either, never one at the root.
        SingleCaptureDir = DatedFolder(SaveDir_SnglCapture, DayFolderName(services_.clock.Now()));
        target = SingleCaptureDir;
    }
    if (!CaptureAndSave(false, IncldCntrlArea_SnglCapture, target))
        return;
    ToolButton1->setImageIndex(1);
    if (Form4)
        Form4->ToolButton1->setImageIndex(1);
    Timer2->SetEnabled(true);
}

void TForm1::ToolButton3Click(QObject *) {
    OpenFirstExistingFolder({SingleCaptureDir, SaveDir_SnglCapture});
}

void TForm1::Timer2Timer(QObject *) {
    ToolButton1->setImageIndex(0);
    if (Form4)
        Form4->ToolButton1->setImageIndex(0);
    Timer2->SetEnabled(false);
}

void TForm1::OpenFirstExistingFolder(const QStringList &folders) {
    for (const QString &folder : folders) {
        if (DirectoryExists(folder)) {
            services_.shell.OpenFolder(folder);
            return;
        }
    }
    services_.messages.ShowMessage(UserTexts::NoSaveFolder());
}

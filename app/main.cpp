#include "app/ExtraCommands.h"
#include "app/PdfCommand.h"
#include "control/CommandLine.h"
#include "control/CommandLineMain.h"
#include "control/ControlChannel.h"
#include "control/DesktopControl.h"
#include "core/AppTitle.h"
#include "core/AppVersion.h"
#include "core/Logging.h"
#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "dialogs/SettingsDialog.h"
#include "dialogs/VersionDialog.h"
#include "frame/CompactToolbar.h"
#include "frame/FrameWindow.h"
#include "frontend/ProgramEntry.h"
#include "platform/DisplayCheck.h"
#include "platform/PlatformServices.h"
#include "platform/SessionBus.h"
#include "platform/TerminationSignals.h"
#include "platform/controls/Application.h"
#include "platform/controls/HandlerGuard.h"
#include "platform/qt/AbruptExit.h"
#include "platform/qt/PictureDecoder.h"
#include "platform/qt/WaylandSession.h"
#include "settings/SettingsPlace.h"

#include <QSessionManager>

namespace {

// Writes the settings held in memory where no box can be shown: a failure is only reported on
// the standard error stream, and the file is tried again when the program ends.
void SaveSettingsQuietly() {
    if (!Form1)
        return;
    try {
        Form1->SaveSettings();
    } catch (const EPlatformError &error) {
        qCWarning(lcSettings).noquote() << error.Message();
    }
}

} // namespace

int TessoraMain(int argc, char *argv[]) {
    InstallPictureAllocationLimit();
    // A command that needs no window runs before anything looks for a display.
    if (const std::optional<int> status = RunPdfCommandIfAsked(argc, argv))
        return *status;
    // --help, --version and refused arguments end here, before the toolkit starts.
    if (const std::optional<int> status = RunCommandLineIfAsked(argc, argv))
        return *status;
    const QByteArray display = ParseCommandLine(argc, argv).display;
    UseX11PlatformInWaylandSession();
    // Without a display the toolkit would abort; say why and end plainly instead.
    if (const QString problem = DisplayProblem(argc, argv); !problem.isEmpty()) {
        qCWarning(lcApp).noquote() << problem;
        return 1;
    }
    KeepSessionBusFromAutolaunching();
    // The services outlive the application object, whose windows use them until destroyed.
    PlatformServices platform;
    TApplication application(argc, argv);
    Application = &application;
    RunHandler(platform.Messages(), [&] {
        // A session or a terminal asking the program to end gets the exit button's ending; a
        // request that comes during start-up is answered once the loop runs.
        const auto endRequests = WatchTerminationSignals([] { Application->Terminate(); });
        // At logout the session manager may end the process without another word.
        QObject::connect(qGuiApp, &QGuiApplication::commitDataRequest,
                         [](QSessionManager &) { SaveSettingsQuietly(); });
        const SettingsPlace place =
            ChooseSettingsPlace(QApplication::applicationFilePath(), CurrentUserFolders());
        MakeSettingsFolder(place);
        Services services = platform.Get(place.settingsFile, place.captureRoot);
        Application->Initialize(platform.Messages());
        Application->SetTitle(kAppTitle);
        QApplication::setApplicationVersion(kAppVersion);
        QGuiApplication::setDesktopFileName(kDesktopId);
        Application->CreateForm(Form1, services);
        VersionDialog *versionDialog = nullptr;
        SettingsDialog *settingsDialog = nullptr;
        Application->CreateForm(versionDialog, Form1);
        Application->CreateForm(settingsDialog, Form1, services.folderBrowser, services.messages,
                                *versionDialog, *Form1,
                                [](const FrameSettings &edited) { Form1->ApplySettings(edited); });
        Form1->ShowsSettingsIn(*settingsDialog);
        Application->CreateForm(Form4, Form1);
        NoticeWaylandSessionOnceRunning(platform.Messages());
        // Outlives the windows: a --quit is answered once the settings are written.
        ControlChannel controlChannel(
            display,
            [](Command command) {
                return Form1 ? Form1->Perform(command)
                             : CommandReply::Failed(UserTexts::ProgramEnding());
            },
            [&platform](const QString &text) { platform.Messages().ShowMessage(text); });
        {
            // Hotkeys, tray icon and notifications; they reach the frame, so they go first.
            DesktopControl desktopControl(*Form1, versionDialog, place.settingsFile,
                                          platform.Messages(), platform.CreateHotkeys(),
                                          platform.CreateNotifications());
            // A second copy gets the keys, as it gets the command line, when the first ends.
            desktopControl.SetAnotherCopyRuns(controlChannel.AnotherCopyListens());
            QObject::connect(&controlChannel, &ControlChannel::TookOver, &desktopControl,
                             &DesktopControl::TakeOverHotkeys);
            OfferExtraCommands(*Form1, desktopControl);
            // A broken connection to the X server ends the process from inside the loop; the
            // settings in memory are written on the way out.
            const AbruptExitAction saveOnAbruptExit(SaveSettingsQuietly);
            Application->Run();
        }
        Application->DestroyForms();
    });
    Application = nullptr;
    return 0;
}

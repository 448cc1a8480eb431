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
void SaveSettingsQuietly(FrameWindow *frame) {
    if (!frame)
        return;
    try {
        frame->SaveSettings();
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
    // The frame while it can be reached: cleared before it is destroyed, so that nothing run
    // meanwhile (a box's own event loop) reaches it.
    FrameWindow *liveFrame = nullptr;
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
                         [&liveFrame](QSessionManager &) { SaveSettingsQuietly(liveFrame); });
        const SettingsPlace place =
            ChooseSettingsPlace(QApplication::applicationFilePath(), CurrentUserFolders());
        MakeSettingsFolder(place);
        Services services = platform.Get(place.settingsFile, place.captureRoot);
        Application->Initialize(platform.Messages());
        Application->SetTitle(kAppTitle);
        QApplication::setApplicationVersion(kAppVersion);
        QGuiApplication::setDesktopFileName(kDesktopId);
        // The windows, each given what it works with; the dialogs belong to the frame.
        auto frame = std::make_unique<FrameWindow>(services);
        liveFrame = frame.get();
        const struct ForgetFrame {
            FrameWindow *&live;
            ~ForgetFrame() {
                live = nullptr;
                Application->SetMainForm(nullptr);
            }
        } forgetFrame{liveFrame};
        Application->SetMainForm(frame.get());
        auto versionDialog = std::make_unique<VersionDialog>(frame.get());
        auto settingsDialog = std::make_unique<SettingsDialog>(
            frame.get(), services.folderBrowser, services.messages, *versionDialog, *frame,
            [&frame = *frame](const FrameSettings &edited) { frame.ApplySettings(edited); });
        frame->ShowsSettingsIn(*settingsDialog);
        NoticeWaylandSessionOnceRunning(platform.Messages());
        // Outlives the windows: a --quit is answered once the settings are written.
        ControlChannel controlChannel(
            display,
            [&liveFrame](Command command) {
                return liveFrame ? liveFrame->Perform(command)
                                 : CommandReply::Failed(UserTexts::ProgramEnding());
            },
            [&platform](const QString &text) { platform.Messages().ShowMessage(text); });
        {
            // Hotkeys, tray icon and notifications; they reach the frame, so they go first.
            DesktopControl desktopControl(*frame, versionDialog.get(), place.settingsFile,
                                          platform.Messages(), platform.CreateHotkeys(),
                                          platform.CreateNotifications());
            // A second copy gets the keys, as it gets the command line, when the first ends.
            desktopControl.SetAnotherCopyRuns(controlChannel.AnotherCopyListens());
            QObject::connect(&controlChannel, &ControlChannel::TookOver, &desktopControl,
                             &DesktopControl::TakeOverHotkeys);
            OfferExtraCommands(*frame, desktopControl);
            // A broken connection to the X server ends the process from inside the loop; the
            // settings in memory are written on the way out.
            const AbruptExitAction saveOnAbruptExit(
                [&liveFrame] { SaveSettingsQuietly(liveFrame); });
            Application->Run();
        }
        // Newest first, the frame last, while the control channel still answers.
        settingsDialog.reset();
        versionDialog.reset();
        liveFrame = nullptr;
        Application->SetMainForm(nullptr);
        frame.reset();
    });
    Application = nullptr;
    return 0;
}

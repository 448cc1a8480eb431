#include "control/DesktopControl.h"

#include "control/HotkeyCheck.h"
#include "control/HotkeyDialog.h"
#include "core/Logging.h"
#include "core/UserTexts.h"
#include "frame/FrameWindow.h"
#include "platform/MessageService.h"
#include "platform/Notifications.h"
#include "settings/IniFile.h"

#include <QApplication>
#include <QStringList>
#include <QTimer>
#include <chrono>

namespace {
// How long an ended copy's keys may take to be let go.
constexpr std::chrono::milliseconds kOtherCopyGoneAfter{1500};
} // namespace

DesktopControl::DesktopControl(FrameWindow &form, QDialog *versionDialog, QString settingsFile,
                               MessageService &messages, std::unique_ptr<GlobalHotkeys> hotkeys,
                               std::unique_ptr<Notifications> notifications)
    : form_(form), settingsFile_(std::move(settingsFile)), messages_(messages),
      settings_(ReadControlSettings(TIniFile(settingsFile_))),
      hotkeyDialog_(UserTexts::TrayHotkeys()), hotkeys_(std::move(hotkeys)),
      notifications_(std::move(notifications)), tray_(form_, &hotkeyDialog_, versionDialog) {
    connect(&hotkeyDialog_, &QAction::triggered, this, &DesktopControl::EditSettings);
    connect(hotkeys_.get(), &GlobalHotkeys::Activated, this, &DesktopControl::Act);
    connect(&form_, &FrameWindow::SingleCaptureSaved, this,
            [this](const QString &folder) { Announce(UserTexts::NotificationSaved(), folder); });
    connect(&form_.Run(), &ContinuousRun::Ended, this,
            [this](const QString &folder) { Announce(UserTexts::SeriesFinished(), folder); });
    // The message waits for the loop, so that it comes up over the frame.
    QTimer::singleShot(0, this, [this] { TakeHotkeys(true); });
}

DesktopControl::~DesktopControl() = default;

void DesktopControl::AddTrayActions(const QList<QAction *> &actions) {
    tray_.AddActions(actions);
}

void DesktopControl::Act(HotkeyAction action) {
    // An open box holds the toolbar as well; a capture now would also picture the box.
    if (QApplication::activeModalWidget())
        return;
    switch (action) {
    case HotkeyAction::SingleCapture:
        form_.Handle([this] { form_.SingleCaptureClicked(nullptr); });
        break;
    case HotkeyAction::SeriesCapture:
        form_.Handle([this] { form_.SeriesCaptureClicked(nullptr); });
        break;
    case HotkeyAction::ClipboardCapture:
        form_.Handle([this] { form_.ClipboardCaptureClicked(nullptr); });
        break;
    }
}

bool DesktopControl::TakeHotkeys(bool report) {
    // The settings file may hold what the dialog refuses; such a key is not taken.
    std::vector<HotkeyProblem> problems = CheckHotkeys(settings_.hotkeys);
    HotkeyKeys usable = settings_.hotkeys;
    for (const HotkeyProblem &problem : problems)
        KeyOf(usable, problem.action) = QKeySequence();
    const std::vector<HotkeyProblem> notTaken = hotkeys_->Take(usable);
    problems.insert(problems.end(), notTaken.begin(), notTaken.end());
    if (!report || problems.empty())
        return problems.empty();
    QStringList lines;
    bool allHeldByOtherCopy = true;
    for (const HotkeyProblem &problem : problems) {
        const bool byOtherCopy =
            problem.kind == HotkeyProblem::Kind::HeldByOther && anotherCopyRuns_;
        allHeldByOtherCopy = allHeldByOtherCopy && byOtherCopy;
        lines << (byOtherCopy ? UserTexts::HotkeyHeldByOtherCopy(
                                    problem.key.toString(QKeySequence::NativeText),
                                    HotkeyActionName(problem.action))
                              : HotkeyProblemLine(problem));
    }
    const QString joined = lines.join(QLatin1Char('\n'));
    const QString text = allHeldByOtherCopy ? UserTexts::HotkeysHeldByOtherCopy(joined)
                                            : UserTexts::HotkeysNotTaken(joined);
    // Also for a terminal or the session's log, where a box at login may go unread.
    qCWarning(lcControl).noquote() << text;
    messages_.ShowMessage(text);
    return false;
}

void DesktopControl::TakeOverHotkeys() {
    anotherCopyRuns_ = false;
    // The dialog takes the keys itself when it closes. The ended copy's keys are let go when
    // its connection to the X server closes, which may come a moment after it left the socket.
    if (editing_ || TakeHotkeys(false))
        return;
    QTimer::singleShot(kOtherCopyGoneAfter, this, [this] {
        if (!editing_)
            TakeHotkeys(true);
    });
}

void DesktopControl::EditSettings() {
    if (editing_)
        return;
    editing_ = true;
    // While the dialog is open its edits need the keys themselves.
    hotkeys_->Release();
    HotkeyDialog dialog(&form_, messages_);
    dialog.SetSettings(settings_);
    const bool accepted = dialog.exec() == QDialog::Accepted;
    if (accepted) {
        settings_ = dialog.Settings();
        form_.Handle([this] {
            TIniFile ini(settingsFile_);
            WriteControlSettings(settings_, ini);
            ini.UpdateFile();
        });
    }
    editing_ = false;
    TakeHotkeys(accepted);
}

void DesktopControl::Announce(const QString &summary, const QString &folder) {
    if (settings_.notifications)
        notifications_->AnnounceSaved(summary, folder);
}

#pragma once

#include "core/PlatformError.h"
#include "platform/ClipboardReader.h"
#include "platform/Clock.h"
#include "platform/FolderBrowser.h"
#include "platform/MessageService.h"
#include "platform/ScreenGrabber.h"
#include "platform/Services.h"
#include "platform/Shell.h"

#include <QDateTime>
#include <QImage>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>
#include <vector>

// A clock the test sets and advances by hand. Advance lets time pass; setting `now` or StepWall
// only moves the wall clock, as setting the system's clock does.
class FakeClock final : public Clock {
public:
    QDateTime now = QDateTime(QDate(2025, 7, 13), QTime(14, 23, 5, 45));
    std::chrono::milliseconds steady{1'000'000};
    QDateTime Now() const override { return now; }
    std::chrono::milliseconds Steady() const override { return steady; }
    void Advance(qint64 milliseconds) {
        now = now.addMSecs(milliseconds);
        steady += std::chrono::milliseconds(milliseconds);
    }
    void StepWall(qint64 milliseconds) { now = now.addMSecs(milliseconds); }
};

// Records every box instead of blocking. onShow runs while the "box is open", so a test can
// deliver further events then, as a real modal box's own loop would.
class FakeMessages final : public MessageService {
public:
    QStringList messages;
    QStringList exceptions;
    std::function<void()> onShow;
    void ShowMessage(const QString &text) override {
        messages << text;
        if (onShow)
            onShow();
    }
    void ShowException(const QString &text) override {
        exceptions << text;
        if (onShow)
            onShow();
    }
};

class FakeShell final : public Shell {
public:
    QStringList opened;
    void OpenFolder(const QString &path) override { opened << path; }
};

// Answers each browse with the next scripted answer (nullopt = cancelled).
class FakeFolderBrowser final : public FolderBrowser {
public:
    std::deque<std::optional<QString>> answers;
    struct Call {
        QString prompt;
        QString startFolder;
    };
    std::vector<Call> calls;
    std::optional<QString> BrowseForFolder(QWidget *owner, const QString &prompt,
                                           const QString &startFolder) override;
};

// The screen is a picture the test paints; grabs copy from it (white outside it).
class FakeScreen final : public ScreenGrabber {
public:
    QImage screen;
    std::vector<QRect> grabs;
    int syncs = 0;
    // Called at each grab, before copying: lets a test look at the window as the grab sees it.
    std::function<void()> onGrab;
    // The device position of the frame's native window, as the window system would tell it.
    std::optional<QPoint> windowOrigin;
    // Set to make every grab fail as an unreadable screen does.
    std::optional<QString> grabError;
    // The runs the grabber was told of: each start's interval and settings file, and the ends.
    std::vector<std::pair<std::chrono::milliseconds, QString>> runsStarted;
    int runsEnded = 0;
    QImage Grab(const QRect &deviceRect) override;
    void SyncWithWindowSystem() override { ++syncs; }
    std::optional<QPoint> WindowOrigin(WId) override { return windowOrigin; }
    void RunStarted(std::chrono::milliseconds interval, const QString &settingsFile) override {
        runsStarted.emplace_back(interval, settingsFile);
    }
    void RunEnded() override { ++runsEnded; }
    // What RunFallsBehind answers.
    std::optional<std::chrono::milliseconds> fallsBehind;
    std::optional<std::chrono::milliseconds> RunFallsBehind() const override { return fallsBehind; }
    // Set to hold PrepareGrab's ready back, as a portal's screenshot does: the test calls it
    // when the screen "arrives". Unset, ready is called at once.
    std::function<void(std::function<void(std::exception_ptr)>)> onPrepare;
    void PrepareGrab(std::function<void(std::exception_ptr)> ready) override {
        if (onPrepare)
            onPrepare(std::move(ready));
        else
            ready(nullptr);
    }
};

// The clipboard's content: nothing, a picture, or a picture that cannot be read. Reads answer at
// once, or, while holdReads is set, wait until the test calls AnswerHeldReads. Change is what a
// program putting something on the clipboard does.
class FakeClipboard final : public ClipboardReader {
public:
    std::optional<QImage> picture;
    bool unreadable = false;
    bool holdReads = false;
    int reads = 0;
    void ReadImage(Done done) override {
        ++reads;
        if (holdReads)
            held_.push_back(std::move(done));
        else
            done(Current());
    }
    void CancelReads() override { held_.clear(); }
    void WatchChanges(std::function<void()> changed) override { changed_ = std::move(changed); }
    bool Watched() const { return bool(changed_); }
    void Change() {
        if (changed_)
            changed_();
    }
    void AnswerHeldReads() {
        std::vector<Done> answering;
        answering.swap(held_);
        for (Done &done : answering)
            done(Current());
    }

private:
    ClipboardRead Current() const {
        if (unreadable)
            return {std::nullopt, QStringLiteral("unreadable clipboard picture")};
        return {picture, {}};
    }
    std::vector<Done> held_;
    std::function<void()> changed_;
};

// All fakes together, with a settings file path the test chooses.
struct FakeServices {
    FakeClock clock;
    FakeMessages messages;
    FakeShell shell;
    FakeFolderBrowser folderBrowser;
    FakeScreen screen;
    FakeClipboard clipboard;
    Services Get(const QString &settingsFile, const QString &captureRoot = {}) {
        return Services{clock,  messages,  shell,        folderBrowser,
                        screen, clipboard, settingsFile, captureRoot};
    }
};

#include "platform/portal/PortalScreenGrabber.h"

#include "core/Logging.h"
#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/portal/PortalCrop.h"
#include "platform/portal/PortalPictureFile.h"
#include "platform/portal/PortalScreenCast.h"
#include "platform/portal/PortalScreenshot.h"
#include "platform/portal/ScreenCastGrabber.h"
#include "platform/wayland/OutputLayout.h"
#include "settings/WaylandSettings.h"

#include <QDateTime>
#include <QElapsedTimer>

namespace {

// Ends a session from the event loop: its own event may be the one running.
struct EndLater {
    std::unique_ptr<PortalScreenCast> &session;
    ~EndLater() {
        if (session)
            session.release()->deleteLater();
    }
};

} // namespace

PortalScreenGrabber::PortalScreenGrabber(std::function<QSize()> rootSize, ScreenGrabber &windows)
    : rootSize_(std::move(rootSize)), windows_(windows) {}

PortalScreenGrabber::~PortalScreenGrabber() = default;

bool PortalScreenGrabber::RunStreamOpening() const {
    return opening_ != nullptr;
}

QImage PortalScreenGrabber::Grab(const QRect &deviceRect) {
    if (screenCast_) {
        try {
            // Parts of the layout the user did not share, and a still screen before its first
            // frame, are taken by a screenshot.
            if (auto part = screenCast_->Grab(deviceRect, rootSize_())) {
                lastGrabScreenshot_ = false;
                return *std::move(part);
            }
        } catch (const EPlatformError &error) {
            screenCast_.reset();
            FallBack(error.Message());
        }
    }
    lastGrabScreenshot_ = true;
    return Screenshot(deviceRect);
}

void PortalScreenGrabber::PrepareGrab(std::function<void(std::exception_ptr)> ready) {
    prepared_.reset();
    // A stream gives frames at once; before its first one the grab's screenshot is asked for
    // here, so that no grab waits for the portal.
    if (screenCast_ && screenCast_->EveryStreamHasFramed()) {
        ready(nullptr);
        return;
    }
    const QDateTime requestedAt = QDateTime::currentDateTimeUtc();
    QElapsedTimer roundTrip;
    roundTrip.start();
    try {
        if (mayWriteSharedName_)
            ClaimPictureName(kSharedPictureName);
    } catch (...) {
        ready(std::current_exception());
        return;
    }
    preparing_ = true;
    AskPortalScreenshot(
        &requests_, kPortalScreenshotDeadline,
        [this, ready = std::move(ready), requestedAt, roundTrip](const QString &file,
                                                                 std::exception_ptr error) {
            preparing_ = false;
            if (!error) {
                try {
                    mayWriteSharedName_ = file == kSharedPictureName;
                    prepared_ = TakePortalPicture(file, requestedAt);
                    screenshotRoundTrip_ = std::chrono::milliseconds(roundTrip.elapsed());
                } catch (...) {
                    error = std::current_exception();
                }
            }
            ready(error);
            // Only for the grab ready made: a later one reads the screen anew.
            prepared_.reset();
        },
        [this](const QString &file) {
            // The picture of a request given up on; one under way now writes the same name
            // and removes it itself.
            if (!preparing_)
                ReleasePictureName(file);
        });
}

QImage PortalScreenGrabber::Screenshot(const QRect &deviceRect) {
    if (prepared_) {
        const QImage whole = *std::move(prepared_);
        prepared_.reset();
        return Crop(whole, deviceRect);
    }
    const QDateTime requestedAt = QDateTime::currentDateTimeUtc();
    QElapsedTimer roundTrip;
    roundTrip.start();
    if (mayWriteSharedName_)
        ClaimPictureName(kSharedPictureName);
    const QString file = TakePortalScreenshot(kPortalScreenshotDeadline);
    // A portal that writes elsewhere never needs the shared name again.
    mayWriteSharedName_ = file == kSharedPictureName;
    const QImage whole = TakePortalPicture(file, requestedAt);
    screenshotRoundTrip_ = std::chrono::milliseconds(roundTrip.elapsed());
    return Crop(whole, deviceRect);
}

QImage PortalScreenGrabber::Crop(const QImage &whole, const QRect &deviceRect) {
    const QSize root = rootSize_();
    const auto scale = PortalPictureScale(whole.size(), root);
    // A layout the root window does not span as the picture does (outputs left of or above
    // the origin) would put every capture in the wrong place.
    if (!scale)
        throw EPlatformError(UserTexts::PortalLayoutMismatch(whole.size(), root));
    // The picture is at the largest scale of all outputs; a part on less scaled outputs keeps
    // their own size, as a screen cast of them gives it, not an enlargement.
    const auto outputs = ReadWaylandOutputs();
    return CropPortalPictureAt(whole, *scale, deviceRect,
                               outputs ? CaptureScale(deviceRect, *outputs, *scale) : *scale);
}

void PortalScreenGrabber::RunStarted(std::chrono::milliseconds interval,
                                     const QString &settingsFile) {
    EndScreenCast();
    runInterval_ = interval;
    lastGrabScreenshot_ = false;
    // Screenshots keep up with this run: no recording indicator for nothing.
    if (interval >= screenshotRoundTrip_)
        return;
    runSettings_ = settingsFile;
    QString kept;
    try {
        kept = settingsFile.isEmpty() ? QString() : ReadScreenCastRestoreToken(settingsFile);
    } catch (const EPlatformError &error) {
        FallBack(error.Message());
        return;
    }
    OpenScreenCast(kept, false);
}

void PortalScreenGrabber::OpenScreenCast(const QString &restoreToken, bool withoutRejected) {
    // The run goes on with screenshots until the portal has answered every step.
    opening_ =
        std::make_unique<PortalScreenCast>(restoreToken, kPortalScreenCastDeadline,
                                           [this, withoutRejected](std::exception_ptr failure) {
                                               ScreenCastOpened(failure, withoutRejected);
                                           });
}

void PortalScreenGrabber::ScreenCastOpened(std::exception_ptr failure, bool withoutRejected) {
    // Called from an event of the session's own: it is ended only after it.
    std::unique_ptr<PortalScreenCast> session = std::move(opening_);
    const EndLater endLater{session};
    const QString &settingsFile = runSettings_;
    QString token;
    try {
        try {
            try {
                if (failure)
                    std::rethrow_exception(failure);
                screenCast_ = std::make_unique<ScreenCastGrabber>(std::move(session));
            } catch (const ERestoreTokenRejected &) {
                // Kept, it would fail every later run the same way: a session without it gives
                // a new one (kept then).
                if (!withoutRejected) {
                    OpenScreenCast(QString(), true);
                    return;
                }
                throw;
            } catch (...) {
                // A session without the rejected token failed as well: it leaves none.
                if (withoutRejected && !settingsFile.isEmpty())
                    KeepScreenCastRestoreToken(settingsFile, QString());
                throw;
            }
            token = screenCast_->RestoreToken();
        } catch (const EScreenCastRefused &) {
            // A remembered permission that was refused is void; the next run asks again.
            FallBack(UserTexts::ScreenCastRefused());
        }
        if (!settingsFile.isEmpty())
            KeepScreenCastRestoreToken(settingsFile, token);
    } catch (const EPlatformError &error) {
        if (screenCast_)
            qCWarning(lcPortal).noquote() << UserTexts::ScreenCastTokenNotSaved(error.Message());
        else
            FallBack(error.Message());
    }
}

void PortalScreenGrabber::EndScreenCast() {
    screenCast_.reset();
    opening_.reset();
}

void PortalScreenGrabber::RunEnded() {
    EndScreenCast();
    runInterval_.reset();
}

std::optional<std::chrono::milliseconds> PortalScreenGrabber::RunFallsBehind() const {
    if (runInterval_ && lastGrabScreenshot_ && *runInterval_ < screenshotRoundTrip_)
        return screenshotRoundTrip_;
    return std::nullopt;
}

void PortalScreenGrabber::FallBack(const QString &reason) {
    if (fallbackTold_)
        return;
    fallbackTold_ = true;
    qCWarning(lcPortal).noquote() << UserTexts::ScreenCastFallback(reason);
}

void PortalScreenGrabber::SyncWithWindowSystem() {
    windows_.SyncWithWindowSystem();
}

std::optional<QPoint> PortalScreenGrabber::WindowOrigin(WId window) {
    return windows_.WindowOrigin(window);
}

bool ScreenReadableInWaylandSession() {
    return PortalScreenshotAvailable();
}

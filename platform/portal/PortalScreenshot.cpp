/*
 * Asks the desktop portal for a picture of the whole layout, either blocking on a thread of its
 * own or through the event loop, with the same options. Both ways turn the portal's answer into a
 * local file name or an exception by the same function, so a failure reads the same whichever way
 * was taken.
 */
#include "platform/portal/PortalScreenshot.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/portal/PortalRequest.h"

#include <QUrl>

namespace {

const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");

const QVariantMap kScreenshotOptions{{QStringLiteral("interactive"), false},
                                     {QStringLiteral("modal"), false}};

// The file the answer names, or the error that it gave none.
QString ScreenshotFile(const PortalAnswer &answer) {
    switch (answer.kind) {
    case PortalAnswer::NoPortal:
        throw EScreenUnreadable(UserTexts::ScreenUnderWaylandWithoutPortal());
    case PortalAnswer::NoAnswer:
        throw EPlatformError(UserTexts::PortalScreenshotNoAnswer());
    case PortalAnswer::Failed:
        throw EPlatformError(UserTexts::PortalScreenshotFailed(answer.detail));
    case PortalAnswer::Answered:
        break;
    }
    // Tested before the general failure below, so that a refusal gets its own message.
    if (answer.Cancelled())
        throw EPlatformError(UserTexts::PortalScreenshotRefused());
    const QUrl uri(answer.results.value(QStringLiteral("uri")).toString());
    if (!answer.Succeeded() || !uri.isLocalFile())
        throw EPlatformError(UserTexts::PortalScreenshotFailed(uri.toString()));
    return uri.toLocalFile();
}

// The file a late answer names, when it gave one.
QString LateScreenshotFile(const PortalAnswer &answer) {
    const QUrl uri(answer.results.value(QStringLiteral("uri")).toString());
    // Nobody waits for an error any more, so a late refusal or failure is just an empty name.
    return answer.Succeeded() && uri.isLocalFile() ? uri.toLocalFile() : QString();
}

} // namespace

bool PortalScreenshotAvailable() {
    return OnOwnThread([] {
        OwnBusConnection connection;
        return PortalInterfaceVersion(connection.bus(), kScreenshot,
                                      QDeadlineTimer(kPortalScreenshotDeadline)) > 0;
    });
}

QString TakePortalScreenshot(std::chrono::milliseconds deadline) {
    // Only the exchange runs on the other thread; its answer is judged, and an error thrown, on
    // the caller's.
    return ScreenshotFile(OnOwnThread([deadline] {
        OwnBusConnection connection;
        return AskPortal(connection.bus(), kScreenshot, QStringLiteral("Screenshot"), {QString()},
                         kScreenshotOptions, QDeadlineTimer(deadline));
    }));
}

void AskPortalScreenshot(QObject *parent, std::chrono::milliseconds deadline,
                         std::function<void(const QString &, std::exception_ptr)> answered,
                         std::function<void(const QString &)> late) {
    auto *request = new PortalRequest(parent);
    request->Ask(
        kScreenshot, QStringLiteral("Screenshot"), {QString()}, kScreenshotOptions, deadline,
        [request, answered = std::move(answered)](const PortalAnswer &answer) {
            // Kept past the deadline only to hear a late answer.
            if (answer.kind != PortalAnswer::NoAnswer)
                request->deleteLater();
            // An exception must not escape into the event loop, so it is handed over as a value.
            // The callback runs outside the try: what it throws itself is not caught here and
            // reported to it again.
            QString file;
            std::exception_ptr error;
            try {
                file = ScreenshotFile(answer);
            } catch (...) {
                error = std::current_exception();
            }
            answered(file, error);
        },
        [request, late = std::move(late)](const PortalAnswer &answer) {
            request->deleteLater();
            if (const QString file = LateScreenshotFile(answer); !file.isEmpty())
                late(file);
        });
}

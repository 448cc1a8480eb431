#include "platform/portal/PortalScreenshot.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/portal/PortalRequest.h"

#include <QUrl>

namespace {

const QString kScreenshot = QStringLiteral("org.freedesktop.portal.Screenshot");

} // namespace

bool PortalScreenshotAvailable() {
    return OnOwnThread([] {
        OwnBusConnection connection;
        return PortalInterfaceVersion(connection.bus(), kScreenshot,
                                      QDeadlineTimer(kPortalScreenshotDeadline)) > 0;
    });
}

QString TakePortalScreenshot(std::chrono::milliseconds deadline) {
    const PortalAnswer answer = OnOwnThread([deadline] {
        OwnBusConnection connection;
        return AskPortal(connection.bus(), kScreenshot, QStringLiteral("Screenshot"), {QString()},
                         {{QStringLiteral("interactive"), false}, {QStringLiteral("modal"), false}},
                         QDeadlineTimer(deadline));
    });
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
    if (answer.Cancelled())
        throw EPlatformError(UserTexts::PortalScreenshotRefused());
    const QUrl uri(answer.results.value(QStringLiteral("uri")).toString());
    if (!answer.Succeeded() || !uri.isLocalFile())
        throw EPlatformError(UserTexts::PortalScreenshotFailed(uri.toString()));
    return uri.toLocalFile();
}

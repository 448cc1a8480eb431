#include "platform/SessionBus.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>
#include <QtGlobal>

namespace {
const char kAddressVariable[] = "DBUS_SESSION_BUS_ADDRESS";
// A transport the bus library does not know: it fails at once, nothing on disk can answer it.
const char kNoBus[] = "disabled:";
} // namespace

void KeepSessionBusFromAutolaunching() {
    if (!qEnvironmentVariableIsEmpty(kAddressVariable))
        return;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus")))
        return;
    qputenv(kAddressVariable, QByteArray(kNoBus));
}

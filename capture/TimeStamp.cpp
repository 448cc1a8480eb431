#include "capture/TimeStamp.h"

#include <QLocale>

namespace {
// The C locale keeps the digits ASCII whatever the user's locale is.
QString Format(const QDateTime &t, const QString &pattern) {
    return QLocale::c().toString(t, pattern);
}
} // namespace

QString CaptureTimeStamp(const QDateTime &t) {
    return Format(t, QStringLiteral("yyyyMMdd_HHmmss_zzz"));
}

QString DayFolderName(const QDateTime &t) {
    return Format(t, QStringLiteral("yyyyMMdd"));
}

QString RunFolderName(const QDateTime &t) {
    return Format(t, QStringLiteral("yyyyMMdd_HHmm"));
}

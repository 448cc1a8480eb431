/*
 * Picks one format name from an offered list in two passes, a fixed ranking first, then the order
 * of the offer itself.
 */
#include "platform/qt/ClipboardFormats.h"

namespace {
// The formats in which programs offer pictures, best first.
const char *const kPreferredFormats[] = {"image/png", "image/bmp", "image/x-bmp", "image/jpeg"};
} // namespace

QString PictureFormatToRequest(const QStringList &offered, const QList<QByteArray> &readable) {
    for (const char *format : kPreferredFormats) {
        if (offered.contains(QLatin1String(format)))
            return QLatin1String(format);
    }
    // The first pass ignores readable; here a format missing from it is skipped.
    for (const QString &format : offered) {
        if (format.startsWith(QLatin1String("image/")) && readable.contains(format.toLatin1()))
            return format;
    }
    return {};
}

/*
 * Converts error codes to readable text and paths to the system's wide form.
 */
#include "platform/win/WinHandles.h"

#include <QDir>

QString SystemMessage(DWORD error) {
    wchar_t *text = nullptr;
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t *>(&text), 0, nullptr);
    // FormatMessageW allocates the text, so LocalFree must release it; a null pointer, left by a
    // failure, is skipped.
    const std::unique_ptr<wchar_t, decltype(&LocalFree)> owned(text, &LocalFree);
    if (length == 0 || !text)
        return QStringLiteral("error %1").arg(error);
    return QString::fromWCharArray(text, int(length)).trimmed();
}

std::wstring WidePath(const QString &path) {
    return QDir::toNativeSeparators(path).toStdWString();
}

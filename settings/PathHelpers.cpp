#include "settings/PathHelpers.h"

#include <QDir>
#include <filesystem>
#include <system_error>

namespace {

QChar NativeSeparator() {
    return QDir::separator();
}

} // namespace

QString AddTrailingBackslash(const QString &path) {
    return path.endsWith(NativeSeparator()) ? path : path + NativeSeparator();
}

QString EnsureFolder(const QString &path) {
    if (path.isEmpty())
        return {};
    std::filesystem::path folder;
    try {
        folder = std::filesystem::path(path.toStdU16String());
    } catch (const std::exception &) {
        return {}; // not representable as a file name here (a lone surrogate)
    }
    std::error_code ignored;
    if (!std::filesystem::is_directory(folder, ignored))
        std::filesystem::create_directory(folder, ignored); // one level: the parent must exist
    return std::filesystem::is_directory(folder, ignored) ? path : QString();
}

#include "settings/PathHelpers.h"

#include <QDir>
#include <filesystem>
#include <optional>
#include <system_error>

namespace {

QChar NativeSeparator() {
    return QDir::separator();
}

std::optional<std::filesystem::path> ToFileSystemPath(const QString &path) {
    try {
        return std::filesystem::path(path.toStdU16String());
    } catch (const std::exception &) {
        return std::nullopt; // not representable as a file name here (a lone surrogate)
    }
}

} // namespace

QString AddTrailingBackslash(const QString &path) {
    return path.endsWith(NativeSeparator()) ? path : path + NativeSeparator();
}

bool DirectoryExists(const QString &path) {
    if (path.isEmpty())
        return false;
    const auto folder = ToFileSystemPath(path);
    std::error_code ignored;
    return folder && std::filesystem::is_directory(*folder, ignored);
}

QString EnsureFolder(const QString &path) {
    if (DirectoryExists(path))
        return path;
    const auto folder = ToFileSystemPath(path);
    if (!folder || path.isEmpty())
        return {};
    std::error_code ignored;
    std::filesystem::create_directory(*folder, ignored); // one level: the parent must exist
    return DirectoryExists(path) ? path : QString();
}

#include "settings/PathHelpers.h"

#include "platform/qt/FileNameCodec.h"

#include <filesystem>
#include <system_error>

bool DirectoryExists(const QString &path) {
    if (path.isEmpty())
        return false;
    std::error_code ignored;
    return std::filesystem::is_directory(ToFileSystemPath(path), ignored);
}

QString FirstExistingFolder(const QStringList &folders) {
    for (const QString &folder : folders)
        if (DirectoryExists(folder))
            return folder;
    return {};
}

QString EnsureFolder(const QString &path) {
    if (DirectoryExists(path))
        return path;
    if (path.isEmpty())
        return {};
    std::error_code ignored;
    std::filesystem::create_directory(ToFileSystemPath(path), ignored); // one level only
    return DirectoryExists(path) ? path : QString();
}

QString WorkingFolder() {
    std::error_code error;
    const std::filesystem::path current = std::filesystem::current_path(error);
    // A working folder that was removed has no path to give (ENOENT): no folder at all, rather
    // than the root that an empty text with a separator added would name.
    if (error || current.empty())
        return {};
    return AddTrailingBackslash(FromFileSystemPath(current));
}

QString DatedFolder(const QString &folder, const QString &dateName) {
    return folder.isEmpty() ? QString()
                            : AddTrailingBackslash(AddTrailingBackslash(folder) + dateName);
}

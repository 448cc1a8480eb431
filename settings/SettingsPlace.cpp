/*
 * Decides between settings beside the executable and settings in the user's folders, then makes
 * the folder the second choice needs. ChooseSettingsPlace only looks at the disk;
 * MakeSettingsFolder changes it, and tells the two cases apart by whether captureRoot is empty.
 */
#include "settings/SettingsPlace.h"

#include "settings/PathHelpers.h"
#include "settings/SettingsFilePath.h"

#include <QDir>
#include <QFileInfo>

namespace {

const QString kFileName = QStringLiteral("tessora.ini");
const QString kPicturesSubfolder = QStringLiteral("Tessora");

bool IsInside(const QString &path, const QString &folder) {
    const QString root = QDir::cleanPath(folder);
    // The separator keeps "/usrdata" from counting as inside "/usr"; the root folder already ends
    // in one.
    return path == root || path.startsWith(root == QStringLiteral("/") ? root : root + u'/');
}

bool IsSystemFolder(const QString &folder, const QStringList &systemFolders) {
    // Links are resolved: /bin may be a link to /usr/bin.
    const QString canonical = QFileInfo(folder).canonicalFilePath();
    // canonicalFilePath is empty for a path that does not exist, so the cleaned text stands in.
    const QString path = canonical.isEmpty() ? QDir::cleanPath(folder) : canonical;
    for (const QString &system : systemFolders) {
        if (IsInside(path, system))
            return true;
        const QString canonicalSystem = QFileInfo(system).canonicalFilePath();
        if (!canonicalSystem.isEmpty() && IsInside(path, canonicalSystem))
            return true;
    }
    return false;
}

} // namespace

SettingsPlace ChooseSettingsPlace(const QString &executablePath, const UserFolders &user) {
    const QString beside = SettingsFileFor(executablePath);
    const QString folder = QFileInfo(executablePath).absolutePath();
    if (!IsSystemFolder(folder, user.systemFolders)) {
        const QFileInfo folderInfo(folder);
        // A settings file already there is enough, even when its folder is not writable.
        if (QFileInfo(beside).isFile() || (folderInfo.isDir() && folderInfo.isWritable()))
            return SettingsPlace{beside, QString()};
    }
    const QString settingsFile =
        QDir(user.configHome).filePath(user.configFolderName + u'/' + kFileName);
    const QString captureRoot = AddTrailingBackslash(
        QDir::toNativeSeparators(QDir(user.picturesFolder).filePath(kPicturesSubfolder)));
    return SettingsPlace{QDir::toNativeSeparators(settingsFile), captureRoot};
}

void MakeSettingsFolder(const SettingsPlace &place) {
    // An empty captureRoot means the file lies beside the executable, so no folder has to be made.
    if (place.captureRoot.isEmpty())
        return;
    // A failure shows at exit, when the file cannot be written.
    QDir().mkpath(QFileInfo(place.settingsFile).absolutePath());
}

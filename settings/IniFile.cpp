#include "settings/IniFile.h"

#include "platform/PlatformError.h"
#include "settings/IniInteger.h"
#include "settings/OverwriteInPlace.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <utility>

namespace {

// The longest text value a reader gets, as with the profile functions' usual 2048-unit buffer.
constexpr qsizetype kMaxTextLength = 2047;

bool FolderRefusesNewFiles(const QString &path) {
    return !QFileInfo(QFileInfo(path).absolutePath()).isWritable();
}

} // namespace

TIniFile::TIniFile(QString path) : path_(std::move(path)) {
    QFile file(path_);
    if (!file.exists())
        return;
    if (!file.open(QIODevice::ReadOnly)) {
        unreadable_ = true;
        return;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        unreadable_ = true;
        return;
    }
    document_ = TIniDocument(std::move(bytes));
}

bool TIniFile::ReadBool(const QString &section, const QString &key, bool def) const {
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

int TIniFile::ReadInteger(const QString &section, const QString &key, int def) const {
    const std::optional<QString> text = document_.Value(section, key, kMaxTextLength);
    if (!text)
        return def;
    return ParseIniInteger(*text).value_or(def);
}

QString TIniFile::ReadString(const QString &section, const QString &key, const QString &def) const {
    return document_.Value(section, key, kMaxTextLength).value_or(def);
}

void TIniFile::WriteBool(const QString &section, const QString &key, bool value) {
    WriteString(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

void TIniFile::WriteInteger(const QString &section, const QString &key, int value) {
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteString(const QString &section, const QString &key, const QString &value) {
    document_.SetValue(section, key, value);
    pending_ = true;
}

void TIniFile::UpdateFile() {
    if (!pending_)
        return;
    if (!unreadable_) {
        const QByteArray &bytes = document_.Bytes();
        // Unbuffered: a buffered write fails only inside commit(), which then still puts the
        // cut-off file in place of the old one.
        QSaveFile file(path_);
        if (file.open(QIODevice::WriteOnly | QIODevice::Unbuffered)) {
            if (file.write(bytes) == bytes.size() && file.commit()) {
                pending_ = false;
                return;
            }
        } else if (FolderRefusesNewFiles(path_) && QFileInfo(path_).isWritable() &&
                   OverwriteInPlace(path_, bytes)) {
            // A writable file in a folder that is not writable is still written, in place.
            pending_ = false;
            return;
        }
    }
    const QString fullPath = QDir::toNativeSeparators(QFileInfo(path_).absoluteFilePath());
    throw EPlatformError(QStringLiteral("%1 に書き込めません").arg(fullPath));
}

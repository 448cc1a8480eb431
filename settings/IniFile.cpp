#include "settings/IniFile.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/RegularFileRead.h"
#include "platform/SafeFileWrite.h"
#include "settings/IniInteger.h"
#include "settings/OverwriteInPlace.h"

#include <QDir>
#include <QFileInfo>
#include <QIODevice>
#include <utility>

namespace {

constexpr qsizetype kMaxTextLength = TIniFile::MaxTextLength;

// Far beyond any settings file a person or this program makes, and still readable in memory: a
// larger file is taken for something else (a disk image linked there) and left alone.
constexpr qint64 kMaxFileSize = qint64(1) << 30;

bool FolderRefusesNewFiles(const QString &path) {
    return !QFileInfo(QFileInfo(path).absolutePath()).isWritable();
}

} // namespace

TIniFile::TIniFile(QString path) : path_(std::move(path)) {
    RegularFileRead read = ReadRegularFile(path_, kMaxFileSize);
    unreadable_ = read.outcome == RegularFileRead::Unreadable;
    if (read.outcome == RegularFileRead::Read)
        document_ = TIniDocument(std::move(read.bytes));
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
    if (!unreadable_ && WriteThroughOwnLinks()) {
        pending_ = false;
        return;
    }
    const QString fullPath = QDir::toNativeSeparators(QFileInfo(path_).absoluteFilePath());
    throw EPlatformError(UserTexts::CannotWriteSettings(fullPath));
}

bool TIniFile::WriteThroughOwnLinks() const {
    const QByteArray &bytes = document_.Bytes();
    FileLocation target;
    try {
        // A link the user made (a settings file kept elsewhere) is written through, and its
        // target made when it is missing.
        target = LocateOwnFile(path_);
        WriteReplacingFile(target.folder, target.name, [&bytes](QIODevice &out) {
            if (out.write(bytes) != bytes.size())
                throw EPlatformError(out.errorString());
        });
        return true;
    } catch (const EPlatformError &) {
        // A writable file in a folder that is not writable is still written, in place.
        const QString located = target.folder + target.name;
        return !target.name.isEmpty() && FolderRefusesNewFiles(located) &&
               QFileInfo(located).isWritable() && OverwriteInPlace(located, bytes);
    }
}

#pragma once

#include "settings/IniDocument.h"

#include <QString>

// A settings file in INI form, read like the Windows profile functions read it. The file is read
// once, at construction; writes edit a copy in memory, and UpdateFile puts them all on the disk at
// once, atomically, or none of them.
class TIniFile {
public:
    // The longest text a read gives back, as with the profile functions' usual 2048-unit buffer.
    static constexpr qsizetype MaxTextLength = 2047;

    // Reads the file if there is one; never creates or changes it. Anything but a regular file of
    // at most 1 GiB (or a link to one) is unreadable, without waiting on it: the defaults apply,
    // and the file is never written over.
    explicit TIniFile(QString path);

    QString FileName() const { return path_; }

    // Absent section or key, or a value that is no integer: the default. Booleans are integers,
    // non-zero being true. Text is cut to 2047 characters; an empty value is the empty string.
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    QString ReadString(const QString &section, const QString &key, const QString &def) const;

    void WriteBool(const QString &section, const QString &key, bool value); // "1" or "0"
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteString(const QString &section, const QString &key, const QString &value);

    // Replaces the file through a new one, or writes it in place when its folder refuses new
    // files. A link the user made at the path is written through (a missing target is made);
    // in a folder others can write, another user's entry at the path refuses the write. Throws
    // EPlatformError "<full path> に書き込めません" when the file cannot be written; the file on
    // the disk is then left as it was.
    void UpdateFile();

private:
    bool WriteThroughOwnLinks() const;

    QString path_;
    TIniDocument document_;
    bool unreadable_ = false; // the file exists but could not be read: never overwrite it
    bool pending_ = false;
};

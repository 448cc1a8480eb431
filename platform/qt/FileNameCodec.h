#pragma once

#include <QByteArray>
#include <QString>
#include <filesystem>

// File names are bytes on Linux and need not be valid UTF-8 (a folder made under another locale,
// a name copied from an old disk). Qt decodes such bytes to U+FFFD, which names no file; these two
// keep every name exactly: valid UTF-8 is decoded as usual, and each byte that is not part of valid
// UTF-8 becomes one lone low surrogate U+DC80..U+DCFF, which no valid UTF-8 text can hold, and
// turns back into that byte when encoded. A name that the file system gave therefore comes back to
// the same bytes, through the settings file too.
QString DecodeFileName(const QByteArray &bytes);
QByteArray EncodeFileName(const QString &name);

// A path for the standard library's file functions and back: the bytes above where the system
// names files in bytes, the text itself where it names them in UTF-16 (Windows), so that every
// name reaches the file system as the user sees it.
std::filesystem::path ToFileSystemPath(const QString &path);
QString FromFileSystemPath(const std::filesystem::path &path);

#include "platform/AppendToOwnFile.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/win/WinHandles.h"

#include <QDir>
#include <fcntl.h>
#include <io.h>
#include <utility>

namespace {

[[noreturn]] void ThrowCannotWrite(const QString &path, DWORD error) {
    throw EPlatformError(
        UserTexts::CannotWriteFile(QDir::toNativeSeparators(path), SystemMessage(error)));
}

HANDLE HandleOf(const UniqueFd &fd) {
    return reinterpret_cast<HANDLE>(_get_osfhandle(fd.get()));
}

// Reads up to size bytes at offset without moving the file's position.
DWORD ReadAt(HANDLE file, qint64 offset, char *into, DWORD size) {
    OVERLAPPED at{};
    at.Offset = DWORD(offset);
    at.OffsetHigh = DWORD(offset >> 32);
    DWORD got = 0;
    return ReadFile(file, into, size, &got, &at) ? got : 0;
}

qint64 SizeOf(HANDLE file) {
    LARGE_INTEGER size{};
    return GetFileSizeEx(file, &size) ? size.QuadPart : -1;
}

} // namespace

OwnAppendFile::OwnAppendFile(UniqueFd fd, QString path)
    : fd_(std::move(fd)), path_(std::move(path)) {}

QByteArray OwnAppendFile::Start(int maxBytes) const {
    QByteArray bytes(maxBytes, Qt::Uninitialized);
    bytes.truncate(ReadAt(HandleOf(fd_), 0, bytes.data(), DWORD(bytes.size())));
    return bytes;
}

bool OwnAppendFile::EndsLine() const {
    const qint64 size = SizeOf(HandleOf(fd_));
    if (size <= 0)
        return true;
    char last = 0;
    return ReadAt(HandleOf(fd_), size - 1, &last, 1) == 1 && last == '\n';
}

void OwnAppendFile::AppendLine(const QByteArray &line) {
    const HANDLE file = HandleOf(fd_);
    const qint64 before = SizeOf(file);
    if (before < 0)
        ThrowCannotWrite(path_, GetLastError());
    // A file that ends in the middle of a line gets that line ended first.
    const QByteArray bytes = (EndsLine() ? QByteArray() : QByteArray("\n")) + line + '\n';
    OVERLAPPED atEnd{};
    atEnd.Offset = atEnd.OffsetHigh = 0xFFFFFFFF; // each write goes to the end
    DWORD written = 0;
    if (!WriteFile(file, bytes.constData(), DWORD(bytes.size()), &written, &atEnd) ||
        written != DWORD(bytes.size())) {
        const DWORD error = written == 0 ? GetLastError() : ERROR_DISK_FULL;
        // The part written is cut off again, so that a reader never meets half a line.
        FILE_END_OF_FILE_INFO end{};
        end.EndOfFile.QuadPart = before;
        SetFileInformationByHandle(file, FileEndOfFileInfo, &end, sizeof end);
        ThrowCannotWrite(path_, error);
    }
}

std::unique_ptr<OwnAppendFile> AppendToOwnFile(const QString &path) {
    // A link at the name is opened itself, not followed, and then refused.
    UniqueHandle file = OwnFileHandle(
        CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        const DWORD there = GetFileAttributesW(WidePath(path).c_str());
        if (error == ERROR_ACCESS_DENIED && there != INVALID_FILE_ATTRIBUTES &&
            (there & FILE_ATTRIBUTE_DIRECTORY) != 0)
            return nullptr; // a folder at the name
        ThrowCannotWrite(path, error);
    }
    BY_HANDLE_FILE_INFORMATION info{};
    const DWORD notFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    if (GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.get(), &info) || (info.dwFileAttributes & notFile) != 0)
        return nullptr;
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_BINARY);
    if (fd < 0)
        ThrowCannotWrite(path, ERROR_TOO_MANY_OPEN_FILES);
    file.release(); // closed with the descriptor now
    return std::make_unique<OwnAppendFile>(UniqueFd(fd), path);
}

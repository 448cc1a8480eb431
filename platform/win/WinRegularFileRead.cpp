#include "platform/RegularFileRead.h"

#include "platform/win/WinHandles.h"

#include <cerrno>

namespace {

// The C library's code for the error, which the callers turn into text (std::strerror).
int ErrnoFor(DWORD error) {
    switch (error) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
        return EACCES;
    default:
        return EIO;
    }
}

RegularFileRead Failed(DWORD error) {
    return {RegularFileRead::Unreadable, {}, ErrnoFor(error)};
}

// Not a regular file, or too large: no system error to name.
RegularFileRead Refused() {
    return {RegularFileRead::Unreadable, {}, 0};
}

} // namespace

RegularFileRead ReadRegularFile(const QString &path, qint64 maxSize) {
    // Links are followed; others may go on writing, renaming or removing the file meanwhile.
    const UniqueHandle file =
        OwnFileHandle(CreateFileW(WidePath(path).c_str(), GENERIC_READ,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        const DWORD error = GetLastError();
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ||
            error == ERROR_INVALID_NAME)
            return {};
        return Failed(error);
    }
    // A pipe or a device (CON, NUL, COM1) is never read: it may never end.
    BY_HANDLE_FILE_INFORMATION info{};
    if (GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.get(), &info) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
        return Refused();
    RegularFileRead result;
    result.outcome = RegularFileRead::Read;
    const qint64 size = (qint64(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
    if (size > maxSize)
        return Refused();
    result.bytes.reserve(size);
    char chunk[65536];
    for (;;) {
        DWORD got = 0;
        if (!ReadFile(file.get(), chunk, sizeof chunk, &got, nullptr))
            return Failed(GetLastError());
        if (got == 0)
            return result;
        if (result.bytes.size() + got > maxSize)
            return Refused();
        result.bytes.append(chunk, got);
    }
}

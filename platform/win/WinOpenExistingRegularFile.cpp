/*
 * Opens an existing disk file for reading and writing as a C descriptor, or returns an empty one.
 */
#include "platform/ExistingFileOpen.h"

#include "platform/win/WinHandles.h"

#include <fcntl.h>
#include <io.h>

UniqueFd OpenExistingRegularFile(const QString &path) {
    // A link at the name is opened itself, and then refused.
    UniqueHandle file = OwnFileHandle(
        CreateFileW(WidePath(path).c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    const DWORD notFile = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
    // Checked on the open handle, so replacing the name meanwhile cannot change the answer.
    if (!file || GetFileType(file.get()) != FILE_TYPE_DISK ||
        !GetFileInformationByHandle(file.get(), &info) || (info.dwFileAttributes & notFile) != 0)
        return {};
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(file.get()), _O_BINARY);
    // The descriptor has not taken the handle over here, so file still closes it.
    if (fd < 0)
        return {};
    file.release(); // closed with the descriptor now
    return UniqueFd(fd);
}

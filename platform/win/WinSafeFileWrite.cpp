#include "platform/SafeFileWrite.h"

#include "core/PlatformError.h"
#include "platform/win/WinHandles.h"

#include <QIODevice>
#include <QMutex>
#include <QRandomGenerator>
#include <QSet>

namespace {

const QString kTempPrefix = QStringLiteral(".tessora-");
const QString kTempSuffix = QStringLiteral(".tmp");
constexpr int kTempRandomLength = 12;
// Names tried before giving up: a folder where this many are taken is under attack or broken.
constexpr int kMaxNameTries = 10000;

[[noreturn]] void ThrowSystemError(DWORD error) {
    throw EPlatformError(SystemMessage(error));
}

QString InFolder(const QString &folder, const QString &name) {
    if (folder.isEmpty() || folder.endsWith(u'/') || folder.endsWith(u'\\'))
        return folder + name;
    return folder + u'/' + name;
}

bool IsTempName(const QString &name) {
    if (name.size() != kTempPrefix.size() + kTempRandomLength + kTempSuffix.size() ||
        !name.startsWith(kTempPrefix) || !name.endsWith(kTempSuffix))
        return false;
    for (int i = 0; i < kTempRandomLength; ++i) {
        const char16_t c = name[kTempPrefix.size() + i].unicode();
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')))
            return false;
    }
    return true;
}

QString NewTempName() {
    static const char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QString name = kTempPrefix;
    for (int i = 0; i < kTempRandomLength; ++i)
        name +=
            QLatin1Char(kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))]);
    return name + kTempSuffix;
}

// The temporary files a killed writer left in folder, removed on the first write of the process
// there. A writer still at work holds its file open without sharing deletion, so it stays.
void RemoveLeftoversOnce(const QString &folder) {
    static QMutex mutex;
    static QSet<QString> cleaned;
    {
        const QMutexLocker lock(&mutex);
        if (cleaned.contains(folder))
            return;
        cleaned.insert(folder);
    }
    WIN32_FIND_DATAW found{};
    const HANDLE search = FindFirstFileW(
        WidePath(InFolder(folder, kTempPrefix + QStringLiteral("*") + kTempSuffix)).c_str(),
        &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        const QString name = QString::fromWCharArray(found.cFileName);
        const DWORD kinds = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;
        if ((found.dwFileAttributes & kinds) == 0 && IsTempName(name))
            DeleteFileW(WidePath(InFolder(folder, name)).c_str());
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

// Writes into an open file handle; the content writers see an ordinary device.
class HandleDevice final : public QIODevice {
public:
    explicit HandleDevice(HANDLE handle) : handle_(handle) { open(QIODevice::WriteOnly); }
    DWORD Error() const { return error_; }

protected:
    qint64 readData(char *, qint64) override { return -1; }
    qint64 writeData(const char *data, qint64 size) override {
        qint64 done = 0;
        while (done < size) {
            const DWORD chunk = DWORD(std::min<qint64>(size - done, 1 << 30));
            DWORD written = 0;
            if (!WriteFile(handle_, data + done, chunk, &written, nullptr) || written == 0) {
                error_ = GetLastError();
                setErrorString(SystemMessage(error_));
                return done > 0 ? done : -1;
            }
            done += written;
        }
        return done;
    }

private:
    HANDLE handle_;
    DWORD error_ = ERROR_SUCCESS;
};

// A new hidden file of a name no one else has, removed again unless it was given its name.
class TempFile {
public:
    explicit TempFile(const QString &folder) {
        for (int tries = 0; tries < 100 && !handle_; ++tries) {
            path_ = InFolder(folder, NewTempName());
            // Not shared for deletion: a later process's clean-up leaves it alone while we write.
            handle_ =
                OwnFileHandle(CreateFileW(WidePath(path_).c_str(), GENERIC_WRITE, FILE_SHARE_READ,
                                          nullptr, CREATE_NEW, FILE_ATTRIBUTE_HIDDEN, nullptr));
            if (!handle_ && GetLastError() != ERROR_FILE_EXISTS)
                ThrowSystemError(GetLastError());
        }
        if (!handle_)
            ThrowSystemError(ERROR_FILE_EXISTS);
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile() {
        handle_.reset();
        if (!named_)
            DeleteFileW(WidePath(path_).c_str());
    }

    // The content, on the disk when this returns; the file is closed then.
    void Write(const ContentWriter &write) {
        HandleDevice device(handle_.get());
        write(device);
        if (device.Error() != ERROR_SUCCESS)
            ThrowSystemError(device.Error());
        if (!FlushFileBuffers(handle_.get()))
            ThrowSystemError(GetLastError());
        handle_.reset();
    }

    // Gives the file its name: 0 on success, else the system's error code.
    DWORD Rename(const QString &target, bool replace) {
        // Visible like any other file once it has its name.
        SetFileAttributesW(WidePath(path_).c_str(), FILE_ATTRIBUTE_NORMAL);
        const DWORD flags = MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0);
        if (MoveFileExW(WidePath(path_).c_str(), WidePath(target).c_str(), flags)) {
            named_ = true;
            return ERROR_SUCCESS;
        }
        const DWORD error = GetLastError();
        SetFileAttributesW(WidePath(path_).c_str(), FILE_ATTRIBUTE_HIDDEN);
        return error;
    }

private:
    QString path_;
    UniqueHandle handle_;
    bool named_ = false;
};

} // namespace

QString WriteNewFile(const QString &folder, const std::function<QString(int)> &nameForTry,
                     const ContentWriter &write) {
    RemoveLeftoversOnce(folder);
    TempFile temp(folder);
    temp.Write(write);
    // A rename that never replaces: any entry at a name (file, folder, link) keeps it.
    for (int tries = 0; tries < kMaxNameTries; ++tries) {
        const QString name = nameForTry(tries);
        const DWORD error = temp.Rename(InFolder(folder, name), false);
        if (error == ERROR_SUCCESS)
            return name;
        if (error != ERROR_ALREADY_EXISTS && error != ERROR_FILE_EXISTS)
            ThrowSystemError(error);
    }
    ThrowSystemError(ERROR_FILE_EXISTS);
}

void WriteReplacingFile(const QString &folder, const QString &name, const ContentWriter &write) {
    RemoveLeftoversOnce(folder);
    const QString target = InFolder(folder, name);
    // A read-only file is meant to stay as it is; a folder at the name is never replaced.
    const DWORD old = GetFileAttributesW(WidePath(target).c_str());
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_READONLY) != 0)
        ThrowSystemError(ERROR_ACCESS_DENIED);
    if (old != INVALID_FILE_ATTRIBUTES && (old & FILE_ATTRIBUTE_DIRECTORY) != 0)
        ThrowSystemError(ERROR_DIRECTORY);
    TempFile temp(folder);
    temp.Write(write);
    if (const DWORD error = temp.Rename(target, true); error != ERROR_SUCCESS)
        ThrowSystemError(error);
}

FileLocation LocateOwnFile(const QString &path) {
    // Links are rare on Windows and need rights to be made: the file is written where it is named.
    const qsizetype separator = std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\'));
    return {path.left(separator + 1), path.mid(separator + 1)};
}

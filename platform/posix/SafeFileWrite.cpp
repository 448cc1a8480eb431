#include "platform/SafeFileWrite.h"

#include "core/Logging.h"
#include "core/PlatformError.h"
#include "core/UniqueFd.h"
#include "platform/qt/FileNameCodec.h"

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <set>
#include <sys/file.h>
#include <sys/stat.h>
#include <tuple>
#include <unistd.h>
#include <utility>

namespace {

const QByteArray kTempPrefix(".tessora-");
const QByteArray kTempSuffix(".tmp");
constexpr int kTempRandomLength = 12;
// Names tried before giving up: a folder where this many are taken is under attack or broken.
constexpr int kMaxNameTries = 10000;

[[noreturn]] void ThrowSystemError(int error) {
    throw EPlatformError(QString::fromLocal8Bit(std::strerror(error)));
}

bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsTempName(const char *name) {
    const QByteArray text(name);
    if (text.size() != kTempPrefix.size() + kTempRandomLength + kTempSuffix.size() ||
        !text.startsWith(kTempPrefix) || !text.endsWith(kTempSuffix))
        return false;
    for (int i = 0; i < kTempRandomLength; ++i) {
        if (!IsAsciiAlnum(text[kTempPrefix.size() + i]))
            return false;
    }
    return true;
}

QByteArray NewTempName() {
    static const char kLetters[] = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ";
    QByteArray name = kTempPrefix;
    for (int i = 0; i < kTempRandomLength; ++i)
        name += kLetters[QRandomGenerator::system()->bounded(int(sizeof kLetters - 1))];
    return name + kTempSuffix;
}

// Only search permission is needed to make entries in a folder.
UniqueFd OpenFolder(const QString &folder) {
    const QByteArray path = folder.isEmpty() ? QByteArray(".") : EncodeFileName(folder);
    const int fd = ::open(path.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        ThrowSystemError(errno);
    return UniqueFd(fd);
}

// A hidden temporary file is abandoned when it is a regular file of this user with no other
// name, and no writer holds its lock (a killed writer's lock is gone with the process).
void RemoveIfAbandoned(int folder, const char *name) {
    const UniqueFd file(
        ::openat(folder, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    struct stat opened {};
    if (file.get() < 0 || ::fstat(file.get(), &opened) != 0 || !S_ISREG(opened.st_mode) ||
        opened.st_uid != ::geteuid() || opened.st_nlink != 1)
        return;
    if (::flock(file.get(), LOCK_EX | LOCK_NB) != 0)
        return;
    // The name must still be that file.
    struct stat named {};
    if (::fstatat(folder, name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == opened.st_dev && named.st_ino == opened.st_ino)
        ::unlinkat(folder, name, 0);
}

// The folders cleaned so far. Made before main, so that they outlive the exit handlers: the
// settings are still written from one when a library ends the process with exit(), and a holder
// made at the first save (after that handler was registered) would be gone by then.
std::mutex cleanedMutex;
std::set<std::tuple<dev_t, ino_t, QString>> cleanedFolders;

// Once per folder and process: a continuous run writes into the same folder many times a second.
// True the first time.
bool RemoveLeftoversOnce(int folder, const QString &path) {
    struct stat info {};
    if (::fstat(folder, &info) != 0)
        return false;
    {
        const std::lock_guard lock(cleanedMutex);
        if (!cleanedFolders.emplace(info.st_dev, info.st_ino, path).second)
            return false;
    }
    UniqueFd listing(::openat(folder, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!listing)
        return true;
    // The listing owns the descriptor once it is made.
    const std::unique_ptr<DIR, int (*)(DIR *)> entries(::fdopendir(listing.get()), ::closedir);
    if (!entries)
        return true;
    listing.release();
    while (const dirent *entry = ::readdir(entries.get())) {
        if (IsTempName(entry->d_name))
            RemoveIfAbandoned(folder, entry->d_name);
    }
    return true;
}

void WriteContent(int fd, const ContentWriter &write) {
    // The handle stays the caller's; unbuffered, so that every failing write reports its reason.
    QFile device;
    if (!device.open(fd, QIODevice::WriteOnly | QIODevice::Unbuffered,
                     QFileDevice::DontCloseHandle))
        throw EPlatformError(device.errorString());
    write(device);
    if (::fdatasync(fd) != 0)
        ThrowSystemError(errno);
}

bool StillNamed(int folder, const QByteArray &name, int fd) {
    struct stat opened {};
    struct stat named {};
    return ::fstat(fd, &opened) == 0 &&
           ::fstatat(folder, name.constData(), &named, AT_SYMLINK_NOFOLLOW) == 0 &&
           opened.st_dev == named.st_dev && opened.st_ino == named.st_ino;
}

// Asked once, when the library loads, not at every write of a run; a plain value, so nothing of
// it is destroyed before the exit handlers run.
const bool procFdAvailable = ::access("/proc/self/fd", X_OK) == 0;

QByteArray ProcPath(int fd) {
    return "/proc/self/fd/" + QByteArray::number(fd);
}

// The temporary file: unnamed where the file system can link one in later, else hidden under a
// name of the temporary form, which it loses again unless it was given its final name.
class TempFile {
public:
    explicit TempFile(int folder) : folder_(folder) {
        if (procFdAvailable) {
            file_ = UniqueFd(::openat(folder, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666));
            if (file_.get() >= 0) {
                // Held also while it carries a temporary name on its way to replace a file.
                ::flock(file_.get(), LOCK_EX | LOCK_NB);
                return;
            }
            // Not every file system has unnamed files; any other error is the folder's.
            if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL)
                ThrowSystemError(errno);
        }
        for (int tries = 0; tries < kMaxNameTries; ++tries) {
            QByteArray name = NewTempName();
            file_ = UniqueFd(::openat(folder, name.constData(),
                                      O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666));
            if (file_.get() < 0 && errno != EEXIST)
                ThrowSystemError(errno);
            // Locked, it is ours until it is named or removed. Another run cleaning the folder
            // may have caught it in the moment before the lock: then take another name.
            if (file_.get() >= 0 && ::flock(file_.get(), LOCK_EX | LOCK_NB) == 0 &&
                StillNamed(folder, name, file_.get())) {
                name_ = std::move(name);
                return;
            }
        }
        ThrowSystemError(EEXIST);
    }
    TempFile(const TempFile &) = delete;
    TempFile &operator=(const TempFile &) = delete;
    ~TempFile() {
        if (!name_.isEmpty())
            ::unlinkat(folder_, name_.constData(), 0);
    }

    int Fd() const { return file_.get(); }

    void Write(const ContentWriter &write) { WriteContent(file_.get(), write); }

    // False where the file system can give a named temporary file its final name only by
    // replacing (neither the no-replace rename nor hard links): then the file has to be written
    // under its final name. Asked before the content is made, so that it is made only once.
    bool CanTakeNameWithoutReplacing() {
        if (name_.isEmpty())
            return true; // an unnamed file is linked in, which never replaces
        const QByteArray probe = NewTempName();
        if (::renameat2(folder_, name_.constData(), folder_, probe.constData(), RENAME_NOREPLACE) ==
            0) {
            name_ = probe;
            return true;
        }
        if (errno != EINVAL && errno != ENOSYS)
            return true; // taken, or a fault that naming the file will report
        if (::linkat(folder_, name_.constData(), folder_, probe.constData(), 0) == 0) {
            ::unlinkat(folder_, probe.constData(), 0);
            return true;
        }
        return errno != EPERM && errno != EOPNOTSUPP && errno != ENOSYS;
    }

    // Gives the file the name when no entry has it; errno's value otherwise (EEXIST: taken).
    int LinkAsNew(const QByteArray &name) {
        if (name_.isEmpty()) {
            const QByteArray self = ProcPath(file_.get());
            return ::linkat(AT_FDCWD, self.constData(), folder_, name.constData(),
                            AT_SYMLINK_FOLLOW) == 0
                       ? 0
                       : errno;
        }
        if (::renameat2(folder_, name_.constData(), folder_, name.constData(), RENAME_NOREPLACE) ==
            0) {
            name_.clear();
            return 0;
        }
        if (errno != EINVAL && errno != ENOSYS)
            return errno;
        // A file system without the no-replace rename: a hard link fails as well on a taken name.
        if (::linkat(folder_, name_.constData(), folder_, name.constData(), 0) != 0)
            return errno;
        return 0; // the temporary name goes with the destructor
    }

    // Replaces whatever entry is at name; an unnamed file takes a temporary name first.
    void RenameOver(const QByteArray &name) {
        for (int tries = 0; name_.isEmpty() && tries < kMaxNameTries; ++tries) {
            const QByteArray temporary = NewTempName();
            const int error = LinkAsNew(temporary);
            if (error == 0)
                name_ = temporary;
            else if (error != EEXIST)
                ThrowSystemError(error);
        }
        if (name_.isEmpty())
            ThrowSystemError(EEXIST);
        if (::renameat(folder_, name_.constData(), folder_, name.constData()) != 0)
            ThrowSystemError(errno);
        name_.clear();
    }

private:
    int folder_;
    UniqueFd file_;
    QByteArray name_; // empty while the file is unnamed or once it has its final name
};

} // namespace

namespace {

// The last way, for file systems that can only replace: the file is made under its final name,
// which must not exist yet, and written there. Only while it is being written can a partial file
// be seen; a failed write removes it.
QString WriteUnderFinalName(int folder, const std::function<QString(int)> &nameForTry,
                            const ContentWriter &write) {
    for (int tries = 0; tries < kMaxNameTries; ++tries) {
        const QString name = nameForTry(tries);
        const QByteArray encoded = EncodeFileName(name);
        const UniqueFd file(::openat(folder, encoded.constData(),
                                     O_CREAT | O_EXCL | O_WRONLY | O_NOFOLLOW | O_CLOEXEC, 0666));
        if (file.get() < 0) {
            if (errno == EEXIST)
                continue;
            ThrowSystemError(errno);
        }
        try {
            WriteContent(file.get(), write);
        } catch (...) {
            if (StillNamed(folder, encoded, file.get()))
                ::unlinkat(folder, encoded.constData(), 0);
            throw;
        }
        return name;
    }
    ThrowSystemError(EEXIST);
}

} // namespace

QString WriteNewFile(const QString &folder, const std::function<QString(int)> &nameForTry,
                     const ContentWriter &write) {
    const UniqueFd folderHandle = OpenFolder(folder);
    const bool firstWrite = RemoveLeftoversOnce(folderHandle.get(), folder);
    {
        TempFile temp(folderHandle.get());
        if (temp.CanTakeNameWithoutReplacing()) {
            temp.Write(write);
            for (int tries = 0; tries < kMaxNameTries; ++tries) {
                const QString name = nameForTry(tries);
                const int error = temp.LinkAsNew(EncodeFileName(name));
                if (error == 0)
                    return name;
                if (error != EEXIST)
                    ThrowSystemError(error);
            }
            ThrowSystemError(EEXIST);
        }
    }
    if (firstWrite)
        qCWarning(lcFiles).noquote()
            << (folder.isEmpty() ? QStringLiteral(".") : folder) +
                   QStringLiteral(": the file system can name a finished file only by replacing; "
                                  "new files are written directly under their names");
    return WriteUnderFinalName(folderHandle.get(), nameForTry, write);
}

void WriteReplacingFile(const QString &folder, const QString &name, const ContentWriter &write) {
    const UniqueFd folderHandle = OpenFolder(folder);
    RemoveLeftoversOnce(folderHandle.get(), folder);
    const QByteArray encoded = EncodeFileName(name);
    struct stat old {};
    const bool replacesFile =
        ::fstatat(folderHandle.get(), encoded.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(old.st_mode);
    // A file made read-only is meant to stay as it is, even where its folder would allow
    // replacing it.
    if (replacesFile && ::faccessat(folderHandle.get(), encoded.constData(), W_OK, AT_EACCESS) != 0)
        ThrowSystemError(errno);
    TempFile temp(folderHandle.get());
    if (replacesFile && ::fchmod(temp.Fd(), old.st_mode & 07777) != 0)
        ThrowSystemError(errno);
    temp.Write(write);
    temp.RenameOver(encoded);
}

namespace {

constexpr int kMaxLinkHops = 40; // as the kernel's own limit on links in a path

bool OthersCanChange(const struct stat &folder) {
    const uid_t user = ::geteuid();
    return (folder.st_mode & (S_IWGRP | S_IWOTH)) != 0 ||
           (folder.st_uid != user && folder.st_uid != 0);
}

bool Trusted(const struct stat &entry) {
    return entry.st_uid == ::geteuid() || entry.st_uid == 0;
}

FileLocation SplitPath(const QString &path) {
    const qsizetype separator = path.lastIndexOf(u'/');
    return {path.left(separator + 1), path.mid(separator + 1)};
}

QString ReadLink(int folder, const QByteArray &name) {
    QByteArray target(4096, Qt::Uninitialized);
    const ssize_t length = ::readlinkat(folder, name.constData(), target.data(), target.size());
    if (length < 0)
        ThrowSystemError(errno);
    if (length >= target.size())
        ThrowSystemError(ENAMETOOLONG);
    target.truncate(length);
    return DecodeFileName(target);
}

} // namespace

FileLocation LocateOwnFile(const QString &path) {
    FileLocation location = SplitPath(path);
    for (int hops = 0; hops < kMaxLinkHops; ++hops) {
        const UniqueFd folder = OpenFolder(location.folder);
        const QByteArray name = EncodeFileName(location.name);
        struct stat folderInfo {};
        struct stat entry {};
        if (::fstat(folder.get(), &folderInfo) != 0)
            ThrowSystemError(errno);
        if (::fstatat(folder.get(), name.constData(), &entry, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno == ENOENT)
                return location;
            ThrowSystemError(errno);
        }
        const bool shared = OthersCanChange(folderInfo);
        if (S_ISLNK(entry.st_mode) && Trusted(entry)) {
            const QString target = ReadLink(folder.get(), name);
            location = SplitPath(target.startsWith(u'/') ? target : location.folder + target);
            continue;
        }
        if (shared && (!S_ISREG(entry.st_mode) || entry.st_uid != ::geteuid()))
            ThrowSystemError(EPERM);
        return location;
    }
    ThrowSystemError(ELOOP);
}

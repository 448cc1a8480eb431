/*
 * Picks the folder for the control files and derives the socket and lock paths for a display, in
 * Qt byte arrays. $XDG_RUNTIME_DIR is taken when it is private to the user, otherwise a folder
 * under /tmp named after the user id. A place returned with a problem has empty socketPath and
 * lockPath, so callers must look at problem first.
 */
#include "control/posix/ControlSocketPlace.h"

#include "core/UserTexts.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

QByteArray DisplayTag(const QByteArray &display) {
    QByteArray tag = display;
    // The screen number after the display number names the same server.
    const qsizetype colon = tag.lastIndexOf(':');
    if (colon >= 0) {
        // Searching from the last colon cuts ":1.0" to ":1" but leaves dots in a host name alone.
        const qsizetype dot = tag.indexOf('.', colon);
        if (dot >= 0)
            tag.truncate(dot);
    }
    for (char &c : tag) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == ':' || c == '.' || c == '-' || c == '_';
        if (!plain)
            c = '_';
    }
    // Without any display the files still get a usable name, ending in "tessora-none".
    return tag.isEmpty() ? QByteArray("none") : tag;
}

bool IsPrivateFolder(const QByteArray &path, uid_t uid) {
    struct stat info {};
    if (lstat(path.constData(), &info) != 0)
        return false;
    // The folder must be a real one, not a link, owned by uid, with no right at all for group or
    // others.
    return S_ISDIR(info.st_mode) && info.st_uid == uid && (info.st_mode & 077) == 0;
}

ControlSocketPlace FindControlSocketPlace(const QByteArray &display, bool create) {
    ControlSocketPlace place;
    const uid_t uid = getuid();
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    // An unset variable gives an empty array, which fails the test for "/" and leads to the
    // fallback.
    if (runtime.startsWith('/') && IsPrivateFolder(runtime, uid)) {
        place.folder = runtime;
    } else {
        place.folder = "/tmp/tessora-" + QByteArray::number(uid);
        if (create && mkdir(place.folder.constData(), 0700) != 0 && errno != EEXIST) {
            place.problem = UserTexts::ControlFolderUnusable(
                QFile::decodeName(place.folder), QString::fromLocal8Bit(strerror(errno)));
            return place;
        }
        // Someone else's folder, or one others may enter, could hand the user another
        // program's socket or let others reach this one.
        struct stat info {};
        // A folder that does not exist passes: with create false the paths are still given, and
        // connecting to them fails.
        if (lstat(place.folder.constData(), &info) == 0 && !IsPrivateFolder(place.folder, uid)) {
            place.problem = UserTexts::ControlFolderNotPrivate(QFile::decodeName(place.folder));
            return place;
        }
    }
    const QByteArray tag = DisplayTag(display.isEmpty() ? qgetenv("DISPLAY") : display);
    place.socketPath = place.folder + "/tessora-" + tag + ".sock";
    place.lockPath = place.folder + "/tessora-" + tag + ".lock";
    return place;
}

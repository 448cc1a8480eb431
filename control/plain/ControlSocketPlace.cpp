/*
 * Works out which folder, socket and lock file serve a display. Folders given by the session come
 * first, the one under /tmp last, and a folder counts only when lstat shows it to be private to
 * the user. FindControlSocketPlace picks a single place and can create the fallback folder;
 * ControlSocketPlacesToTry lists the candidates without creating anything. Both build their paths
 * through PlaceIn, so they agree on the file names for a display.
 */
#include "control/plain/ControlSocketPlace.h"

#include "control/plain/CommandLineTexts.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

std::string DisplayTag(std::string_view display) {
    std::string tag(display);
    // "unix:N" is the local socket of display N, as ":N" is.
    if (tag.rfind("unix:", 0) == 0)
        tag.erase(0, 4);
    // The screen number after the display number names the same server.
    if (const std::size_t colon = tag.rfind(':'); colon != std::string::npos) {
        // The search starts at the last colon so that dots in a host name survive: "my.host:1.0"
        // becomes "my.host:1".
        if (const std::size_t dot = tag.find('.', colon); dot != std::string::npos)
            tag.resize(dot);
    }
    // Replacing "/" keeps the tag a single file name inside the folder. The check goes byte by
    // byte, so a character of three UTF-8 bytes becomes "___".
    for (char &c : tag) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == ':' || c == '.' || c == '-' || c == '_';
        if (!plain)
            c = '_';
    }
    return tag.empty() ? std::string("none") : tag;
}

std::string DisplayOrDefault(std::string_view display) {
    if (!display.empty())
        return std::string(display);
    const char *fromEnvironment = std::getenv("DISPLAY");
    // getenv gives null for an unset variable, which a std::string must not be built from; the
    // empty result becomes the tag "none".
    return fromEnvironment ? fromEnvironment : "";
}

bool IsPrivateFolder(const std::string &path, uid_t uid) {
    struct stat info {};
    // lstat looks at a link itself, not its target, so a link to a private folder is refused.
    if (lstat(path.c_str(), &info) != 0)
        return false;
    // 077 covers all rights of group and others: mode 0700 passes, 0750 does not.
    return S_ISDIR(info.st_mode) && info.st_uid == uid && (info.st_mode & 077) == 0;
}

namespace {

std::string FallbackFolder(uid_t uid) {
    return "/tmp/tessora-" + std::to_string(uid);
}

// The private folders that the session gives the user, best first.
std::vector<std::string> SessionFolders(uid_t uid) {
    std::vector<std::string> folders;
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    // The value is used only as an absolute path; a relative one would depend on the folder the
    // process was started in.
    if (runtime && runtime[0] == '/' && IsPrivateFolder(runtime, uid))
        folders.emplace_back(runtime);
    const std::string perUser = "/run/user/" + std::to_string(uid);
    // At most one folder is in the list here, so comparing with front() is enough to avoid listing
    // the usual /run/user path twice.
    if ((folders.empty() || folders.front() != perUser) && IsPrivateFolder(perUser, uid))
        folders.push_back(perUser);
    return folders;
}

ControlSocketPlace PlaceIn(std::string folder, std::string_view display) {
    ControlSocketPlace place;
    place.folder = std::move(folder);
    const std::string tag = DisplayTag(DisplayOrDefault(display));
    place.socketPath = place.folder + "/tessora-" + tag + ".sock";
    place.lockPath = place.folder + "/tessora-" + tag + ".lock";
    return place;
}

// Someone else's folder, or one others may enter, could hand the user another program's socket or
// let others reach this one.
std::string FallbackProblem(const std::string &folder, uid_t uid) {
    struct stat info {};
    if (lstat(folder.c_str(), &info) == 0 && !IsPrivateFolder(folder, uid))
        return CommandLineTexts::ControlFolderNotPrivate(folder);
    return {};
}

} // namespace

bool IsOwnSocket(const std::string &path, uid_t uid) {
    struct stat info {};
    return lstat(path.c_str(), &info) == 0 && S_ISSOCK(info.st_mode) && info.st_uid == uid;
}

ControlSocketPlace FindControlSocketPlace(std::string_view display, bool create) {
    const uid_t uid = getuid();
    const std::vector<std::string> session = SessionFolders(uid);
    // The first folder is the best one. Session folders have passed IsPrivateFolder, so problem
    // stays empty.
    if (!session.empty())
        return PlaceIn(session.front(), display);
    ControlSocketPlace place = PlaceIn(FallbackFolder(uid), display);
    // EEXIST is no failure: the folder may remain from an earlier run, and whether it is private
    // is judged below.
    if (create && mkdir(place.folder.c_str(), 0700) != 0 && errno != EEXIST) {
        place.problem = CommandLineTexts::ControlFolderUnusable(place.folder, std::strerror(errno));
        return place;
    }
    // A folder that does not exist leaves problem empty, which can happen when create is false.
    place.problem = FallbackProblem(place.folder, uid);
    return place;
}

std::vector<ControlSocketPlace> ControlSocketPlacesToTry(std::string_view display) {
    const uid_t uid = getuid();
    std::vector<ControlSocketPlace> places;
    for (std::string &folder : SessionFolders(uid))
        places.push_back(PlaceIn(std::move(folder), display));
    const std::string fallback = FallbackFolder(uid);
    // Tried even when session folders exist, since the program may have been started without them
    // and be listening here.
    if (IsPrivateFolder(fallback, uid)) {
        places.push_back(PlaceIn(fallback, display));
    } else if (places.empty()) {
        ControlSocketPlace refused = PlaceIn(fallback, display);
        refused.problem = FallbackProblem(fallback, uid);
        // A missing fallback folder has no problem to report, so the list stays empty: nothing can
        // be listening.
        if (!refused.problem.empty())
            places.push_back(std::move(refused));
    }
    return places;
}

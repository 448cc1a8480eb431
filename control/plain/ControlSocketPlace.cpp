#include "control/plain/ControlSocketPlace.h"

#include "control/plain/CommandLineTexts.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

std::string DisplayTag(std::string_view display) {
    std::string tag(display);
    // The screen number after the display number names the same server.
    if (const std::size_t colon = tag.rfind(':'); colon != std::string::npos) {
        if (const std::size_t dot = tag.find('.', colon); dot != std::string::npos)
            tag.resize(dot);
    }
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
    return fromEnvironment ? fromEnvironment : "";
}

bool IsPrivateFolder(const std::string &path, uid_t uid) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0)
        return false;
    return S_ISDIR(info.st_mode) && info.st_uid == uid && (info.st_mode & 077) == 0;
}

ControlSocketPlace FindControlSocketPlace(std::string_view display, bool create) {
    ControlSocketPlace place;
    const uid_t uid = getuid();
    const char *runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/' && IsPrivateFolder(runtime, uid)) {
        place.folder = runtime;
    } else {
        place.folder = "/tmp/tessora-" + std::to_string(uid);
        if (create && mkdir(place.folder.c_str(), 0700) != 0 && errno != EEXIST) {
            place.problem =
                CommandLineTexts::ControlFolderUnusable(place.folder, std::strerror(errno));
            return place;
        }
        // Someone else's folder, or one others may enter, could hand the user another
        // program's socket or let others reach this one.
        struct stat info {};
        if (lstat(place.folder.c_str(), &info) == 0 && !IsPrivateFolder(place.folder, uid)) {
            place.problem = CommandLineTexts::ControlFolderNotPrivate(place.folder);
            return place;
        }
    }
    const std::string tag = DisplayTag(DisplayOrDefault(display));
    place.socketPath = place.folder + "/tessora-" + tag + ".sock";
    place.lockPath = place.folder + "/tessora-" + tag + ".lock";
    return place;
}

#pragma once

#include <QString>
#include <functional>

class QIODevice;

// Writing files so that nobody ever sees half of one, a killed process leaves nothing for good, and
// no entry that someone else put into a shared folder (a link to the user's own file, a folder, a
// FIFO) is ever followed or written through.
//
// The content goes into a temporary file in the target folder (unnamed where the file system
// allows, else hidden as ".tessora-<12 letters or digits>.tmp"), reaches the disk, and only then
// gets its name. The first write of the process into a folder removes the hidden temporary files
// that an earlier, killed process left there: only names of exactly that form, only regular files
// of this user that no running writer holds.
//
// A new file on a file system that has neither unnamed files, a rename that never replaces, nor
// hard links (exFAT or FAT through FUSE) is made under its final name and written there: only
// while it is being written can it be seen unfinished, and a failed write removes it. The first
// such write into a folder says so on the standard error stream.
//
// Folder and names are text as DecodeFileName gives them; an empty folder is the current
// directory. Failures throw EPlatformError with the system's reason; nothing is left behind then.

using ContentWriter = std::function<void(QIODevice &)>;

// The new file takes the first name nameForTry(0), nameForTry(1), ... that no entry of the folder
// has; an entry of any kind at a name (file, folder, link, even one leading nowhere) is neither
// followed nor replaced. No window lies between the test and the naming. Returns the name used.
QString WriteNewFile(const QString &folder, const std::function<QString(int)> &nameForTry,
                     const ContentWriter &write);

// The new file replaces whatever entry is at name (a link there is replaced, never followed); a
// regular file there passes its permissions on, and one the user may not write is not replaced
// (an error). A folder at name is an error.
void WriteReplacingFile(const QString &folder, const QString &name, const ContentWriter &write);

// Where a file that keeps its name across runs (the settings file) is to be written: its folder
// and name, after following the links at path that the user made. A link is followed when it is
// this user's (or root's); a link of another user is not, and in a folder that others can change
// (writable by group or others, or owned by another user) any entry of another user's, or one that
// is no regular file, refuses the write (throws EPlatformError) rather than be replaced. A link
// leading nowhere gives its target, so that the write creates it.
struct FileLocation {
    QString folder; // with its separator at the end
    QString name;
};
FileLocation LocateOwnFile(const QString &path);

#pragma once

#include "core/TrailingSeparator.h"

#include <QString>
#include <QStringList>

// Paths are text as DecodeFileName gives it: names that are not valid UTF-8 keep their bytes.

// Whether a folder is there; a link counts when its target is a folder that can be reached.
bool DirectoryExists(const QString &path);

// The first of folders that is there (as DirectoryExists says); empty when none is.
QString FirstExistingFolder(const QStringList &folders);

// The path when a folder is there (a link counts when its target is a folder that can be reached)
// or when one level of folder can be made there; else the empty string. Relative paths are taken
// from the current directory.
QString EnsureFolder(const QString &path);

// The process's current directory with a separator at its end, its name kept as the file system
// has it; the empty string when it has no path any more (it was removed).
QString WorkingFolder();

// folder + separator + dateName + separator, with exactly one separator between them; the empty
// string for an empty folder, which names no folder (never the root).
QString DatedFolder(const QString &folder, const QString &dateName);

#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>

// The screenshot portal hands back the name of a file it wrote for us (GNOME's and KDE's in a
// folder of the user, wlroots' always at the same name in /tmp, readable by every user). Only a
// regular file of our own, reached without a link, is taken for the screen: a file that another
// user put at that name, or a link, would let them decide what is saved as our capture. A
// picture made for this request (not older than requestedAt) is then removed, so the whole
// screen is not left lying about; anything older is left alone.
//
// Raises EPlatformError when the file is missing, not ours, not a picture, or larger than a
// screen picture can be.
QImage TakePortalPicture(const QString &path, const QDateTime &requestedAt);

// The one name wlroots' portal writes every screenshot to, in the folder all users share.
inline const QString kSharedPictureName = QStringLiteral("/tmp/out.png");

// Makes path a regular file of ours, mode 0600, that no other name leads to, before a
// screenshot is asked for: the portal writes over it and keeps its mode, so the screen never
// lies there for other users to read, and never goes through a link into a file of the user.
// A free name is created exclusively; our own file left there earlier is emptied. Raises
// EPlatformError naming path and its owner when another user's entry, a link, a folder or a
// file with other names is there.
void ClaimPictureName(const QString &path);

// Removes path while it is still a regular file of ours: after a picture was read, or after
// an answer that came too late to be used.
void ReleasePictureName(const QString &path);

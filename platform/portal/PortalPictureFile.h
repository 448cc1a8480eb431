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

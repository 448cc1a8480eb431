#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// The format to ask the clipboard's owner for, out of those it offers: the usual picture formats
// first, then any other picture format the decoders can read; empty when none is a picture.
QString PictureFormatToRequest(const QStringList &offered, const QList<QByteArray> &readable);

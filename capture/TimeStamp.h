#pragma once

#include <QDateTime>
#include <QString>

// Names taken from the local time of a capture. All digits, 24-hour clock, zero-padded.

// Base name of every image file: "yyyymmdd_hhnnss_zzz", e.g. 20250713_142305_045.
QString CaptureTimeStamp(const QDateTime &t);
// Dated subfolder of single captures: "yyyymmdd".
QString DayFolderName(const QDateTime &t);
// Subfolder of one continuous run, named by its start: "yyyymmdd_hhnn".
QString RunFolderName(const QDateTime &t);

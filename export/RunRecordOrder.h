#pragma once

#include <QStringList>

// The order in which a continuous run captured its pictures, as the record beside them keeps it:
// a line per picture, appended as each was saved. That order holds where the names do not: the
// names come from the wall clock, which can be set back or repeat an hour when daylight saving
// time ends.

// The picture names of the records in folder (tessora-run.csv, tessora-run_1.csv, ...), in the
// order they were written; empty when there is none or it cannot be read.
QStringList RecordedPictureOrder(const QString &folder);

// names (in name order) with the recorded ones in recorded order, each in a place that a recorded
// name held, and the others where they were.
QStringList InRecordedOrder(const QStringList &names, const QStringList &recorded);

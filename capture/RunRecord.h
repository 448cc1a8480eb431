#pragma once

#include "core/NumberedName.h"

#include <QDateTime>
#include <QRect>
#include <QString>
#include <memory>

class OwnAppendFile;

// One kept picture of a continuous run.
struct RunRecordLine {
    QString fileName;   // the picture's name in its folder
    QDateTime captured; // local time of the capture
    int similarity = 0; // to the picture kept before it, in percent
    QRect area;         // the captured screen area, in device pixels
};

// The record of continuous runs: a CSV file (UTF-8) beside the runs' pictures, one line per kept
// picture, written as a run goes. A line reaches the file whole or not at all, so a crash or a
// full disk loses at most the line being written. The file has one header line, written by the
// first run into the folder; later runs append their lines below the earlier ones, and nothing of
// an earlier record is ever replaced. A link, an entry of another kind, or a file that does not
// begin with the header at the record's name is never written to: the record then takes the name
// "tessora-run_1.csv", "_2", ...
class RunRecord {
public:
    static QString FileName() { return QStringLiteral("tessora-run.csv"); }
    // The names a record takes in turn when the ones before are not its own: FileName(),
    // "tessora-run_1.csv", ... up to NameTries.
    static QString FileName(int index) {
        return NumberedName(QStringLiteral("tessora-run"), QStringLiteral(".csv"), index);
    }
    static constexpr int NameTries = 100;
    static QString Header() { return QStringLiteral("file,captured,similarity,x,y,width,height"); }

    RunRecord();
    ~RunRecord();

    // A new run.
    void Start();
    // Appends line to the record in folder (which ends with its separator); a run whose folder
    // changes goes on in the record there. Throws EPlatformError when it cannot write.
    void Add(const QString &folder, const RunRecordLine &line);
    // Closes the record; the next Add starts a new run.
    void End() { Start(); }
    // The record written to, or "" before the first line of a run.
    QString Path() const { return path_; }

private:
    void Open(const QString &folder);
    void Write(const QString &text);

    QString folder_;
    QString path_;
    std::unique_ptr<OwnAppendFile> file_;
};

// The capture time as ISO 8601 with milliseconds and the local offset:
// 2025-07-13T09:05:30.250+09:00.
QString RecordTime(const QDateTime &captured);
// A field quoted as CSV needs it (commas, quotes or line breaks in it).
QString CsvField(const QString &text);

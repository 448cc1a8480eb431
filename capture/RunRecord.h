#pragma once

#include <QDateTime>
#include <QFile>
#include <QRect>
#include <QString>
#include <memory>

// One kept picture of a continuous run.
struct RunRecordLine {
    QString fileName;   // the picture's name in its folder
    QDateTime captured; // local time of the capture
    int similarity = 0; // to the picture kept before it, in percent
    QRect area;         // the captured screen area, in device pixels
};

// The record of a continuous run: a CSV file (UTF-8) beside the run's pictures, one line per kept
// picture, written as the run goes so that a crash loses at most the line being written. Each run
// starts with a header line of its own, appended to the record an earlier run left in the same
// folder; nothing of an earlier record is ever replaced. A link or an entry of another kind at the
// record's name is never followed: the record then takes the name "tessora-run_1.csv", "_2", ...
class RunRecord {
public:
    static QString FileName() { return QStringLiteral("tessora-run.csv"); }
    static QString Header() { return QStringLiteral("file,captured,similarity,x,y,width,height"); }

    // A new run: its first line starts with a header.
    void Start();
    // Appends line to the record in folder (which ends with its separator); a run whose folder
    // changes starts a record there with its header. Throws EPlatformError when it cannot write.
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
    std::unique_ptr<QFile> file_;
};

// The capture time as ISO 8601 with milliseconds and the local offset:
// 2025-07-13T09:05:30.250+09:00.
QString RecordTime(const QDateTime &captured);
// A field quoted as CSV needs it (commas, quotes or line breaks in it).
QString CsvField(const QString &text);

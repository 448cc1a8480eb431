#include "capture/RunRecord.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/AppendToOwnFile.h"

#include <QDir>
#include <QStringList>

QString RecordTime(const QDateTime &captured) {
    return captured.toOffsetFromUtc(captured.offsetFromUtc()).toString(Qt::ISODateWithMs);
}

QString CsvField(const QString &text) {
    if (!text.contains(u',') && !text.contains(u'"') && !text.contains(u'\n') &&
        !text.contains(u'\r'))
        return text;
    QString quoted = text;
    quoted.replace(u'"', QStringLiteral("\"\""));
    return u'"' + quoted + u'"';
}

RunRecord::RunRecord() = default;
RunRecord::~RunRecord() = default;

void RunRecord::Start() {
    file_.reset();
    folder_.clear();
    path_.clear();
}

void RunRecord::Open(const QString &folder) {
    file_.reset();
    const QByteArray header = Header().toUtf8();
    for (int i = 0; i < NameTries && !file_; ++i) {
        const QString name = FileName(i);
        file_ = AppendToOwnFile(folder + name);
        if (!file_)
            continue;
        // One header per file, so that a CSV reader meets no header among the lines: a later run
        // goes on below the lines of earlier ones, and a file that begins otherwise is not ours.
        const QByteArray start = file_->Start(header.size() + 2);
        if (start.isEmpty()) {
            path_ = folder + name;
            Write(Header());
        } else if (start.startsWith(header + '\n') || start.startsWith(header + "\r\n") ||
                   (start == header && !file_->EndsLine())) {
            path_ = folder + name;
        } else {
            file_.reset();
        }
    }
    if (!file_)
        throw EPlatformError(UserTexts::CannotWriteFile(
            QDir::toNativeSeparators(folder + FileName()), UserTexts::NameTaken()));
    folder_ = folder;
}

void RunRecord::Add(const QString &folder, const RunRecordLine &line) {
    if (!file_ || folder != folder_)
        Open(folder);
    const QStringList fields = {CsvField(line.fileName),
                                RecordTime(line.captured),
                                QString::number(line.similarity),
                                QString::number(line.area.x()),
                                QString::number(line.area.y()),
                                QString::number(line.area.width()),
                                QString::number(line.area.height())};
    Write(fields.join(u','));
}

void RunRecord::Write(const QString &text) {
    try {
        file_->AppendLine(text.toUtf8());
    } catch (const EPlatformError &error) {
        // Where not even the header could be written, the next line tries the file again.
        if (file_->Start(1).isEmpty())
            file_.reset();
        throw;
    }
}

#include "capture/RunRecord.h"

#include "capture/DeviceWrite.h"
#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "platform/posix/AppendToOwnFile.h"

#include <QDir>
#include <QStringList>

namespace {
// Names taken before the record gives up on a folder full of foreign entries at its names.
constexpr int kNameTries = 100;
} // namespace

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

void RunRecord::Start() {
    file_.reset();
    folder_.clear();
    path_.clear();
}

void RunRecord::Open(const QString &folder) {
    file_.reset();
    for (int i = 0; i < kNameTries && !file_; ++i) {
        const QString name = i == 0 ? FileName() : QStringLiteral("tessora-run_%1.csv").arg(i);
        file_ = AppendToOwnFile(folder + name);
        if (file_)
            path_ = folder + name;
    }
    if (!file_)
        throw EPlatformError(UserTexts::CannotWriteFile(
            QDir::toNativeSeparators(folder + FileName()), UserTexts::NameTaken()));
    folder_ = folder;
    Write(Header());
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
    // One write per line: appended whole, and on the disk's way before the next tick.
    const QByteArray bytes = (text + u'\n').toUtf8();
    try {
        WriteAll(*file_, bytes.constData(), bytes.size());
    } catch (const EPlatformError &error) {
        throw EPlatformError(
            UserTexts::CannotWriteFile(QDir::toNativeSeparators(path_), error.Message()));
    }
}

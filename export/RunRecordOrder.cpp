#include "export/RunRecordOrder.h"

#include "capture/RunRecord.h"
#include "platform/RegularFileRead.h"

#include <QHash>
#include <algorithm>

namespace {

// A record grows by about 80 bytes a picture; this is far beyond any run's.
constexpr qint64 kLargestRecord = qint64(64) << 20;

// The first field of each line of a CSV text: quoted where the name holds a comma, a quote or a
// line break, the later fields never.
QStringList FirstFields(const QByteArray &text) {
    QStringList fields;
    qsizetype i = 0;
    while (i < text.size()) {
        QByteArray field;
        const bool quoted = text[i] == '"';
        if (quoted) {
            for (++i; i < text.size(); ++i) {
                if (text[i] == '"') {
                    if (i + 1 < text.size() && text[i + 1] == '"')
                        ++i;
                    else
                        break;
                }
                field += text[i];
            }
        }
        const qsizetype end = text.indexOf('\n', i);
        const qsizetype lineEnd = end < 0 ? text.size() : end;
        if (!quoted) {
            const qsizetype comma = text.indexOf(',', i);
            field = text.mid(i, (comma >= 0 && comma < lineEnd ? comma : lineEnd) - i);
        }
        if (!field.isEmpty())
            fields << QString::fromUtf8(field);
        i = lineEnd + 1;
    }
    return fields;
}

} // namespace

QStringList RecordedPictureOrder(const QString &folder) {
    const QString header = RunRecord::Header();
    QStringList order;
    for (int i = 0; i < RunRecord::NameTries; ++i) {
        const RegularFileRead read =
            ReadRegularFile(folder + RunRecord::FileName(i), kLargestRecord);
        // Nothing there, or no record: a record then took a later name.
        if (read.outcome != RegularFileRead::Read || !read.bytes.startsWith(header.toUtf8()))
            continue;
        for (const QString &field : FirstFields(read.bytes)) {
            // A header that an earlier version wrote for each run is no picture.
            if (field != QStringLiteral("file"))
                order << field;
        }
    }
    return order;
}

QStringList InRecordedOrder(const QStringList &names, const QStringList &recorded) {
    QHash<QString, qsizetype> rank;
    for (qsizetype i = 0; i < recorded.size(); ++i)
        rank.insert(recorded[i], i); // a name recorded twice was made again: its last capture
    QList<qsizetype> places;
    QStringList inRecord;
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (rank.contains(names[i])) {
            places << i;
            inRecord << names[i];
        }
    }
    std::stable_sort(inRecord.begin(), inRecord.end(), [&rank](const QString &a, const QString &b) {
        return rank.value(a) < rank.value(b);
    });
    QStringList ordered = names;
    for (qsizetype i = 0; i < places.size(); ++i)
        ordered[places[i]] = inRecord[i];
    return ordered;
}

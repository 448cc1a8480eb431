#pragma once

// What the program does with its settings file, applied to any bytes: read the keys, write them
// all back, read the file again. Shared by the fuzz target and the regression test of its finds.
#include "settings/FrameSettings.h"
#include "settings/IniFile.h"

#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ini_round_trip {

inline const QString kSection = FrameSettingsSection();

// The kind a key is written as, told by the member that holds it.
enum class Kind { Bool, Integer, Text };
inline Kind KindOf(const Setting &setting) {
    if (std::holds_alternative<bool FrameSettings::*>(setting.member))
        return Kind::Bool;
    if (std::holds_alternative<int FrameSettings::*>(setting.member))
        return Kind::Integer;
    return Kind::Text;
}

inline bool IsOurKey(const QString &key) {
    for (const Setting &ours : kFrameSettings) {
        if (key.trimmed().compare(QLatin1String(ours.key), Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

// A text value comes back as written unless reading would take something off it: blanks at its
// ends, or a pair of quotes around it.
inline bool ReadsBackUnchanged(const QString &value) {
    if (!value.isEmpty() && (value.front() == u' ' || value.front() == u'\t' ||
                             value.back() == u' ' || value.back() == u'\t'))
        return false;
    const bool quoted = value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
                        value.back() == value.front();
    return !quoted;
}

// Up to 16 (section, key) pairs named in the text, found roughly by their look; reading them
// before and after the writes must give the same answers.
inline std::vector<std::pair<QString, QString>> NamedPairs(const QByteArray &bytes) {
    const QString text =
        bytes.startsWith("\xFF\xFE")
            ? QString::fromUtf16(reinterpret_cast<const char16_t *>(bytes.constData() + 2),
                                 (bytes.size() - 2) / 2)
            : QString::fromUtf8(bytes);
    std::vector<std::pair<QString, QString>> pairs;
    QString section;
    for (const QString &line : text.split(QRegularExpression(QStringLiteral("[\r\n]")))) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'[') && trimmed.contains(u']'))
            section = trimmed.mid(1, trimmed.lastIndexOf(u']') - 1);
        else if (trimmed.contains(u'=') && !IsOurKey(trimmed.section(u'=', 0, 0)))
            pairs.emplace_back(section, trimmed.section(u'=', 0, 0));
        if (pairs.size() == 16)
            break;
    }
    return pairs;
}

// Runs the whole round trip on the file at path (which is rewritten). Returns what went wrong,
// or nullopt.
inline std::optional<std::string> Check(const QString &path) {
    const QByteArray original = [&] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    const auto pairs = NamedPairs(original);
    TIniFile ini(path);
    std::vector<QString> othersBefore;
    for (const auto &[section, key] : pairs)
        othersBefore.push_back(ini.ReadString(section, key, QStringLiteral("\x01absent")));

    // Every reader on every key (a hand-edited file may give any key any kind), then what the
    // program keeps: each key read as its kind.
    struct Value {
        bool boolean = false;
        int integer = 0;
        QString text;
    };
    std::vector<Value> values;
    for (const Setting &setting : kFrameSettings) {
        const QString name = QLatin1String(setting.key);
        Value value{ini.ReadBool(kSection, name, true), ini.ReadInteger(kSection, name, 1000),
                    ini.ReadString(kSection, name, QStringLiteral("/def/"))};
        values.push_back(value);
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
        const QString name = QLatin1String(kFrameSettings[i].key);
        switch (KindOf(kFrameSettings[i])) {
        case Kind::Bool:
            ini.WriteBool(kSection, name, values[i].boolean);
            break;
        case Kind::Integer:
            ini.WriteInteger(kSection, name, values[i].integer);
            break;
        case Kind::Text:
            ini.WriteString(kSection, name, values[i].text);
            break;
        }
    }
    try {
        ini.UpdateFile();
    } catch (const std::exception &error) {
        return std::string("UpdateFile failed: ") + error.what();
    }

    const TIniFile reread(path);
    for (std::size_t i = 0; i < values.size(); ++i) {
        const QString name = QLatin1String(kFrameSettings[i].key);
        const Value &wrote = values[i];
        bool same = true;
        switch (KindOf(kFrameSettings[i])) {
        case Kind::Bool:
            same = reread.ReadBool(kSection, name, !wrote.boolean) == wrote.boolean;
            break;
        case Kind::Integer:
            same = reread.ReadInteger(kSection, name, wrote.integer ^ 1) == wrote.integer;
            break;
        case Kind::Text:
            same = !ReadsBackUnchanged(wrote.text) ||
                   reread.ReadString(kSection, name, QString()) == wrote.text;
            break;
        }
        if (!same)
            return std::string("did not read back what was written: ") + kFrameSettings[i].key;
    }
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        const QString after =
            reread.ReadString(pairs[i].first, pairs[i].second, QStringLiteral("\x01absent"));
        if (after != othersBefore[i])
            return "another key changed: [" + pairs[i].first.toStdString() + "] " +
                   pairs[i].second.toStdString();
    }
    return std::nullopt;
}

} // namespace ini_round_trip

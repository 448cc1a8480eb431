#include "settings/IniDocument.h"

#include "platform/qt/FileNameCodec.h"

#include <QtEndian>
#include <algorithm>
#include <cstring>
#include <utility>

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QByteArray kUtf16LeBom("\xFF\xFE");

bool IsBlank(char16_t unit) {
    return unit == u' ' || unit == u'\t';
}
bool IsLineBreak(char16_t unit) {
    return unit == u'\r' || unit == u'\n';
}
char16_t AsciiLower(char16_t unit) {
    return unit >= u'A' && unit <= u'Z' ? unit + 32 : unit;
}
bool IsAscii(const QString &text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c.unicode() < 0x80; });
}

// Text takes at most this many bytes per UTF-16 code unit in either encoding, and a UTF-8 decoder
// gives at least one unit for this many bytes, valid or not: a bound on how much of a long line
// needs decoding.
constexpr qsizetype kMaxBytesPerUnit = 4;

} // namespace

TIniDocument::TIniDocument(QByteArray bytes) : bytes_(std::move(bytes)) {
    if (bytes_.startsWith(kUtf16LeBom)) {
        unit_ = 2;
        textBegin_ = kUtf16LeBom.size();
    } else if (bytes_.startsWith(kUtf8Bom)) {
        textBegin_ = kUtf8Bom.size();
    }
    lineBreak_ = QStringLiteral("\n");
    const Line first = LineAt(textBegin_);
    if (first.next > first.text.end)
        lineBreak_ = Decode({first.text.end, first.next});
}

std::optional<QString> TIniDocument::Value(const QString &section, const QString &key,
                                           qsizetype maxLength) const {
    const Lookup found = Find(section, key);
    if (!found.value)
        return std::nullopt;
    Span value = Trimmed(*found.value);
    const qsizetype units = (value.end - value.begin) / unit_;
    const char16_t first = units > 0 ? UnitAt(value.begin) : 0;
    if (units >= 2 && (first == u'"' || first == u'\'') && UnitAt(value.end - unit_) == first)
        value = {value.begin + unit_, value.end - unit_};
    // Decoding a bounded prefix is enough to fill maxLength.
    if ((value.end - value.begin) / kMaxBytesPerUnit > maxLength)
        value.end = value.begin + (maxLength + 1) * kMaxBytesPerUnit;
    QString text = Decode(value);
    if (text.size() > maxLength) {
        text.truncate(maxLength);
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
    }
    return text;
}

void TIniDocument::SetValue(const QString &section, const QString &key, const QString &rawValue) {
    // A line break would end the entry and start another line (a stray line, or a key of its
    // own): a value is one line.
    QString value = rawValue;
    value.remove(u'\r').remove(u'\n');
    const Lookup found = Find(section, key);
    if (found.value) {
        Replace(*found.value, Encode(value));
        return;
    }
    const QString keyLine = key + u'=' + value;
    if (found.last) {
        // The new line ends like the one before it, which cannot then merge with the line after;
        // a line we add after the text's unended last line ends that line first.
        const Line &last = *found.last;
        if (last.next > last.text.end)
            Replace({last.next, last.next},
                    Encode(keyLine) + bytes_.mid(last.text.end, last.next - last.text.end));
        else
            Replace({last.text.end, last.text.end}, Encode(lineBreak_ + keyLine + lineBreak_));
        return;
    }
    const qsizetype end = TextEnd();
    const bool needsBreak = end > textBegin_ && !IsLineBreak(UnitAt(end - unit_));
    const QString sectionLines = u'[' + section + u']' + lineBreak_ + keyLine + lineBreak_;
    Replace({end, end}, Encode(needsBreak ? lineBreak_ + sectionLines : sectionLines));
}

TIniDocument::Lookup TIniDocument::Find(const QString &section, const QString &key) const {
    Lookup found;
    bool inSection = false;
    const qsizetype end = TextEnd();
    for (qsizetype position = textBegin_; position < end;) {
        const Line line = LineAt(position);
        position = line.next;
        const Span text = Trimmed(line.text);
        if (text.begin == text.end || UnitAt(text.begin) == u';')
            continue;
        if (UnitAt(text.begin) == u'[') {
            if (const std::optional<Span> name = SectionName(text)) {
                if (inSection)
                    break; // only the first section of a name counts
                inSection = NameEquals(*name, section);
                if (inSection)
                    found.last = line;
                continue;
            }
        }
        if (!inSection)
            continue;
        found.last = line;
        const qsizetype equals = IndexOf(u'=', text);
        if (equals >= 0 && NameEquals({text.begin, equals}, key)) {
            found.value = Span{equals + unit_, line.text.end};
            break;
        }
    }
    return found;
}

TIniDocument::Line TIniDocument::LineAt(qsizetype position) const {
    const qsizetype end = TextEnd();
    qsizetype breakAt = position;
    if (unit_ == 1) {
        // The hot loop of every lookup: plain bytes, no decoding.
        const char *bytes = bytes_.constData();
        while (breakAt < end && bytes[breakAt] != '\r' && bytes[breakAt] != '\n')
            ++breakAt;
    } else {
        while (breakAt < end && !IsLineBreak(UnitAt(breakAt)))
            breakAt += unit_;
    }
    qsizetype next = breakAt;
    if (next < end) {
        const bool crlf =
            UnitAt(next) == u'\r' && next + unit_ < end && UnitAt(next + unit_) == u'\n';
        next += crlf ? 2 * unit_ : unit_;
    }
    return {{position, breakAt}, next};
}

// The name between '[' and the line's last ']', or nullopt when the line has no ']'.
std::optional<TIniDocument::Span> TIniDocument::SectionName(Span text) const {
    for (qsizetype close = text.end - unit_; close > text.begin; close -= unit_) {
        if (UnitAt(close) == u']')
            return Trimmed({text.begin + unit_, close});
    }
    return std::nullopt;
}

bool TIniDocument::NameEquals(Span raw, const QString &name) const {
    const Span trimmed = Trimmed(raw);
    if (trimmed.end - trimmed.begin > kMaxBytesPerUnit * name.size())
        return false;
    // Plain ASCII on both sides, the usual case, is compared without decoding.
    bool ascii = IsAscii(name);
    for (qsizetype at = trimmed.begin; ascii && at < trimmed.end; at += unit_)
        ascii = UnitAt(at) < 0x80;
    if (!ascii)
        return Decode(trimmed).compare(name, Qt::CaseInsensitive) == 0;
    if ((trimmed.end - trimmed.begin) / unit_ != name.size())
        return false;
    for (qsizetype i = 0; i < name.size(); ++i) {
        if (AsciiLower(UnitAt(trimmed.begin + i * unit_)) != AsciiLower(name[i].unicode()))
            return false;
    }
    return true;
}

// A UTF-16LE text's odd last byte lies outside the text; it stays at the end of the file.
qsizetype TIniDocument::TextEnd() const {
    return textBegin_ + (bytes_.size() - textBegin_) / unit_ * unit_;
}

char16_t TIniDocument::UnitAt(qsizetype position) const {
    const char *at = bytes_.constData() + position;
    return unit_ == 1 ? char16_t(uchar(*at)) : qFromLittleEndian<char16_t>(at);
}

qsizetype TIniDocument::IndexOf(char16_t unit, Span within) const {
    if (unit_ == 1) {
        const char *begin = bytes_.constData() + within.begin;
        const void *found = std::memchr(begin, int(unit), size_t(within.end - within.begin));
        return found ? within.begin + (static_cast<const char *>(found) - begin) : -1;
    }
    for (qsizetype position = within.begin; position < within.end; position += unit_) {
        if (UnitAt(position) == unit)
            return position;
    }
    return -1;
}

TIniDocument::Span TIniDocument::Trimmed(Span span) const {
    while (span.begin < span.end && IsBlank(UnitAt(span.begin)))
        span.begin += unit_;
    while (span.end > span.begin && IsBlank(UnitAt(span.end - unit_)))
        span.end -= unit_;
    return span;
}

QString TIniDocument::Decode(Span span) const {
    const char *at = bytes_.constData() + span.begin;
    // Folder names that are not valid UTF-8 keep their bytes through the file.
    if (unit_ == 1)
        return DecodeFileName(QByteArray::fromRawData(at, span.end - span.begin));
    QString text((span.end - span.begin) / 2, Qt::Uninitialized);
    qFromLittleEndian<char16_t>(at, text.size(), text.data());
    return text;
}

QByteArray TIniDocument::Encode(const QString &text) const {
    if (unit_ == 1)
        return EncodeFileName(text);
    QByteArray bytes(text.size() * 2, Qt::Uninitialized);
    qToLittleEndian<char16_t>(text.constData(), text.size(), bytes.data());
    return bytes;
}

void TIniDocument::Replace(Span span, const QByteArray &with) {
    bytes_.replace(span.begin, span.end - span.begin, with);
}

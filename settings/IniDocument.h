#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The text of an INI file kept as its raw bytes, looked up and edited the way the Windows profile
// functions do, so that a file written there or by hand reads as its user expects and an edit
// changes only the line it must.
//
// Lines end in CRLF, LF or CR. A line whose first non-blank character is ';' is a comment; one
// whose first is '[' and that holds a ']' later is a section header; any other non-blank line is an
// entry of the section above it, "key=value" when it holds a '='. Names match without regard to
// letter case, blanks (spaces and tabs) around names and values do not count, and only the first
// section of a name and the first key of a name in it are seen.
//
// UTF-16LE with a byte order mark stays UTF-16LE; anything else is taken as UTF-8 (a UTF-8 byte
// order mark is kept). Only names and the values asked for are decoded, so bytes that are not
// valid text survive untouched in every line that is not rewritten.
class TIniDocument {
public:
    explicit TIniDocument(QByteArray bytes = {});

    const QByteArray &Bytes() const { return bytes_; }

    // The key's value without surrounding blanks and without one pair of matching quotes around
    // it, cut to maxLength UTF-16 code units; nullopt when the section or key is absent.
    std::optional<QString> Value(const QString &section, const QString &key,
                                 qsizetype maxLength) const;

    // Replaces the text after the key's '='; or adds "key=value" after the section's last entry;
    // or appends the section with that one key at the end of the text. Line breaks in value are
    // left out: the value stays on the key's line.
    void SetValue(const QString &section, const QString &key, const QString &value);

private:
    struct Span {
        qsizetype begin = 0;
        qsizetype end = 0;
    };
    struct Line {
        Span text;          // without the line break
        qsizetype next = 0; // where the next line begins
    };
    struct Lookup {
        std::optional<Span> value; // the text after the key's '=', up to the line break
        std::optional<Line> last;  // the section's last entry line, or its header line
    };

    Lookup Find(const QString &section, const QString &key) const;
    qsizetype TextEnd() const;
    Line LineAt(qsizetype position) const;
    std::optional<Span> SectionName(Span text) const;
    bool NameEquals(Span raw, const QString &name) const;

    char16_t UnitAt(qsizetype position) const;
    qsizetype IndexOf(char16_t unit, Span within) const;
    Span Trimmed(Span span) const;
    QString Decode(Span span) const;
    QByteArray Encode(const QString &text) const;
    void Replace(Span span, const QByteArray &with);

    QByteArray bytes_;
    qsizetype unit_ = 1;      // bytes per code unit: 1 for UTF-8, 2 for UTF-16LE
    qsizetype textBegin_ = 0; // after the byte order mark
    QString lineBreak_;       // the file's first line break, "\n" when it has none
};

#include "platform/qt/FileNameCodec.h"

namespace {

constexpr char16_t kEscapeBase = 0xDC00; // + a byte 0x80..0xFF

// The length of the valid UTF-8 sequence starting at bytes[at], or 0 when none starts there.
// Overlong forms, surrogates and code points above U+10FFFF are not valid.
int ValidSequenceLength(const QByteArray &bytes, qsizetype at) {
    const auto byte = [&](qsizetype i) { return uchar(bytes[i]); };
    const uchar lead = byte(at);
    if (lead < 0x80)
        return 1;
    int length = 0;
    char32_t lowest = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2, lowest = 0x80, code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3, lowest = 0x800, code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4, lowest = 0x10000, code = lead & 0x07;
    } else {
        return 0;
    }
    if (at + length > bytes.size())
        return 0;
    for (int i = 1; i < length; ++i) {
        const uchar next = byte(at + i);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    if (code < lowest || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

// A low surrogate right after a high one is half of a real character, not an escape.
bool IsEscapedByte(QStringView name, qsizetype at) {
    const char16_t unit = name[at].unicode();
    return unit >= kEscapeBase + 0x80 && unit <= kEscapeBase + 0xFF &&
           !(at > 0 && name[at - 1].isHighSurrogate());
}

} // namespace

QString DecodeFileName(const QByteArray &bytes) {
    QString name;
    name.reserve(bytes.size());
    qsizetype runStart = 0;
    for (qsizetype at = 0; at < bytes.size();) {
        const int length = ValidSequenceLength(bytes, at);
        if (length > 0) {
            at += length;
            continue;
        }
        name += QString::fromUtf8(bytes.constData() + runStart, at - runStart);
        name += QChar(char16_t(kEscapeBase + uchar(bytes[at])));
        runStart = ++at;
    }
    name += QString::fromUtf8(bytes.constData() + runStart, bytes.size() - runStart);
    return name;
}

QByteArray EncodeFileName(const QString &name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    qsizetype runStart = 0;
    for (qsizetype at = 0; at < name.size(); ++at) {
        if (!IsEscapedByte(name, at))
            continue;
        const char16_t unit = name[at].unicode();
        // An escape is a lone surrogate: the units before it are whole text.
        bytes += QStringView(name).mid(runStart, at - runStart).toUtf8();
        bytes += char(unit - kEscapeBase);
        runStart = at + 1;
    }
    bytes += QStringView(name).mid(runStart).toUtf8();
    return bytes;
}

namespace {

// Chosen by the standard library's own type of native path: no test of the platform needed.
[[maybe_unused]] std::filesystem::path NativePath(const QString &path, const std::string *) {
    return std::filesystem::path(EncodeFileName(path).toStdString());
}
[[maybe_unused]] std::filesystem::path NativePath(const QString &path, const std::wstring *) {
    return std::filesystem::path(path.toStdWString());
}
[[maybe_unused]] QString FromNative(const std::string &native) {
    return DecodeFileName(QByteArray::fromStdString(native));
}
[[maybe_unused]] QString FromNative(const std::wstring &native) {
    return QString::fromStdWString(native);
}

} // namespace

std::filesystem::path ToFileSystemPath(const QString &path) {
    return NativePath(path, static_cast<const std::filesystem::path::string_type *>(nullptr));
}

QString FromFileSystemPath(const std::filesystem::path &path) {
    return FromNative(path.native());
}

// libFuzzer target: any bytes as a picture another program put on the clipboard. The first byte
// chooses the type it is offered as. Decoding must either give a picture of the size its header
// tells, or raise the program's error; never crash, hang or read outside the bytes. Built by
// scripts/fuzz only.
#include "core/PlatformError.h"
#include "platform/qt/PictureDecoder.h"

#include <cstdint>
#include <cstdlib>

// Decodes under the program's own allocation limit, which it sets at start.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    InstallPictureAllocationLimit();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static const char *const kTypes[] = {"image/png", "image/bmp", "image/jpeg", "image/gif"};
    if (size == 0)
        return 0;
    const QString type = QLatin1String(kTypes[data[0] % 4]);
    const QByteArray bytes(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    try {
        const QImage picture = DecodePicture(bytes, type);
        if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
            std::abort(); // a picture that is no picture must be an error instead
    } catch (const EPlatformError &) {
    }
    return 0;
}

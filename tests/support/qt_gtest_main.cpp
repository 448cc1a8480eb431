#include "platform/qt/PictureDecoder.h"

#include <QApplication>
#include <cstdio>
#include <gtest/gtest.h>

namespace {
// The offscreen platform warns about every window feature it lacks (masks, raising); the tests
// check those features under a real X server instead, so the noise is dropped here.
void QuietOffscreenWarnings(QtMsgType, const QMessageLogContext &, const QString &message) {
    if (message.startsWith(QLatin1String("This plugin does not support")))
        return;
    fprintf(stderr, "%s\n", qPrintable(message));
}
} // namespace

// Every test program gets one QApplication, created before any test runs, and starts as the
// program does.
int main(int argc, char **argv) {
    InstallPictureAllocationLimit();
    qInstallMessageHandler(QuietOffscreenWarnings);
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

// The dialogs under a real window manager, which frames, iconifies and restores them.
#include "support/FrameFixture.h"
#include "support/QtPrinters.h"

#include "dialogs/SettingsDialog.h"
#include "dialogs/VersionDialog.h"

#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

namespace {

class DialogsX11Test : public ::testing::Test {
protected:
    DialogsX11Test() {
        frame.ShowsSettingsIn(dialog);
        frame.setGeometry(300, 200, 900, 500);
        frame.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&frame));
    }

    void ShowDialog() {
        frame.SettingsClicked(frame.settingsButton);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    }
    static bool Framed(const QWidget &window) {
        return window.windowHandle() && !window.windowHandle()->frameMargins().isNull();
    }

    ScopedTempCurrentDir cwd;
    FrameFixture fixture{cwd.File("tessora.ini")};
    FrameWindow &frame = *fixture.frame;
    VersionDialog version{&frame};
    SettingsDialog dialog{&frame,
                          fixture.fakes.folderBrowser,
                          fixture.fakes.messages,
                          version,
                          frame,
                          [this](const FrameSettings &edited) { frame.ApplySettings(edited); }};
};

// The window manager hides the tool window with the frame and shows it again on restore; that
// showing is no new opening, so what the user typed stays.
TEST_F(DialogsX11Test, EditsSurviveTheFrameBeingMinimisedAndRestored) {
    ShowDialog();
    dialog.singleFolderEdit->setText("/typed/by/the/user");
    dialog.periodBox->setValue(42);

    frame.showMinimized();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.windowHandle()->isExposed(); }, 10000));
    frame.showNormal();
    ASSERT_TRUE(QTest::qWaitFor([&] { return dialog.windowHandle()->isExposed(); }, 10000));

    EXPECT_EQ(dialog.singleFolderEdit->text(), "/typed/by/the/user");
    EXPECT_EQ(dialog.periodBox->value(), 42);
}

// With its real window frame, the version dialog's first showing is centred over the frame.
TEST_F(DialogsX11Test, VersionDialogIsCentredOverTheFrameCountingItsWindowFrame) {
    ShowDialog();
    ASSERT_TRUE(QTest::qWaitFor([&] { return Framed(dialog); }, 10000));
    const QRect outer = frame.frameGeometry();
    const auto centred = [&](const QRect &r) {
        return r.topLeft() == QPoint(outer.left() + (outer.width() - r.width()) / 2,
                                     outer.top() + (outer.height() - r.height()) / 2);
    };
    QRect shown;
    QTimer::singleShot(0, &version, [&] {
        // The window manager frames and places the window in steps: wait for it to settle.
        [[maybe_unused]] const bool settled = QTest::qWaitFor(
            [&] {
                shown = version.windowHandle()->frameGeometry();
                return Framed(version) && shown.height() > 115 && centred(shown);
            },
            10000);
        version.closeButton->click();
    });
    QTimer::singleShot(20000, &version, &QDialog::reject); // never hang on a failure
    dialog.versionButton->click();

    ASSERT_FALSE(shown.isNull());
    EXPECT_GT(shown.height(), 115) << "framed by the window manager";
    EXPECT_TRUE(centred(shown)) << "at " << shown.x() << "," << shown.y();
}

} // namespace

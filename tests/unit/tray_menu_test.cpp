// The tray menu speaks as the toolbar does: each command named by its button's hint, one
// ellipsis form, and commands added from outside set apart as a group of their own.
#include "control/TrayIcon.h"
#include "core/UserTexts.h"
#include "support/FrameFixture.h"

#include <QAction>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
QStringList Texts(const QList<QAction *> &actions) {
    QStringList texts;
    for (const QAction *action : actions)
        texts << (action->isSeparator() ? QStringLiteral("--") : action->text());
    return texts;
}
} // namespace

TEST(TrayMenuTest, CommandsTakeTheToolbarsWordsAndAddedCommandsFormAGroup) {
    ScopedTempCurrentDir cwd;
    FrameFixture fixture(cwd.File("tessora.ini"));
    QAction hotkeys(QStringLiteral("hotkeys"));
    TrayIcon tray(*fixture.frame, &hotkeys, nullptr);
    QAction slides(QStringLiteral("slides")), pdf(QStringLiteral("pdf"));
    tray.AddActions({&slides, &pdf});

    const QStringList texts = Texts(tray.Menu().actions());
    SCOPED_TRACE(texts.join(QLatin1Char('|')).toStdString());
    // The captures and their folders, in the toolbar's order and groups, then the added group.
    const char *buttons[] = {"singleCaptureButton",    "openSingleFolderButton",   nullptr,
                             "seriesCaptureButton",    "openSeriesFolderButton",   nullptr,
                             "clipboardCaptureButton", "openClipboardFolderButton"};
    ASSERT_GE(texts.size(), 12);
    for (int i = 0; i < int(std::size(buttons)); ++i) {
        if (!buttons[i]) {
            EXPECT_EQ(texts[i], QStringLiteral("--")) << i;
            continue;
        }
        const auto *button = fixture.frame->findChild<QToolButton *>(QLatin1String(buttons[i]));
        ASSERT_NE(button, nullptr) << buttons[i];
        EXPECT_TRUE(texts[i].startsWith(button->toolTip()))
            << buttons[i] << ": " << button->toolTip().toStdString();
    }
    EXPECT_EQ(texts.mid(8, 4), (QStringList{QStringLiteral("--"), QStringLiteral("slides"),
                                            QStringLiteral("pdf"), QStringLiteral("--")}));
    for (const QString &text : texts)
        EXPECT_FALSE(text.contains(QStringLiteral("..."))) << text.toStdString();
}

TEST(TrayMenuTest, ActionsWorkTheFrame) {
    ScopedTempCurrentDir cwd;
    FrameFixture fixture(cwd.File("tessora.ini"));
    QAction hotkeys(QStringLiteral("hotkeys"));
    TrayIcon tray(*fixture.frame, &hotkeys, nullptr);
    const auto trigger = [&tray](const QString &text) {
        for (QAction *action : tray.Menu().actions()) {
            if (action->text() == text) {
                action->trigger();
                return true;
            }
        }
        return false;
    };

    ASSERT_TRUE(trigger(UserTexts::TrayClipboardCapture()));
    EXPECT_TRUE(fixture.frame->ClipboardCaptureOn);
    ASSERT_TRUE(trigger(UserTexts::TrayOpenSingleFolder()));
    EXPECT_EQ(fixture.fakes.shell.opened.size(), 1);

    // On a minimised frame the minimise entry brings it back, in front.
    fixture.frame->setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(trigger(UserTexts::TrayMinimize()));
    EXPECT_FALSE(fixture.frame->windowState() & Qt::WindowMinimized);
    EXPECT_TRUE(fixture.frame->isVisible());
}

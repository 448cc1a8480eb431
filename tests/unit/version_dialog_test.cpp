#include "support/FrameFixture.h"
#include "support/QtPrinters.h"

#include "core/AppVersion.h"
#include "dialogs/VersionDialog.h"

#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

class VersionDialogTest : public ::testing::Test {
protected:
    // Runs the dialog modally; inspect runs while it is open, then its button closes it.
    void RunModal(const std::function<void()> &inspect) {
        QTimer::singleShot(0, &dialog, [&] {
            inspect();
            dialog.closeButton->click();
        });
        QTimer::singleShot(10000, &dialog, &QDialog::reject); // never hang on a failure
        dialog.exec();
    }

    ScopedTempCurrentDir cwd;
    FrameFixture fixture{cwd.File("tessora.ini")};
    FrameWindow &frame = *fixture.frame;
    VersionDialog dialog{&frame};
};

struct ControlRow {
    const char *name;
    QRect geometry;
    const char *text;
    int pixelSize;
    bool bold;
};

const ControlRow kControls[] = {
    {"icon", {24, 16, 64, 64}, "", 11, false},
    {"titleLabel", {104, 16, 146, 16}, nullptr, 13, true}, // the version: checked on its own below
    {"contactLabel", {104, 38, 186, 16}, nullptr, 13, false},
    {"copyrightLabel", {104, 56, 187, 16}, nullptr, 13, false},
    {"closeButton", {154, 82, 80, 25}, "閉じる", 11, false},
};

TEST_F(VersionDialogTest, IsAFixedAlwaysOnTopDialogWithItsControls) {
    EXPECT_EQ(dialog.windowTitle(), "Tessora version info");
    EXPECT_EQ(dialog.size(), QSize(322, 115));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_TRUE(dialog.windowFlags() & Qt::WindowStaysOnTopHint);
    EXPECT_EQ(dialog.windowType(), Qt::Dialog);

    for (const ControlRow &row : kControls) {
        SCOPED_TRACE(row.name);
        const auto *control = dialog.findChild<QWidget *>(QLatin1String(row.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->geometry(), row.geometry);
        EXPECT_EQ(control->font().families().value(0), "Tahoma");
        EXPECT_EQ(control->font().pixelSize(), row.pixelSize);
        EXPECT_EQ(control->font().bold(), row.bold);
        // The button is the only control that takes the focus.
        EXPECT_EQ(control->focusPolicy() != Qt::NoFocus, control == dialog.closeButton);
        const QString text = control == dialog.closeButton
                                 ? dialog.closeButton->text()
                                 : dialog.findChild<QLabel *>(row.name)->text();
        if (row.text) {
            EXPECT_EQ(text, QString::fromUtf8(row.text));
        }
        // What the label shows fits in it, in a font that has every glyph.
        const QFontMetrics metrics(control->font());
        EXPECT_LE(metrics.horizontalAdvance(text), control->width());
        for (const uint character : text.toUcs4())
            EXPECT_TRUE(metrics.inFontUcs4(character));
    }
    // The maker's two lines are ours to choose, but they must be there.
    // The version comes from the build, the one place it is kept.
    EXPECT_EQ(dialog.titleLabel->text(), "Tessora ver." + kAppVersion);
    EXPECT_TRUE(dialog.contactLabel->text().contains('@'));
    EXPECT_TRUE(dialog.copyrightLabel->text().contains("©"));
    const QPixmap icon = dialog.icon->pixmap();
    EXPECT_EQ(icon.size(), QSize(64, 64));
    EXPECT_FALSE(icon.toImage().allGray());
    EXPECT_FALSE(dialog.closeButton->icon().isNull());
}

TEST_F(VersionDialogTest, ShowsModallyUntilItsButtonIsPressed) {
    bool open = false;
    RunModal([&] {
        open = dialog.isVisible() && dialog.isModal() &&
               dialog.windowModality() == Qt::ApplicationModal &&
               QApplication::activeModalWidget() == &dialog;
    });
    EXPECT_TRUE(open);
    EXPECT_FALSE(dialog.isVisible());
}

TEST_F(VersionDialogTest, CloseBoxEndsTheDialogToo) {
    QTimer::singleShot(0, &dialog, [&] { dialog.close(); });
    QTimer::singleShot(10000, &dialog, &QDialog::reject);
    dialog.exec();
    EXPECT_FALSE(dialog.isVisible());
}

// Centred over the frame the first time, truncating toward zero, and never above or left of
// the work area; afterwards it stays where it was left.
TEST_F(VersionDialogTest, FirstShowingIsCentredOverTheFrameThenItKeepsItsPlace) {
    const QRect work = frame.screen()->availableGeometry();
    frame.setGeometry(work.left() + 101, work.top() + 50, 503, 400);
    const QRect outer = frame.frameGeometry();
    QRect shown;
    RunModal([&] { shown = dialog.frameGeometry(); });
    // The dialog's own size counts its window frame.
    EXPECT_EQ(shown.topLeft(), QPoint(outer.left() + (outer.width() - shown.width()) / 2,
                                      outer.top() + (outer.height() - shown.height()) / 2));

    const QPoint leftAt = shown.topLeft() + QPoint(37, 21);
    QPoint shownAt;
    RunModal([&] { dialog.move(leftAt); });
    frame.move(work.left() + 200, work.top() + 150);
    RunModal([&] { shownAt = dialog.frameGeometry().topLeft(); });
    EXPECT_EQ(shownAt, leftAt);
}

TEST_F(VersionDialogTest, FirstShowingStaysInsideTheWorkAreasTopLeft) {
    const QRect work = frame.screen()->availableGeometry();
    frame.setGeometry(work.left() - 300, work.top() - 200, 400, 300);
    QPoint shownAt;
    RunModal([&] { shownAt = dialog.frameGeometry().topLeft(); });
    EXPECT_EQ(shownAt, work.topLeft());
}

} // namespace

/*
 * Drives the settings dialog over a real frame whose services are fakes, and compares the
 * controls, the frame's fields and the disk with what each action should leave. Showing the dialog
 * fills its controls from the frame; edits stay in the controls until OK checks the folders and
 * hands an edited copy of the settings to the frame, while cancelling in any form drops them.
 * Tables describe the designed controls, number ranges, keys and folder texts, and the tests loop
 * over them or are generated from them. Frame values must therefore be set before the dialog is
 * shown, or the controls do not hold them.
 */
#include "support/FrameFixture.h"
#include "support/QtPrinters.h"

#include "dialogs/SettingsDialog.h"
#include "dialogs/VersionDialog.h"
#include "platform/controls/NumberBox.h"
#include "platform/controls/Timer.h"
#include "settings/PathHelpers.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

// A real frame on fake services with the settings dialog and the version dialog over it.
class SettingsDialogTest : public ::testing::Test {
protected:
    // The constructor's body runs after every member is built, so the frame is given a finished
    // dialog. ShowDialog then reaches that dialog through the frame's own click handler.
    SettingsDialogTest() { frame.ShowsSettingsIn(dialog); }

    // As the toolbar's settings button does it.
    void ShowDialog() {
        frame.SettingsClicked(frame.settingsButton);
        // Delivers the events that showing has queued, so that tests see the dialog as a user
        // would.
        QCoreApplication::processEvents();
    }
    QString InTemp(const QString &name) const { return cwd.File(name); }

    // The order of these members matters. The fixture needs the temporary folder's path, the
    // references need the fixture, and the dialog needs the frame, the browser and the version
    // dialog. Destruction runs backwards, so the dialog goes before the frame that is its parent;
    // the other way round, the parent would delete a child that is a member here.
    ScopedTempCurrentDir cwd;
    FrameFixture fixture{cwd.File("tessora.ini")};
    FrameWindow &frame = *fixture.frame;
    FakeFolderBrowser &browser = fixture.fakes.folderBrowser;
    VersionDialog version{&frame};
    // The frame is passed both as parent and as the source of the settings. The lambda is the way
    // back: it receives the edited copy and applies it to the frame.
    SettingsDialog dialog{
        &frame,  browser, fixture.fakes.messages,
        version, frame,   [this](const FrameSettings &edited) { frame.ApplySettings(edited); }};
};

// The designed controls: parent, position and size, place in the keyboard order within the
// parent (-1: takes no focus), caption.
struct ControlRow {
    // The widget's object name, by which the tests find it.
    const char *name;
    const char *parent;
    // Relative to the parent control, not to the window.
    QRect geometry;
    int tab;
    // nullptr for edits and number boxes, whose caption is not checked.
    const char *caption;
};

// Rows follow the standing order from top to bottom, which is not the keyboard order: the four
// groups have the places 0, 3, 2 and 1, so Tab goes from the format group to the clipboard group,
// then the series group, then the single group.
const ControlRow kControls[] = {
    {"formatGroup", "SettingsDialog", {8, 8, 350, 57}, 0, "保存形式"},
    {"pngButton", "formatGroup", {25, 24, 89, 17}, 0, "PNG"},
    {"bmpButton", "formatGroup", {120, 24, 89, 17}, 1, "BMP"},
    {"jpegButton", "formatGroup", {215, 24, 98, 17}, 2, "JPEG"},
    {"singleGroup", "SettingsDialog", {8, 71, 350, 105}, 3, "キャプチャ設定"},
    {"singleFolderLabel", "singleGroup", {18, 27, 39, 13}, -1, "保存先"},
    {"singleFolderEdit", "singleGroup", {71, 25, 225, 21}, 0, nullptr},
    {"browseSingleButton", "singleGroup", {302, 23, 26, 23}, 1, "…"},
    {"singleIncludeStripBox", "singleGroup", {18, 52, 246, 17}, 2, "操作パネルの領域も含める"},
    {"singleSubfolderBox",
     "singleGroup",
     {18, 75, 305, 17},
     3,
     "「yyyymmdd」のサブフォルダに保存する"},
    {"seriesGroup", "SettingsDialog", {8, 182, 350, 235}, 2, "連続キャプチャ設定"},
    {"seriesFolderLabel", "seriesGroup", {20, 28, 39, 13}, -1, "保存先"},
    {"seriesFolderEdit", "seriesGroup", {72, 24, 225, 21}, 0, nullptr},
    {"browseSeriesButton", "seriesGroup", {303, 23, 26, 23}, 1, "…"},
    {"seriesIncludeStripBox", "seriesGroup", {18, 51, 246, 17}, 2, "操作パネルの領域も含める"},
    {"seriesSubfolderBox",
     "seriesGroup",
     {18, 74, 277, 17},
     3,
     "「yyyymmdd_hhmm」のサブフォルダに保存する"},
    {"intervalLabel", "seriesGroup", {22, 111, 86, 13}, -1, "保存間隔 [msec]"},
    {"intervalBox", "seriesGroup", {20, 130, 121, 21}, 4, nullptr},
    {"periodLabel", "seriesGroup", {161, 111, 80, 13}, -1, "実行時間 [min]"},
    {"periodBox", "seriesGroup", {161, 130, 121, 21}, 5, nullptr},
    {"skipSimilarBox",
     "seriesGroup",
     {18, 170, 324, 17},
     6,
     "直前の画像との類似度が、下記以上の場合は保存しない"},
    {"similarityLabel", "seriesGroup", {59, 197, 57, 13}, -1, "類似度 [%]"},
    {"similarityBox", "seriesGroup", {122, 193, 121, 21}, 7, nullptr},
    {"clipboardGroup", "SettingsDialog", {8, 423, 350, 61}, 1, "クリップボード画像自動保存設定"},
    {"clipboardFolderLabel", "clipboardGroup", {18, 28, 39, 13}, -1, "保存先"},
    {"clipboardFolderEdit", "clipboardGroup", {72, 24, 225, 21}, 0, nullptr},
    {"browseClipboardButton", "clipboardGroup", {303, 22, 26, 25}, 1, "…"},
    {"versionButton", "SettingsDialog", {8, 498, 105, 25}, 4, "バージョン情報"},
    {"okButton", "SettingsDialog", {130, 498, 105, 25}, 5, "OK"},
    {"cancelButton", "SettingsDialog", {253, 498, 105, 25}, 6, "キャンセル"},
};

bool TakesFocus(const ControlRow &row) {
    // A group box has a place in the order, which ranks its children, but takes no focus itself.
    // It is recognised by its name alone, so a new group's name must end in "Group".
    return row.tab >= 0 && !QLatin1String(row.name).endsWith(QLatin1String("Group"));
}

// The returned reference points into the static table and stays valid.
const ControlRow &RowOf(const QString &name) {
    for (const ControlRow &row : kControls) {
        if (name == QLatin1String(row.name))
            return row;
    }
    // Reached only when a row names a parent that has no row of its own; the exception makes the
    // running test fail instead of ranking the control wrongly.
    throw std::out_of_range("no such control");
}

// Group boxes keep their caption as a title, buttons and labels as text. Other controls give an
// empty string, for which the glyph check has nothing to look up.
QString CaptionOf(const QWidget *control) {
    if (const auto *box = qobject_cast<const QGroupBox *>(control))
        return box->title();
    if (const auto *button = qobject_cast<const QAbstractButton *>(control))
        return button->text();
    if (const auto *label = qobject_cast<const QLabel *>(control))
        return label->text();
    return {};
}

// Keyboard order across the window: by the place of the form-level control, then by the place
// within it.
std::pair<int, int> KeyboardRank(const ControlRow &row) {
    // Pairs compare by the first number, then the second. browseSeriesButton gets {2, 1}: place 2
    // of its group, place 1 inside it. singleFolderEdit gets {3, 0} and so comes later, and
    // okButton, directly on the form, gets {5, -1}. The scheme holds for one level of nesting
    // only.
    if (QLatin1String(row.parent) == QLatin1String("SettingsDialog"))
        return {row.tab, -1};
    return {RowOf(QLatin1String(row.parent)).tab, row.tab};
}

TEST_F(SettingsDialogTest, IsAFixedSizeToolWindowOwnedByTheFrame) {
    EXPECT_EQ(dialog.windowTitle(), "Tessora configuration");
    EXPECT_EQ(dialog.size(), QSize(366, 531));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.windowType(), Qt::Tool);
    EXPECT_EQ(dialog.parentWidget(), &frame);
    ShowDialog();
    EXPECT_TRUE(dialog.isVisible());
    // The toolbar has to stay usable while the dialog is open; the test that flips the clipboard
    // switch behind the dialog depends on it.
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SettingsDialogTest, ControlsStandAsDesignedWithCaptionsAndFontsThatRender) {
    for (const ControlRow &row : kControls) {
        SCOPED_TRACE(row.name);
        // The search goes through all levels of children, so finding the control does not prove
        // that it stands in the right group; the parent is checked separately.
        const auto *control = dialog.findChild<QWidget *>(QLatin1String(row.name));
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->parentWidget()->objectName(), QLatin1String(row.parent));
        EXPECT_EQ(control->geometry(), row.geometry);
        if (row.caption) {
            EXPECT_EQ(CaptionOf(control), QString::fromUtf8(row.caption));
        }
        EXPECT_EQ(control->focusPolicy() != Qt::NoFocus, TakesFocus(row));

        // Group boxes and the bottom buttons use the small font; controls in a group box
        // take their group box's.
        const QFont font = control->font();
        // This is the family asked for, not the one the system found, so the check also holds
        // where that font is not installed.
        EXPECT_EQ(font.families().value(0), "Segoe UI");
        EXPECT_EQ(font.pixelSize(), 11);
        if (QLatin1String(row.parent) != QLatin1String("SettingsDialog")) {
            EXPECT_EQ(font, control->parentWidget()->font());
        }
        // Every character has a glyph in the font or its fallbacks: no boxes on screen.
        const QFontMetrics metrics(font);
        // Whole code points are looked up, not UTF-16 units, so a character stored as a surrogate
        // pair is tested as one character.
        for (const uint character : CaptionOf(control).toUcs4())
            EXPECT_TRUE(metrics.inFontUcs4(character)) << QString::number(character, 16).data();
    }
    // The form's own font is 12 pixels high and its controls' 11, so the smaller size has to be
    // set on them and cannot come from the form.
    EXPECT_EQ(dialog.font().pixelSize(), 12);
    EXPECT_EQ(dialog.font().families().value(0), "Segoe UI");
}

// The radio buttons form one stop, the checked one, as in any exclusive group.
TEST_F(SettingsDialogTest, TabVisitsTheGroupBoxesInTheirKeyboardOrderNotTheirStandingOrder) {
    std::vector<const ControlRow *> stops;
    for (const ControlRow &row : kControls) {
        // Only PNG counts as a stop because the test checks that format below; BMP and JPEG are
        // then reached with the arrow keys, not with Tab.
        const bool uncheckedRadio = QLatin1String(row.parent) == QLatin1String("formatGroup") &&
                                    QLatin1String(row.name) != QLatin1String("pngButton");
        if (TakesFocus(row) && !uncheckedRadio)
            stops.push_back(&row);
    }
    // Sorting leaves 18 stops: pngButton, the two of the clipboard group, the eight of the series
    // group, the four of the single group, then the version, OK and cancel buttons.
    std::stable_sort(stops.begin(), stops.end(), [](const auto *a, const auto *b) {
        return KeyboardRank(*a) < KeyboardRank(*b);
    });
    QStringList expected;
    for (const ControlRow *row : stops)
        expected << QLatin1String(row->name);
    expected << expected.first(); // and round again

    // Must be set before showing, which checks the matching radio button; with another format the
    // Tab stop in the group would not be pngButton.
    frame.SaveImgFormat = 0;
    ShowDialog();
    // The application has a focus widget only while one of its windows is active, and the pointer
    // is used below without a null check.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.pngButton->setFocus();
    QStringList visited{QApplication::focusWidget()->objectName()};
    // The first stop is already in the list, so 18 key presses give the 19 names expected, the
    // last being pngButton again.
    for (qsizetype i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visited, expected);
}

struct NumberBoxRow {
    // A pointer to a member of the generated form class lets the static table name a box before
    // any dialog exists; it is applied to the dialog with ".*".
    TNumberBox *Ui_SettingsDialog::*box;
    int minimum;
    int maximum;
    int step;
};

const NumberBoxRow kNumberBoxes[] = {
    {&Ui_SettingsDialog::intervalBox, 100, 100000, 100},
    {&Ui_SettingsDialog::periodBox, 1, 100000, 1},
    {&Ui_SettingsDialog::similarityBox, 1, 100, 1},
};

TEST_F(SettingsDialogTest, NumberBoxesAreIntegerEntriesWithoutButtonsAndTheirRanges) {
    for (const NumberBoxRow &row : kNumberBoxes) {
        const TNumberBox *box = dialog.*row.box;
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_EQ(box->minimum(), row.minimum);
        EXPECT_EQ(box->maximum(), row.maximum);
        EXPECT_EQ(box->singleStep(), row.step);
        // The large step is 10 for all three boxes, also for the interval, whose single step is
        // 100. Page Up therefore moves the interval less than the Up key does.
        EXPECT_EQ(box->LargeStep(), 10);
        EXPECT_EQ(box->buttonSymbols(), QAbstractSpinBox::NoButtons);
    }
}

// Keys on a number box: value before, key, value after.
struct KeyCase {
    TNumberBox *Ui_SettingsDialog::*box;
    int before;
    Qt::Key key;
    int after;
};

// Covers plain steps and steps that would pass an end. For the interval, 1000 goes to 1100 with Up
// but to 1010 with Page Up. 105 less 10 would be 95, below the minimum, and becomes 100; a
// similarity of 95 plus 10 would be 105 and becomes 100.
TEST_F(SettingsDialogTest, NumberBoxKeysStepAndStayInRange) {
    const KeyCase cases[] = {
        {&Ui_SettingsDialog::intervalBox, 1000, Qt::Key_Up, 1100},
        {&Ui_SettingsDialog::intervalBox, 1000, Qt::Key_Down, 900},
        {&Ui_SettingsDialog::intervalBox, 1000, Qt::Key_PageUp, 1010},
        {&Ui_SettingsDialog::intervalBox, 1000, Qt::Key_PageDown, 990},
        {&Ui_SettingsDialog::intervalBox, 100000, Qt::Key_Up, 100000},
        {&Ui_SettingsDialog::intervalBox, 105, Qt::Key_PageDown, 100},
        {&Ui_SettingsDialog::periodBox, 60, Qt::Key_PageUp, 70},
        {&Ui_SettingsDialog::periodBox, 1, Qt::Key_Down, 1},
        {&Ui_SettingsDialog::similarityBox, 95, Qt::Key_PageUp, 100},
        {&Ui_SettingsDialog::similarityBox, 5, Qt::Key_PageDown, 1},
        {&Ui_SettingsDialog::similarityBox, 99, Qt::Key_Up, 100},
        // Both ends of every box.
        {&Ui_SettingsDialog::intervalBox, 100, Qt::Key_Down, 100},
        {&Ui_SettingsDialog::intervalBox, 99995, Qt::Key_PageUp, 100000},
        {&Ui_SettingsDialog::periodBox, 100000, Qt::Key_Up, 100000},
        {&Ui_SettingsDialog::periodBox, 99995, Qt::Key_PageUp, 100000},
        {&Ui_SettingsDialog::periodBox, 5, Qt::Key_PageDown, 1},
        {&Ui_SettingsDialog::similarityBox, 1, Qt::Key_Down, 1},
    };
    for (const KeyCase &c : cases) {
        TNumberBox *box = dialog.*c.box;
        // Every case sets its own start value, so none depends on the key pressed before it.
        box->setValue(c.before);
        QTest::keyClick(box, c.key);
        EXPECT_EQ(box->value(), c.after)
            << box->objectName().toStdString() << " from " << c.before << " key " << c.key;
    }
}

TEST_F(SettingsDialogTest, NumberBoxBringsSetAndTypedValuesIntoRange) {
    dialog.intervalBox->setValue(50);
    EXPECT_EQ(dialog.intervalBox->value(), 100);
    dialog.intervalBox->setValue(250000);
    EXPECT_EQ(dialog.intervalBox->value(), 100000);
    // A number typed below the minimum becomes the minimum when the entry is finished.
    dialog.intervalBox->setValue(2000);
    // With the old text selected, the digits typed replace it; otherwise they would be added to
    // "2000".
    dialog.intervalBox->selectAll();
    QTest::keyClicks(dialog.intervalBox, "50");
    // Typing alone may leave "50" in the box; Return finishes the entry, and the number is then
    // raised to 100.
    QTest::keyClick(dialog.intervalBox, Qt::Key_Return);
    EXPECT_EQ(dialog.intervalBox->value(), 100);
}

// A text typed or pasted over the whole content of a number box, the entry then finished with
// Return or by leaving the box.
struct EntryCase {
    TNumberBox *Ui_SettingsDialog::*box;
    const char *entered;
    bool pasted;
    // True sends a focus-out event to finish the entry, false presses Return. Both ways must bring
    // the number into range.
    bool leaveBox;
    int after;
};

// An ordinary spin box refuses digits that would lead above its maximum. Here they must all stay
// visible until the entry ends, and only then is the number corrected. The 30-digit entry does not
// fit an int and must still end at the maximum, not fail to convert.
TEST_F(SettingsDialogTest, NumberBoxKeepsEveryDigitEnteredAndBringsTheNumberIntoRange) {
    const EntryCase cases[] = {
        {&Ui_SettingsDialog::intervalBox, "250000", false, false, 100000},
        {&Ui_SettingsDialog::intervalBox, "100001", false, true, 100000},
        {&Ui_SettingsDialog::intervalBox, "100000", false, false, 100000},
        {&Ui_SettingsDialog::intervalBox, "99", false, false, 100},
        {&Ui_SettingsDialog::intervalBox, "100", false, true, 100},
        {&Ui_SettingsDialog::intervalBox, "999999", true, false, 100000},
        {&Ui_SettingsDialog::intervalBox, "5", true, false, 100},
        {&Ui_SettingsDialog::periodBox, "123456", false, false, 100000},
        {&Ui_SettingsDialog::periodBox, "0", false, false, 1},
        {&Ui_SettingsDialog::periodBox, "1", false, true, 1},
        {&Ui_SettingsDialog::periodBox, "999999", true, true, 100000},
        {&Ui_SettingsDialog::periodBox, "123456789012345678901234567890", true, false, 100000},
        {&Ui_SettingsDialog::similarityBox, "150", false, false, 100},
        {&Ui_SettingsDialog::similarityBox, "101", false, true, 100},
        {&Ui_SettingsDialog::similarityBox, "100", false, false, 100},
        {&Ui_SettingsDialog::similarityBox, "0", false, false, 1},
        {&Ui_SettingsDialog::similarityBox, "999999", true, false, 100},
        {&Ui_SettingsDialog::similarityBox, "007", true, false, 7},
    };
    for (const EntryCase &c : cases) {
        TNumberBox *box = dialog.*c.box;
        SCOPED_TRACE(box->objectName().toStdString() + " " + c.entered +
                     (c.pasted ? " pasted" : " typed"));
        // Gives each case a fresh start; the interval box turns this 50 into its minimum of 100.
        // The text is replaced at once, so only the selection matters.
        box->setValue(50);
        box->selectAll();
        if (c.pasted) {
            QGuiApplication::clipboard()->setText(QString::fromLatin1(c.entered));
            QTest::keySequence(box, QKeySequence::Paste);
        } else {
            QTest::keyClicks(box, c.entered);
        }
        // Nothing the user entered is dropped while the entry is open.
        EXPECT_EQ(box->text(), QString::fromLatin1(c.entered));
        if (c.leaveBox) {
            // The event is sent straight to the box because the dialog is not shown in this test,
            // so there is no real focus to move.
            QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(box, &leave);
        } else {
            QTest::keyClick(box, Qt::Key_Return);
        }
        EXPECT_EQ(box->value(), c.after);
        // The text is rewritten as well as the value: "007" must read "7" afterwards.
        EXPECT_EQ(box->text(), QString::number(c.after));
    }
}

TEST_F(SettingsDialogTest, NumberBoxStepsFromANumberTypedAboveTheMaximumStayAtTheMaximum) {
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_PageUp}) {
        dialog.similarityBox->setValue(50);
        dialog.similarityBox->selectAll();
        QTest::keyClicks(dialog.similarityBox, "150");
        // The step comes while "150" is still an open entry. It must not lead to 151 or 160, nor
        // to 51 or 60 counted from the old value.
        QTest::keyClick(dialog.similarityBox, key);
        EXPECT_EQ(dialog.similarityBox->value(), 100) << key;
    }
}

TEST_F(SettingsDialogTest, ShowingFillsTheControlsFromTheFrameAndBringsNumbersIntoRange) {
    // Every field is given a value before showing, since showing is what copies them into the
    // controls. The three numbers lie outside the ranges of their boxes: 50 is raised to 100, 0 to
    // 1, and 500 is cut to 100.
    frame.SaveImgFormat = 2;
    frame.IncldCntrlArea_SnglCapture = true;
    frame.IncldCntrlArea_SeriesCapture = false;
    frame.SaveDir_SnglCapture = "/one/";
    frame.SaveDir_SeriesCapture = "";
    frame.SaveDir_ClipboardCapture = "relative/";
    frame.SaveSingleCaptureToSubDir = false;
    frame.SaveSeriesCaptureToSubDir = true;
    frame.AutoSaveIntarval = 50;
    frame.AutoSavePeriod = 0;
    frame.NotSaveSimilarImage = false;
    frame.ThresholdSimilarity = 500;
    ShowDialog();

    EXPECT_TRUE(dialog.jpegButton->isChecked());
    EXPECT_FALSE(dialog.pngButton->isChecked());
    EXPECT_TRUE(dialog.singleIncludeStripBox->isChecked());
    EXPECT_FALSE(dialog.seriesIncludeStripBox->isChecked());
    EXPECT_EQ(dialog.singleFolderEdit->text(), "/one/");
    // Empty and relative folders are shown as they are; folders are judged at OK, not when the
    // dialog opens.
    EXPECT_EQ(dialog.seriesFolderEdit->text(), "");
    EXPECT_EQ(dialog.clipboardFolderEdit->text(), "relative/");
    EXPECT_FALSE(dialog.singleSubfolderBox->isChecked());
    EXPECT_TRUE(dialog.seriesSubfolderBox->isChecked());
    EXPECT_EQ(dialog.intervalBox->value(), 100);
    EXPECT_EQ(dialog.periodBox->value(), 1);
    EXPECT_FALSE(dialog.skipSimilarBox->isChecked());
    EXPECT_EQ(dialog.similarityBox->value(), 100);
}

TEST_F(SettingsDialogTest, ShowingAgainWhileVisibleKeepsEditsButAfterHidingRefills) {
    frame.SaveDir_SnglCapture = "/stored/";
    ShowDialog();
    dialog.singleFolderEdit->setText("/typed/");
    dialog.periodBox->setValue(7);
    // The second click finds the dialog visible and must not refill it, or what the user has typed
    // would be lost.
    ShowDialog();
    EXPECT_EQ(dialog.singleFolderEdit->text(), "/typed/");
    EXPECT_EQ(dialog.periodBox->value(), 7);

    dialog.cancelButton->click();
    ShowDialog();
    EXPECT_EQ(dialog.singleFolderEdit->text(), "/stored/");
    // 60 is still the frame's own value: the 7 typed above was dropped by the cancel.
    EXPECT_EQ(dialog.periodBox->value(), 60);
}

TEST_F(SettingsDialogTest, UnknownFormatTurnsNoRadioButtonOnAndOkKeepsIt) {
    // PNG, BMP and JPEG are 0, 1 and 2, so 7 matches no button. With none checked, OK has no
    // choice to copy and must leave the number alone, not fall back to 0.
    frame.SaveImgFormat = 7;
    ShowDialog();
    for (const QRadioButton *radio : {dialog.pngButton, dialog.bmpButton, dialog.jpegButton})
        EXPECT_FALSE(radio->isChecked());
    dialog.okButton->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(frame.SaveImgFormat, 7);

    ShowDialog();
    dialog.bmpButton->click();
    dialog.okButton->click();
    EXPECT_EQ(frame.SaveImgFormat, 1);
}

TEST_F(SettingsDialogTest, OkCopiesEveryValueAndClosesTheDialog) {
    // These two are out of range and are not touched in the dialog, so what OK writes back for
    // them is the number its boxes made of them on showing.
    frame.AutoSaveIntarval = 50;
    frame.ThresholdSimilarity = 0;
    ShowDialog();
    dialog.jpegButton->click();
    dialog.singleIncludeStripBox->setChecked(true);
    dialog.seriesIncludeStripBox->setChecked(true);
    dialog.skipSimilarBox->setChecked(false);
    dialog.singleSubfolderBox->setChecked(false);
    dialog.seriesSubfolderBox->setChecked(false);
    dialog.periodBox->setValue(15);
    dialog.okButton->click();

    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(frame.SaveImgFormat, 2);
    EXPECT_TRUE(frame.IncldCntrlArea_SnglCapture);
    EXPECT_TRUE(frame.IncldCntrlArea_SeriesCapture);
    EXPECT_FALSE(frame.NotSaveSimilarImage);
    EXPECT_FALSE(frame.SaveSingleCaptureToSubDir);
    EXPECT_FALSE(frame.SaveSeriesCaptureToSubDir);
    // Out-of-range values from the file come back brought into range.
    EXPECT_EQ(frame.AutoSaveIntarval, 100);
    EXPECT_EQ(frame.ThresholdSimilarity, 1);
    EXPECT_EQ(frame.AutoSavePeriod, 15);
    // The new interval has to reach the timer of the run too, not only the setting.
    EXPECT_EQ(frame.Run().TickTimer().Interval(), 100);
    // The default folders existed already and keep their text.
    const QString separator = QDir::separator();
    EXPECT_EQ(frame.SaveDir_SnglCapture, InTemp("SingleImg") + separator);
    EXPECT_EQ(frame.SaveDir_ClipboardCapture, InTemp("ClipBrdImg") + separator);
}

// OK hands back a whole copy of the settings: what changed meanwhile outside the dialog (the
// clipboard switch, flipped from the toolbar while the dialog stays open) is not turned back.
TEST_F(SettingsDialogTest, OkKeepsTheClipboardSwitchFlippedWhileTheDialogWasOpen) {
    ShowDialog();
    // The switch changes after the dialog was filled, so the copy that OK hands over must hold its
    // state at the time of OK, not at the time of showing.
    frame.ClipboardCaptureClicked(nullptr);
    ASSERT_TRUE(frame.ClipboardCaptureOn);
    dialog.periodBox->setValue(15);
    dialog.okButton->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(frame.AutoSavePeriod, 15);
    EXPECT_TRUE(frame.ClipboardCaptureOn);
}

TEST_F(SettingsDialogTest, EnterPressesOkAndEscCancels) {
    EXPECT_TRUE(dialog.okButton->isDefault());
    ShowDialog();
    dialog.singleIncludeStripBox->setChecked(true);
    // Both keys are sent to a folder edit, not to a button, to show that they work from within a
    // control. The same box is checked in both rounds, so only the key makes the difference.
    QTest::keyClick(dialog.seriesFolderEdit, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(frame.IncldCntrlArea_SnglCapture);

    ShowDialog();
    dialog.singleIncludeStripBox->setChecked(true);
    QTest::keyClick(dialog.seriesFolderEdit, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(frame.IncldCntrlArea_SnglCapture);
}

// Cancel, the caption's close box and Esc all hide the dialog and copy nothing.
TEST_F(SettingsDialogTest, EveryWayOfCancellingCopiesNothing) {
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"cancel button", [&] { dialog.cancelButton->click(); }},
        {"close box", [&] { dialog.close(); }},
        {"Esc", [&] { QTest::keyClick(dialog.intervalBox, Qt::Key_Escape); }},
    };
    // Each round shows the dialog again, which refills it from the unchanged frame; an edit that
    // leaked through in one round would also spoil the next.
    for (const auto &[way, cancel] : ways) {
        SCOPED_TRACE(way);
        ShowDialog();
        dialog.bmpButton->click();
        dialog.singleIncludeStripBox->setChecked(true);
        dialog.skipSimilarBox->setChecked(false);
        dialog.singleFolderEdit->setText(InTemp("elsewhere"));
        dialog.intervalBox->setValue(5000);
        dialog.periodBox->setValue(3);
        dialog.similarityBox->setValue(50);
        cancel();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(frame.SaveImgFormat, 0);
        EXPECT_FALSE(frame.IncldCntrlArea_SnglCapture);
        EXPECT_TRUE(frame.NotSaveSimilarImage);
        EXPECT_EQ(frame.SaveDir_SnglCapture, InTemp("SingleImg") + QDir::separator());
        // OK creates a missing folder; cancelling must not touch the disk.
        EXPECT_FALSE(QFileInfo::exists(InTemp("elsewhere")));
        EXPECT_EQ(frame.AutoSaveIntarval, 1000);
        EXPECT_EQ(frame.AutoSavePeriod, 60);
        EXPECT_EQ(frame.ThresholdSimilarity, 100);
        EXPECT_EQ(frame.Run().TickTimer().Interval(), 1000);
    }
}

// One folder edit and what OK makes of its text: "%T" stands for the test's folder (also the
// current directory). stored == nullptr: the folder is refused.
struct FolderCase {
    const char *label;
    const char *text;
    // Folder and file to make in the test's folder before the dialog opens, nullptr for none.
    const char *existingFolder;
    const char *existingFile;
    const char *stored;
};

// Only the last folder of a path is created: "%T/new" is made, but "%T/no/such" is refused because
// "no" is missing. A stored folder ends in exactly one separator, whether or not it was typed.
const FolderCase kFolderCases[] = {
    {"MissingFolderIsCreated", "%T/new", nullptr, nullptr, "%T/new/"},
    {"ExistingFolderGetsASeparator", "%T/data", "data", nullptr, "%T/data/"},
    {"TrailingSeparatorIsKept", "%T/data/", "data", nullptr, "%T/data/"},
    {"RelativeFolderIsMadeInTheCurrentDirectory", "images", nullptr, nullptr, "images/"},
    {"EmptyIsRefused", "", nullptr, nullptr, nullptr},
    {"MissingParentIsRefused", "%T/no/such", nullptr, nullptr, nullptr},
    {"FileIsRefused", "%T/file", nullptr, "file", nullptr},
};

// GoogleTest finds this function by the argument's type and prints the label in its messages;
// without it, it would dump the struct's bytes.
void PrintTo(const FolderCase &folderCase, std::ostream *out) {
    *out << folderCase.label;
}

// Ties an edit of the dialog to the setting of the frame that it fills.
struct FolderEdit {
    QLineEdit *Ui_SettingsDialog::*edit;
    QString FrameWindow::*setting;
};

// The position in this table is the test's second parameter, so another edit here also needs a
// wider range in the instantiation below.
const FolderEdit kFolderEdits[] = {
    {&Ui_SettingsDialog::singleFolderEdit, &FrameWindow::SaveDir_SnglCapture},
    {&Ui_SettingsDialog::seriesFolderEdit, &FrameWindow::SaveDir_SeriesCapture},
    {&Ui_SettingsDialog::clipboardFolderEdit, &FrameWindow::SaveDir_ClipboardCapture},
};

class FolderOkTest : public SettingsDialogTest,
                     public ::testing::WithParamInterface<std::tuple<FolderCase, int>> {
protected:
    // Takes no nullptr, so the expected folder is expanded only for cases that have one. "images"
    // has no placeholder and stays relative.
    QString Expand(const char *text) const {
        return QString::fromUtf8(text).replace("%T", cwd.Path());
    }
};

TEST_P(FolderOkTest, OkStoresAUsableFolderWithASeparatorOrStaysOpenOnTheRefusedOne) {
    const auto &[folderCase, editIndex] = GetParam();
    const FolderEdit &target = kFolderEdits[editIndex];
    if (folderCase.existingFolder) {
        ASSERT_TRUE(QDir(cwd.Path()).mkdir(folderCase.existingFolder));
    }
    if (folderCase.existingFile) {
        // The file is closed at the end of this block, before the dialog looks at the path.
        QFile file(InTemp(folderCase.existingFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    // Each of these starts opposite to, or different from, what is entered in the dialog below, so
    // that a value copied by mistake after a refusal would show.
    frame.SaveImgFormat = 0;
    frame.AutoSaveIntarval = 1000;
    frame.IncldCntrlArea_SnglCapture = false;
    frame.IncldCntrlArea_SeriesCapture = false;
    frame.NotSaveSimilarImage = true;
    frame.SaveSingleCaptureToSubDir = true;
    frame.SaveSeriesCaptureToSubDir = true;
    ShowDialog();
    const QString before = frame.*target.setting;
    QLineEdit *edit = dialog.*target.edit;
    edit->setText(Expand(folderCase.text));
    dialog.singleIncludeStripBox->setChecked(true);
    dialog.seriesIncludeStripBox->setChecked(true);
    dialog.skipSimilarBox->setChecked(false);
    dialog.singleSubfolderBox->setChecked(false);
    dialog.seriesSubfolderBox->setChecked(false);
    dialog.bmpButton->click();
    dialog.intervalBox->setValue(3000);
    dialog.okButton->click();

    // The check boxes are copied with everything else, or not at all.
    const bool applied = folderCase.stored != nullptr;
    // The two strip boxes go from off to on and the other three from on to off, hence the negation
    // in the next checks.
    EXPECT_EQ(frame.IncldCntrlArea_SnglCapture, applied);
    EXPECT_EQ(frame.IncldCntrlArea_SeriesCapture, applied);
    EXPECT_EQ(frame.NotSaveSimilarImage, !applied);
    EXPECT_EQ(frame.SaveSingleCaptureToSubDir, !applied);
    EXPECT_EQ(frame.SaveSeriesCaptureToSubDir, !applied);
    if (folderCase.stored) {
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(frame.*target.setting, Expand(folderCase.stored));
        EXPECT_TRUE(QFileInfo(frame.*target.setting).isDir());
        EXPECT_EQ(frame.SaveImgFormat, 1);
        EXPECT_EQ(frame.AutoSaveIntarval, 3000);
    } else {
        // No message; the dialog stays open pointing at the refused folder, nothing else
        // is copied.
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(fixture.fakes.messages.messages.isEmpty());
        // Asks the dialog for the control that has the focus within it, which works even when the
        // window is not the active one.
        EXPECT_EQ(dialog.focusWidget(), edit);
        // The whole text is selected, so typing replaces it; for the empty folder both sides are
        // empty.
        EXPECT_EQ(edit->selectedText(), edit->text());
        EXPECT_EQ(frame.*target.setting, before);
        EXPECT_EQ(frame.SaveImgFormat, 0);
        EXPECT_EQ(frame.AutoSaveIntarval, 1000);
        EXPECT_EQ(frame.Run().TickTimer().Interval(), 1000);
        // キャンセル after the refusal leaves the frame as it was before the dialog opened.
        dialog.cancelButton->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(frame.IncldCntrlArea_SnglCapture);
        EXPECT_TRUE(frame.NotSaveSimilarImage);
        EXPECT_TRUE(frame.SaveSeriesCaptureToSubDir);
        EXPECT_EQ(frame.*target.setting, before);
    }
    // The stored text is relative, so this proves in addition that the folder was made in the
    // test's folder.
    if (QLatin1String(folderCase.text) == QLatin1String("images")) {
        EXPECT_TRUE(QFileInfo(InTemp("images")).isDir());
    }
}

// Seven folder cases times three edits give 21 tests. The end of the range is not included, so the
// indexes are 0, 1 and 2.
INSTANTIATE_TEST_SUITE_P(AllEdits, FolderOkTest,
                         ::testing::Combine(::testing::ValuesIn(kFolderCases),
                                            ::testing::Range(0, 3)),
                         [](const auto &test) {
                             // Gives names such as EmptyIsRefused_Edit2. GoogleTest needs them
                             // unique and made of letters, digits and underscores, so the labels
                             // must keep to that.
                             return std::string(std::get<0>(test.param).label) + "_Edit" +
                                    std::to_string(std::get<1>(test.param) + 1);
                         });

TEST_F(SettingsDialogTest, FolderMadeForAnEarlierEditStaysWhenALaterOneIsRefused) {
    ShowDialog();
    dialog.singleFolderEdit->setText(InTemp("first"));
    dialog.seriesFolderEdit->setText(InTemp("missing/parent"));
    dialog.okButton->click();
    EXPECT_TRUE(dialog.isVisible());
    // The first folder is made before the second one is refused and is not removed again, yet its
    // setting is not copied: settings are taken over together or not at all.
    EXPECT_TRUE(QFileInfo(InTemp("first")).isDir());
    EXPECT_EQ(frame.SaveDir_SnglCapture, InTemp("SingleImg") + QDir::separator());
    EXPECT_EQ(dialog.focusWidget(), dialog.seriesFolderEdit);

    // Mended, the next OK goes through.
    dialog.seriesFolderEdit->setText(InTemp("second"));
    // "first" exists by now and is accepted like any other existing folder.
    dialog.okButton->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(frame.SaveDir_SnglCapture, InTemp("first") + QDir::separator());
    EXPECT_EQ(frame.SaveDir_SeriesCapture, InTemp("second") + QDir::separator());
}

TEST_F(SettingsDialogTest, FolderButtonsBrowseFromTheEditAndTakeTheChosenFolder) {
    const std::pair<QPushButton * Ui_SettingsDialog::*, QLineEdit * Ui_SettingsDialog::*> pairs[] =
        {
            {&Ui_SettingsDialog::browseSingleButton, &Ui_SettingsDialog::singleFolderEdit},
            {&Ui_SettingsDialog::browseSeriesButton, &Ui_SettingsDialog::seriesFolderEdit},
            {&Ui_SettingsDialog::browseClipboardButton, &Ui_SettingsDialog::clipboardFolderEdit},
        };
    ShowDialog();
    for (const auto &[button, edit] : pairs) {
        SCOPED_TRACE((dialog.*button)->objectName().toStdString());
        browser.calls.clear();
        (dialog.*edit)->setText("/start/here");
        // One answer is used for each browse: first a chosen folder, then nullopt for a browse
        // that was cancelled.
        browser.answers = {QString("/chosen/folder"), std::nullopt};

        (dialog.*button)->click();
        ASSERT_EQ(browser.calls.size(), 1u);
        EXPECT_EQ(browser.calls[0].prompt, "フォルダを指定して下さい。");
        EXPECT_EQ(browser.calls[0].startFolder, "/start/here");
        EXPECT_EQ((dialog.*edit)->text(), "/chosen/folder/");

        // A cancelled browse leaves the edit as it was.
        (dialog.*button)->click();
        ASSERT_EQ(browser.calls.size(), 2u);
        // The second browse starts from the edit's new text with the separator added, so the text
        // is read at each click.
        EXPECT_EQ(browser.calls[1].startFolder, "/chosen/folder/");
        EXPECT_EQ((dialog.*edit)->text(), "/chosen/folder/");
    }
    // Nothing reaches the frame before OK.
    EXPECT_EQ(frame.SaveDir_SnglCapture, InTemp("SingleImg") + QDir::separator());
}

TEST_F(SettingsDialogTest, VersionButtonOpensTheVersionDialogModally) {
    ShowDialog();
    bool sawModal = false;
    // Queued before the click because the click returns only when the version dialog has closed.
    // The timer fires inside that dialog's own event loop, notes its state and closes it, which
    // lets the click return.
    QTimer::singleShot(0, &version, [&] {
        sawModal = version.isVisible() && QApplication::activeModalWidget() == &version;
        version.closeButton->click();
    });
    QTimer::singleShot(10000, &version, &QDialog::reject); // never hang on a failure
    dialog.versionButton->click();
    EXPECT_TRUE(sawModal);
    EXPECT_FALSE(version.isVisible());
    EXPECT_TRUE(dialog.isVisible());
}

// A running continuous-capture timer is restarted by OK only when the interval changes.
TEST_F(SettingsDialogTest, OkRestartsARunningTimerOnlyForANewInterval) {
    // With the same interval the running count must go on: after 600 ms the tick is due in about
    // 400 ms, well under the 900 allowed. With 1100 the count starts afresh at OK, so the tick
    // comes at least 1000 ms later, which leaves 100 ms for timer inaccuracy.
    for (const int newInterval : {1000, 1100}) {
        SCOPED_TRACE(newInterval);
        frame.AutoSaveIntarval = 1000;
        frame.Run().TickTimer().SetInterval(1000);
        frame.Run().TickTimer().SetEnabled(true);
        QSignalSpy ticks(&frame.Run().TickTimer(), &TTimer::Timer);
        QElapsedTimer sinceStart;
        sinceStart.start();
        ShowDialog();
        dialog.intervalBox->setValue(newInterval);
        // Long enough to tell a count that went on from a new one, and short of the first tick at
        // 1000 ms.
        QTest::qWait(600);
        dialog.okButton->click();
        QElapsedTimer sinceOk;
        sinceOk.start();
        EXPECT_EQ(frame.Run().TickTimer().Interval(), newInterval);
        // Waiting sees only signals sent after the call starts, so a tick that has already come is
        // looked for first.
        ASSERT_TRUE(ticks.count() > 0 || ticks.wait(5000));
        if (newInterval == 1000) {
            EXPECT_LT(sinceOk.elapsed(), 900) << "the count was restarted";
        } else {
            EXPECT_GE(sinceOk.elapsed(), 1000) << "the count went on";
        }
        // Stops the timer so that the next round starts a full count of its own.
        frame.Run().TickTimer().SetEnabled(false);
    }
}

// A path copied with its line break, or several lines, must not become a folder named "pics\n"
// nor reach the settings file as lines of their own.
TEST_F(SettingsDialogTest, FolderEditsDropLineBreaksOnPasteAndOnOk) {
    ShowDialog();
    QGuiApplication::clipboard()->setText(InTemp("pics") + "\r\n");
    dialog.singleFolderEdit->clear();
    dialog.singleFolderEdit->paste();
    EXPECT_EQ(dialog.singleFolderEdit->text(), InTemp("pics"));
    // The second line looks like an entry of the settings file. With the break dropped, both lines
    // join into one odd but harmless folder name.
    QGuiApplication::clipboard()->setText("a\nThresholdSimilarity=5");
    dialog.seriesFolderEdit->clear();
    // The paste goes in at the cursor, behind this prefix, so that the folder is made inside the
    // test's folder.
    dialog.seriesFolderEdit->insert(cwd.Path() + "/");
    dialog.seriesFolderEdit->paste();
    EXPECT_EQ(dialog.seriesFolderEdit->text(), InTemp("aThresholdSimilarity=5"));
    // Setting the text directly goes round the paste, so here it is OK that has to drop the break.
    dialog.clipboardFolderEdit->setText(InTemp("clips") + "\n");
    dialog.okButton->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(frame.SaveDir_SnglCapture, InTemp("pics") + QDir::separator());
    EXPECT_EQ(frame.SaveDir_SeriesCapture, InTemp("aThresholdSimilarity=5") + QDir::separator());
    EXPECT_EQ(frame.SaveDir_ClipboardCapture, InTemp("clips") + QDir::separator());
    // Looks for entries whose names contain a line feed or a carriage return; none may have been
    // made.
    EXPECT_EQ(QDir(cwd.Path()).entryList({"*\n*", "*\r*"}, QDir::AllEntries), QStringList());
}

// The settings file gives back 2047 characters of a folder: a longer one would be cut at the next
// start, so OK refuses it with a message and points at it.
TEST_F(SettingsDialogTest, OkRefusesAFolderLongerThanTheSettingsFileKeeps) {
    // Nested folders make a path of exactly the limit, separator included.
    QString parent = cwd.Path();
    // Every pass adds 181 characters in a name short enough for the file system. From a start of
    // 20 characters, 11 passes give 2011; the last name is then 34 long, and with its slash the
    // path has 2046 characters.
    while (parent.size() < 2046 - 200)
        parent += "/" + QString(180, u'd');
    ASSERT_TRUE(QDir().mkpath(parent));
    const QString longest = parent + "/" + QString(2046 - parent.size() - 1, u'e');
    // The limit counts the separator that OK adds: 2046 characters plus one.
    ASSERT_EQ(AddTrailingBackslash(longest).size(), 2047);

    ShowDialog();
    // One character more gives 2048 with the separator, just over the limit.
    dialog.seriesFolderEdit->setText(longest + "x");
    dialog.okButton->click();
    EXPECT_TRUE(dialog.isVisible());
    // Unlike the other refusals, which are silent, this one is explained: the folder could be
    // created, so the user would not see what is wrong.
    EXPECT_EQ(fixture.fakes.messages.exceptions,
              QStringList{"保存先フォルダのパスが長すぎます（2047 文字まで）。"
                          "短いパスのフォルダを指定してください。"});
    EXPECT_EQ(dialog.focusWidget(), dialog.seriesFolderEdit);
    EXPECT_EQ(dialog.seriesFolderEdit->selectedText(), dialog.seriesFolderEdit->text());
    // The length is checked before anything is created.
    EXPECT_FALSE(QFileInfo::exists(longest + "x"));
    EXPECT_EQ(frame.SaveDir_SeriesCapture, InTemp("SeriesImg") + QDir::separator());

    dialog.seriesFolderEdit->setText(longest);
    dialog.okButton->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(frame.SaveDir_SeriesCapture, longest + "/");
    // Still only the message from the first attempt: a path of exactly the limit passes without
    // one.
    EXPECT_EQ(fixture.fakes.messages.exceptions.size(), 1);
}

} // namespace

#include "support/FormFixture.h"
#include "support/QtPrinters.h"

#include "forms/Unit2.h"
#include "forms/Unit3.h"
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
    SettingsDialogTest() {
        Form2 = &dialog;
        Form3 = &version;
    }
    ~SettingsDialogTest() override {
        Form3 = nullptr;
        Form2 = nullptr;
    }

    // As the toolbar's settings button does it.
    void ShowDialog() {
        frame.ToolButton10Click(frame.ToolButton10);
        QCoreApplication::processEvents();
    }
    QString InTemp(const QString &name) const { return cwd.File(name); }

    ScopedTempCurrentDir cwd;
    FrameFixture fixture{cwd.File("tessora.ini")};
    TForm1 &frame = *fixture.frame;
    FakeFolderBrowser &browser = fixture.fakes.folderBrowser;
    TForm2 dialog{&frame, browser};
    TForm3 version{&frame};
};

// The designed controls: parent, position and size, place in the keyboard order within the
// parent (-1: takes no focus), caption.
struct ControlRow {
    const char *name;
    const char *parent;
    QRect geometry;
    int tab;
    const char *caption;
};

const ControlRow kControls[] = {
    {"GroupBox1", "TForm2", {8, 8, 350, 57}, 0, "保存形式"},
    {"RadioButton1", "GroupBox1", {25, 24, 89, 17}, 0, "PNG"},
    {"RadioButton2", "GroupBox1", {120, 24, 89, 17}, 1, "BMP"},
    {"RadioButton3", "GroupBox1", {215, 24, 98, 17}, 2, "JPEG"},
    {"GroupBox4", "TForm2", {8, 71, 350, 105}, 3, "キャプチャ設定"},
    {"Label3", "GroupBox4", {18, 27, 39, 13}, -1, "保存先"},
    {"Edit1", "GroupBox4", {71, 25, 225, 21}, 0, nullptr},
    {"Button1", "GroupBox4", {302, 23, 26, 23}, 1, "…"},
    {"CheckBox1", "GroupBox4", {18, 52, 246, 17}, 2, "操作パネルの領域も含める"},
    {"CheckBox4", "GroupBox4", {18, 75, 305, 17}, 3, "「yyyymmdd」のサブフォルダに保存する"},
    {"GroupBox3", "TForm2", {8, 182, 350, 235}, 2, "連続キャプチャ設定"},
    {"Label4", "GroupBox3", {20, 28, 39, 13}, -1, "保存先"},
    {"Edit2", "GroupBox3", {72, 24, 225, 21}, 0, nullptr},
    {"Button2", "GroupBox3", {303, 23, 26, 23}, 1, "…"},
    {"CheckBox2", "GroupBox3", {18, 51, 246, 17}, 2, "操作パネルの領域も含める"},
    {"CheckBox5", "GroupBox3", {18, 74, 277, 17}, 3, "「yyyymmdd_hhmm」のサブフォルダに保存する"},
    {"Label1", "GroupBox3", {22, 111, 86, 13}, -1, "保存間隔 [msec]"},
    {"NumberBox1", "GroupBox3", {20, 130, 121, 21}, 4, nullptr},
    {"Label2", "GroupBox3", {161, 111, 80, 13}, -1, "実行時間 [min]"},
    {"NumberBox2", "GroupBox3", {161, 130, 121, 21}, 5, nullptr},
    {"CheckBox3",
     "GroupBox3",
     {18, 170, 324, 17},
     6,
     "直前の画像との類似度が、下記以上の場合は保存しない"},
    {"Label6", "GroupBox3", {59, 197, 57, 13}, -1, "類似度 [%]"},
    {"NumberBox3", "GroupBox3", {122, 193, 121, 21}, 7, nullptr},
    {"GroupBox2", "TForm2", {8, 423, 350, 61}, 1, "クリップボード画像自動保存設定"},
    {"Label5", "GroupBox2", {18, 28, 39, 13}, -1, "保存先"},
    {"Edit3", "GroupBox2", {72, 24, 225, 21}, 0, nullptr},
    {"Button3", "GroupBox2", {303, 22, 26, 25}, 1, "…"},
    {"Button4", "TForm2", {8, 498, 105, 25}, 4, "バージョン情報"},
    {"BitBtn1", "TForm2", {130, 498, 105, 25}, 5, "OK"},
    {"BitBtn2", "TForm2", {253, 498, 105, 25}, 6, "キャンセル"},
};

bool TakesFocus(const ControlRow &row) {
    return row.tab >= 0 && !QLatin1String(row.name).startsWith(QLatin1String("GroupBox"));
}

const ControlRow &RowOf(const QString &name) {
    for (const ControlRow &row : kControls) {
        if (name == QLatin1String(row.name))
            return row;
    }
    throw std::out_of_range("no such control");
}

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
    if (QLatin1String(row.parent) == QLatin1String("TForm2"))
        return {row.tab, -1};
    return {RowOf(QLatin1String(row.parent)).tab, row.tab};
}

TEST_F(SettingsDialogTest, IsAFixedSizeToolWindowOwnedByTheFrame) {
    EXPECT_EQ(dialog.windowTitle(), "Tessora configuration");
    EXPECT_EQ(dialog.size(), QSize(366, 531));
    EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());
    EXPECT_EQ(dialog.windowType(), Qt::Tool);
    EXPECT_EQ(dialog.parentWidget(), &frame);
    ShowDialog();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(dialog.isModal());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(SettingsDialogTest, ControlsStandAsDesignedWithCaptionsAndFontsThatRender) {
    for (const ControlRow &row : kControls) {
        SCOPED_TRACE(row.name);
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
        EXPECT_EQ(font.families().value(0), "Segoe UI");
        EXPECT_EQ(font.pixelSize(), 11);
        if (QLatin1String(row.parent) != QLatin1String("TForm2")) {
            EXPECT_EQ(font, control->parentWidget()->font());
        }
        // Every character has a glyph in the font or its fallbacks: no boxes on screen.
        const QFontMetrics metrics(font);
        for (const uint character : CaptionOf(control).toUcs4())
            EXPECT_TRUE(metrics.inFontUcs4(character)) << QString::number(character, 16).data();
    }
    EXPECT_EQ(dialog.font().pixelSize(), 12);
    EXPECT_EQ(dialog.font().families().value(0), "Segoe UI");
}

// The radio buttons form one stop, the checked one, as in any exclusive group.
TEST_F(SettingsDialogTest, TabVisitsTheGroupBoxesInTheirKeyboardOrderNotTheirStandingOrder) {
    std::vector<const ControlRow *> stops;
    for (const ControlRow &row : kControls) {
        const bool uncheckedRadio = QLatin1String(row.name).startsWith(QLatin1String("Radio")) &&
                                    QLatin1String(row.name) != QLatin1String("RadioButton1");
        if (TakesFocus(row) && !uncheckedRadio)
            stops.push_back(&row);
    }
    std::stable_sort(stops.begin(), stops.end(), [](const auto *a, const auto *b) {
        return KeyboardRank(*a) < KeyboardRank(*b);
    });
    QStringList expected;
    for (const ControlRow *row : stops)
        expected << QLatin1String(row->name);
    expected << expected.first(); // and round again

    frame.SaveImgFormat = 0;
    ShowDialog();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    dialog.RadioButton1->setFocus();
    QStringList visited{QApplication::focusWidget()->objectName()};
    for (qsizetype i = 1; i < expected.size(); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        visited << QApplication::focusWidget()->objectName();
    }
    EXPECT_EQ(visited, expected);
}

struct NumberBoxRow {
    TNumberBox *Ui_TForm2::*box;
    int minimum;
    int maximum;
    int step;
};

const NumberBoxRow kNumberBoxes[] = {
    {&Ui_TForm2::NumberBox1, 100, 100000, 100},
    {&Ui_TForm2::NumberBox2, 1, 100000, 1},
    {&Ui_TForm2::NumberBox3, 1, 100, 1},
};

TEST_F(SettingsDialogTest, NumberBoxesAreIntegerEntriesWithoutButtonsAndTheirRanges) {
    for (const NumberBoxRow &row : kNumberBoxes) {
        const TNumberBox *box = dialog.*row.box;
        SCOPED_TRACE(box->objectName().toStdString());
        EXPECT_EQ(box->minimum(), row.minimum);
        EXPECT_EQ(box->maximum(), row.maximum);
        EXPECT_EQ(box->singleStep(), row.step);
        EXPECT_EQ(box->LargeStep(), 10);
        EXPECT_EQ(box->buttonSymbols(), QAbstractSpinBox::NoButtons);
    }
}

// Keys on a number box: value before, key, value after.
struct KeyCase {
    TNumberBox *Ui_TForm2::*box;
    int before;
    Qt::Key key;
    int after;
};

TEST_F(SettingsDialogTest, NumberBoxKeysStepAndStayInRange) {
    const KeyCase cases[] = {
        {&Ui_TForm2::NumberBox1, 1000, Qt::Key_Up, 1100},
        {&Ui_TForm2::NumberBox1, 1000, Qt::Key_Down, 900},
        {&Ui_TForm2::NumberBox1, 1000, Qt::Key_PageUp, 1010},
        {&Ui_TForm2::NumberBox1, 1000, Qt::Key_PageDown, 990},
        {&Ui_TForm2::NumberBox1, 100000, Qt::Key_Up, 100000},
        {&Ui_TForm2::NumberBox1, 105, Qt::Key_PageDown, 100},
        {&Ui_TForm2::NumberBox2, 60, Qt::Key_PageUp, 70},
        {&Ui_TForm2::NumberBox2, 1, Qt::Key_Down, 1},
        {&Ui_TForm2::NumberBox3, 95, Qt::Key_PageUp, 100},
        {&Ui_TForm2::NumberBox3, 5, Qt::Key_PageDown, 1},
        {&Ui_TForm2::NumberBox3, 99, Qt::Key_Up, 100},
        // Both ends of every box.
        {&Ui_TForm2::NumberBox1, 100, Qt::Key_Down, 100},
        {&Ui_TForm2::NumberBox1, 99995, Qt::Key_PageUp, 100000},
        {&Ui_TForm2::NumberBox2, 100000, Qt::Key_Up, 100000},
        {&Ui_TForm2::NumberBox2, 99995, Qt::Key_PageUp, 100000},
        {&Ui_TForm2::NumberBox2, 5, Qt::Key_PageDown, 1},
        {&Ui_TForm2::NumberBox3, 1, Qt::Key_Down, 1},
    };
    for (const KeyCase &c : cases) {
        TNumberBox *box = dialog.*c.box;
        box->setValue(c.before);
        QTest::keyClick(box, c.key);
        EXPECT_EQ(box->value(), c.after)
            << box->objectName().toStdString() << " from " << c.before << " key " << c.key;
    }
}

TEST_F(SettingsDialogTest, NumberBoxBringsSetAndTypedValuesIntoRange) {
    dialog.NumberBox1->setValue(50);
    EXPECT_EQ(dialog.NumberBox1->value(), 100);
    dialog.NumberBox1->setValue(250000);
    EXPECT_EQ(dialog.NumberBox1->value(), 100000);
    // A number typed below the minimum becomes the minimum when the entry is finished.
    dialog.NumberBox1->setValue(2000);
    dialog.NumberBox1->selectAll();
    QTest::keyClicks(dialog.NumberBox1, "50");
    QTest::keyClick(dialog.NumberBox1, Qt::Key_Return);
    EXPECT_EQ(dialog.NumberBox1->value(), 100);
}

// A text typed or pasted over the whole content of a number box, the entry then finished with
// Return or by leaving the box.
struct EntryCase {
    TNumberBox *Ui_TForm2::*box;
    const char *entered;
    bool pasted;
    bool leaveBox;
    int after;
};

TEST_F(SettingsDialogTest, NumberBoxKeepsEveryDigitEnteredAndBringsTheNumberIntoRange) {
    const EntryCase cases[] = {
        {&Ui_TForm2::NumberBox1, "250000", false, false, 100000},
        {&Ui_TForm2::NumberBox1, "100001", false, true, 100000},
        {&Ui_TForm2::NumberBox1, "100000", false, false, 100000},
        {&Ui_TForm2::NumberBox1, "99", false, false, 100},
        {&Ui_TForm2::NumberBox1, "100", false, true, 100},
        {&Ui_TForm2::NumberBox1, "999999", true, false, 100000},
        {&Ui_TForm2::NumberBox1, "5", true, false, 100},
        {&Ui_TForm2::NumberBox2, "123456", false, false, 100000},
        {&Ui_TForm2::NumberBox2, "0", false, false, 1},
        {&Ui_TForm2::NumberBox2, "1", false, true, 1},
        {&Ui_TForm2::NumberBox2, "999999", true, true, 100000},
        {&Ui_TForm2::NumberBox2, "123456789012345678901234567890", true, false, 100000},
        {&Ui_TForm2::NumberBox3, "150", false, false, 100},
        {&Ui_TForm2::NumberBox3, "101", false, true, 100},
        {&Ui_TForm2::NumberBox3, "100", false, false, 100},
        {&Ui_TForm2::NumberBox3, "0", false, false, 1},
        {&Ui_TForm2::NumberBox3, "999999", true, false, 100},
        {&Ui_TForm2::NumberBox3, "007", true, false, 7},
    };
    for (const EntryCase &c : cases) {
        TNumberBox *box = dialog.*c.box;
        SCOPED_TRACE(box->objectName().toStdString() + " " + c.entered +
                     (c.pasted ? " pasted" : " typed"));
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
            QFocusEvent leave(QEvent::FocusOut, Qt::TabFocusReason);
            QCoreApplication::sendEvent(box, &leave);
        } else {
            QTest::keyClick(box, Qt::Key_Return);
        }
        EXPECT_EQ(box->value(), c.after);
        EXPECT_EQ(box->text(), QString::number(c.after));
    }
}

TEST_F(SettingsDialogTest, NumberBoxStepsFromANumberTypedAboveTheMaximumStayAtTheMaximum) {
    for (const Qt::Key key : {Qt::Key_Up, Qt::Key_PageUp}) {
        dialog.NumberBox3->setValue(50);
        dialog.NumberBox3->selectAll();
        QTest::keyClicks(dialog.NumberBox3, "150");
        QTest::keyClick(dialog.NumberBox3, key);
        EXPECT_EQ(dialog.NumberBox3->value(), 100) << key;
    }
}

TEST_F(SettingsDialogTest, ShowingFillsTheControlsFromTheFrameAndBringsNumbersIntoRange) {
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

    EXPECT_TRUE(dialog.RadioButton3->isChecked());
    EXPECT_FALSE(dialog.RadioButton1->isChecked());
    EXPECT_TRUE(dialog.CheckBox1->isChecked());
    EXPECT_FALSE(dialog.CheckBox2->isChecked());
    EXPECT_EQ(dialog.Edit1->text(), "/one/");
    EXPECT_EQ(dialog.Edit2->text(), "");
    EXPECT_EQ(dialog.Edit3->text(), "relative/");
    EXPECT_FALSE(dialog.CheckBox4->isChecked());
    EXPECT_TRUE(dialog.CheckBox5->isChecked());
    EXPECT_EQ(dialog.NumberBox1->value(), 100);
    EXPECT_EQ(dialog.NumberBox2->value(), 1);
    EXPECT_FALSE(dialog.CheckBox3->isChecked());
    EXPECT_EQ(dialog.NumberBox3->value(), 100);
}

TEST_F(SettingsDialogTest, ShowingAgainWhileVisibleKeepsEditsButAfterHidingRefills) {
    frame.SaveDir_SnglCapture = "/stored/";
    ShowDialog();
    dialog.Edit1->setText("/typed/");
    dialog.NumberBox2->setValue(7);
    ShowDialog();
    EXPECT_EQ(dialog.Edit1->text(), "/typed/");
    EXPECT_EQ(dialog.NumberBox2->value(), 7);

    dialog.BitBtn2->click();
    ShowDialog();
    EXPECT_EQ(dialog.Edit1->text(), "/stored/");
    EXPECT_EQ(dialog.NumberBox2->value(), 60);
}

TEST_F(SettingsDialogTest, UnknownFormatTurnsNoRadioButtonOnAndOkKeepsIt) {
    frame.SaveImgFormat = 7;
    ShowDialog();
    for (const QRadioButton *radio :
         {dialog.RadioButton1, dialog.RadioButton2, dialog.RadioButton3})
        EXPECT_FALSE(radio->isChecked());
    dialog.BitBtn1->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(frame.SaveImgFormat, 7);

    ShowDialog();
    dialog.RadioButton2->click();
    dialog.BitBtn1->click();
    EXPECT_EQ(frame.SaveImgFormat, 1);
}

TEST_F(SettingsDialogTest, OkCopiesEveryValueAndClosesTheDialog) {
    frame.AutoSaveIntarval = 50;
    frame.ThresholdSimilarity = 0;
    ShowDialog();
    dialog.RadioButton3->click();
    dialog.CheckBox1->setChecked(true);
    dialog.CheckBox2->setChecked(true);
    dialog.CheckBox3->setChecked(false);
    dialog.CheckBox4->setChecked(false);
    dialog.CheckBox5->setChecked(false);
    dialog.NumberBox2->setValue(15);
    dialog.BitBtn1->click();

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
    EXPECT_EQ(frame.Timer1->Interval(), 100);
    // The default folders existed already and keep their text.
    const QString separator = QDir::separator();
    EXPECT_EQ(frame.SaveDir_SnglCapture, InTemp("SingleImg") + separator);
    EXPECT_EQ(frame.SaveDir_ClipboardCapture, InTemp("ClipBrdImg") + separator);
}

TEST_F(SettingsDialogTest, EnterPressesOkAndEscCancels) {
    EXPECT_TRUE(dialog.BitBtn1->isDefault());
    ShowDialog();
    dialog.CheckBox1->setChecked(true);
    QTest::keyClick(dialog.Edit2, Qt::Key_Escape);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_FALSE(frame.IncldCntrlArea_SnglCapture);

    ShowDialog();
    dialog.CheckBox1->setChecked(true);
    QTest::keyClick(dialog.Edit2, Qt::Key_Return);
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_TRUE(frame.IncldCntrlArea_SnglCapture);
}

// Cancel, the caption's close box and Esc all hide the dialog and copy nothing.
TEST_F(SettingsDialogTest, EveryWayOfCancellingCopiesNothing) {
    const std::pair<const char *, std::function<void()>> ways[] = {
        {"cancel button", [&] { dialog.BitBtn2->click(); }},
        {"close box", [&] { dialog.close(); }},
        {"Esc", [&] { QTest::keyClick(dialog.NumberBox1, Qt::Key_Escape); }},
    };
    for (const auto &[way, cancel] : ways) {
        SCOPED_TRACE(way);
        ShowDialog();
        dialog.RadioButton2->click();
        dialog.CheckBox1->setChecked(true);
        dialog.CheckBox3->setChecked(false);
        dialog.Edit1->setText(InTemp("elsewhere"));
        dialog.NumberBox1->setValue(5000);
        dialog.NumberBox2->setValue(3);
        dialog.NumberBox3->setValue(50);
        cancel();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_EQ(frame.SaveImgFormat, 0);
        EXPECT_FALSE(frame.IncldCntrlArea_SnglCapture);
        EXPECT_TRUE(frame.NotSaveSimilarImage);
        EXPECT_EQ(frame.SaveDir_SnglCapture, InTemp("SingleImg") + QDir::separator());
        EXPECT_FALSE(QFileInfo::exists(InTemp("elsewhere")));
        EXPECT_EQ(frame.AutoSaveIntarval, 1000);
        EXPECT_EQ(frame.AutoSavePeriod, 60);
        EXPECT_EQ(frame.ThresholdSimilarity, 100);
        EXPECT_EQ(frame.Timer1->Interval(), 1000);
    }
}

// One folder edit and what OK makes of its text: "%T" stands for the test's folder (also the
// current directory). stored == nullptr: the folder is refused.
struct FolderCase {
    const char *label;
    const char *text;
    const char *existingFolder;
    const char *existingFile;
    const char *stored;
};

const FolderCase kFolderCases[] = {
    {"MissingFolderIsCreated", "%T/new", nullptr, nullptr, "%T/new/"},
    {"ExistingFolderGetsASeparator", "%T/data", "data", nullptr, "%T/data/"},
    {"TrailingSeparatorIsKept", "%T/data/", "data", nullptr, "%T/data/"},
    {"RelativeFolderIsMadeInTheCurrentDirectory", "images", nullptr, nullptr, "images/"},
    {"EmptyIsRefused", "", nullptr, nullptr, nullptr},
    {"MissingParentIsRefused", "%T/no/such", nullptr, nullptr, nullptr},
    {"FileIsRefused", "%T/file", nullptr, "file", nullptr},
};

void PrintTo(const FolderCase &folderCase, std::ostream *out) {
    *out << folderCase.label;
}

struct FolderEdit {
    QLineEdit *Ui_TForm2::*edit;
    QString TForm1::*setting;
};

const FolderEdit kFolderEdits[] = {
    {&Ui_TForm2::Edit1, &TForm1::SaveDir_SnglCapture},
    {&Ui_TForm2::Edit2, &TForm1::SaveDir_SeriesCapture},
    {&Ui_TForm2::Edit3, &TForm1::SaveDir_ClipboardCapture},
};

class FolderOkTest : public SettingsDialogTest,
                     public ::testing::WithParamInterface<std::tuple<FolderCase, int>> {
protected:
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
        QFile file(InTemp(folderCase.existingFile));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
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
    dialog.CheckBox1->setChecked(true);
    dialog.CheckBox2->setChecked(true);
    dialog.CheckBox3->setChecked(false);
    dialog.CheckBox4->setChecked(false);
    dialog.CheckBox5->setChecked(false);
    dialog.RadioButton2->click();
    dialog.NumberBox1->setValue(3000);
    dialog.BitBtn1->click();

    // The check boxes are copied with everything else, or not at all.
    const bool applied = folderCase.stored != nullptr;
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
        EXPECT_EQ(dialog.focusWidget(), edit);
        EXPECT_EQ(edit->selectedText(), edit->text());
        EXPECT_EQ(frame.*target.setting, before);
        EXPECT_EQ(frame.SaveImgFormat, 0);
        EXPECT_EQ(frame.AutoSaveIntarval, 1000);
        EXPECT_EQ(frame.Timer1->Interval(), 1000);
        // キャンセル after the refusal leaves the frame as it was before the dialog opened.
        dialog.BitBtn2->click();
        EXPECT_FALSE(dialog.isVisible());
        EXPECT_FALSE(frame.IncldCntrlArea_SnglCapture);
        EXPECT_TRUE(frame.NotSaveSimilarImage);
        EXPECT_TRUE(frame.SaveSeriesCaptureToSubDir);
        EXPECT_EQ(frame.*target.setting, before);
    }
    if (QLatin1String(folderCase.text) == QLatin1String("images")) {
        EXPECT_TRUE(QFileInfo(InTemp("images")).isDir());
    }
}

INSTANTIATE_TEST_SUITE_P(AllEdits, FolderOkTest,
                         ::testing::Combine(::testing::ValuesIn(kFolderCases),
                                            ::testing::Range(0, 3)),
                         [](const auto &test) {
                             return std::string(std::get<0>(test.param).label) + "_Edit" +
                                    std::to_string(std::get<1>(test.param) + 1);
                         });

TEST_F(SettingsDialogTest, FolderMadeForAnEarlierEditStaysWhenALaterOneIsRefused) {
    ShowDialog();
    dialog.Edit1->setText(InTemp("first"));
    dialog.Edit2->setText(InTemp("missing/parent"));
    dialog.BitBtn1->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(QFileInfo(InTemp("first")).isDir());
    EXPECT_EQ(frame.SaveDir_SnglCapture, InTemp("SingleImg") + QDir::separator());
    EXPECT_EQ(dialog.focusWidget(), dialog.Edit2);

    // Mended, the next OK goes through.
    dialog.Edit2->setText(InTemp("second"));
    dialog.BitBtn1->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(frame.SaveDir_SnglCapture, InTemp("first") + QDir::separator());
    EXPECT_EQ(frame.SaveDir_SeriesCapture, InTemp("second") + QDir::separator());
}

TEST_F(SettingsDialogTest, FolderButtonsBrowseFromTheEditAndTakeTheChosenFolder) {
    const std::pair<QPushButton * Ui_TForm2::*, QLineEdit * Ui_TForm2::*> pairs[] = {
        {&Ui_TForm2::Button1, &Ui_TForm2::Edit1},
        {&Ui_TForm2::Button2, &Ui_TForm2::Edit2},
        {&Ui_TForm2::Button3, &Ui_TForm2::Edit3},
    };
    ShowDialog();
    for (const auto &[button, edit] : pairs) {
        SCOPED_TRACE((dialog.*button)->objectName().toStdString());
        browser.calls.clear();
        (dialog.*edit)->setText("/start/here");
        browser.answers = {QString("/chosen/folder"), std::nullopt};

        (dialog.*button)->click();
        ASSERT_EQ(browser.calls.size(), 1u);
        EXPECT_EQ(browser.calls[0].prompt, "フォルダを指定して下さい。");
        EXPECT_EQ(browser.calls[0].startFolder, "/start/here");
        EXPECT_EQ((dialog.*edit)->text(), "/chosen/folder/");

        // A cancelled browse leaves the edit as it was.
        (dialog.*button)->click();
        ASSERT_EQ(browser.calls.size(), 2u);
        EXPECT_EQ(browser.calls[1].startFolder, "/chosen/folder/");
        EXPECT_EQ((dialog.*edit)->text(), "/chosen/folder/");
    }
    // Nothing reaches the frame before OK.
    EXPECT_EQ(frame.SaveDir_SnglCapture, InTemp("SingleImg") + QDir::separator());
}

TEST_F(SettingsDialogTest, VersionButtonOpensTheVersionDialogModally) {
    ShowDialog();
    bool sawModal = false;
    QTimer::singleShot(0, &version, [&] {
        sawModal = version.isVisible() && QApplication::activeModalWidget() == &version;
        version.BitBtn1->click();
    });
    QTimer::singleShot(10000, &version, &QDialog::reject); // never hang on a failure
    dialog.Button4->click();
    EXPECT_TRUE(sawModal);
    EXPECT_FALSE(version.isVisible());
    EXPECT_TRUE(dialog.isVisible());
}

// A running continuous-capture timer is restarted by OK only when the interval changes.
TEST_F(SettingsDialogTest, OkRestartsARunningTimerOnlyForANewInterval) {
    for (const int newInterval : {1000, 1100}) {
        SCOPED_TRACE(newInterval);
        frame.AutoSaveIntarval = 1000;
        frame.Timer1->SetInterval(1000);
        frame.Timer1->SetEnabled(true);
        QSignalSpy ticks(frame.Timer1, &TTimer::Timer);
        QElapsedTimer sinceStart;
        sinceStart.start();
        ShowDialog();
        dialog.NumberBox1->setValue(newInterval);
        QTest::qWait(600);
        dialog.BitBtn1->click();
        QElapsedTimer sinceOk;
        sinceOk.start();
        EXPECT_EQ(frame.Timer1->Interval(), newInterval);
        ASSERT_TRUE(ticks.count() > 0 || ticks.wait(5000));
        if (newInterval == 1000) {
            EXPECT_LT(sinceOk.elapsed(), 900) << "the count was restarted";
        } else {
            EXPECT_GE(sinceOk.elapsed(), 1000) << "the count went on";
        }
        frame.Timer1->SetEnabled(false);
    }
}

// A path copied with its line break, or several lines, must not become a folder named "pics\n"
// nor reach the settings file as lines of their own.
TEST_F(SettingsDialogTest, FolderEditsDropLineBreaksOnPasteAndOnOk) {
    ShowDialog();
    QGuiApplication::clipboard()->setText(InTemp("pics") + "\r\n");
    dialog.Edit1->clear();
    dialog.Edit1->paste();
    EXPECT_EQ(dialog.Edit1->text(), InTemp("pics"));
    QGuiApplication::clipboard()->setText("a\nThresholdSimilarity=5");
    dialog.Edit2->clear();
    dialog.Edit2->insert(cwd.Path() + "/");
    dialog.Edit2->paste();
    EXPECT_EQ(dialog.Edit2->text(), InTemp("aThresholdSimilarity=5"));
    dialog.Edit3->setText(InTemp("clips") + "\n");
    dialog.BitBtn1->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(frame.SaveDir_SnglCapture, InTemp("pics") + QDir::separator());
    EXPECT_EQ(frame.SaveDir_SeriesCapture, InTemp("aThresholdSimilarity=5") + QDir::separator());
    EXPECT_EQ(frame.SaveDir_ClipboardCapture, InTemp("clips") + QDir::separator());
    EXPECT_EQ(QDir(cwd.Path()).entryList({"*\n*", "*\r*"}, QDir::AllEntries), QStringList());
}

// The settings file gives back 2047 characters of a folder: a longer one would be cut at the next
// start, so OK refuses it with a message and points at it.
TEST_F(SettingsDialogTest, OkRefusesAFolderLongerThanTheSettingsFileKeeps) {
    // Nested folders make a path of exactly the limit, separator included.
    QString parent = cwd.Path();
    while (parent.size() < 2046 - 200)
        parent += "/" + QString(180, u'd');
    ASSERT_TRUE(QDir().mkpath(parent));
    const QString longest = parent + "/" + QString(2046 - parent.size() - 1, u'e');
    ASSERT_EQ(AddTrailingBackslash(longest).size(), 2047);

    ShowDialog();
    dialog.Edit2->setText(longest + "x");
    dialog.BitBtn1->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(fixture.fakes.messages.exceptions,
              QStringList{"保存先フォルダのパスが長すぎます（2047 文字まで）。"
                          "短いパスのフォルダを指定してください。"});
    EXPECT_EQ(dialog.focusWidget(), dialog.Edit2);
    EXPECT_EQ(dialog.Edit2->selectedText(), dialog.Edit2->text());
    EXPECT_FALSE(QFileInfo::exists(longest + "x"));
    EXPECT_EQ(frame.SaveDir_SeriesCapture, InTemp("SeriesImg") + QDir::separator());

    dialog.Edit2->setText(longest);
    dialog.BitBtn1->click();
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(frame.SaveDir_SeriesCapture, longest + "/");
    EXPECT_EQ(fixture.fakes.messages.exceptions.size(), 1);
}

} // namespace

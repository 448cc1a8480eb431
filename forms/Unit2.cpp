#include "forms/Unit2.h"

#include "core/PlatformError.h"
#include "core/UserTexts.h"
#include "forms/Unit1.h"
#include "forms/Unit3.h"
#include "platform/FolderBrowser.h"
#include "platform/controls/BindClick.h"
#include "platform/controls/Timer.h"
#include "platform/qt/NoLineBreaksValidator.h"
#include "platform/qt/UiFont.h"
#include "settings/IniFile.h"
#include "settings/PathHelpers.h"

#include <QCloseEvent>
#include <QShowEvent>

TForm2 *Form2 = nullptr;

namespace {
const QString kFontFamily = QStringLiteral("Segoe UI");
} // namespace

TForm2::TForm2(QWidget *owner, FolderBrowser &browser)
    : QDialog(owner,
              Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::CustomizeWindowHint),
      browser_(browser) {
    setupUi(this);
    setFixedSize(size());
    ApplyFonts();
    ConnectHandlers();
    for (QLineEdit *edit : {Edit1, Edit2, Edit3})
        edit->setValidator(new NoLineBreaksValidator(edit));
}

void TForm2::ApplyFonts() {
    // The controls inside a group box take the group box's font.
    setFont(UiFont(kFontFamily, 12));
    for (QWidget *control : std::initializer_list<QWidget *>{GroupBox1, GroupBox2, GroupBox3,
                                                             GroupBox4, Button4, BitBtn1, BitBtn2})
        control->setFont(UiFont(kFontFamily, 11));
}

void TForm2::ConnectHandlers() {
    BindClick(Button1, this, &TForm2::Button1Click);
    BindClick(Button2, this, &TForm2::Button2Click);
    BindClick(Button3, this, &TForm2::Button3Click);
    BindClick(Button4, this, &TForm2::Button4Click);
    BindClick(BitBtn1, this, &TForm2::BitBtn1Click);
    BindClick(BitBtn2, this, &TForm2::BitBtn2Click);
}

void TForm2::Handle(const std::function<void()> &handler) {
    if (Form1)
        Form1->Handle(handler);
    else
        handler();
}

void TForm2::showEvent(QShowEvent *event) {
    // Filled when it becomes visible; a show that only restores it along with the frame
    // (spontaneous) keeps the edits in progress. The window system chooses the position, so
    // QDialog's centring over the owner is skipped.
    if (!event->spontaneous())
        Handle([this] { FormShow(this); });
    QWidget::showEvent(event);
}

void TForm2::closeEvent(QCloseEvent *event) {
    // The close box hides it like キャンセル; the window stays where the user left it.
    event->ignore();
    hide();
}

void TForm2::reject() {
    BitBtn2->click();
}

void TForm2::FormShow(QObject *) {
    switch (Form1->SaveImgFormat) {
    case 2:
        RadioButton3->setChecked(true);
        break;
    case 1:
        RadioButton2->setChecked(true);
        break;
    case 0:
        RadioButton1->setChecked(true);
        break;
    default:
        break;
    }
    CheckBox1->setChecked(Form1->IncldCntrlArea_SnglCapture);
    CheckBox2->setChecked(Form1->IncldCntrlArea_SeriesCapture);
    Edit1->setText(Form1->SaveDir_SnglCapture);
    Edit2->setText(Form1->SaveDir_SeriesCapture);
    Edit3->setText(Form1->SaveDir_ClipboardCapture);
    CheckBox4->setChecked(Form1->SaveSingleCaptureToSubDir);
    CheckBox5->setChecked(Form1->SaveSeriesCaptureToSubDir);
    NumberBox1->setValue(Form1->AutoSaveIntarval);
    NumberBox2->setValue(Form1->AutoSavePeriod);
    CheckBox3->setChecked(Form1->NotSaveSimilarImage);
    NumberBox3->setValue(Form1->ThresholdSimilarity);
}

void TForm2::Button1Click(QObject *) {
    BrowseInto(Edit1);
}

void TForm2::Button2Click(QObject *) {
    BrowseInto(Edit2);
}

void TForm2::Button3Click(QObject *) {
    BrowseInto(Edit3);
}

void TForm2::BrowseInto(QLineEdit *edit) {
    // Owned by the frame, so the browser opens on the frame's monitor.
    QWidget *owner = Form1 ? static_cast<QWidget *>(Form1) : this;
    if (const std::optional<QString> chosen =
            browser_.BrowseForFolder(owner, UserTexts::BrowsePrompt(), edit->text()))
        edit->setText(AddTrailingBackslash(*chosen));
}

void TForm2::Button4Click(QObject *) {
    if (Form3)
        Form3->exec();
}

void TForm2::BitBtn1Click(QObject *) {
    // Every folder is checked before anything reaches the frame: a refused OK leaves the dialog
    // open with nothing applied, so that キャンセル then really discards the whole change.
    for (QLineEdit *edit : {Edit1, Edit2, Edit3}) {
        edit->setText(NoLineBreaksValidator::Stripped(edit->text()));
        // The settings file gives back no more than this at the next start: a longer folder
        // would be cut there and the captures would land in a parent folder.
        if (AddTrailingBackslash(edit->text()).size() > TIniFile::MaxTextLength) {
            PointAtUnusableFolder(edit);
            throw EPlatformError(UserTexts::FolderTooLong(TIniFile::MaxTextLength));
        }
        if (EnsureFolder(edit->text()).isEmpty()) {
            PointAtUnusableFolder(edit);
            return;
        }
    }

    Form1->IncldCntrlArea_SnglCapture = CheckBox1->isChecked();
    Form1->IncldCntrlArea_SeriesCapture = CheckBox2->isChecked();
    Form1->NotSaveSimilarImage = CheckBox3->isChecked();
    Form1->SaveSingleCaptureToSubDir = CheckBox4->isChecked();
    Form1->SaveSeriesCaptureToSubDir = CheckBox5->isChecked();

    Form1->SaveDir_SnglCapture = AddTrailingBackslash(Edit1->text());
    Form1->SaveDir_SeriesCapture = AddTrailingBackslash(Edit2->text());
    Form1->SaveDir_ClipboardCapture = AddTrailingBackslash(Edit3->text());

    if (RadioButton1->isChecked())
        Form1->SaveImgFormat = 0;
    if (RadioButton2->isChecked())
        Form1->SaveImgFormat = 1;
    if (RadioButton3->isChecked())
        Form1->SaveImgFormat = 2;

    // The timer takes the new interval at once; an unchanged interval leaves its count alone.
    Form1->AutoSaveIntarval = NumberBox1->value();
    Form1->Timer1->SetInterval(Form1->AutoSaveIntarval);
    Form1->AutoSavePeriod = NumberBox2->value();
    Form1->ThresholdSimilarity = NumberBox3->value();

    hide();
}

void TForm2::PointAtUnusableFolder(QLineEdit *edit) {
    // No message, but the user sees which folder was refused.
    edit->setFocus(Qt::OtherFocusReason);
    edit->selectAll();
}

void TForm2::BitBtn2Click(QObject *) {
    hide();
}

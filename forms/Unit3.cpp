#include "forms/Unit3.h"

#include "core/AppTitle.h"
#include "core/AppVersion.h"
#include "forms/Unit1.h"
#include "platform/controls/ImageList.h"
#include "platform/controls/MainFormCenter.h"
#include "platform/qt/UiFont.h"

#include <QCloseEvent>

TForm3 *Form3 = nullptr;

namespace {
const QString kFontFamily = QStringLiteral("Tahoma");
} // namespace

TForm3::TForm3(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint) {
    setupUi(this);
    setFixedSize(size());
    setFont(UiFont(kFontFamily, 11));
    Label1->setText(kAppTitle + QStringLiteral(" ver.") + kAppVersion);
    Label1->setFont(UiFont(kFontFamily, 13, true));
    Label3->setFont(UiFont(kFontFamily, 13));
    Label2->setFont(UiFont(kFontFamily, 13));
    Image1->setPixmap(AppIconPixmap(Image1->width()));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm3::showEvent(QShowEvent *event) {
    if (!placed_ && !event->spontaneous()) {
        placed_ = true;
        if (Form1)
            PlaceOverMainForm(*this, *Form1);
    }
    // Placed by hand the first time, and kept where it was left afterwards.
    setAttribute(Qt::WA_Moved);
    QDialog::showEvent(event);
}

void TForm3::closeEvent(QCloseEvent *event) {
    // The close box ends the dialog like its button; the window is kept for the next showing.
    event->ignore();
    reject();
}

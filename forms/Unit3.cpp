#include "forms/Unit3.h"

#include "forms/Unit1.h"
#include "platform/ImageList.h"
#include "platform/UiFont.h"

#include <QApplication>
#include <QCloseEvent>
#include <QScreen>
#include <QWindow>

TForm3 *Form3 = nullptr;

namespace {
const QString kFontFamily = QStringLiteral("Tahoma");

QMargins FrameMarginsOf(const QWidget &window) {
    const QWindow *native = window.windowHandle();
    return native ? native->frameMargins() : QMargins();
}

// Where the window system frames a window only when it first maps it (X11), a decorated window
// that is already shown lends its frame as the best estimate.
QMargins BorrowedFrameMargins(const QWidget &window) {
    for (const QWidget *other : QApplication::topLevelWidgets()) {
        if (other != &window && other->isVisible() && !FrameMarginsOf(*other).isNull())
            return FrameMarginsOf(*other);
    }
    return {};
}
} // namespace

TForm3::TForm3(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                         Qt::CustomizeWindowHint | Qt::WindowStaysOnTopHint) {
    setupUi(this);
    setFixedSize(size());
    setFont(UiFont(kFontFamily, 11));
    Label1->setFont(UiFont(kFontFamily, 13, true));
    Label3->setFont(UiFont(kFontFamily, 13));
    Label2->setFont(UiFont(kFontFamily, 13));
    Image1->setPixmap(AppIconPixmap(Image1->width()));
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm3::showEvent(QShowEvent *event) {
    if (!placed_ && !event->spontaneous()) {
        placed_ = true;
        PlaceOverMainForm();
    }
    // Placed by hand the first time, and kept where it was left afterwards.
    setAttribute(Qt::WA_Moved);
    QDialog::showEvent(event);
}

void TForm3::PlaceOverMainForm() {
    if (!Form1)
        return;
    const QRect frame = Form1->frameGeometry();
    // Some window systems tell the frame as soon as the native window exists.
    winId();
    const bool framed = !FrameMarginsOf(*this).isNull();
    const QMargins margins = framed ? FrameMarginsOf(*this) : BorrowedFrameMargins(*this);
    const QSize own = size().grownBy(margins);
    int left = frame.left() + (frame.width() - own.width()) / 2;
    int top = frame.top() + (frame.height() - own.height()) / 2;
    if (const QScreen *monitor = Form1->screen()) {
        const QRect work = monitor->availableGeometry();
        left = std::max(left, work.left());
        top = std::max(top, work.top());
    }
    // Until the window system has framed the window, a move places its inside.
    move(framed ? QPoint(left, top) : QPoint(left + margins.left(), top + margins.top()));
}

void TForm3::closeEvent(QCloseEvent *event) {
    // The close box ends the dialog like its button; the window is kept for the next showing.
    event->ignore();
    reject();
}

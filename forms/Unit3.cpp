#include "forms/Unit3.h"

TForm3 *Form3 = nullptr;

TForm3::TForm3(QWidget *owner) : QDialog(owner) {
    setWindowTitle(QStringLiteral("Tessora version info"));
}

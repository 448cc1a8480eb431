#include "forms/Unit2.h"

TForm2 *Form2 = nullptr;

TForm2::TForm2(QWidget *owner) : QWidget(owner, Qt::Tool) {
    setWindowTitle(QStringLiteral("Tessora configuration"));
    resize(366, 531);
}

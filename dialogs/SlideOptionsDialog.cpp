/*
 * Builds a small form from a set of slide settings and turns the state of its controls back into
 * such a set. The constructor keeps a copy of the settings and fills the controls from what it was
 * given; Options() lays the controls' values over that copy. Nothing is applied here, and Cancel
 * does not reset the controls, so the dialog's result has to be checked before Options() is used.
 */
#include "dialogs/SlideOptionsDialog.h"

#include "core/UserTexts.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

SlideOptionsDialog::SlideOptionsDialog(const SlideSettings &settings, QWidget *parent)
    : QDialog(parent), settings_(settings) {
    setObjectName(QStringLiteral("SlideOptionsDialog"));
    setWindowTitle(UserTexts::SlideOptionsTitle());
    auto *layout = new QVBoxLayout(this);

    SettleBox = new QCheckBox(UserTexts::SettleOption(), this);
    SettleBox->setChecked(settings.WaitUntilSettled);
    layout->addWidget(SettleBox);

    auto *ticksRow = new QFormLayout;
    TicksBox = new QSpinBox(this);
    // The range comes before the value: a spin box clamps what it is given, and its default range
    // ends at 99.
    TicksBox->setRange(SlideSettings::MinSettleTicks, SlideSettings::MaxSettleTicks);
    TicksBox->setValue(settings.BoundedSettleTicks());
    // Set by hand, because the connection below reacts only to later changes of the check box.
    TicksBox->setEnabled(settings.WaitUntilSettled);
    ticksRow->addRow(new QLabel(UserTexts::SettleTicksLabel(), this), TicksBox);
    ticksRow->setContentsMargins(24, 0, 0, 0);
    layout->addLayout(ticksRow);
    connect(SettleBox, &QCheckBox::toggled, TicksBox, &QWidget::setEnabled);

    RecordBox = new QCheckBox(UserTexts::RunRecordOption(), this);
    RecordBox->setChecked(settings.WriteRunRecord);
    layout->addWidget(RecordBox);

    auto *toleranceRow = new QFormLayout;
    ToleranceBox = new QSpinBox(this);
    ToleranceBox->setRange(0, SlideSettings::MaxGridPointTolerance);
    ToleranceBox->setValue(settings.BoundedGridPointTolerance());
    toleranceRow->addRow(new QLabel(UserTexts::GridPointToleranceLabel(), this), ToleranceBox);
    layout->addLayout(toleranceRow);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("OK"));
    buttons->button(QDialogButtonBox::Cancel)->setText(UserTexts::CancelButton());
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

SlideSettings SlideOptionsDialog::Options() const {
    // Starting from the copy carries over whatever the dialog has no control for.
    SlideSettings chosen = settings_;
    chosen.WaitUntilSettled = SettleBox->isChecked();
    // A disabled spin box keeps its number, so the ticks survive switching the waiting off.
    chosen.SettleTicks = TicksBox->value();
    chosen.WriteRunRecord = RecordBox->isChecked();
    chosen.GridPointTolerance = ToleranceBox->value();
    return chosen;
}

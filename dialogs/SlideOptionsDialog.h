#pragma once

#include "settings/SlideSettings.h"

#include <QDialog>

class QCheckBox;
class QSpinBox;

// The slide-saving options: wait until a changed picture settles (and for how many ticks), write
// the record of each continuous run, and how far a colour may move and still count as unchanged.
// Shows a copy; Options() holds what the user chose.
class SlideOptionsDialog : public QDialog {
    Q_OBJECT
public:
    SlideOptionsDialog(const SlideSettings &settings, QWidget *parent);

    // The settings shown, with the dialog's choices applied.
    SlideSettings Options() const;

    QCheckBox *SettleBox = nullptr;
    QSpinBox *TicksBox = nullptr;
    QCheckBox *RecordBox = nullptr;
    QSpinBox *ToleranceBox = nullptr;

private:
    SlideSettings settings_;
};

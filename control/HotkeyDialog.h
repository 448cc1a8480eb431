#pragma once

#include "control/ControlSettings.h"

#include <QDialog>
#include <array>

class MessageService;
class QCheckBox;
class QKeySequenceEdit;

// The dialog that sets the global hotkeys (one key each, cleared by its button) and whether
// saving shows a notification. Esc closes it rather than being recorded.
class HotkeyDialog : public QDialog {
    Q_OBJECT
public:
    HotkeyDialog(QWidget *parent, MessageService &messages);

    void SetSettings(const ControlSettings &settings);
    ControlSettings Settings() const;

    // Refuses a key given to two actions and a typing key without Ctrl, Alt or Super, saying
    // which.
    void accept() override;

    // The edit of an action's key, as tests reach it.
    QKeySequenceEdit &KeyEdit(HotkeyAction action) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    MessageService &messages_;
    std::array<QKeySequenceEdit *, kHotkeyActions.size()> edits_{};
    QCheckBox *notifications_ = nullptr;
};

// The name of an action as the dialog and its messages show it.
QString HotkeyActionName(HotkeyAction action);

#include "control/HotkeyDialog.h"

#include "core/UserTexts.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeySequenceEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A hotkey is one combination; the edit would record up to four in a row.
QKeySequence FirstCombination(const QKeySequence &sequence) {
    return sequence.isEmpty() ? QKeySequence() : QKeySequence(sequence[0]);
}
} // namespace

QString HotkeyActionName(HotkeyAction action) {
    switch (action) {
    case HotkeyAction::SingleCapture:
        return UserTexts::HotkeySingleCapture();
    case HotkeyAction::SeriesCapture:
        return UserTexts::HotkeySeriesCapture();
    case HotkeyAction::ClipboardCapture:
        return UserTexts::HotkeyClipboardCapture();
    }
    return {};
}

HotkeyDialog::HotkeyDialog(QWidget *parent, MessageService &messages)
    : QDialog(parent), messages_(messages) {
    setWindowTitle(UserTexts::HotkeyDialogTitle());
    auto *layout = new QVBoxLayout(this);
    auto *hint = new QLabel(UserTexts::HotkeyDialogHint(), this);
    hint->setWordWrap(true);
    layout->addWidget(hint);

    auto *keys = new QGridLayout;
    for (HotkeyAction action : kHotkeyActions) {
        const int row = static_cast<int>(action);
        auto *edit = new QKeySequenceEdit(this);
        edit->setObjectName(QStringLiteral("KeyEdit%1").arg(row));
        // The edit's own prompt is in English.
        if (auto *line = edit->findChild<QLineEdit *>())
            line->setPlaceholderText(UserTexts::HotkeyPlaceholder());
        connect(edit, &QKeySequenceEdit::editingFinished, edit,
                [edit] { edit->setKeySequence(FirstCombination(edit->keySequence())); });
        auto *clear = new QPushButton(UserTexts::HotkeyClear(), this);
        clear->setAutoDefault(false);
        connect(clear, &QPushButton::clicked, edit, &QKeySequenceEdit::clear);
        keys->addWidget(new QLabel(HotkeyActionName(action), this), row, 0);
        keys->addWidget(edit, row, 1);
        keys->addWidget(clear, row, 2);
        edits_[std::size_t(row)] = edit;
    }
    layout->addLayout(keys);

    notifications_ = new QCheckBox(UserTexts::NotificationsOption(), this);
    layout->addWidget(notifications_);

    auto *buttons = new QDialogButtonBox(this);
    buttons->addButton(UserTexts::DialogOk(), QDialogButtonBox::AcceptRole);
    buttons->addButton(UserTexts::DialogCancel(), QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &HotkeyDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &HotkeyDialog::reject);
    layout->addWidget(buttons);
}

QKeySequenceEdit &HotkeyDialog::KeyEdit(HotkeyAction action) const {
    return *edits_[static_cast<std::size_t>(action)];
}

void HotkeyDialog::SetSettings(const ControlSettings &settings) {
    for (HotkeyAction action : kHotkeyActions)
        KeyEdit(action).setKeySequence(KeyOf(settings.hotkeys, action));
    notifications_->setChecked(settings.notifications);
}

ControlSettings HotkeyDialog::Settings() const {
    ControlSettings settings;
    for (HotkeyAction action : kHotkeyActions)
        KeyOf(settings.hotkeys, action) = FirstCombination(KeyEdit(action).keySequence());
    settings.notifications = notifications_->isChecked();
    return settings;
}

void HotkeyDialog::accept() {
    const HotkeyKeys keys = Settings().hotkeys;
    for (std::size_t i = 0; i < keys.size(); ++i) {
        for (std::size_t j = i + 1; j < keys.size(); ++j) {
            if (!keys[i].isEmpty() && keys[i] == keys[j]) {
                messages_.ShowMessage(
                    UserTexts::HotkeyUsedTwice(keys[i].toString(QKeySequence::NativeText)));
                edits_[j]->setFocus();
                return;
            }
        }
    }
    QDialog::accept();
}

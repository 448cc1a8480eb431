/*
 * Builds the dialog for hotkeys and the notification switch, and lets it close with OK only when
 * the keys pass CheckHotkeys. SetSettings fills the widgets, which then hold the only copy of the
 * edited values until Settings reads them back. Key presses pass through eventFilter before an
 * edit sees them, so that Esc and keypad keys get their own treatment. Nothing is saved or taken
 * here; the caller does that with Settings once the dialog was accepted.
 */
#include "control/HotkeyDialog.h"

#include "control/HotkeyCheck.h"
#include "core/UserTexts.h"
#include "platform/MessageService.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QKeyEvent>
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

// Modifiers pressed alone are no hotkey; eventFilter leaves them to the edit even when they carry
// the keypad flag.
bool IsModifierKey(int key) {
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
           key == Qt::Key_Meta || key == Qt::Key_AltGr || key == Qt::Key_Super_L ||
           key == Qt::Key_Super_R;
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
        // The action's number serves as grid row, as part of the object name and as index into
        // edits_, so the actions must count up from 0 without gaps.
        const int row = static_cast<int>(action);
        auto *edit = new QKeySequenceEdit(this);
        edit->setObjectName(QStringLiteral("KeyEdit%1").arg(row));
        // With the filter in place the dialog gets the edit's events first and can keep a key
        // press from it.
        edit->installEventFilter(this);
        // The edit's own prompt is in English.
        if (auto *line = edit->findChild<QLineEdit *>())
            line->setPlaceholderText(UserTexts::HotkeyPlaceholder());
        // Trims what was recorded once the edit is done: "Ctrl+A, Ctrl+B" becomes "Ctrl+A".
        connect(edit, &QKeySequenceEdit::editingFinished, edit,
                [edit] { edit->setKeySequence(FirstCombination(edit->keySequence())); });
        auto *clear = new QPushButton(UserTexts::HotkeyClear(), this);
        // Push buttons in a dialog are auto-default otherwise, and Enter could then clear a key
        // instead of confirming the dialog.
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
    // This reaches the override below, so OK runs the key check first and may leave the dialog
    // open.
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
    // Trims again, because OK can be pressed while an edit is still recording and has not yet
    // reported editingFinished.
    for (HotkeyAction action : kHotkeyActions)
        KeyOf(settings.hotkeys, action) = FirstCombination(KeyEdit(action).keySequence());
    settings.notifications = notifications_->isChecked();
    return settings;
}

// Closes the dialog only when there is no problem. Otherwise QDialog::accept is not called, so the
// dialog stays open with its edits intact, and the user deals with one problem at a time.
void HotkeyDialog::accept() {
    const std::vector<HotkeyProblem> problems = CheckHotkeys(Settings().hotkeys);
    if (problems.empty()) {
        QDialog::accept();
        return;
    }
    const HotkeyProblem &problem = problems.front();
    const QString key = problem.key.toString(QKeySequence::NativeText);
    // CheckHotkeys reports just two kinds, so whatever is not NeedsModifier is a key used twice.
    // The other kinds come up only when keys are really taken.
    messages_.ShowMessage(problem.kind == HotkeyProblem::Kind::NeedsModifier
                              ? UserTexts::HotkeyNeedsModifier(key)
                              : UserTexts::HotkeyUsedTwice(key));
    // For a key used twice this is the later action's edit; the earlier action keeps its key.
    KeyEdit(problem.action).setFocus();
}

// Returning true ends the event here; whatever is passed to QDialog::eventFilter goes on to the
// edit, which records it in the usual way.
bool HotkeyDialog::eventFilter(QObject *watched, QEvent *event) {
    if (event->type() != QEvent::KeyPress)
        return QDialog::eventFilter(watched, event);
    const auto *press = static_cast<QKeyEvent *>(event);
    const Qt::KeyboardModifiers modifiers = press->modifiers();
    // The edit would record Esc as a key; here it closes the dialog as everywhere else.
    if (press->key() == Qt::Key_Escape && !(modifiers & ~Qt::KeypadModifier)) {
        // Only Esc without a real modifier gets here; Ctrl+Esc goes on to the edit and can be
        // recorded.
        reject();
        return true;
    }
    // The edit drops the keypad flag, and keypad 1 would become the main row's 1: the keypad
    // key is a key of its own, with a keycode of its own.
    if ((modifiers & Qt::KeypadModifier) && !IsModifierKey(press->key())) {
        if (auto *edit = qobject_cast<QKeySequenceEdit *>(watched)) {
            // Replaces the edit's whole content, so a keypad key never becomes part of a longer
            // sequence. Keypad 1 alone is stored too, but accept refuses it, since the keypad flag
            // does not count as a modifier.
            edit->setKeySequence(QKeySequence(QKeyCombination(modifiers, Qt::Key(press->key()))));
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

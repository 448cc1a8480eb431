#pragma once

#include <QList>
#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

class QAction;
class QDialog;
class FrameWindow;

// The icon in the desktop's notification area: its picture shows whether a continuous run or the
// clipboard switch is on, its menu offers every command of the toolbar, and a click brings the
// frame up. Made whether or not the desktop has such an area now: the icon goes there as soon as
// one appears (a panel started after the program, or started again), and away with the area.
class TrayIcon : public QObject {
    Q_OBJECT
public:
    // form and versionDialog (none: no version command) outlive the icon; hotkeyDialog opens the
    // hotkey dialog.
    TrayIcon(FrameWindow &form, QAction *hotkeyDialog, QDialog *versionDialog,
             QObject *parent = nullptr);

    // Adds commands of other parts of the program to the menu, as a group after the captures.
    void AddActions(const QList<QAction *> &actions);

    // The icon's menu, as tests reach it.
    QMenu &Menu() { return menu_; }

private:
    QAction *AddCommand(const QString &text, void (FrameWindow::*handler)(QObject *));
    void ShowState();
    void UpdateMenu();

    FrameWindow &form_;
    QMenu menu_;
    QSystemTrayIcon icon_;
    QAction *series_ = nullptr;
    QAction *clipboard_ = nullptr;
    QAction *extras_ = nullptr;
    QAction *minimise_ = nullptr;
};

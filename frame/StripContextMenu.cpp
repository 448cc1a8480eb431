/*
 * Builds a menu that lives for one call and pairs each action with its entry, so that the result
 * of exec() leads back to the command.
 */
#include "frame/StripContextMenu.h"

#include <QAction>
#include <QMenu>

void ShowStripContextMenu(QWidget *parent, const std::vector<StripMenuEntry> &entries,
                          const QPoint &globalPosition) {
    QMenu menu(parent);
    menu.setObjectName(QStringLiteral("StripContextMenu"));
    std::vector<std::pair<QAction *, const StripMenuEntry *>> actions;
    for (const StripMenuEntry &entry : entries) {
        if (entry.separatorBefore && !menu.isEmpty())
            menu.addSeparator();
        QAction *action = menu.addAction(entry.text);
        action->setEnabled(!entry.enabled || entry.enabled());
        actions.emplace_back(action, &entry);
    }
    // Null when the menu is dismissed, which matches no action, so nothing runs.
    QAction *chosen = menu.exec(globalPosition);
    for (const auto &[action, entry] : actions)
        if (action == chosen && entry->run)
            entry->run();
}

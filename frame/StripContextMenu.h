#pragma once

#include <QPoint>
#include <QString>
#include <functional>
#include <vector>

class QWidget;

// One command of the context menu that a right click on the strip opens.
struct StripMenuEntry {
    QString text;
    std::function<void()> run;
    // Greyed out while this says no; always available without it.
    std::function<bool()> enabled;
    // A line above the entry, to group it with the ones after it.
    bool separatorBefore = false;
};

// Shows the entries as a popup menu at globalPosition and runs the one chosen, after the menu has
// closed. Returns once the menu is gone.
void ShowStripContextMenu(QWidget *parent, const std::vector<StripMenuEntry> &entries,
                          const QPoint &globalPosition);

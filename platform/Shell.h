#pragma once

#include <QString>
#include <memory>

// Asks the desktop to open a folder in its file manager. Failures are not reported.
class Shell {
public:
    virtual ~Shell() = default;
    virtual void OpenFolder(const QString &path) = 0;
};

std::unique_ptr<Shell> CreateDesktopShell();

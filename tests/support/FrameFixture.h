#pragma once

#include "fakes/FakeServices.h"
#include "frame/CompactToolbar.h"
#include "frame/FrameWindow.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QTemporaryDir>
#include <memory>

// Runs a test inside a fresh temporary folder (the current directory while it lives), so the
// frame's default folders and its settings file are private to the test.
class ScopedTempCurrentDir {
public:
    ScopedTempCurrentDir() : previous_(QDir::currentPath()) { QDir::setCurrent(dir_.path()); }
    ~ScopedTempCurrentDir() { QDir::setCurrent(previous_); }
    QString Path() const { return dir_.path(); }
    QString File(const QString &name) const { return dir_.filePath(name); }

private:
    QTemporaryDir dir_;
    QString previous_;
};

// A real frame (and the compact window it makes) built on fake services.
class FrameFixture {
public:
    explicit FrameFixture(const QString &settingsFile, const QString &captureRoot = {})
        : services_(fakes.Get(settingsFile, captureRoot)) {
        frame = std::make_unique<FrameWindow>(services_);
    }
    ~FrameFixture() { Destroy(); }
    // Destroys the windows as the program does at exit: the compact window, then the frame.
    void Destroy() { frame.reset(); }
    FakeServices fakes;
    std::unique_ptr<FrameWindow> frame;

private:
    Services services_;
};

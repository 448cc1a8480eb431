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

// A real frame and compact window built on fake services, with the globals pointing at them.
class FrameFixture {
public:
    explicit FrameFixture(const QString &settingsFile, const QString &captureRoot = {})
        : services_(fakes.Get(settingsFile, captureRoot)) {
        frame = std::make_unique<FrameWindow>(services_);
        Form1 = frame.get();
        compact = std::make_unique<CompactToolbar>(frame.get());
        Form4 = compact.get();
    }
    ~FrameFixture() { Destroy(); }
    // Destroys the windows as the program does at exit: the compact window, then the frame.
    void Destroy() {
        compact.reset();
        Form4 = nullptr;
        frame.reset();
        Form1 = nullptr;
    }
    FakeServices fakes;
    std::unique_ptr<FrameWindow> frame;
    std::unique_ptr<CompactToolbar> compact;

private:
    Services services_;
};

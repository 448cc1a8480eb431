#pragma once

#include "platform/Services.h"
#include "platform/qt/SingleBoxMessages.h"

#include <QObject>
#include <QString>

struct ClipboardRead;
struct FrameSettings;

// Clipboard auto-save: while the switch is on, every picture put on the clipboard is written into
// the clipboard folder, named after the change that announced it. The picture is read while the
// program goes on; its errors are shown one box at a time.
class ClipboardSaver : public QObject {
    Q_OBJECT
public:
    // settings outlives the saver; its ClipboardCaptureOn is the switch (recorded at exit).
    // Changes are watched from now until Stop.
    ClipboardSaver(Services services, FrameSettings &settings);
    ~ClipboardSaver() override;

    bool On() const;
    void SetOn(bool on);
    void Toggle() { SetOn(!On()); }
    // Ends the watching and every read under way; safe to call more than once.
    void Stop();

signals:
    void SwitchChanged(bool on);

private:
    void SaveClipboardImage();
    void SavePicture(const ClipboardRead &read, const QString &timeStamp);

    Services services_;
    FrameSettings &settings_;
    // Boxes opened for clipboard notifications: one at a time.
    SingleBoxMessages messages_;
};

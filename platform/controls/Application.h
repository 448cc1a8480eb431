#pragma once

#include <QApplication>
#include <QString>

class MessageService;

// The application object: runs the event loop, shows the main window, minimises it and ends the
// program. The windows are made and destroyed by the program's start-up.
class TApplication {
public:
    TApplication(int &argc, char **argv);
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    void Initialize(MessageService &messages);
    void SetTitle(const QString &title);

    // The main window, made and destroyed by the caller; none before it goes.
    void SetMainForm(QWidget *form);
    // Dialogs keep clear of it while its pictures are taken.
    QWidget *MainForm() const { return mainForm_; }

    // Shows the main window and runs the event loop until Terminate.
    void Run();
    void Terminate();
    void Minimize();
    void ShowException(const QString &text);

private:
    QApplication app_;
    MessageService *messages_ = nullptr;
    QWidget *mainForm_ = nullptr;
};

extern TApplication *Application;

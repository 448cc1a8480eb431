#pragma once

#include <QApplication>
#include <QString>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

class MessageService;

// The application object: creates the windows in order, owns them, runs the event loop and
// destroys the windows in reverse order of creation, the main window last.
class TApplication {
public:
    TApplication(int &argc, char **argv);
    ~TApplication();
    TApplication(const TApplication &) = delete;
    TApplication &operator=(const TApplication &) = delete;

    void Initialize(MessageService &messages);
    void SetTitle(const QString &title);

    // Creates a window of class T. The windows reach each other through their global
    // references, also while being constructed, so ref names the window before its constructor
    // runs. The first window created becomes the main window.
    template <class T, class... Args> void CreateForm(T *&ref, Args &&...args) {
        void *memory = ::operator new(sizeof(T));
        ref = static_cast<T *>(memory);
        try {
            new (memory) T(std::forward<Args>(args)...);
        } catch (...) {
            ::operator delete(memory);
            ref = nullptr;
            throw;
        }
        forms_.push_back({std::unique_ptr<QWidget>(ref), [&ref] { ref = nullptr; }});
        if (!mainForm_)
            AdoptMainForm(ref);
    }

    // A main window made by the caller, who destroys it; none before it goes.
    void SetMainForm(QWidget *form);
    // The first window created; dialogs keep clear of it while its pictures are taken.
    QWidget *MainForm() const { return mainForm_; }

    // Shows the main window and runs the event loop until Terminate.
    void Run();
    void Terminate();
    void Minimize();
    void ShowException(const QString &text);
    // Destroys the windows, newest first. Each window's global reference is cleared before the
    // window goes, so nothing that runs while it is destroyed (a box's own event loop) can reach
    // it. Called by the destructor if not before.
    void DestroyForms();

private:
    void AdoptMainForm(QWidget *form);

    QApplication app_;
    MessageService *messages_ = nullptr;
    QWidget *mainForm_ = nullptr;
    struct OwnedForm {
        std::unique_ptr<QWidget> form;
        std::function<void()> clearReference;
    };
    std::vector<OwnedForm> forms_;
};

extern TApplication *Application;

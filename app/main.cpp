#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms/Unit4.h"
#include "platform/AppTitle.h"
#include "platform/Application.h"
#include "platform/HandlerGuard.h"
#include "platform/PlatformServices.h"
#include "platform/WaylandSession.h"
#include "settings/SettingsFilePath.h"

int main(int argc, char *argv[]) {
    UseX11PlatformInWaylandSession();
    // The services outlive the application object, whose windows use them until destroyed.
    PlatformServices platform;
    TApplication application(argc, argv);
    Application = &application;
    RunHandler(platform.Messages(), [&] {
        Services services = platform.Get(SettingsFileFor(QApplication::applicationFilePath()));
        Application->Initialize(platform.Messages());
        Application->MainFormOnTaskBar = true;
        Application->SetTitle(kAppTitle);
        Application->CreateForm(Form1, services);
        Application->CreateForm(Form2, Form1, services.folderBrowser);
        Application->CreateForm(Form3, Form1);
        Application->CreateForm(Form4, Form1);
        NoticeWaylandSessionOnceRunning(platform.Messages());
        Application->Run();
        Application->DestroyForms();
    });
    Application = nullptr;
    return 0;
}

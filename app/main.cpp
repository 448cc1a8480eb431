#include "forms/Unit1.h"
#include "forms/Unit2.h"
#include "forms/Unit3.h"
#include "forms/Unit4.h"
#include "platform/AppTitle.h"
#include "platform/Application.h"
#include "platform/DisplayCheck.h"
#include "platform/HandlerGuard.h"
#include "platform/PlatformServices.h"
#include "settings/SettingsFilePath.h"

#include <cstdio>

int main(int argc, char *argv[]) {
    // Without a display the toolkit would abort; say why and end plainly instead.
    if (const QString problem = DisplayProblem(argc, argv); !problem.isEmpty()) {
        std::fprintf(stderr, "%s\n", problem.toLocal8Bit().constData());
        return 1;
    }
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
        Application->Run();
        Application->DestroyForms();
    });
    Application = nullptr;
    return 0;
}

#pragma once

#include <QString>
#include <QStringList>

// Where one user's settings file lies and under which folder the default capture folders are
// made.
struct SettingsPlace {
    QString settingsFile;
    // Ends with the separator. Empty: the working folder at start is the root, as for a copy
    // that keeps its settings beside itself.
    QString captureRoot;
};

// The user's folders the decision falls back on.
struct UserFolders {
    QString configHome; // $XDG_CONFIG_HOME, else ~/.config; %APPDATA% on Windows
    // The program's folder in it, named as the platform's programs name theirs.
    QString configFolderName = QStringLiteral("tessora");
    QString picturesFolder; // the user's pictures folder
    // Folders shared by every user of the machine: never home to one user's settings, even for a
    // user (root) who may write there.
    QStringList systemFolders;
};

UserFolders CurrentUserFolders();

// A copy of the program keeps its settings beside itself when a settings file is already there
// or when the user may make one there, unless it lies in a system folder. Every other copy keeps
// them in the user's configuration folder and makes its default capture folders under the user's
// pictures folder.
SettingsPlace ChooseSettingsPlace(const QString &executablePath, const UserFolders &user);

// Makes the folder that is to hold the settings file, when it is the user's configuration folder
// (the file itself is written at exit).
void MakeSettingsFolder(const SettingsPlace &place);

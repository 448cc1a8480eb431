#pragma once

#include <QString>

// The application title: the caption of the main window, the compact window and every message box.
inline const QString kAppTitle = QStringLiteral("Tessora");

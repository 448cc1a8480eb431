#pragma once

#include <QLoggingCategory>

// The program's log, one category per area. Warnings go to the standard error stream by default
// (what a user must see: a service not available, a file system without safe writes); debug
// messages only when QT_LOGGING_RULES turns them on, e.g. "tessora.*.debug=true". The
// categories live as long as the process: messages written at exit still reach the log.
const QLoggingCategory &lcApp();
const QLoggingCategory &lcSettings();
const QLoggingCategory &lcFiles();
const QLoggingCategory &lcControl();
const QLoggingCategory &lcPortal();

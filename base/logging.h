#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>

const QLoggingCategory &logDebug();
const QLoggingCategory &logInfo();
const QLoggingCategory &logWarning();
const QLoggingCategory &logCritical();

// One line of the file log: local time, level tag, category, message.
QString formatLogLine(QtMsgType type, const char *category, const QString &message);

// Where the program keeps its log: under the user's data folder, in a fixed
// "ZAVO" folder so a translated application name does not move it.
QString defaultLogFilePath();

// Opens (appending) the file the message handler writes to; creates its folder.
bool openLogFile(const QString &path);
void closeLogFile();

// Writes every diagnostic to the open log file (if any) and to standard error.
void messageHandler(QtMsgType type, const QMessageLogContext &context, const QString &message);

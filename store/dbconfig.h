#pragma once

#include <QString>

// Where the competition database is. Defaults are the court workstation's
// usual local server; the settings store can change them and the environment
// variables ZAVO_DB_HOST, ZAVO_DB_PORT, ZAVO_DB_USER and ZAVO_DB_PASSWORD
// override both (private instances and tests use those).
struct DbConfig
{
    QString host = QStringLiteral("localhost");
    int port = 3306;
    QString user = QStringLiteral("root");
    QString password = QStringLiteral("kqzt");
    // The court's schema. Statements name no schema: the results office reads
    // each court's copy through the same requests.
    QString databaseName = QStringLiteral("zovazi");
    // A local server's socket; when set, host and port are not used.
    QString socket;

    static DbConfig load();
};

#pragma once

#include "domain/medals.h"
#include "domain/protocolcontent.h"

#include <QList>
#include <QString>

#include <functional>

// The PDF side of the protocols. The core paints nothing: a program that can
// (the one with a window) gives the court these, and without them a round's
// protocol is reported as not written.
struct ProtocolWriters
{
    std::function<bool(const QString &path, const ProtocolPdf::Round &round)> results;
    std::function<bool(const QString &path, const QString &title, const QList<Protocol::GradedForm> &forms)>
        consistency;
    std::function<bool(const QString &path, const BoutProtocol::Round &round)> bouts;
    std::function<bool(const QString &path, const QString &competition, int court,
                       const QList<Medals::Category> &categories, const Medals::Rule &rule)>
        medals;
};

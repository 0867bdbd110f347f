#pragma once

#include "domain/registeredjudge.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QMap>
#include <QScopedPointer>
#include <QString>
#include <QStringList>

#include <optional>

class JudgeRepository;
class SqlRequest;

// The court's judges: the register with their cards, and the judges panels
// the secretary gives category rounds. Consoles show and edit it.
class Judges
{
public:
    Judges();
    ~Judges();

    // The register, by id; none when the database did not answer.
    std::optional<QList<RegisteredJudge>> registered();
    // The judge holding a card (id 0: nobody).
    RegisteredJudge holderOfCard(const QString &card);
    // Stores a new judge (id 0) or updates one; the judge's id, 0 on failure.
    int save(const RegisteredJudge &judge);
    bool remove(int id);
    // The connection a registered device is on (0: none).
    int socketOfDevice(int idDevice);
    // The registered names, as a panel offers them.
    QStringList names();

    // The category rounds a panel can be given: those of `system`'s queue and
    // those that have a panel ("category", "round").
    QJsonArray panelRounds(int system);
    // A round's panel: seat -> judge; empty when none.
    QMap<int, QString> panel(const QString &category, int round);
    // Stores a round's panel (empty: removes it); false when not stored.
    bool savePanel(const QString &category, int round, const QMap<int, QString> &seats);

private:
    QScopedPointer<SqlRequest> sql;
    QScopedPointer<JudgeRepository> store;
};

/*
 * Polls one database server for the replicated schemas of many courts and hands the page a
 * snapshot of what it found. A timer drives tick(), which reconnects if needed, looks for schemas
 * and replication channels at slower rates, compares replicated positions, reads the courts that
 * moved and then calls publish(). The readers leave their results in the Court objects and raise
 * change flags; publish() builds the snapshot from both and lowers the flags. The queries here
 * share the default connection, so readCourt() must select the court's schema before it reads a
 * table.
 */
#include "office/officefeed.h"

#include "base/settingshelper.h"
#include "competition/livefeed.h"
#include "competition/standings.h"
#include "domain/athletestatus.h"
#include "domain/bout.h"
#include "domain/payloads.h"
#include "domain/scoring.h"
#include "store/database.h"
#include "store/sqlrequest.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTimer>

// What is kept of one court between polls, so that publish() can show a court that did not move
// without reading it again.
struct OfficeFeed::Court
{
    int number = 0;
    QString schema;
    // Its own requests: a prepared statement runs in the schema it was prepared in.
    std::unique_ptr<SqlRequest> sql = std::make_unique<SqlRequest>();
    // The sequence number seen with the last successful reading; a different one on the server
    // makes tick() read the court again.
    quint64 position = 0;
    // Set by the first complete reading and not cleared afterwards. Until then tick() tries the
    // court at each poll whatever its position, which covers a court without a position yet, where
    // 0 would equal 0.
    bool read = false;
    // Replication
    QString link = QStringLiteral("none");
    // Seconds, or -1 when the server gives no figure or the court has no channel.
    int behind = -1;
    QDateTime lastCurrent; // the office held all the court had at this time (office clock)
    QDateTime lastResult;  // the court's own time of its latest accepted performance
    // What the page shows of it
    QJsonArray running;
    QJsonObject last;
    QJsonArray next;
    QMap<QString, QString> fingerprints;            // category\x1Fround -> what its rows looked like
    QMap<QString, QJsonArray> rounds;               // category -> its rounds
    QHash<QString, QJsonObject> rankings;           // page keys (with the court)
    QMap<QString, QList<Medals::Placed>> standings; // finished categories
    QElapsedTimer roundsRead;                       // when the rounds were looked at last
    bool roundsPending = false;                     // a change came since
};

namespace {
// ISO text to the second; a time not known yet becomes an empty text.
QString timeText(const QDateTime &when)
{
    return when.isValid() ? when.toString(Qt::ISODate) : QString();
}
} // namespace

OfficeFeed::OfficeFeed(LiveResults *results, QObject *parent)
    : QObject(parent)
    , results(results)
    , timer(new QTimer(this))
    , database(std::make_unique<Database>())
{
    timer->setInterval(pollMs);
    connect(timer, &QTimer::timeout, this, &OfficeFeed::tick);
}

// Defined here, where Database is a complete type, because the unique_ptr in the class needs that
// to delete it.
OfficeFeed::~OfficeFeed() = default;

QString OfficeFeed::schemaOf(int number)
{
    return QStringLiteral("zovazi_court%1").arg(number);
}

bool OfficeFeed::start(const DbConfig &where)
{
    // Kept because tick() opens the connection again with the same values.
    config = where;
    medalRule = SettingsHelper().medalRule();
    connected = database->connDataPult(config);
    // This first look runs at once with ticks at 1, so schemas and channels are looked for before
    // the first interval has passed. It does not reconnect, so the value returned below is the
    // outcome of the opening above.
    tick();
    timer->start();
    return connected;
}

bool OfficeFeed::findCourts()
{
    QSqlQuery query(QSqlDatabase::database());
    if (!execStatement(query, QStringLiteral("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA "
                                             "WHERE SCHEMA_NAME LIKE 'zovazi\\_court%'")))
        return false;
    // LIKE is a coarse filter and this pattern decides: zovazi_court12 gives 12, while
    // zovazi_court012 and zovazi_court12_old are passed over. Without leading zeros each number
    // stands for one schema name, the one schemaOf() builds.
    static const QRegularExpression name(QStringLiteral("^zovazi_court([1-9][0-9]{0,3})$"));
    QSet<int> present;
    while (query.next()) {
        const QRegularExpressionMatch m = name.match(query.value(0).toString());
        if (!m.hasMatch())
            continue;
        const int number = m.captured(1).toInt();
        present.insert(number);
        // A court already known keeps its object, and with it its position, rankings and prepared
        // statements.
        if (!courts.contains(number)) {
            auto court = std::make_shared<Court>();
            court->number = number;
            court->schema = schemaOf(number);
            courts.insert(number, court);
            queueChanged = medalsChanged = linksChanged = true;
        }
    }
    // erase() returns the entry after the removed one, so the iterator is advanced by hand only
    // for courts that stay.
    for (auto it = courts.begin(); it != courts.end();) {
        if (present.contains(it.key())) {
            ++it;
            continue;
        }
        // Removed with its data: its rankings leave the page.
        it = courts.erase(it);
        // A set of changed rankings cannot express a removal, so the full set has to be sent.
        resetRankings = queueChanged = medalsChanged = linksChanged = true;
    }
    return true;
}

bool OfficeFeed::readLinks()
{
    QSqlQuery query(QSqlDatabase::database());
    if (!execStatement(query, QStringLiteral("SHOW ALL SLAVES STATUS")))
        return false;
    static const QRegularExpression name(QStringLiteral("^court([1-9][0-9]{0,3})$"),
                                         QRegularExpression::CaseInsensitiveOption);
    QHash<int, QPair<QString, int>> seen;
    const QDateTime now = QDateTime::currentDateTime();
    while (query.next()) {
        const QSqlRecord r = query.record();
        const QRegularExpressionMatch m = name.match(r.value(QStringLiteral("Connection_name")).toString());
        if (!m.hasMatch())
            continue;
        const QString io = r.value(QStringLiteral("Slave_IO_Running")).toString();
        const QString applier = r.value(QStringLiteral("Slave_SQL_Running")).toString();
        const QVariant behind = r.value(QStringLiteral("Seconds_Behind_Master"));
        QString state;
        // The applier is looked at first, because without it no rows reach the tables however good
        // the connection is. Applier "No" with io "Yes" gives "stopped"; applier "Yes" with io
        // "Connecting" gives "cut".
        if (applier != QLatin1String("Yes"))
            state = QStringLiteral("stopped"); // the rows could not be applied, or someone stopped it
        else if (io == QLatin1String("Yes"))
            state = QStringLiteral("connected");
        else if (io == QLatin1String("Connecting"))
            state = QStringLiteral("cut");
        else
            state = QStringLiteral("stopped");
        // NULL becomes -1 to keep it apart from 0, which means fully caught up.
        seen.insert(m.captured(1).toInt(), {state, behind.isNull() ? -1 : behind.toInt()});
    }
    for (auto &court : courts) {
        // A court without a channel gets "none" and -1, and its lastCurrent keeps the last known
        // time. With a channel 4 seconds behind at 10:00:10, lastCurrent becomes 10:00:06.
        const QPair<QString, int> link = seen.value(court->number, {QStringLiteral("none"), -1});
        // Connected and `behind` seconds behind: the office holds what the
        // court had that long ago.
        if (link.first == QLatin1String("connected") && link.second >= 0)
            court->lastCurrent = now.addSecs(-link.second);
        // A changed state or lag asks for a publish; a lastCurrent that merely moved on goes out
        // with the next one.
        if (court->link != link.first || court->behind != link.second) {
            court->link = link.first;
            court->behind = link.second;
            linksChanged = true;
        }
    }
    return true;
}

QHash<int, quint64> OfficeFeed::positions(bool *ok)
{
    QSqlQuery query(QSqlDatabase::database());
    *ok = execStatement(query, QStringLiteral("SELECT @@gtid_slave_pos")) && query.next();
    return *ok ? sequences(query.value(0).toString()) : QHash<int, quint64>();
}

QHash<int, quint64> OfficeFeed::sequences(const QString &gtids)
{
    // "3-3-420,5-5-67": domain-server-sequence per domain.
    QHash<int, quint64> result;
    // The middle field, the server number, is not used, and a part without exactly three fields is
    // skipped. An empty position gives an empty map, which tick() reads as 0 for a court.
    for (const QString &part : gtids.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        const QStringList gtid = part.trimmed().split(QLatin1Char('-'));
        if (gtid.size() == 3)
            result.insert(gtid.at(0).toInt(), gtid.at(2).toULongLong());
    }
    return result;
}

void OfficeFeed::tick()
{
    ++ticks;
    // The office server went away (a statement found it gone) or was never
    // reached: a new connection, with every prepared statement made again.
    if ((!connected || Database::isDown()) && ticks > 1 && ticks % (linkMs / pollMs) == 0)
        connected = database->connDataPult(config);
    bool ok = connected && !Database::isDown();
    // With 25 polls to courtsMs and 5 to linkMs, schemas are looked for at ticks 1, 26 and 51, and
    // channels at 1, 6 and 11. While no court is known, schemas are looked for at each poll.
    if (ok && (courts.isEmpty() || ticks % (courtsMs / pollMs) == 1))
        ok = findCourts();
    if (ok && ticks % (linkMs / pollMs) == 1)
        ok = readLinks();
    // The positions are taken before the courts are read. Rows applied in between may already be
    // in the reading, but the next poll then sees a later position and reads again, so no change
    // is missed; the other order could store a position whose rows were not read.
    const QHash<int, quint64> moved = ok ? positions(&ok) : QHash<int, quint64>();
    // Only a change of state is logged and published, not each failing poll. officeAnswers starts
    // as true, so a server that is silent from the start is reported once and one that answers is
    // not.
    if (ok != officeAnswers) {
        officeAnswers = ok;
        linksChanged = true;
        qWarning().noquote() << (ok ? QStringLiteral("OfficeFeed: the office server answers again")
                                    : QStringLiteral("OfficeFeed: the office server does not answer"));
    }
    bool changed = false;
    if (ok) {
        for (auto &court : courts) {
            const quint64 position = moved.value(court->number);
            // A court whose position stands still is read all the same when an earlier reading put
            // off its rounds and the pause is over. After a failed reading the old position or the
            // pending mark remains, so the next poll tries again.
            if (court->read && position == court->position
                && !(court->roundsPending && court->roundsRead.elapsed() >= roundsMs))
                continue;
            // A court not read (its tables not replicated yet, say) is tried again.
            if (readCourt(*court))
                court->position = position;
            changed = true;
        }
    }
    // queueChanged and medalsChanged need no test here: they are raised together with linksChanged
    // or during a reading, which sets changed. resetRankings starts as true, so the first tick
    // publishes even without a court or an answering server.
    if (changed || linksChanged || resetRankings || !rankingsChanged.isEmpty())
        publish();
}

// Each row is hashed and the hashes of a round are combined with XOR, so the order of rows does
// not matter. Performances and ranking rows are hashed apart and then merged by category and
// round. A column missing from these lists can change without the ranking being rebuilt, so a
// ranking that comes to depend on another column needs it added here.
bool OfficeFeed::readRounds(Court &court, QSqlQuery &query)
{
    // What every category round's rows look like now: a round whose look
    // changed has its ranking built again.
    if (!execStatement(
            query,
            QStringLiteral(
                "SELECT k, r, MAX(s), SUM(n), BIT_XOR(f) FROM ("
                "SELECT vistuplenie_kategoria k, vistuplenie_krugNomer r, MAX(vistuplenie_system) s, COUNT(*) n, "
                "BIT_XOR(CRC32(CONCAT_WS(',', idvistuplenie, vistuplenie_zaversheno, vistuplenie_status, "
                "vistuplenie_sportsmen, vistuplenie_club))) f FROM vistuplenie GROUP BY 1, 2 "
                "UNION ALL SELECT rang_category, rang_tekKrug, MAX(rang_system), COUNT(*), "
                "BIT_XOR(CRC32(CONCAT_WS(',', vistuplenie_idvistuplenie, rang_tot, rang_totExact, rang_sumpresExact, "
                "rang_sumobsh, rang_status, rang_decision, rang_rematch, rang_athlethe))) FROM rang GROUP BY 1, 2"
                ") x GROUP BY 1, 2 ORDER BY 1, 2")))
        return false;
    struct Round
    {
        QString category;
        int round;
        // 0 when the entry was queued without it; it is then taken from the stored look.
        int system;
    };
    QMap<QString, QString> looks;
    QList<Round> changedRounds;
    QMap<QString, QJsonArray> rounds;
    while (query.next()) {
        const QString category = query.value(0).toString();
        const int round = query.value(1).toInt();
        const QString key = LiveResults::rankingKey(category, round);
        // System 1 with 12 rows and an XOR of 305419 gives "1/12/305419". The system must stay in
        // front, since it is read back from the first section below.
        const QString look = query.value(2).toString() + QLatin1Char('/') + query.value(3).toString() + QLatin1Char('/')
                             + query.value(4).toString();
        looks.insert(key, look);
        rounds[category].append(round);
        // Nothing is stored at the first reading, so each round then counts as changed.
        if (court.fingerprints.value(key) != look)
            changedRounds.append({category, round, query.value(2).toInt()});
    }
    query.finish();
    bool roundGone = false;
    for (auto it = court.fingerprints.cbegin(); it != court.fingerprints.cend(); ++it)
        roundGone = roundGone || !looks.contains(it.key());
    court.fingerprints = looks;
    // When a round has vanished, what is kept of the court's rankings and standings is dropped and
    // each remaining round is queued anew. Rebuilding a round also puts its category into
    // categoriesToCheck, which fills the standings again.
    if (roundGone) {
        court.rankings.clear();
        court.standings.clear();
        changedRounds.clear();
        for (auto it = rounds.cbegin(); it != rounds.cend(); ++it)
            for (const QJsonValue &round : it.value())
                changedRounds.append({it.key(), round.toInt(), 0});
        resetRankings = true;
    }
    // The list of rounds itself goes out with each snapshot; marking the medals as changed also
    // makes publish() raise rankingsVersion.
    if (court.rounds != rounds) {
        court.rounds = rounds;
        medalsChanged = true;
    }
    QSet<QString> categoriesToCheck;
    for (const Round &r : qAsConst(changedRounds)) {
        int system = r.system;
        if (system == 0) {
            const QString look = court.fingerprints.value(LiveResults::rankingKey(r.category, r.round));
            system = look.section(QLatin1Char('/'), 0, 0).toInt();
        }
        QJsonObject ranking = LiveFeed::rankingDocument(*court.sql, r.category, r.round, system);
        ranking.insert(QStringLiteral("court"), court.number);
        // The page key includes the court number, unlike the fingerprint key, because two courts
        // may hold the same category and round.
        const QString key = LiveResults::rankingKey(r.category, r.round, court.number);
        court.rankings.insert(key, ranking);
        rankingsChanged.insert(key, ranking);
        categoriesToCheck.insert(r.category);
    }
    // The set makes this run once per category, however many of its rounds changed. A category
    // that stops being finished loses its medals again.
    for (const QString &category : qAsConst(categoriesToCheck)) {
        bool finished = false;
        const QList<Medals::Placed> standing = Standings::ofCategory(*court.sql, category, &finished);
        if (finished)
            court.standings.insert(category, standing);
        else
            court.standings.remove(category);
        medalsChanged = true;
    }

    // Finishing a performance alters the look of its round, so without a changed round the last
    // result still stands. The first reading of a court asks regardless.
    if (!changedRounds.isEmpty() || !court.read) {
        // The result accepted last, and with it how current the court's data is.
        if (execStatement(query,
                          QStringLiteral("SELECT v.vistuplenie_sportsmen, v.vistuplenie_kategoria, "
                                         "v.vistuplenie_krugNomer, v.vistuplenie_finishedAt, v.vistuplenie_system, "
                                         "r.rang_totExact, r.rang_tot, v.vistuplenie_status FROM vistuplenie v "
                                         "LEFT JOIN rang r ON r.vistuplenie_idvistuplenie = v.idvistuplenie "
                                         "WHERE v.vistuplenie_zaversheno = 1 ORDER BY v.vistuplenie_finishedAt "
                                         "DESC, v.idvistuplenie DESC LIMIT 1"))
            && query.next()) {
            const int system = query.value(4).toInt();
            court.lastResult = query.value(3).toDateTime();
            QJsonObject last{{"athlete", LiveFeed::athleteText(query.value(0).toString(), system)},
                             {"category", query.value(1).toString()},
                             {"round", query.value(2).toInt()},
                             {"at", timeText(court.lastResult)}};
            // A status caption takes the place of the total. Otherwise the exact units are used,
            // or the stored thousandths where a row has none: 10500 units are shown as "8.750".
            // System 3 gets no total.
            const QString status = AthleteStatus::caption(query.value(7).toString());
            if (!status.isEmpty())
                last.insert(QStringLiteral("status"), status);
            else if (system != 3 && !query.value(6).isNull())
                last.insert(QStringLiteral("total"),
                            Scoring::text(query.value(5).isNull()
                                              ? Scoring::unitsOfThousandths(query.value(6).toDouble())
                                              : query.value(5).toLongLong(),
                                          3));
            court.last = last;
        }
        query.finish();
    }

    return true;
}

bool OfficeFeed::readCourt(Court &court)
{
    QSqlQuery query(QSqlDatabase::database());
    // The schema name is built from a number, never from what was read.
    if (!execStatement(query, QStringLiteral("USE `%1`").arg(court.schema)))
        return false;
    // One consistent view of the court for the whole reading: the rows being
    // applied meanwhile wait for the next one.
    if (!execStatement(query, QStringLiteral("START TRANSACTION WITH CONSISTENT SNAPSHOT, READ ONLY")))
        return false;
    // Runs on each way out from here, also when readRounds() fails, so that the next reading can
    // open a snapshot of its own.
    const auto end = qScopeGuard([&] { execStatement(query, QStringLiteral("COMMIT")); });
    // The rankings, medals and the last result at most once a second: their
    // reading grows with the day, a grade's does not.
    if (!court.read || !court.roundsRead.isValid() || court.roundsRead.elapsed() >= roundsMs) {
        if (!readRounds(court, query))
            return false;
        // Started after the reading, so the pause is counted from its end and a slow reading does
        // not lead straight into the next.
        court.roundsRead.start();
        court.roundsPending = false;
    } else {
        // Tells tick() to come back even if nothing else moves. With rounds read at 0 ms and a
        // grade at 400 ms, the grade is shown at once and the rounds follow at the first poll
        // after the pause.
        court.roundsPending = true;
    }

    // The performances on the terminals now (two in a side-by-side bout).
    QJsonArray running;
    if (execStatement(query,
                      QStringLiteral("SELECT idvistuplenie, vistuplenie_sportsmen, vistuplenie_kategoria, "
                                     "vistuplenie_krugNomer, vistuplenie_nomer, vistuplenie_pokaz, vistuplenie_count, "
                                     "vistuplenie_system, phumse_name FROM vistuplenie LEFT JOIN phumse ON "
                                     "idphumse = phumse_idphumse WHERE vistuplenie_zaversheno = 0 AND "
                                     "vistuplenie_activno = 1 ORDER BY vistuplenie_sort, idvistuplenie LIMIT 2"))) {
        // Collected first, because the grades are read with the same query object, which would
        // discard the rows not yet fetched.
        QList<QJsonObject> found;
        while (query.next()) {
            const int system = query.value(7).toInt();
            const QString sportsmen = query.value(1).toString();
            QJsonObject r{{"id", query.value(0).toInt()},
                          {"athlete", LiveFeed::athleteText(sportsmen, system)},
                          {"category", query.value(2).toString()},
                          {"round", query.value(3).toInt()},
                          {"nomer", query.value(4).toInt()},
                          {"form", query.value(5).toInt()},
                          {"forms", query.value(6).toInt()},
                          {"system", system},
                          {"formName", system == 3 ? Bout::flagForms(sportsmen) : query.value(8).toString()}};
            // The corner follows from the number alone: 1 and 3 are blue, 2 and 4 red.
            if (system == 2)
                r.insert(QStringLiteral("corner"),
                         query.value(4).toInt() % 2 == 1 ? QStringLiteral("blue") : QStringLiteral("red"));
            found << r;
        }
        query.finish();
        for (QJsonObject r : qAsConst(found)) {
            const QString details = court.sql->athleteOf(r.value(QStringLiteral("id")).toInt()).detailsText();
            if (!details.isEmpty())
                r.insert(QStringLiteral("details"), details);
            QJsonArray grades;
            int blue = 0, red = 0;
            if (execStatement(query,
                              QStringLiteral("SELECT ocenki_nomsud, ocenki_t, ocenki_p FROM ocenki "
                                             "WHERE vistuplenie_idvistuplenie = ? ORDER BY ocenki_nomsud"),
                              {r.value(QStringLiteral("id")).toInt()})) {
                while (query.next()) {
                    blue += query.value(1).toInt();
                    red += query.value(2).toInt();
                    grades.append(QJsonObject{{"judge", query.value(0).toInt()},
                                              {"accuracy", Payload::gradeText(query.value(1).toInt())},
                                              {"presentation", Payload::gradeText(query.value(2).toInt())}});
                }
            }
            // In system 3 the two grade columns are added up as flags, ocenki_t for blue and
            // ocenki_p for red. Three judges with 1/0, 1/0 and 0/1 give blue 2, red 1.
            if (r.value(QStringLiteral("system")).toInt() == 3)
                r.insert(QStringLiteral("flags"), QJsonObject{{"blue", blue}, {"red", red}});
            else
                r.insert(QStringLiteral("grades"), grades);
            running.append(r);
        }
    }
    court.running = running;

    // Compared with the queue kept from the last reading, so a grade that leaves the queue alone
    // does not mark it as changed.
    const QJsonArray next = court.sql->upcoming(queueShown);
    if (next != court.next) {
        court.next = next;
        queueChanged = true;
    }
    court.read = true;
    return true;
}

void OfficeFeed::publish()
{
    const QDateTime now = QDateTime::currentDateTime();
    QJsonArray courtList;
    QJsonArray queues;
    QJsonArray categories;
    QList<Medals::Category> medals;
    // Filled in step with medals: entry i is the court of category i.
    QList<int> medalCourts;
    for (const auto &court : qAsConst(courts)) {
        // While the server does not answer, "office" stands in for each court's state; the last
        // known state is kept and shows again afterwards.
        QJsonObject link{{"state", officeAnswers ? court->link : QStringLiteral("office")},
                         {"behind", court->behind},
                         // The court's last change the office holds (its GTID sequence number).
                         {"position", qint64(court->position)},
                         {"lastCurrent", timeText(court->lastCurrent)},
                         {"lastResult", timeText(court->lastResult)}};
        courtList.append(
            QJsonObject{{"court", court->number},
                        {"link", link},
                        {"running", court->running},
                        {"last", court->last.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(court->last)}});
        queues.append(QJsonObject{{"court", court->number}, {"next", court->next}});
        for (auto it = court->rounds.cbegin(); it != court->rounds.cend(); ++it)
            categories.append(QJsonObject{{"court", court->number}, {"category", it.key()}, {"rounds", it.value()}});
        for (auto it = court->standings.cbegin(); it != court->standings.cend(); ++it) {
            medals << Medals::Category{it.key(), Medals::award(it.value(), medalRule)};
            medalCourts << court->number;
        }
    }
    // Must come before the flags are lowered. A change of queue or link alone leaves the version
    // as it is.
    if (medalsChanged || resetRankings || !rankingsChanged.isEmpty())
        ++rankingsVersion;
    LiveResults::Snapshot snapshot;
    snapshot.now = QJsonObject{{"office", true},
                               {"updated", timeText(now)},
                               {"rankingsVersion", rankingsVersion},
                               {"officeAnswers", officeAnswers},
                               {"courts", courtList}};
    snapshot.queue = QJsonObject{{"courts", queues}};
    snapshot.queueChanged = queueChanged;
    snapshot.categories = QJsonObject{{"categories", categories}};
    // The kept rankings already include the changed ones, as readRounds() stores both together, so
    // nothing is lost by sending the full set instead.
    if (resetRankings) {
        for (const auto &court : qAsConst(courts))
            for (auto it = court->rankings.cbegin(); it != court->rankings.cend(); ++it)
                snapshot.rankings.insert(it.key(), it.value());
        snapshot.allRankings = true;
    } else {
        snapshot.rankings = rankingsChanged;
    }
    if (medalsChanged) {
        QJsonObject document = Medals::toJson(medals, medalRule);
        QJsonArray list = document.value(QStringLiteral("categories")).toArray();
        // Courts are matched by index, so this relies on Medals::toJson() keeping the order of its
        // input. at() and toObject() give copies, hence each category is written back into the
        // list and the list into the document.
        for (int i = 0; i < list.size() && i < medalCourts.size(); ++i) {
            QJsonObject category = list.at(i).toObject();
            category.insert(QStringLiteral("court"), medalCourts.at(i));
            list[i] = category;
        }
        document.insert(QStringLiteral("categories"), list);
        snapshot.medals = document;
        snapshot.medalsChanged = true;
    }
    results->publish(snapshot);
    // Lowered after the snapshot is handed over; whatever is raised from here on belongs to the
    // next one.
    rankingsChanged.clear();
    resetRankings = queueChanged = medalsChanged = linksChanged = false;
}

#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

// Who an athlete is, as a championship's entry list says it. Every field but
// the name may be empty (0 for the year): lists typed by hand carry names only.
struct AthleteDetails
{
    QString name;
    QString reg; // registration number: an athlete's identity when present
    QString region;
    int birthYear = 0;
    QString sex; // "М" or "Ж", or empty
    QString club;

    bool hasDetails() const;
    // One line for a table cell, a protocol or the page: "Клуб, Регион, 2012 г. р., Ж, рег. № 0042".
    QString detailsText() const;
    // What tells two entries of one name apart in a list: the registration
    // number, else the name (and then only the entry itself tells them apart).
    QString key() const;

    QJsonObject toJson() const;
    static AthleteDetails fromJson(const QJsonObject &object);
    static QJsonArray toJson(const QList<AthleteDetails> &athletes);
    static QList<AthleteDetails> listFromJson(const QJsonArray &array);
    static QStringList names(const QList<AthleteDetails> &athletes);

    // The detail columns in the order the performance rows store them:
    // reg, region, birth year, sex, club.
    QVariantList columnValues() const;

    // A year of birth as a list gives it ("2012", "12.05.2012", "2012-05-12"); 0 when none or implausible.
    static int yearOf(const QString &text);
    // "М"/"Ж" from the spellings lists use (м, муж, male, m; ж, жен, female, f); empty otherwise.
    static QString sexOf(const QString &text);

    bool operator==(const AthleteDetails &other) const;
    bool operator!=(const AthleteDetails &other) const { return !(*this == other); }
};

// The entries a list's text names, line by line: each non-empty line takes the
// first unused entry of `known` with that name (so two of one name keep their
// own details in the list's order); a line no entry names has the name only.
QList<AthleteDetails> matchLines(const QStringList &lines, const QList<AthleteDetails> &known);

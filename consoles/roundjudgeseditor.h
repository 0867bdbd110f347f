#pragma once

#include <QMap>
#include <QString>
#include <QWidget>

class Court;
class QComboBox;

namespace Ui {
class RoundJudgesEditor;
}

// The judges panel of a category round, on a console's «Судьи» tab: the
// secretary picks a category and a round and names the judge for each seat,
// from the register or typed. The round's protocol lists the panel, and the
// seats show it while the round runs.
class RoundJudgesEditor : public QWidget
{
    Q_OBJECT

public:
    explicit RoundJudgesEditor(QWidget *parent = nullptr);
    ~RoundJudgesEditor() override;

    // The court's judges, its seats (how many, and where a saved panel is
    // shown) and the console's competition system (whose categories are
    // offered). Nothing is listed before.
    void setup(Court *court, int system);

    // For tests: the seat's name box (from 1), the names typed or chosen.
    QComboBox *seatBox(int seat) const;
    QMap<int, QString> names() const;

public slots:
    // The register's names offered on every seat.
    void reloadNames();
    // The categories with rounds in the console's system or with a panel.
    void reloadCategories();
    // The stored panel of the category round chosen.
    // The stored panel of the chosen round; `note` (when given) says what was done.
    void showPanel(const QString &note = QString());
    void showStored(const QMap<int, QString> &stored, const QString &note);
    void save();
    void remove();

protected:
    void showEvent(QShowEvent *event) override;

private:
    QString category() const;
    int round() const;
    void setSeatRows(int rows);

    Ui::RoundJudgesEditor *ui;
    Court *court = nullptr;
    int system = 0;
    int seatCount = 0;
    QStringList registered;
    QString shownCategory; // the category whose panel is on show
};

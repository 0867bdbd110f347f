#pragma once

#include <QList>
#include <QString>

class Court;
class TerminalClient;

namespace TestSupport {

// Judges on real terminals over loopback, seated on a court that has no
// window, the way the secretary seats them: each announces itself and is
// given the next seat.
class HeadlessJudges
{
public:
    explicit HeadlessJudges(Court *court);
    ~HeadlessJudges();
    HeadlessJudges(const HeadlessJudges &) = delete;
    HeadlessJudges &operator=(const HeadlessJudges &) = delete;

    bool seat(int judges);
    // Starts the head of the queue and every judge gives these grades (in
    // tenths); true once the court holds them all, ready for «Принято».
    bool grade(int accuracy, int presentation);
    // A flag bout: `blue` judges raise blue, the others red.
    bool vote(int blue);

private:
    bool startAndWait();

    Court *court;
    QList<TerminalClient *> terminals;
};

} // namespace TestSupport

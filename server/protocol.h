#pragma once

#include <QString>

// The court's terminal protocol, in one place for the server, the consoles
// and the terminal client: every frame is one JSON object whose "command"
// says what it is (the judge-number reply says it with "comand").
namespace Protocol {

// What a terminal sends.
namespace In {
enum Command : int {
    RegisterJudge = 0,  // a judge terminal's first connection: "deviceName"
    Join = 1,           // a judge joins the running performance: "judgesNum", "idperfomance"
    Grade = 2,          // a grade, or with "nomersud" 0 a question for the judge number
    RegisterTimer = 20, // devices announce themselves: "deviceName"
    TimerButton = 21,
    RegisterParticipants = 30,
    RegisterMainJudge = 40,
    RegisterCardTerminal = 50,
    CardRead = 51,       // a judge's card was read: "idNFC"
    ReconnectJudge = 60, // a judge terminal back after a drop: "deviceName", "nomersud"
    RefreshPerformance = 100,
    ButtonPress = 300, // "clickBtn"
};
} // namespace In

// What the court sends to the terminals.
namespace Out {
enum Command : int {
    AssignJudge = 0,       // "nomersud", "socket"
    Start = 1,             // a performance starts (or the join message of a terminal seated mid-form)
    AllReady = 2,          // every judge is ready: grade
    GradesEcho = 3,        // "ocenki", "ocenkiCount"
    Stop = 4,              // "idvitup"
    CancelJudge = 5,       // "idvitup", "delNomerSud"
    JoinAllReady = 7,      // the join message when every judge is ready already
    MainJudgeTimer = 8,    // to the main-judge terminal
    ParticipantsList = 30, // to the participants display
    ParticipantsNext = 31,
    WriteCard = 50,  // to the card terminal: write the judge's card
    JudgeSaved = 51, // to the card terminal: the judge as stored
    ServerStopped = 404,
    DisconnectAll = 900,
};
// The judge-number reply's "comand": the judge grades, or votes with flags.
enum Judging : int {
    Grades = 2,
    Flags = 6,
};
} // namespace Out

inline const QString command = QStringLiteral("command");
inline const QString comand = QStringLiteral("comand");
inline const QString socket = QStringLiteral("socket");
inline const QString deviceName = QStringLiteral("deviceName");
inline const QString nomersud = QStringLiteral("nomersud");
inline const QString numSud = QStringLiteral("numSud");
inline const QString judgesNum = QStringLiteral("judgesNum");
inline const QString idperfomance = QStringLiteral("idperfomance");
inline const QString idvistuplenie = QStringLiteral("idvistuplenie");
inline const QString idvitup = QStringLiteral("idvitup");
inline const QString delNomerSud = QStringLiteral("delNomerSud");
inline const QString ocenkiT = QStringLiteral("ocenkiT");
inline const QString ocenkiP = QStringLiteral("ocenkiP");
inline const QString sudiKarta = QStringLiteral("sudi_karta");
inline const QString clickBtn = QStringLiteral("clickBtn");
inline const QString deviceSocketConn = QStringLiteral("device_socketConn");

} // namespace Protocol

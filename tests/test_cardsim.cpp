// SPDX-License-Identifier: GPL-3.0-or-later
// cardsim as a process against test-side servers that misbehave: one that
// floods, one that stops reading, and one that sends a long run of polls.
#include <QtTest>

#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <functional>
#include <netinet/in.h>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// No server part runs longer than this or sends more than floodLimit, so a
// cardsim that never ends cannot keep a test's traffic going.
constexpr auto partLimit = 20s;
constexpr std::uint64_t floodLimit = 8ull << 30;

// The poll frame for device 01, as the console sends it.
const std::string pollFrame("\x02\x05\x30\x31\x52\x35\x36", 7);

// A server on 127.0.0.1 that takes one connection and plays its part on a
// thread of its own, so the test may block waiting for cardsim.
class LoopbackServer {
public:
    using Part = std::function<void(int fd, const std::atomic<bool> &stop)>;

    explicit LoopbackServer(Part part)
    {
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address = {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (::bind(m_listener, reinterpret_cast<sockaddr *>(&address), sizeof address) < 0
            || ::listen(m_listener, 4) < 0
            || ::getsockname(m_listener, reinterpret_cast<sockaddr *>(&address), &length) < 0)
            qFatal("cannot listen on loopback: %s", std::strerror(errno));
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this, part = std::move(part)] { serve(part); });
    }
    ~LoopbackServer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_listener);
    }
    QString port() const { return QString::number(m_port); }

private:
    void serve(const Part &part)
    {
        const auto giveUpAt = Clock::now() + partLimit;
        pollfd entry = {m_listener, POLLIN, 0};
        while (!m_stop && Clock::now() < giveUpAt && ::poll(&entry, 1, 50) == 0) {
        }
        if (m_stop || !(entry.revents & POLLIN))
            return;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0)
            return;
        part(fd, m_stop);
        ::close(fd);
    }

    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop = false;
    std::thread m_thread;
};

// Waits up to 50 ms for events on fd; false once the part should end.
bool await(int fd, short events, const std::atomic<bool> &stop, Clock::time_point end, short &revents)
{
    pollfd entry = {fd, events, 0};
    const int ready = ::poll(&entry, 1, 50);
    revents = ready > 0 ? entry.revents : 0;
    return !stop && Clock::now() < end && !(revents & (POLLERR | POLLHUP));
}

// Writes pattern over and over, as fast as the connection takes it, and
// reads nothing; ends when the peer goes.
LoopbackServer::Part flood(const std::string &pattern)
{
    return [pattern](int fd, const std::atomic<bool> &stop) {
        std::string cycle;
        while (cycle.size() < 64 * 1024)
            cycle += pattern;
        std::size_t at = 0;
        std::uint64_t sent = 0;
        const auto end = Clock::now() + partLimit;
        for (short revents = 0; sent < floodLimit && await(fd, POLLOUT, stop, end, revents);) {
            const ssize_t wrote = ::send(fd, cycle.data() + at, cycle.size() - at, MSG_NOSIGNAL);
            if (wrote < 0 && errno != EAGAIN && errno != EINTR)
                return;
            if (wrote > 0) {
                at = (at + std::size_t(wrote)) % cycle.size();
                sent += std::uint64_t(wrote);
            }
        }
    };
}

// Sends bytes once, then reads (and drops) until the peer goes.
LoopbackServer::Part sendOnce(const std::string &bytes)
{
    return [bytes](int fd, const std::atomic<bool> &stop) {
        std::string_view left = bytes;
        char sink[4096];
        const auto end = Clock::now() + partLimit;
        for (short revents = 0; await(fd, left.empty() ? POLLIN : POLLIN | POLLOUT, stop, end, revents);) {
            if (!left.empty()) {
                if (const ssize_t wrote = ::send(fd, left.data(), left.size(), MSG_NOSIGNAL); wrote > 0)
                    left.remove_prefix(std::size_t(wrote));
            }
            if ((revents & POLLIN) && ::recv(fd, sink, sizeof sink, 0) == 0)
                return;
        }
    };
}

// Sends `polls` poll frames while reading the answers of answerSize bytes
// each; stores the seconds from the first byte sent to the last answer.
LoopbackServer::Part pollsAnswered(int polls, std::size_t answerSize, std::atomic<double> &seconds)
{
    return [polls, answerSize, &seconds](int fd, const std::atomic<bool> &stop) {
        std::string all;
        for (int i = 0; i < polls; ++i)
            all += pollFrame;
        std::string_view left = all;
        std::size_t owed = std::size_t(polls) * answerSize;
        char answers[65536];
        const auto started = Clock::now();
        const auto end = started + partLimit;
        for (short revents = 0; owed > 0 && await(fd, left.empty() ? POLLIN : POLLIN | POLLOUT, stop, end, revents);) {
            if (!left.empty()) {
                if (const ssize_t wrote = ::send(fd, left.data(), left.size(), MSG_NOSIGNAL); wrote > 0)
                    left.remove_prefix(std::size_t(wrote));
            }
            if (revents & POLLIN) {
                const ssize_t got = ::recv(fd, answers, sizeof answers, 0);
                if (got <= 0)
                    return;
                owed -= std::min(owed, std::size_t(got));
            }
        }
        if (owed == 0)
            seconds = std::chrono::duration<double>(Clock::now() - started).count();
    };
}

// Reads card reports (18 bytes each) and answers each with `answer`, as
// many times as reports come; ends when the peer goes.
LoopbackServer::Part answerEachReport(const std::string &answer)
{
    return [answer](int fd, const std::atomic<bool> &stop) {
        std::string received, owed;
        char chunk[4096];
        const auto end = Clock::now() + partLimit;
        for (short revents = 0; await(fd, owed.empty() ? POLLIN : POLLIN | POLLOUT, stop, end, revents);) {
            if (revents & POLLIN) {
                const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
                if (got <= 0)
                    return;
                received.append(chunk, std::size_t(got));
                for (; received.size() >= 18; received.erase(0, 18))
                    owed += answer;
            }
            if (!owed.empty()) {
                if (const ssize_t wrote = ::send(fd, owed.data(), owed.size(), MSG_NOSIGNAL); wrote > 0)
                    owed.erase(0, std::size_t(wrote));
            }
        }
    };
}

struct Outcome {
    int exitCode = -1;  // -1: killed, or did not end normally
    double seconds = 0;
    qint64 outputSize = 0;
    QByteArray output;  // at most the first maxKept bytes
    QString errors;
};

// Runs cardsim with its standard output going to a file, so a program that
// prints without bound cannot fill this test's memory.
Outcome runCardsim(const QStringList &arguments, qint64 maxKept, int killAfterMs)
{
    QTemporaryDir directory;
    const QString outputPath = directory.filePath("stdout");
    QProcess process;
    process.setStandardOutputFile(outputPath);
    QElapsedTimer clock;
    clock.start();
    process.start(CARDSIM_PATH, arguments);
    process.closeWriteChannel();
    if (!process.waitForFinished(killAfterMs))
        process.kill();
    process.waitForFinished();
    Outcome outcome;
    outcome.seconds = double(clock.elapsed()) / 1000.0;
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    outcome.errors = QString::fromUtf8(process.readAllStandardError());
    QFile file(outputPath);
    if (file.open(QIODevice::ReadOnly)) {
        outcome.outputSize = file.size();
        outcome.output = file.read(maxKept);
    }
    return outcome;
}

qsizetype longestLine(const QByteArray &text)
{
    qsizetype longest = 0;
    for (const QByteArray &line : text.split('\n'))
        longest = std::max(longest, line.size());
    return longest;
}

QString hexOf(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes.toHex(' ').toUpper());
}

}  // namespace

class TestCardsim : public QObject {
    Q_OBJECT
private slots:
    void keepsItsDeadlineUnderAFlood_data();
    void keepsItsDeadlineUnderAFlood();
    void longPieceIsPrintedCut();
    void listenAnswersInLinearTime();
    void loadJudgesEveryAnswer_data();
    void loadJudgesEveryAnswer();
};

void TestCardsim::keepsItsDeadlineUnderAFlood_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("complaint");  // on standard error
    QTest::addColumn<qint64>("maxOutput");

    const QByteArray text("free text, never a frame ");
    const QByteArray polls = QByteArray::fromStdString(pollFrame);
    QTest::newRow("report, text") << QStringList{"--timeout", "2000", "report", "1234567890"} << text << 2 << QString()
                                  << qint64(4096);
    QTest::newRow("load, polls") << QStringList{"--timeout", "2000", "load", "--devices", "1", "--reports", "1"}
                                 << polls << 1 << QString() << qint64(4096);
    // Each poll asks for 250 bytes back and the server reads none of them.
    const QString longAnswer = QString("41 ").repeated(250).trimmed();
    QTest::newRow("listen, answers never read")
        << QStringList{"--timeout", "2000", "--answer-poll", longAnswer, "listen"} << polls << 2
        << QString("cannot send") << qint64(64 << 20);
}

void TestCardsim::keepsItsDeadlineUnderAFlood()
{
    QFETCH(QStringList, arguments);
    QFETCH(QByteArray, pattern);
    QFETCH(int, exitCode);
    QFETCH(QString, complaint);
    QFETCH(qint64, maxOutput);

    LoopbackServer server(flood(pattern.toStdString()));
    const Outcome outcome = runCardsim(QStringList{"--port", server.port()} + arguments, maxOutput, 15000);
    qInfo("ended after %.2f s with status %d, %lld bytes printed", outcome.seconds, outcome.exitCode,
          outcome.outputSize);
    QVERIFY2(outcome.seconds < 5.0, qPrintable(QString::number(outcome.seconds)));
    QCOMPARE(outcome.exitCode, exitCode);
    QVERIFY2(outcome.errors.contains(complaint), qPrintable(outcome.errors));
    QVERIFY(outcome.outputSize <= maxOutput);
    QVERIFY(longestLine(outcome.output) <= 1024);
}

void TestCardsim::longPieceIsPrintedCut()
{
    // 300 bytes that are not a frame: the first 257 (the longest a frame can
    // be) are printed, and the rest is counted.
    LoopbackServer server(sendOnce(std::string(300, 'A')));
    const Outcome outcome = runCardsim({"--port", server.port(), "--timeout", "2000", "report", "1234567890"}, 4096,
                                       15000);
    QCOMPARE(outcome.exitCode, 2);
    QCOMPARE(QString::fromLatin1(outcome.output), "unknown " + hexOf(QByteArray(257, 'A')) + " ... (43 more bytes)\n");
}

void TestCardsim::listenAnswersInLinearTime()
{
    struct Run {
        double seconds = -1;  // until the last answer, as the server saw it
        Outcome outcome;
    };
    const auto answer = [](int polls) {
        Run run;
        std::atomic<double> seconds = -1;
        {
            LoopbackServer server(pollsAnswered(polls, 1, seconds));
            // The server closes once every answer came; listen ends with it.
            run.outcome = runCardsim({"--port", server.port(), "--answer-poll", "06", "listen"}, 64 << 20, 60000);
        }
        run.seconds = seconds;
        return run;
    };
    const QByteArray printed = "poll " + hexOf(QByteArray::fromStdString(pollFrame)).toLatin1() + '\n';
    const Run few = answer(10000);
    const Run many = answer(160000);
    qInfo("10k polls answered in %.3f s, 160k in %.3f s (%.1fx)", few.seconds, many.seconds,
          many.seconds / few.seconds);
    for (const Run &run : {few, many}) {
        QVERIFY2(run.seconds > 0, qPrintable(run.outcome.errors));
        QCOMPARE(run.outcome.exitCode, 0);
        QVERIFY(run.outcome.output == printed.repeated(run.outcome.output.size() / printed.size()));
    }
    QCOMPARE(few.outcome.outputSize, 10000 * printed.size());
    QCOMPARE(many.outcome.outputSize, 160000 * printed.size());
    // Linear would be 16x, though 10k can take so little time that the ratio
    // says nothing; erasing each frame from the front of what was waiting
    // took 2 to 5 s for 160k, 80x to 130x the time for 10k.
    QVERIFY2(many.seconds < 32 * few.seconds || many.seconds < 1.0, qPrintable(QString::number(many.seconds)));
}

// Device 01 reports twice; the server answers each report with the bytes of
// the row, written out by hand (check values worked out on paper: XOR of
// the bytes from LEN up to the check value).
void TestCardsim::loadJudgesEveryAnswer_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("counted");

    QTest::newRow("02 06 30 31 46 31 37 30: the approval")
        << "02 06 30 31 46 31 37 30" << 0 << "replies 2, wrong 0, missing 0\nturnaround";
    QTest::newRow("02 06 30 31 46 32 37 33: the rejection")
        << "02 06 30 31 46 32 37 33" << 0 << "replies 2, wrong 0, missing 0\nturnaround";
    QTest::newRow("02 06 30 31 46 31 37 31: a wrong check value")
        << "02 06 30 31 46 31 37 31" << 1
        << "replies 0, wrong 2, missing 0\nwrong: length or cut short 0, device ID 0, check value 2, unasked 0\n";
    QTest::newRow("02 06 37 46 46 31 30 30: device 7F's approval")
        << "02 06 37 46 46 31 30 30" << 1
        << "replies 0, wrong 2, missing 0\nwrong: length or cut short 0, device ID 2, check value 0, unasked 0\n";
    QTest::newRow("02 07 30 31 46 31 58 32 39: a length byte of 07")
        << "02 07 30 31 46 31 58 32 39" << 1
        << "replies 0, wrong 2, missing 0\nwrong: length or cut short 2, device ID 0, check value 0, unasked 0\n";
    QTest::newRow("02 06 30: cut short") << "02 06 30" << 1
                                         << "replies 0, wrong 2, missing 0\nwrong: length or cut short 2, device ID 0, "
                                            "check value 0, unasked 0\n";
    QTest::newRow("the approval twice: one unasked each")
        << "02 06 30 31 46 31 37 30 02 06 30 31 46 31 37 30" << 1
        << "replies 2, wrong 2, missing 0\nwrong: length or cut short 0, "
           "device ID 0, check value 0, unasked 2\n";
}

void TestCardsim::loadJudgesEveryAnswer()
{
    QFETCH(QString, answer);
    QFETCH(int, exitCode);
    QFETCH(QString, counted);
    const QByteArray bytes = QByteArray::fromHex(answer.toLatin1());
    LoopbackServer server(answerEachReport(bytes.toStdString()));
    const Outcome outcome = runCardsim(
        {"--port", server.port(), "--timeout", "500", "load", "--devices", "1", "--reports", "2"}, 4096, 15000);
    QVERIFY2(outcome.output.contains(counted.toUtf8()), outcome.output.constData());
    QCOMPARE(outcome.exitCode, exitCode);
}

QTEST_GUILESS_MAIN(TestCardsim)
#include "test_cardsim.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// Reply faults without sockets: the byte transforms, the fault grammar and
// which frames a set of faults picks. Frames are written out by hand.
#include "frame_faults.h"
#include "log_lines.h"
#include "reply_fault.h"
#include "reply_fault_set.h"
#include "session_texts.h"

#include <QtTest>

namespace {

// The size is passed along because the frame is raw bytes; a constructor taking only the pointer
// would stop at the first zero byte. The result is a copy, so it outlives the frame, which is
// often a temporary here.
QByteArray bytes(const std::string &frame)
{
    return QByteArray(frame.data(), qsizetype(frame.size()));
}
// The view owns nothing and points into the array, so the array must outlive it. The tests below
// pass it straight into a call while the array is still a local variable.
std::string_view view(const QByteArray &frame)
{
    return {frame.constData(), std::size_t(frame.size())};
}

// The fault a text describes; a text refused fails the row it is in, and
// the test program goes on.
ReplyFault parsedFault(const QString &text)
{
    const auto parsed = parseReplyFault(text);
    if (const Refusal *refusal = std::get_if<Refusal>(&parsed)) {
        // qFail is called directly because the QFAIL macro ends in a plain return, which a
        // function returning a value can't use. It records the failure but does not leave the
        // function. Both texts go through one arg call, so a %2 inside the typed text is not taken
        // for a marker.
        QTest::qFail(qPrintable(QStringLiteral("'%1' was refused: %2").arg(text, refusalText(*refusal))), __FILE__,
                     __LINE__);
        // A default fault lets the caller carry on to its own comparisons; the row is already
        // marked as failed.
        return {};
    }
    return std::get<ReplyFault>(parsed);
}

}  // namespace

// Qt Test runs the private slots in the order declared. A slot ending in _data is not a test: it
// fills the table for the slot of the same name, which then runs once for each row. Renaming one
// of a pair means renaming the other.
class TestReplyFaults : public QObject {
    Q_OBJECT
private slots:
    void wrongCheckValue_data();
    void wrongCheckValue();
    void deviceId_data();
    void deviceId();
    void truncateAndDuplicate();
    void split_data();
    void split();
    void parses_data();
    void parses();
    void refuses_data();
    void refuses();
    void textParsesBack();
    void logLines_data();
    void logLines();
    void forAddressTouchesOnlyThatAddress();
    void nextCountsDown();
    void firstSetFaultWins();
    void seededChanceRepeats();
    void chanceEdges();
};

void TestReplyFaults::wrongCheckValue_data()
{
    // QFETCH finds a column by name and type, so the names here must match the variables in the
    // test function exactly.
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("expected");
    // The check value is the XOR of the bytes after the leading 02, written as two hex digits:
    // 06^30^31^46^31 = 70. The fault moves the last digit up by one, giving 71. The literals are
    // split because a hex escape takes in every hex digit that follows, so 01F170 would be read as
    // part of \x06.
    QTest::newRow("02 06 30 31 46 31 37 30") << QByteArray("\x02\x06"
                                                           "01F170")
                                             << QByteArray("\x02\x06"
                                                           "01F171");
    QTest::newRow("02 05 30 31 52 35 36") << QByteArray("\x02\x05"
                                                        "01R56")
                                          << QByteArray("\x02\x05"
                                                        "01R57");
    // Here 05^30^38^52 = 5F. The last digit goes from F to 0 with no carry, so the result is 50
    // and not 60.
    QTest::newRow("02 05 30 38 52 35 46 (F wraps)") << QByteArray("\x02\x05"
                                                                  "08R5F")
                                                    << QByteArray("\x02\x05"
                                                                  "08R50");
    // The XOR comes to 00, so this row also holds the check to two digits with the leading zero
    // kept.
    QTest::newRow("02 06 30 41 46 31 30 30") << QByteArray("\x02\x06"
                                                           "0AF100")
                                             << QByteArray("\x02\x06"
                                                           "0AF101");
    // The right value, not the one sent: a frame sent with a wrong check
    // still gets the right one, changed.
    QTest::newRow("02 05 30 31 52 39 39") << QByteArray("\x02\x05"
                                                        "01R99")
                                          << QByteArray("\x02\x05"
                                                        "01R57");
    // Three bytes leave no room for an ID and a check, so the frame comes back as it was.
    QTest::newRow("too short") << QByteArray("\x02\x05"
                                             "0")
                               << QByteArray("\x02\x05"
                                             "0");
}

void TestReplyFaults::wrongCheckValue()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, expected);
    QCOMPARE(bytes(withWrongCheckValue(view(frame))), expected);
}

void TestReplyFaults::deviceId_data()
{
    QTest::addColumn<QByteArray>("frame");
    QTest::addColumn<QByteArray>("id");
    QTest::addColumn<QByteArray>("expected");
    // Changing the ID changes the XOR, so the check must be worked out again: 06^30^41^46^31 = 00.
    // The result is a well-formed frame from another device, which keeps this fault apart from a
    // wrong check value.
    QTest::newRow("01 -> 0A approve") << QByteArray("\x02\x06"
                                                    "01F170")
                                      << QByteArray("0A")
                                      << QByteArray("\x02\x06"
                                                    "0AF100");
    QTest::newRow("01 -> 08 poll") << QByteArray("\x02\x05"
                                                 "01R56")
                                   << QByteArray("08")
                                   << QByteArray("\x02\x05"
                                                 "08R5F");
    // The ID characters are there, but no check digits follow them. The frame is left whole, with
    // its ID unchanged.
    QTest::newRow("too short") << QByteArray("\x02\x05"
                                             "01")
                               << QByteArray("08")
                               << QByteArray("\x02\x05"
                                             "01");
}

void TestReplyFaults::deviceId()
{
    QFETCH(QByteArray, frame);
    QFETCH(QByteArray, id);
    QFETCH(QByteArray, expected);
    // The two characters are passed one by one, so each row's id must hold at least two bytes.
    QCOMPARE(bytes(withDeviceId(view(frame), id[0], id[1])), expected);
}

void TestReplyFaults::truncateAndDuplicate()
{
    const QByteArray poll("\x02\x05"
                          "01R56");
    // The cut frame keeps its second byte, 05, although only one byte now follows it. The
    // transform does not adjust the length to suit.
    QCOMPARE(bytes(truncatedFrame(view(poll), 3)), QByteArray("\x02\x05"
                                                              "0"));
    // Zero is a valid size and gives an empty frame; the grammar accepts it too, as its range
    // starts from 0.
    QCOMPARE(bytes(truncatedFrame(view(poll), 0)), QByteArray());
    // A size past the end is no error: the frame has 7 bytes, so asking for 40 returns all of
    // them.
    QCOMPARE(bytes(truncatedFrame(view(poll), 40)), poll);
    // Both copies are complete and stand back to back in one run of bytes, with nothing between
    // them.
    QCOMPARE(bytes(duplicatedFrame(view(poll))), QByteArray("\x02\x05"
                                                            "01R56"
                                                            "\x02\x05"
                                                            "01R56"));
}

void TestReplyFaults::split_data()
{
    QTest::addColumn<int>("pieceSize");
    QTest::addColumn<QByteArrayList>("pieces");
    QTest::newRow("2") << 2 << QByteArrayList{"\x02\x06", "01", "F1", "70"};
    // Eight bytes in threes give 3, 3 and 2: the last piece is whatever is left, with no padding.
    QTest::newRow("3") << 3
                       << QByteArrayList{"\x02\x06"
                                         "0",
                                         "1F1", "70"};
    QTest::newRow("1") << 1 << QByteArrayList{"\x02", "\x06", "0", "1", "F", "1", "7", "0"};
    // A piece size equal to the frame's length gives one piece, with no empty piece after it.
    QTest::newRow("8 (whole)") << 8
                               << QByteArrayList{"\x02\x06"
                                                 "01F170"};
    QTest::newRow("20 (whole)") << 20
                                << QByteArrayList{"\x02\x06"
                                                  "01F170"};
}

void TestReplyFaults::split()
{
    QFETCH(int, pieceSize);
    QFETCH(QByteArrayList, pieces);
    const std::vector<Frame> got = splitFrame("\x02\x06"
                                              "01F170",
                                              std::size_t(pieceSize));
    // The pieces are turned into byte arrays so that one comparison covers their number, order and
    // contents.
    QByteArrayList shown;
    for (const Frame &piece : got)
        shown << bytes(piece);
    QCOMPARE(shown, pieces);
}

void TestReplyFaults::parses_data()
{
    QTest::addColumn<QString>("text");
    // The enum is carried as an int, and the test casts the parsed kind the same way before
    // comparing.
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("milliseconds");
    QTest::addColumn<int>("byteCount");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("address");
    QTest::addColumn<int>("next");       // 0: none
    QTest::addColumn<double>("chance");  // -1: none
    QTest::addColumn<qint64>("seed");    // -1: none
    QTest::newRow("delay 3000 next 5") << "delay 3000 next 5" << int(FaultKind::Delay) << 3000 << 0 << ""
                                       << "" << 5 << -1.0 << qint64(-1);
    QTest::newRow("drop") << "drop" << int(FaultKind::Drop) << 0 << 0 << ""
                          << "" << 0 << -1.0 << qint64(-1);
    QTest::newRow("check for") << "check for 127.0.0.2" << int(FaultKind::Check) << 0 << 0 << ""
                               << "127.0.0.2" << 0 << -1.0 << qint64(-1);
    QTest::newRow("id 0A") << "id 0A" << int(FaultKind::Id) << 0 << 0 << "0A"
                           << "" << 0 << -1.0 << qint64(-1);
    QTest::newRow("truncate 3") << "truncate 3" << int(FaultKind::Truncate) << 0 << 3 << ""
                                << "" << 0 << -1.0 << qint64(-1);
    // Extra spaces at the ends and between words are ignored. The first argument is the piece size
    // and goes to bytes; the second is the gap and goes to milliseconds.
    QTest::newRow("split 2 50") << "  split  2 50 " << int(FaultKind::Split) << 50 << 2 << ""
                                << "" << 0 << -1.0 << qint64(-1);
    // The qualifiers are given in the reverse of the order the messages list them in, since any
    // order is accepted.
    QTest::newRow("duplicate all options")
        << "duplicate seed 7 chance 0.25 next 2 for 10.0.0.1" << int(FaultKind::Duplicate) << 0 << 0 << ""
        << "10.0.0.1" << 2 << 0.25 << qint64(7);
    QTest::newRow("reset") << "reset" << int(FaultKind::Reset) << 0 << 0 << ""
                           << "" << 0 << -1.0 << qint64(-1);
    QTest::newRow("close next 1") << "close next 1" << int(FaultKind::Close) << 0 << 0 << ""
                                  << "" << 1 << -1.0 << qint64(-1);
}

void TestReplyFaults::parses()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QFETCH(int, milliseconds);
    QFETCH(int, byteCount);
    QFETCH(QString, id);
    QFETCH(QString, address);
    QFETCH(int, next);
    QFETCH(double, chance);
    QFETCH(qint64, seed);
    const auto parsed = parseReplyFault(text);
    if (const Refusal *refusal = std::get_if<Refusal>(&parsed))
        QFAIL(qPrintable(refusalText(*refusal)));
    const ReplyFault &fault = std::get<ReplyFault>(parsed);
    QCOMPARE(int(fault.action.kind), kind);
    QCOMPARE(fault.action.milliseconds, milliseconds);
    QCOMPARE(fault.action.bytes, byteCount);
    // Only a row that names an ID checks it; for the other kinds the id field is left unexamined.
    if (!id.isEmpty()) {
        QCOMPARE(fault.action.id[0], id.toLatin1()[0]);
        QCOMPARE(fault.action.id[1], id.toLatin1()[1]);
    }
    QCOMPARE(fault.address, address);
    QCOMPARE(fault.next.value_or(0), next);
    QCOMPARE(fault.chance.value_or(-1.0), chance);
    QCOMPARE(fault.seed ? qint64(*fault.seed) : qint64(-1), seed);
}

void TestReplyFaults::refuses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("kind");
    // Text and reason are read as UTF-8 because some rows hold Korean letters; the refusal kinds
    // are plain ASCII.
    const auto row = [](const char *name, const char *text, const char *reason, const char *kind) {
        QTest::newRow(name) << QString::fromUtf8(text) << QString::fromUtf8(reason) << QString::fromLatin1(kind);
    };
    // The nine kinds are spelled out in this message and the next, so adding a kind to the grammar
    // means changing both rows.
    row("empty", "", "a fault needs a kind: delay, drop, check, id, truncate, split, duplicate, reset, close",
        "fault_kind_missing");
    row("unknown", "late 5",
        "unknown fault 'late'; the kinds are delay, drop, check, id, truncate, split, duplicate, reset, close",
        "unknown_fault");
    row("delay without ms", "delay", "'delay' takes 1 argument", "fault_argument_count");
    row("delay negative", "delay -1", "delay takes milliseconds from 0 to 600000, not -1", "fault_delay");
    // The upper limit is included: 600000 ms is exactly ten minutes, and 600001 is the first value
    // refused.
    row("delay over ten minutes", "delay 600001", "delay takes milliseconds from 0 to 600000, not 600001",
        "fault_delay");
    row("split one argument", "split 2", "'split' takes 2 arguments", "fault_argument_count");
    row("split 0", "split 0 5", "split takes a piece size of 1 byte or more, not 0", "fault_split_size");
    row("split gap", "split 2 x", "split takes milliseconds from 0 to 600000 between pieces, not x", "fault_split_gap");
    row("truncate negative", "truncate -1", "truncate takes a number of bytes from 0, not -1", "fault_truncate");
    row("id three", "id 0AB", "id takes two characters of one byte each, not 0AB", "fault_id");
    // These are two characters, so a count alone would let them through, but neither fits in one
    // byte of a frame.
    row("id beyond one byte", "id 가나", "id takes two characters of one byte each, not 가나", "fault_id");
    row("next 0", "drop next 0", "next takes a number of frames from 1, not 0", "fault_next");
    row("chance 1.5", "drop chance 1.5", "chance takes a probability from 0 to 1, not 1.5", "fault_chance");
    // The largest seed is 2^32 - 1, the most a 32-bit generator seed can hold.
    row("seed x", "drop chance 0.5 seed x", "seed takes a whole number from 0 to 4294967295, not x", "fault_seed");
    // The address must be in its plain form: a leading zero in the last part is refused, not read
    // as 127.0.0.1.
    row("for not an address", "drop for 127.0.0.01",
        "for takes a device's IPv4 address, such as 192.168.0.20, not 127.0.0.01", "fault_address");
    // The second address is valid, so the repeat itself is what is refused; the later one does not
    // replace the first.
    row("for twice", "drop for 10.0.0.1 for 10.0.0.2",
        "unexpected 'for'; after the kind come [for ADDRESS] [next N] [chance P] [seed S], each once",
        "fault_unexpected");
    row("dangling", "drop next", "'next' needs a value", "fault_value_missing");
    // A word past the arguments that is no qualifier is unexpected, not a qualifier lacking its value.
    row("an extra argument", "delay 5 100",
        "unexpected '100'; after the kind come [for ADDRESS] [next N] [chance P] [seed S], each once",
        "fault_unexpected");
    row("an unknown qualifier", "check extra",
        "unexpected 'extra'; after the kind come [for ADDRESS] [next N] [chance P] [seed S], each once",
        "fault_unexpected");
    // The repeat has to be noticed before the lack of a value, or this would read as the dangling
    // case above.
    row("a qualifier given twice, the second without a value", "drop next 2 next",
        "unexpected 'next'; after the kind come [for ADDRESS] [next N] [chance P] [seed S], each once",
        "fault_unexpected");
    // A value that reads as a placeholder stays as typed.
    row("a placeholder as the value", "drop seed %1", "seed takes a whole number from 0 to 4294967295, not %1",
        "fault_seed");
}

void TestReplyFaults::refuses()
{
    QFETCH(QString, text);
    QFETCH(QString, reason);
    QFETCH(QString, kind);
    const auto parsed = parseReplyFault(text);
    // This must come first: std::get throws when the variant holds a fault, while QVERIFY fails
    // the row and returns.
    QVERIFY(std::holds_alternative<Refusal>(parsed));
    // Wording and kind are compared separately, so a change to the message text leaves the kind's
    // own check standing.
    QCOMPARE(refusalText(std::get<Refusal>(parsed)), reason);
    QCOMPARE(refusalKind(std::get<Refusal>(parsed)), kind);
}

void TestReplyFaults::textParsesBack()
{
    // Each text is already in the form the writer produces, with single spaces and qualifiers in
    // the order for, next, chance, seed; any other spelling would parse but not compare equal. The
    // chance 0.1234567 has seven digits, so writing it with the usual six would give 0.123457 and
    // fail.
    for (const QString &text : {QStringLiteral("delay 3000 next 5"), QStringLiteral("id 0A for 127.0.0.1"),
                                QStringLiteral("split 2 50 chance 0.5 seed 9"), QStringLiteral("truncate 4"),
                                QStringLiteral("reset"), QStringLiteral("drop chance 0.1234567 seed 3")}) {
        const ReplyFault fault = parsedFault(text);
        QCOMPARE(replyFaultText(fault), text);
    }
}

void TestReplyFaults::logLines_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::newRow("delay") << "delay 3000"
                           << "fault: delayed 3000 ms";
    QTest::newRow("drop") << "drop"
                          << "fault: dropped";
    QTest::newRow("check") << "check"
                           << "fault: wrong check value";
    QTest::newRow("id") << "id 0A"
                        << "fault: device ID 0A";
    QTest::newRow("truncate") << "truncate 3"
                              << "fault: truncated to 3 bytes";
    QTest::newRow("split") << "split 2 50"
                           << "fault: split into pieces of 2 bytes, 50 ms apart";
    QTest::newRow("duplicate") << "duplicate"
                               << "fault: sent twice";
    QTest::newRow("reset") << "reset"
                           << "fault: connection reset";
    QTest::newRow("close") << "close"
                           << "fault: connection closed";
}

void TestReplyFaults::logLines()
{
    QFETCH(QString, text);
    QFETCH(QString, line);
    // Only the action is described, so the line says what was done to the frame and nothing of the
    // address, count or chance that picked it.
    QCOMPARE(LogLines::fault(SessionTexts::faultDescription(parsedFault(text).action)), line);
}

void TestReplyFaults::forAddressTouchesOnlyThatAddress()
{
    ReplyFaultSet set;
    set.add(parsedFault(QStringLiteral("drop for 127.0.0.2")));
    QVERIFY(!set.take(QStringLiteral("127.0.0.1")));
    // This address begins with the one in the fault, so a match on the start of the text would
    // wrongly take it.
    QVERIFY(!set.take(QStringLiteral("127.0.0.20")));
    QCOMPARE(set.take(QStringLiteral("127.0.0.2"))->action.kind, FaultKind::Drop);
    // A fault without next is not used up: it applies again to the following frame.
    QCOMPARE(set.take(QStringLiteral("127.0.0.2"))->action.kind, FaultKind::Drop);
}

void TestReplyFaults::nextCountsDown()
{
    ReplyFaultSet set;
    set.add(parsedFault(QStringLiteral("check for 127.0.0.2 next 3")));
    // The list gives each fault in the grammar's own words, with next showing the frames still to
    // come.
    QCOMPARE(set.list(), QStringList{"check for 127.0.0.2 next 3"});
    QVERIFY(set.take(QStringLiteral("127.0.0.2")));
    QVERIFY(!set.take(QStringLiteral("127.0.0.1")));  // not counted: another device's frame
    QCOMPARE(set.list(), QStringList{"check for 127.0.0.2 next 2"});
    QVERIFY(set.take(QStringLiteral("127.0.0.2")));
    QVERIFY(set.take(QStringLiteral("127.0.0.2")));
    // The third use brings the count to zero and the fault leaves the set, so it is never listed
    // as next 0.
    QVERIFY(set.isEmpty());
    QVERIFY(!set.take(QStringLiteral("127.0.0.2")));
}

void TestReplyFaults::firstSetFaultWins()
{
    ReplyFaultSet set;
    set.add(parsedFault(QStringLiteral("truncate 3 next 1")));
    set.add(parsedFault(QStringLiteral("drop")));
    // One frame gets one fault, the earliest added that applies. The drop also matches this frame
    // but has to wait until the truncate is used up.
    QCOMPARE(set.take(QStringLiteral("127.0.0.1"))->action.kind, FaultKind::Truncate);
    QCOMPARE(set.take(QStringLiteral("127.0.0.1"))->action.kind, FaultKind::Drop);
    QCOMPARE(set.list(), QStringList{"drop"});
    set.clear();
    QVERIFY(set.isEmpty());
    QVERIFY(!set.take(QStringLiteral("127.0.0.1")));
}

// The draws are the generator's outputs, which the standard fixes: with
// seed 5489 (mt19937's default) the first outputs are 3499211612,
// 581869302, 3890346734, 3586334585, 545404204, 4161255391, 3922919429,
// 949333985, 2715962298, 1323567403. Against 0.5 * 2^32 = 2147483648 the
// fault applies to frames 2, 5, 8 and 10.
void TestReplyFaults::seededChanceRepeats()
{
    // For example, frame 2 draws 581869302, below 2147483648, so it is true; frame 9 draws
    // 2715962298, above it, so it is false.
    const QList<bool> expected{false, true, false, false, true, false, false, true, false, true};
    for (int run = 0; run < 2; ++run) {
        // A new set for each run starts the generator again from its seed. Keeping the set would
        // go on to the eleventh output and break the comparison.
        ReplyFaultSet set;
        set.add(parsedFault(QStringLiteral("drop chance 0.5 seed 5489")));
        QList<bool> applied;
        for (int frame = 0; frame < 10; ++frame)
            applied << set.take(QStringLiteral("127.0.0.1")).has_value();
        QCOMPARE(applied, expected);
    }
}

void TestReplyFaults::chanceEdges()
{
    ReplyFaultSet never;
    // With chance 0 the limit is 0 * 2^32 = 0, and no output is below that. With chance 1 it is
    // 2^32, above the largest output, 4294967295. The ends are therefore certain, whatever the
    // seed.
    never.add(parsedFault(QStringLiteral("drop chance 0 seed 1")));
    ReplyFaultSet always;
    always.add(parsedFault(QStringLiteral("drop chance 1 seed 1")));
    for (int frame = 0; frame < 100; ++frame) {
        QVERIFY(!never.take(QStringLiteral("127.0.0.1")));
        QVERIFY(always.take(QStringLiteral("127.0.0.1")));
    }
    // Without a seed one is chosen and listed, so the run can be repeated.
    ReplyFaultSet unseeded;
    unseeded.add(parsedFault(QStringLiteral("drop chance 0.5")));
    // The chosen seed has to be in the text as soon as the fault is added, before any frame has
    // been taken.
    QVERIFY(unseeded.list().constFirst().contains(QStringLiteral(" seed ")));
}

// This main creates a QCoreApplication, so the tests need no display. The moc output is included
// below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestReplyFaults)
#include "test_reply_faults.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// The manual pages the build makes (help2man over each program's --help,
// with the hand-written parts in packaging/man), read as man renders them,
// against the programs themselves: every option --help lists is in the
// page, every option the page names is one the programs take, and every
// exit status the page documents is one the program really ends with, run
// into it here.
#include <QtTest>

#include "support/capture_tools.h"
#include "support/headless_process.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSet>

#include <linux/close_range.h>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using capture_tools::Run;

Run run(const QString &program, const QStringList &arguments, const QByteArray &input = {},
        const std::function<void()> &inChild = {})
{
    return capture_tools::run(program, arguments, input, 30000, inChild);
}

QString programPath(const QString &program)
{
    return program == QLatin1String("cardsim") ? QStringLiteral(CARDSIM_PATH) : QStringLiteral(CARDCONSOLE_PATH);
}

// The page as a reader gets it: plain text, one line a paragraph where it
// fits, no hyphenation.
QString renderedPage(const QString &program)
{
    QProcess man;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    environment.insert(QStringLiteral("MANWIDTH"), QStringLiteral("250"));
    man.setProcessEnvironment(environment);
    man.start(QStringLiteral("man"), {QStringLiteral("--no-hyphenation"), QStringLiteral("--no-justification"),
                                      QStringLiteral("-l"), QStringLiteral(MAN_PAGE_DIR "/%1.1.gz").arg(program)});
    if (!man.waitForFinished(30000) || man.exitCode() != 0)
        return {};
    // Whatever overstriking a formatter left for bold or underlined text.
    return QString::fromUtf8(man.readAllStandardOutput()).remove(QRegularExpression(QStringLiteral(".\b")));
}

// The options one program's --help lists: the words that start with a
// hyphen at the start of its indented option lines.
QSet<QString> helpOptions(const QString &program)
{
    const Run help = run(programPath(program), {QStringLiteral("--help")});
    QSet<QString> options;
    // "  -h, --help   ...": short indents only, so that a description's
    // continuation line starting with an option is not taken for one.
    static const QRegularExpression optionLine(QStringLiteral("^ {1,6}(-[^\\s,]+(?:, -[^\\s,]+)*)"));
    static const QRegularExpression option(QStringLiteral("--?[a-z][a-z-]*"));
    for (const QString &line : help.out.split(u'\n')) {
        const QRegularExpressionMatch found = optionLine.match(line);
        if (!found.hasMatch())
            continue;
        for (const QRegularExpressionMatch &name : option.globalMatch(found.captured(1)))
            options << name.captured();
    }
    return options;
}

// The text of one section of a rendered page, its heading left out.
QString section(const QString &page, const QString &heading)
{
    const qsizetype start = page.indexOf(
        QRegularExpression(QStringLiteral("^%1$").arg(heading), QRegularExpression::MultilineOption));
    if (start < 0)
        return {};
    const qsizetype body = page.indexOf(u'\n', start) + 1;
    const qsizetype end = page.indexOf(
        QRegularExpression(QStringLiteral("^[A-Z]"), QRegularExpression::MultilineOption), body);
    return page.mid(body, end < 0 ? -1 : end - body);
}

// The statuses an EXIT STATUS section names: the tags of its paragraphs.
QList<int> documentedStatuses(const QString &page)
{
    QList<int> statuses;
    static const QRegularExpression tag(QStringLiteral("^ {7}(\\d+) +\\S"), QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch &found : tag.globalMatch(section(page, QStringLiteral("EXIT STATUS"))))
        statuses << found.captured(1).toInt();
    std::sort(statuses.begin(), statuses.end());
    return statuses;
}

const QStringList programs = {QStringLiteral("cardconsole"), QStringLiteral("cardsim")};

// Each program run into each status its page documents. Keyed by program
// and status, so that a status documented without a run here (or run here
// and not documented) fails.
struct StatusRun {
    QString program;
    int status;
    QString how;
};

const QList<StatusRun> statusRuns = {
    {QStringLiteral("cardconsole"), 0, QStringLiteral("the headless console told to quit")},
    {QStringLiteral("cardconsole"), 1, QStringLiteral("a port already taken")},
    {QStringLiteral("cardconsole"), 2, QStringLiteral("an unknown option")},
    {QStringLiteral("cardsim"), 0, QStringLiteral("report, the card approved")},
    {QStringLiteral("cardsim"), 1, QStringLiteral("report, the card rejected")},
    {QStringLiteral("cardsim"), 2, QStringLiteral("a usage error")},
    {QStringLiteral("cardsim"), 3, QStringLiteral("report, an answer with a wrong check value")},
    {QStringLiteral("cardsim"), 4, QStringLiteral("load, out of descriptors")},
};

// The run a row names; its exit status, with what it printed for a message.
Run runInto(const StatusRun &row)
{
    const QString &how = row.how;
    if (how == QLatin1String("the headless console told to quit"))
        return run(programPath(row.program),
                   {QStringLiteral("--headless"), QStringLiteral("--port"), QString::number(loopback::freePort()),
                    QStringLiteral("--commands")},
                   "quit\n");
    if (how == QLatin1String("a port already taken")) {
        loopback::PortBlocker blocker;
        return run(programPath(row.program),
                   {QStringLiteral("--headless"), QStringLiteral("--port"), QString::number(blocker.port())});
    }
    if (how == QLatin1String("an unknown option"))
        return run(programPath(row.program), {QStringLiteral("--no-such-option")});
    if (how == QLatin1String("a usage error"))
        return run(programPath(row.program), {QStringLiteral("report")});

    // The rest need a console: approving 1234567890, with a fault for one.
    QStringList consoleArguments{QStringLiteral("--approved-card"), QStringLiteral("1234567890")};
    if (how.contains(QLatin1String("wrong check value")))
        consoleArguments << QStringLiteral("--fault") << QStringLiteral("check");
    HeadlessProcess console(consoleArguments);
    if (!console.listening())
        return {-1, {}, QStringLiteral("the console did not listen")};
    const QStringList at{QStringLiteral("--port"), console.portText()};
    if (how == QLatin1String("report, the card rejected"))
        return run(programPath(row.program), at + QStringList{QStringLiteral("report"), QStringLiteral("9999999999")});
    if (how.startsWith(QLatin1String("report")))
        return run(programPath(row.program), at + QStringList{QStringLiteral("report"), QStringLiteral("1234567890")});
    // Twelve devices under an open-file limit of 10.
    return run(programPath(row.program),
               at
                   + QStringList{QStringLiteral("load"), QStringLiteral("--devices"), QStringLiteral("12"),
                                 QStringLiteral("--reports"), QStringLiteral("1")},
               {}, [] {
                   ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
                   const rlimit limit = {10, 10};
                   ::setrlimit(RLIMIT_NOFILE, &limit);
               });
}

}  // namespace

class TestManualPages : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void everyHelpOptionIsInThePage_data();
    void everyHelpOptionIsInThePage();
    void everyStatusDocumentedIsRun_data();
    void everyStatusDocumentedIsRun();
    void programEndsWithTheDocumentedStatus_data();
    void programEndsWithTheDocumentedStatus();
};

void TestManualPages::initTestCase()
{
    for (const QString &program : programs)
        QVERIFY2(!renderedPage(program).isEmpty(),
                 qPrintable(QStringLiteral("man cannot render %1's page").arg(program)));
}

namespace {
// A row for each program.
void addProgramRows()
{
    QTest::addColumn<QString>("program");
    for (const QString &program : programs)
        QTest::newRow(qPrintable(program)) << program;
}
}  // namespace

void TestManualPages::everyHelpOptionIsInThePage_data()
{
    addProgramRows();
}

void TestManualPages::everyHelpOptionIsInThePage()
{
    QFETCH(QString, program);
    const QSet<QString> listed = helpOptions(program);
    QVERIFY2(listed.size() >= 10, qPrintable(QStringList(listed.values()).join(u' ')));
    QVERIFY(listed.contains(QStringLiteral("--help")));
    const QString page = renderedPage(program);
    for (const QString &option : listed) {
        const QRegularExpression named(
            QStringLiteral("(^|[\\s,\\[(])%1($|[\\s,\\]).=;])").arg(QRegularExpression::escape(option)),
            QRegularExpression::MultilineOption);
        QVERIFY2(page.contains(named), qPrintable(QStringLiteral("%1 is not in %2's page").arg(option, program)));
    }
    // And the page names no option neither program's --help names (a usage
    // line names some; an example may show the other program's).
    static const QRegularExpression anyOption(QStringLiteral("(?:^|[\\s\\[(])(--[a-z][a-z-]*[a-z])"));
    QSet<QString> taken;
    for (const QString &each : programs) {
        for (const QRegularExpressionMatch &found :
             anyOption.globalMatch(run(programPath(each), {QStringLiteral("--help")}).out))
            taken << found.captured(1);
    }
    for (const QRegularExpressionMatch &found : anyOption.globalMatch(page))
        QVERIFY2(
            taken.contains(found.captured(1)),
            qPrintable(
                QStringLiteral("%1's page names %2, which neither program takes").arg(program, found.captured(1))));
}

void TestManualPages::everyStatusDocumentedIsRun_data()
{
    addProgramRows();
}

void TestManualPages::everyStatusDocumentedIsRun()
{
    QFETCH(QString, program);
    QList<int> run;
    for (const StatusRun &row : statusRuns) {
        if (row.program == program)
            run << row.status;
    }
    const QList<int> documented = documentedStatuses(renderedPage(program));
    QCOMPARE(documented, run);

    // A program whose --help sums its statuses up ("exit status:", then
    // "  N  what") names the same ones.
    const QString help = ::run(programPath(program), {QStringLiteral("--help")}).out;
    const qsizetype summary = help.indexOf(QStringLiteral("\nexit status:\n"));
    if (summary < 0)
        return;
    QList<int> summed;
    static const QRegularExpression status(QStringLiteral("^  (\\d+)  \\S"), QRegularExpression::MultilineOption);
    for (const QRegularExpressionMatch &found : status.globalMatch(help.mid(summary)))
        summed << found.captured(1).toInt();
    QCOMPARE(summed, documented);
}

void TestManualPages::programEndsWithTheDocumentedStatus_data()
{
    QTest::addColumn<int>("row");
    for (int i = 0; i < statusRuns.size(); ++i)
        QTest::addRow("%s %d: %s", qPrintable(statusRuns[i].program), statusRuns[i].status,
                      qPrintable(statusRuns[i].how))
            << i;
}

void TestManualPages::programEndsWithTheDocumentedStatus()
{
    QFETCH(int, row);
    const Run ended = runInto(statusRuns[row]);
    QVERIFY2(ended.exitCode == statusRuns[row].status,
             qPrintable(QStringLiteral("status %1: %2%3").arg(ended.exitCode).arg(ended.out, ended.err)));
}

QTEST_GUILESS_MAIN(TestManualPages)
#include "test_manual_pages.moc"

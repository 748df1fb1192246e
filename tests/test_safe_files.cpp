// SPDX-License-Identifier: GPL-3.0-or-later
// The files that hold card numbers, made through the paths an operator and a
// rig take: Record to File (LogRecorder::start), Record Capture (the
// session's startCapture), Save As (LogSaver) and the headless console's
// --capture as a process. Each is read back with stat(): a new file is the
// owner's alone whatever the umask; a symbolic link planted at a recording's
// path is refused and the file it points to is left as it was.
#include <QtTest>

#include "console_log.h"
#include "console_session.h"
#include "free_port.h"
#include "log_recorder.h"
#include "log_saver.h"

#include <QProcess>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

namespace {

enum class Writer { RecordToFile, RecordCapture, SaveAs, HeadlessCapture };

const QString cardLine = QStringLiteral("001번(127.0.0.1) 카드번호:1234567890");

// The umask for as long as it lives; the test's own one back after.
class ScopedUmask {
public:
    explicit ScopedUmask(mode_t mask) : m_previous(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_previous); }
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t m_previous;
};

// The headless console recording to path until it listens, then ended;
// what it said on standard error when it did not start.
QString headlessCapture(const QString &path)
{
    for (int attempt = 0; attempt < 5; ++attempt) {
        QProcess console;
        console.start(QStringLiteral(CARDCONSOLE_PATH),
                      {QStringLiteral("--headless"), QStringLiteral("--port"), QString::number(freePort()),
                       QStringLiteral("--capture"), path});
        QByteArray out;
        const bool listening = QTest::qWaitFor(
            [&] {
                out += console.readAllStandardOutput();
                return out.contains("Listen start") || console.state() == QProcess::NotRunning;
            },
            10000);
        if (!listening || console.state() == QProcess::NotRunning) {
            console.waitForFinished(5000);
            const QString errors = QString::fromUtf8(console.readAllStandardError());
            if (errors.contains(QStringLiteral("Address already in use")))
                continue;  // another test took the port meanwhile
            return errors.isEmpty() ? QStringLiteral("the console neither listened nor said why") : errors;
        }
        console.terminate();
        if (!console.waitForFinished(5000) || console.exitCode() != 0)
            return QStringLiteral("the console did not end well: ") + QString::fromUtf8(console.readAllStandardError());
        return {};
    }
    return QStringLiteral("no free port for the console");
}

// Writes a card line to path as `writer` does; the reason it refused, or
// nothing when the file was written.
QString writeWith(Writer writer, const QString &path)
{
    QString error;
    switch (writer) {
    case Writer::RecordToFile: {
        ConsoleLog log(QStringLiteral("card log"));
        LogRecorder recorder(log);
        if (!recorder.start(path, &error))
            return error;
        log.appendLine(cardLine);
        recorder.stop();
        return {};
    }
    case Writer::RecordCapture: {
        ConsoleSession session;
        if (!session.startCapture(path, &error))
            return error;
        session.stopCapture();
        return {};
    }
    case Writer::SaveAs: {
        ConsoleLog log(QStringLiteral("card log"));
        log.appendLine(cardLine);
        LogSaver saver(log, path, false);
        bool done = false;
        QObject::connect(&saver, &LogSaver::finished, [&](const QString &failure, bool) {
            error = failure;
            done = true;
        });
        saver.start();
        if (!QTest::qWaitFor([&] { return done; }, 10000))
            return QStringLiteral("the save did not finish within 10 s");
        return error;
    }
    case Writer::HeadlessCapture: return headlessCapture(path);
    }
    return QStringLiteral("no such writer");
}

QByteArray contents(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

// The permission bits, or -1 when there is no file (lstat: a link is not followed).
int modeOf(const QString &path)
{
    struct stat status {};
    if (::lstat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    return S_ISREG(status.st_mode) ? int(status.st_mode & 07777) : -2;
}

const QByteArray victimBytes = "someone else's file\n";

// A symbolic link "planted" in folder, to "victim" there: a file of mode 644
// holding victimBytes, or (dangling) nothing yet. The link's path.
QString plantLink(const QTemporaryDir &folder, bool dangling)
{
    const QString target = folder.filePath(QStringLiteral("victim"));
    if (!dangling) {
        QFile victim(target);
        if (!victim.open(QIODevice::WriteOnly) || victim.write(victimBytes) != victimBytes.size())
            qFatal("cannot write %s", qPrintable(target));
        victim.close();
        ::chmod(QFile::encodeName(target).constData(), 0644);
    }
    const QString link = folder.filePath(QStringLiteral("planted"));
    if (::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) != 0)
        qFatal("cannot make the link %s", qPrintable(link));
    return link;
}

}  // namespace

Q_DECLARE_METATYPE(Writer)

class TestSafeFiles : public QObject {
    Q_OBJECT

private slots:
    void newFilesAreOwnerOnly_data();
    void newFilesAreOwnerOnly();
    void plantedSymlinkIsRefused_data();
    void plantedSymlinkIsRefused();
    void saveAsReplacesALinkNotItsTarget();
};

void TestSafeFiles::newFilesAreOwnerOnly_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<int>("mask");          // the umask
    QTest::addColumn<int>("existingMode");  // 0: no file there yet
    QTest::addColumn<int>("expectedMode");

    const QList<QPair<const char *, Writer>> writers = {{"Record to File", Writer::RecordToFile},
                                                        {"Record Capture", Writer::RecordCapture},
                                                        {"Save As", Writer::SaveAs},
                                                        {"--capture", Writer::HeadlessCapture}};
    for (const auto &[name, writer] : writers) {
        // 000 would leave a file made with 0666 readable and writable by all;
        // 277 would leave one made with 0600 unwritable by its owner.
        QTest::addRow("%s, umask 000", name) << writer << 0000 << 0 << 0600;
        QTest::addRow("%s, umask 277", name) << writer << 0277 << 0 << 0600;
        // A file of the operator's own keeps what its owner chose.
        QTest::addRow("%s, over a file of mode 640", name) << writer << 0022 << 0640 << 0640;
    }
}

void TestSafeFiles::newFilesAreOwnerOnly()
{
    QFETCH(Writer, writer);
    QFETCH(int, mask);
    QFETCH(int, existingMode);
    QFETCH(int, expectedMode);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString path = folder.filePath(QStringLiteral("cards"));
    if (existingMode) {
        QFile existing(path);
        QVERIFY(existing.open(QIODevice::WriteOnly));
        existing.close();
        QVERIFY(::chmod(QFile::encodeName(path).constData(), mode_t(existingMode)) == 0);
    }
    {
        const ScopedUmask umaskWhileWriting{mode_t(mask)};
        const QString error = writeWith(writer, path);
        QVERIFY2(error.isEmpty(), qPrintable(error));
    }
    QVERIFY2(contents(path).size() > 0, "nothing was written");
    QCOMPARE(QString::number(modeOf(path), 8), QString::number(expectedMode, 8));
}

void TestSafeFiles::plantedSymlinkIsRefused_data()
{
    QTest::addColumn<Writer>("writer");
    QTest::addColumn<bool>("dangling");

    const QList<QPair<const char *, Writer>> writers = {{"Record to File", Writer::RecordToFile},
                                                        {"Record Capture", Writer::RecordCapture},
                                                        {"--capture", Writer::HeadlessCapture}};
    for (const auto &[name, writer] : writers) {
        QTest::addRow("%s, to a file", name) << writer << false;
        // A link to where nothing is yet would have the file made there.
        QTest::addRow("%s, to no file yet", name) << writer << true;
    }
}

void TestSafeFiles::plantedSymlinkIsRefused()
{
    QFETCH(Writer, writer);
    QFETCH(bool, dangling);
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString link = plantLink(folder, dangling);
    const QString target = folder.filePath(QStringLiteral("victim"));

    const QString error = writeWith(writer, link);
    QVERIFY2(error.contains(QStringLiteral("it is a symbolic link, and a recording is never written through one")),
             qPrintable(error));
    if (writer == Writer::HeadlessCapture) {
        const QRegularExpression told(
            QStringLiteral("^\\S+ error: Cannot record a capture to %1: it is a symbolic link, "
                           "and a recording is never written through one\\.\n$")
                .arg(QRegularExpression::escape(link)));
        QVERIFY2(told.match(error).hasMatch(), qPrintable(error));
    }
    if (dangling) {
        QCOMPARE(modeOf(target), -1);
    } else {
        QCOMPARE(contents(target), victimBytes);
        QCOMPARE(QString::number(modeOf(target), 8), QStringLiteral("644"));
    }
    QCOMPARE(modeOf(link), -2);  // still the link
}

// Save As writes a temporary file and renames it into place: a link at the
// path is replaced by the saved file, and the file it pointed to keeps its
// bytes.
void TestSafeFiles::saveAsReplacesALinkNotItsTarget()
{
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    const QString link = plantLink(folder, false);
    const QString target = folder.filePath(QStringLiteral("victim"));

    const QString error = writeWith(Writer::SaveAs, link);
    QVERIFY2(error.isEmpty(), qPrintable(error));
    QCOMPARE(contents(target), victimBytes);
    QCOMPARE(QString::number(modeOf(target), 8), QStringLiteral("644"));
    QCOMPARE(contents(link), cardLine.toUtf8() + '\n');
    QCOMPARE(QString::number(modeOf(link), 8), QStringLiteral("600"));
}

QTEST_GUILESS_MAIN(TestSafeFiles)
#include "test_safe_files.moc"

// SPDX-License-Identifier: GPL-3.0-or-later
// One language per interface: the window as the program frames it, with
// a device listed, is walked in each language (its captions, every menu of
// the menu bar and both logs' context menus with their submenus, the
// dialogs, the devices view's column headings and chart titles) and no
// text of the other language is found in it. Korean may keep the design's
// own English words and the fault command's words; device data (an
// address) and the languages' own names are left aside. Every menu, the
// tallest context menu included, fits in half a 768-pixel screen.
#include <QtTest>

#include "activity_chart.h"
#include "cockpit.h"
#include "console_language.h"
#include "console_window.h"
#include "detachable_view.h"
#include "device_charts.h"
#include "devices_view.h"
#include "drawn_chart.h"
#include "latency_chart.h"
#include "line_filter.h"
#include "log_filter_band.h"
#include "log_find_bar.h"
#include "reply_faults_dialog.h"
#include "send_frame_dialog.h"
#include "support/console_fixture.h"
#include "support/context_menu.h"
#include "window_menus.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QLibraryInfo>
#include <QMenuBar>
#include <QTabWidget>
#include <QTableView>

namespace {

// The design's English words, the window's title, the fault command's
// words the operator types, units and names of keys and formats.
const QStringList keptInKorean = {
    "Protocol", "View",      "CONNECT", "DISCON", "CLEAR",  "SEND",    "get",       "Ver",  "retry",    "INDEX",
    "Port",     "Device",    "ID",      "Byte",   "Hex",    "Client",  "List",      "OK",   "DATA",     "MyIP",
    "PC",       "IP",        "Zelbrin", "zeze",   "Server", "Socket",  "Operation", "Test", "Trevasco", "CSV",
    "csv",      "pcap",      "txt",     "ASCII",  "ms",     "MS",      "Delete",    "Esc",  "Shift",    "for",
    "next",     "chance",    "seed",    "delay",  "drop",   "check",   "id",        "XX",   "truncate", "split",
    "BYTES",    "duplicate", "reset",   "close",  "p99",    "English", "Enter"};

bool isHangul(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 0xAC00 && u <= 0xD7A3) || (u >= 0x1100 && u <= 0x11FF) || (u >= 0x3130 && u <= 0x318F);
}

// The words of `text` that are not of `language`: Latin words not kept in
// a Korean interface, or Hangul in an English one.
QStringList foreignWords(const QString &language, QString text)
{
    text.remove(u'&');
    text.remove(QRegularExpression(QStringLiteral("\\b\\d+\\.\\d+\\.\\d+\\.\\d+\\b")));  // device addresses
    text.remove(QStringLiteral("한국어"));                                               // its own name
    QStringList found;
    if (language == QLatin1String("en")) {
        for (const QString &word : text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts)) {
            if (std::any_of(word.begin(), word.end(), isHangul))
                found << word;
        }
        return found;
    }
    QRegularExpressionMatchIterator words = QRegularExpression(QStringLiteral("[A-Za-z]{2,}")).globalMatch(text);
    while (words.hasNext()) {
        const QString word = words.next().captured();
        if (!keptInKorean.contains(word))
            found << word;
    }
    return found;
}

// Every text a widget and its children show.
QStringList widgetTexts(const QWidget *root)
{
    QStringList texts{root->windowTitle(), root->toolTip()};
    for (const QWidget *widget : root->findChildren<QWidget *>()) {
        if (!widget->isVisibleTo(root->window()) && !qobject_cast<const QAbstractButton *>(widget))
            continue;
        texts << widget->toolTip();
        if (const auto *label = qobject_cast<const QLabel *>(widget))
            texts << label->text();
        if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
            texts << button->text();
        if (const auto *edit = qobject_cast<const QLineEdit *>(widget))
            texts << edit->placeholderText();
        if (const auto *group = qobject_cast<const QGroupBox *>(widget))
            texts << group->title();
        if (const auto *tabs = qobject_cast<const QTabWidget *>(widget)) {
            for (int i = 0; i < tabs->count(); ++i)
                texts << tabs->tabText(i);
        }
    }
    return texts;
}

int menuHeight(QMenu *menu)
{
    menu->ensurePolished();
    return menu->sizeHint().height();
}

}  // namespace

class TestInterfaceLanguage : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { installLanguage(QStringLiteral("ko")); }
    void oneLanguageEverywhere_data();
    void oneLanguageEverywhere();
    void switchedLanguageReachesWhatIsOpen();
    void englishInTheWindowsOneFamily();
    void designedAreaUnderTheMenuBar();
};

void TestInterfaceLanguage::oneLanguageEverywhere_data()
{
    QTest::addColumn<QString>("language");
    QTest::newRow("Korean, the default") << QStringLiteral("ko");
    QTest::newRow("English") << QStringLiteral("en");
}

void TestInterfaceLanguage::oneLanguageEverywhere()
{
    QFETCH(QString, language);
    QVERIFY(installLanguage(language));
    ConsoleFixture console;
    ConsoleWindow frame(console.form);
    frame.show();
    const int port = console.listen();
    DeviceLink device = console.device(port, "127.0.0.2");
    console.form.protocolView().appendLine(QStringLiteral("Client Connected 127.0.0.2"));

    QStringList texts = widgetTexts(&console.form);
    const auto seeMenu = [&texts](QMenu *menu) {
        texts << menu->title();
        forEachMenuItem(menu, [&texts](QAction *action) { texts << action->text() << action->toolTip(); });
        QVERIFY2(menuHeight(menu) <= 768 / 2,
                 qPrintable(QStringLiteral("%1 is %2 px tall").arg(menu->title()).arg(menuHeight(menu))));
    };
    for (QAction *top : frame.menuBar()->actions()) {
        top->menu()->aboutToShow();
        seeMenu(top->menu());
    }
    for (const char *log : {"Memo1", "Memo2"}) {
        int tallest = 0;
        useContextMenu(console.control<LogView>(log)->viewport(), {}, [&](QAction *action) {
            texts << action->text();
            if (auto *menu = qobject_cast<QMenu *>(action->parent()))
                tallest = std::max(tallest, menuHeight(menu));
        });
        QVERIFY2(tallest > 0 && tallest <= 768 / 2,
                 qPrintable(QStringLiteral("%1's menu is %2 px tall").arg(log).arg(tallest)));
    }

    // A filtered log says what it shows.
    auto *protocolView = console.control<LogView>("Memo1");
    for (const LineFilter &filter :
         {LineFilter{LineFilter::Kind::Received, {}, false}, LineFilter{LineFilter::Kind::Sent, {}, true},
          LineFilter{LineFilter::Kind::Events, {}, false}, LineFilter{LineFilter::Kind::All, {}, true}}) {
        protocolView->setFilter(filter);
        QTRY_VERIFY(protocolView->filterBand()->isVisible());
        texts << protocolView->filterBand()->text();
    }
    protocolView->setFilter(std::nullopt);

    DevicesView *devices = console.form.cockpit().openDevices();
    QTRY_COMPARE(devices->table()->model()->rowCount(), 1);
    texts << widgetTexts(devices);
    for (int column = 0; column < devices->table()->model()->columnCount(); ++column)
        texts << devices->table()->model()->headerData(column, Qt::Horizontal).toString();
    texts << devices->charts()->activityChart()->title() << devices->charts()->latencyChart()->title();
    SendFrameDialog *sendFrame = console.form.cockpit().sendFrameOpener().open();
    texts << widgetTexts(sendFrame);
    ReplyFaultsDialog faults(console.form.session());
    QStringList faultTexts = widgetTexts(&faults);
    // Qt's own buttons speak the language where the system has Qt's translation.
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::TranslationsPath) + QStringLiteral("/qtbase_ko.qm")))
        faultTexts.removeAll(QStringLiteral("Close"));
    texts << faultTexts;

    QStringList foreign;
    for (const QString &text : std::as_const(texts)) {
        if (!foreignWords(language, text).isEmpty())
            foreign << text;
    }
    foreign.removeDuplicates();
    QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QStringLiteral(" | "))));
    QVERIFY(texts.size() > 150);
}

// Switched from the Language menu while the find bar and a filter are on,
// Protocol View is in its own window and both dialogs are open: each of
// them speaks the language chosen, not the one it was made in.
void TestInterfaceLanguage::switchedLanguageReachesWhatIsOpen()
{
    QVERIFY(installLanguage(QStringLiteral("en")));
    ConsoleFixture console;
    ConsoleWindow frame(console.form);
    frame.show();
    auto *protocolView = console.control<LogView>("Memo1");
    protocolView->openFind();
    QTest::keyClicks(protocolView->findBar()->findChild<QLineEdit *>(QStringLiteral("findQuery")), "02 06");
    protocolView->setFilter(LineFilter{LineFilter::Kind::Received, {}, false});
    QTRY_VERIFY(protocolView->filterBand()->isVisible());
    console.form.cockpit().detachableProtocolView().detach();
    SendFrameDialog *sendFrame = console.form.cockpit().sendFrameOpener().open();
    ReplyFaultsDialog faults(console.form.session());
    faults.show();
    QTest::keyClicks(faults.findChild<QLineEdit *>(), "delay x");

    QVERIFY(installLanguage(QStringLiteral("ko")));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);  // as the event loop would
    QStringList texts = widgetTexts(protocolView)
                     << widgetTexts(console.form.cockpit().detachableProtocolView().standIn()) << widgetTexts(sendFrame)
                     << widgetTexts(&faults);
    QStringList foreign;
    for (const QString &text : std::as_const(texts)) {
        if (!foreignWords(QStringLiteral("ko"), text).isEmpty())
            foreign << text;
    }
    foreign.removeDuplicates();
    QVERIFY2(foreign.isEmpty(), qPrintable(foreign.join(QStringLiteral(" | "))));
}

// In English the menu bar, the docked devices view and the dialogs are in
// the family the designed captions are in, not in the system's own.
void TestInterfaceLanguage::englishInTheWindowsOneFamily()
{
    QVERIFY(installLanguage(QStringLiteral("en")));
    ConsoleFixture console;
    ConsoleWindow frame(console.form);
    frame.show();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LanguageChange);
    const QString family = QFontInfo(console.control("Label7")->font()).family();
    QCOMPARE(QFontInfo(console.control("Label1")->font()).family(), family);
    QCOMPARE(QFontInfo(frame.menuBar()->font()).family(), family);
    QCOMPARE(QFontInfo(console.form.cockpit().openDevices()->font()).family(), family);
    QCOMPARE(QFontInfo(console.form.cockpit().sendFrameOpener().open()->font()).family(), family);
    ReplyFaultsDialog faults(console.form.session());
    QCOMPARE(QFontInfo(faults.font()).family(), family);
}

// The program's frame: the designed client area, exactly as designed,
// under the menu bar.
void TestInterfaceLanguage::designedAreaUnderTheMenuBar()
{
    ConsoleFixture console;
    ConsoleWindow frame(console.form);
    frame.show();
    QVERIFY(QTest::qWaitForWindowExposed(&frame));
    const int menuBar = frame.menuBar()->height();
    QVERIFY(menuBar > 0);
    QCOMPARE(console.form.geometry(), QRect(0, menuBar, 585, 374));
    QCOMPARE(frame.size(), QSize(585, 374 + menuBar));
    QCOMPARE(frame.windowTitle(), QStringLiteral("Zelbrin-zeze Server Socket Operation Test2-Trevasco "));
    QCOMPARE(console.control("Memo1")->geometry(), QRect(8, 168, 441, 113));
    QCOMPARE(console.control("Button1")->geometry(), QRect(152, 29, 75, 25));
    QCOMPARE(QApplication::focusWidget(), console.control("Button1"));
}

QTEST_MAIN(TestInterfaceLanguage)
#include "test_interface_language.moc"

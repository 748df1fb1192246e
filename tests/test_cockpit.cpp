// SPDX-License-Identifier: GPL-3.0-or-later
// The window for many devices: it grows from the designed size, Protocol
// View goes to a window of its own and back, the devices view shows real
// loopback devices (sorted, filtered, charted), and a device picked from a
// list is reached wherever it is listed when the command goes, or the
// command fails naming it. Expected frames are written out by hand.
#include <QtTest>

#include "activity_chart.h"
#include "activity_history.h"
#include "cockpit.h"
#include "detachable_view.h"
#include "device_charts.h"
#include "device_commands.h"
#include "device_table_model.h"
#include "devices_view.h"
#include "latency_chart.h"
#include "send_frame_dialog.h"
#include "support/console_fixture.h"
#include "support/context_menu.h"
#include "support/two_devices.h"
#include "support/wire.h"

#include <QHeaderView>
#include <QMenu>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QSpinBox>
#include <QTableView>

using namespace loopback;

namespace {

const QSize designedSize(585, 374);

// A card report from device 01 with card 1234567890 (check value by hand).
const QByteArray report01 = wire("02 10 30 31 41 31 31 32 33 34 35 36 37 38 39 30 36 30");
// The poll frame to device 01.
const QByteArray poll01 = wire("02 05 30 31 52 35 36");

QAction *item(QMenu &menu, const QString &text)
{
    for (QAction *action : menu.actions()) {
        if (action->text() == text)
            return action;
    }
    qFatal("no menu item %s", qPrintable(text));
}

}  // namespace

class TestCockpit : public QObject {
    Q_OBJECT
private slots:
    void growsFromTheDesignedSize_data();
    void growsFromTheDesignedSize();
    void neverSmallerThanTheDesign();
    void protocolViewInItsOwnWindowAndBack();
    void devicesViewShowsTheDevices();
    void devicesViewSortsAddressesAndShowsWholeTimes();
    void devicesViewSavesTheRowsAsShown();
    void devicesViewKeepsItsSidewaysPlaceWhenAnAddressIsClicked();
    void devicesViewPinnedAddressCoversNothing_data();
    void devicesViewPinnedAddressCoversNothing();
    void clientListMenuShowsTheDevicesShortcut();
    void pickedDeviceIsReachedAfterPositionsShift();
    void sendFrameFollowsThePickedDevice();
    void titleShowsARunningCapture();
};

void TestCockpit::growsFromTheDesignedSize_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QRect>("grown");  // the window 400 wider and 500 taller
    // Height: the client list a fifth (100), Protocol View three fifths
    // (300), the card log the rest (100); width: both logs all of it, the
    // client list a quarter (100).
    QTest::newRow("client list") << "ListBox1" << QRect(8, 24, 137 + 100, 113 + 100);
    QTest::newRow("Protocol View") << "Memo1" << QRect(8, 168 + 100, 441 + 400, 113 + 300);
    QTest::newRow("card log") << "Memo2" << QRect(80, 288 + 400, 369 + 400, 81 + 100);
    QTest::newRow("CLEAR under Protocol View") << "Button6" << QRect(8, 285 + 400, 65, 24);
    QTest::newRow("CONNECT beside the list") << "Button1" << QRect(152 + 100, 29, 75, 25);
    QTest::newRow("SEND on the right") << "Button2" << QRect(468 + 400, 109, 75, 25);
    QTest::newRow("free text on the right") << "Edit1" << QRect(472 + 400, 152, 105, 21);
}

void TestCockpit::growsFromTheDesignedSize()
{
    QFETCH(QString, control);
    QFETCH(QRect, grown);
    ConsoleFixture console;
    QWidget *widget = console.control(qPrintable(control));
    const QRect designed = widget->geometry();
    console.form.resize(designedSize + QSize(400, 500));
    QCOMPARE(widget->geometry(), grown);
    console.form.resize(designedSize);
    QCOMPARE(widget->geometry(), designed);
}

void TestCockpit::neverSmallerThanTheDesign()
{
    ConsoleFixture console;
    QCOMPARE(console.form.minimumSize(), designedSize);
    console.form.resize(300, 200);
    QCOMPARE(console.form.size(), designedSize);
}

void TestCockpit::protocolViewInItsOwnWindowAndBack()
{
    ConsoleFixture console;
    auto *memo = console.control<LogView>("Memo1");
    DetachableView &detachable = console.form.cockpit().detachableProtocolView();
    detachable.detach();
    QVERIFY(detachable.isDetached());
    QCOMPARE(memo->window(), detachable.ownWindow());
    QVERIFY(detachable.standIn()->isVisible());
    QCOMPARE(detachable.standIn()->geometry(), QRect(8, 168, 441, 113));
    console.form.resize(designedSize + QSize(100, 100));
    QCOMPARE(detachable.standIn()->geometry(), QRect(8, 188, 541, 173));
    // Lines still come to it while it is away.
    console.form.protocolView().appendLine(QStringLiteral("while away"));
    QCOMPARE(console.protocolLines.last(), QStringLiteral("while away"));
    QCOMPARE(&memo->log(), &console.form.protocolView());

    detachable.ownWindow()->close();  // closing its window puts it back
    QVERIFY(!detachable.isDetached());
    QCOMPARE(memo->window(), &console.form);
    QCOMPARE(memo->geometry(), QRect(8, 188, 541, 173));
    QVERIFY(!detachable.standIn()->isVisible());
}

// Two devices from their own addresses; one reports twice and is answered.
void TestCockpit::devicesViewShowsTheDevices()
{
    ConsoleFixture console;
    console.setField("Edit5", QStringLiteral("1234567890"));
    const int port = console.listen();
    DeviceLink first = console.device(port, "127.0.0.2");
    DeviceLink second = console.device(port, "127.0.0.3");
    for (int i = 0; i < 2; ++i) {
        second.send(report01.toStdString(), turnEventLoop);
        QCOMPARE(receive(second, 8).size(), std::size_t(8));
    }
    DevicesView *view = console.form.cockpit().openDevices();
    QVERIFY(view->isVisible());
    QCOMPARE(console.form.cockpit().openDevices(), view);  // one at a time
    QTableView *table = view->table();
    QAbstractItemModel *shown = table->model();
    QTRY_COMPARE(shown->rowCount(), 2);

    table->sortByColumn(DeviceTableModel::Reports, Qt::DescendingOrder);
    QCOMPARE(shown->index(0, DeviceTableModel::Address).data().toString(), QStringLiteral("127.0.0.3"));
    QCOMPARE(shown->index(0, DeviceTableModel::Reports).data().toString(), QStringLiteral("2"));
    QCOMPARE(shown->index(0, DeviceTableModel::Approved).data().toString(), QStringLiteral("2"));
    QCOMPARE(shown->index(1, DeviceTableModel::Reports).data().toString(), QStringLiteral("0"));

    view->findChild<QLineEdit *>("filter")->setText(QStringLiteral("127.0.0.2"));
    QCOMPARE(shown->rowCount(), 1);
    QCOMPARE(shown->index(0, DeviceTableModel::Address).data().toString(), QStringLiteral("127.0.0.2"));
    view->findChild<QLineEdit *>("filter")->clear();

    // Both answers in the latency chart, of all devices and of the one chosen.
    auto *charts = view->findChild<DeviceCharts *>();
    const auto answersCharted = [charts] {
        double sum = 0;
        for (const LatencyBar &bar : charts->latencyChart()->bars())
            sum += double(bar.count);
        return sum;
    };
    charts->refresh();
    QCOMPARE(answersCharted(), 2.0);
    QCOMPARE(charts->latencyChart()->title(), QStringLiteral("Answer latency: all devices"));
    table->selectRow(1);  // 127.0.0.2, which reported nothing
    QCOMPARE(answersCharted(), 0.0);
    QCOMPARE(charts->latencyChart()->title(), QStringLiteral("Answer latency: 127.0.0.2"));
    QCOMPARE(charts->activityChart()->title(), QStringLiteral("Reports and answers per second: 127.0.0.2"));
    QCOMPARE(charts->activityChart()->reports().size(), std::size_t(ActivityHistory::seconds));
    QCOMPARE(charts->activityChart()->answers().size(), std::size_t(ActivityHistory::seconds));
}

// Addresses in the order of their bytes, not of their text; the time
// columns wide enough for their whole text, as the style pads a cell.
void TestCockpit::devicesViewSortsAddressesAndShowsWholeTimes()
{
    ConsoleFixture console;
    const int port = console.listen();
    DeviceLink hundred = console.device(port, "127.0.0.100");
    DeviceLink ten = console.device(port, "127.0.0.10");
    DeviceLink nine = console.device(port, "127.0.0.9");
    DevicesView *view = console.form.cockpit().openDevices();
    QTableView *table = view->table();
    QAbstractItemModel *shown = table->model();
    QTRY_COMPARE(shown->rowCount(), 3);

    const auto addresses = [shown] {
        QStringList listed;
        for (int row = 0; row < shown->rowCount(); ++row)
            listed << shown->index(row, DeviceTableModel::Address).data().toString();
        return listed;
    };
    table->sortByColumn(DeviceTableModel::Address, Qt::AscendingOrder);
    QCOMPARE(addresses(), QStringList({"127.0.0.9", "127.0.0.10", "127.0.0.100"}));
    table->sortByColumn(DeviceTableModel::Address, Qt::DescendingOrder);
    QCOMPARE(addresses(), QStringList({"127.0.0.100", "127.0.0.10", "127.0.0.9"}));

    const int padding = 2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
    hundred.send(report01.toStdString(), turnEventLoop);  // a last-seen time to show
    QTRY_VERIFY(!shown->index(0, DeviceTableModel::LastSeen).data().toString().isEmpty());
    for (const int column : {int(DeviceTableModel::Connected), int(DeviceTableModel::LastSeen)}) {
        const QString text = shown->index(0, column).data().toString();
        QVERIFY2(
            table->columnWidth(column) >= table->fontMetrics().horizontalAdvance(text) + padding,
            qPrintable(QStringLiteral("'%1' is cut in a column %2 wide").arg(text).arg(table->columnWidth(column))));
    }
}

// Save as CSV takes the rows the filter keeps, in the order shown.
void TestCockpit::devicesViewSavesTheRowsAsShown()
{
    ConsoleFixture console;
    const int port = console.listen();
    DeviceLink a = console.device(port, "127.0.0.2");
    DeviceLink b = console.device(port, "127.0.0.3");
    DeviceLink c = console.device(port, "127.0.1.4");
    DevicesView *view = console.form.cockpit().openDevices();
    QTRY_COMPARE(view->table()->model()->rowCount(), 3);
    view->table()->sortByColumn(DeviceTableModel::Address, Qt::DescendingOrder);
    view->findChild<QLineEdit *>("filter")->setText(QStringLiteral("127.0.0."));

    QStringList addresses;
    const QStringList lines = view->shownCsv().split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines.mid(1))
        addresses << line.section(u',', 1, 1);
    QCOMPARE(lines.value(0).section(u',', 0, 1), QStringLiteral("Position,Address"));
    QCOMPARE(addresses, QStringList({"127.0.0.3", "127.0.0.2"}));
}

// Scrolled to the latency columns, a click on a row's pinned address
// selects that row and leaves the table where it was: the figures beside
// the address stay those the operator scrolled to.
void TestCockpit::devicesViewKeepsItsSidewaysPlaceWhenAnAddressIsClicked()
{
    ConsoleFixture console;
    const int port = console.listen();
    DeviceLink a = console.device(port, "127.0.0.2");
    DeviceLink b = console.device(port, "127.0.0.3");
    DevicesView *view = console.form.cockpit().openDevices();
    view->resize(600, 400);
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QTableView *table = view->table();
    QTRY_COMPARE(table->model()->rowCount(), 2);
    QScrollBar *across = table->horizontalScrollBar();
    across->setValue(across->maximum());
    const int scrolled = across->value();
    QVERIFY(scrolled > 0);

    auto *pinned = view->findChild<QTableView *>(QStringLiteral("pinnedColumns"));
    QVERIFY(pinned && pinned->isVisible());
    const QRect secondAddress = pinned->visualRect(pinned->model()->index(1, DeviceTableModel::Address));
    QTest::mouseClick(pinned->viewport(), Qt::LeftButton, {}, secondAddress.center());
    QCOMPARE(table->selectionModel()->selectedRows().size(), 1);
    QCOMPARE(table->selectionModel()->selectedRows().value(0).row(), 1);
    QCOMPARE(across->value(), scrolled);
    // The keys go on from the address, which the table itself hides.
    QTest::keyClick(table, Qt::Key_Up);
    QCOMPARE(table->selectionModel()->selectedRows().value(0).row(), 0);
    QCOMPARE(across->value(), scrolled);
}

void TestCockpit::devicesViewPinnedAddressCoversNothing_data()
{
    QTest::addColumn<double>("across");  // where the table is scrolled sideways, 0 to 1
    QTest::addColumn<bool>("down");      // scrolled to the last rows
    QTest::newRow("left end, top") << 0.0 << false;
    QTest::newRow("halfway") << 0.5 << false;
    QTest::newRow("right end, bottom") << 1.0 << true;
}

// Wherever the table is scrolled, the pinned addresses stand beside its
// scrolling area, not over it: no part of a column shows beside them or
// hides under them, their heading is the table's heading's height, and
// each address is on its row's line, selected with it.
void TestCockpit::devicesViewPinnedAddressCoversNothing()
{
    QFETCH(double, across);
    QFETCH(bool, down);
    ConsoleFixture console;
    const int port = console.listen();
    std::vector<DeviceLink> links;
    for (int device = 2; device < 10; ++device)
        links.push_back(console.device(port, "127.0.0." + std::to_string(device)));
    DevicesView *view = console.form.cockpit().openDevices();
    view->resize(600, 330);  // a few rows in sight, most columns not
    QVERIFY(QTest::qWaitForWindowExposed(view));
    QTableView *table = view->table();
    QTRY_COMPARE(table->model()->rowCount(), 8);
    auto *pinned = view->findChild<QTableView *>(QStringLiteral("pinnedColumns"));
    QVERIFY(pinned && pinned->isVisible());
    QScrollBar *vertical = table->verticalScrollBar();
    QVERIFY(vertical->maximum() > 0);
    if (down)
        vertical->setValue(vertical->maximum());
    table->selectRow(table->rowAt(table->viewport()->height() / 2));
    QScrollBar *sideways = table->horizontalScrollBar();
    QVERIFY(sideways->maximum() > 0);
    sideways->setValue(int(std::lround(sideways->maximum() * across)));
    QCoreApplication::processEvents();
    QCOMPARE(sideways->value() == sideways->maximum(), across == 1.0);

    const auto inView = [view](QWidget *widget) { return QRect(widget->mapTo(view, QPoint()), widget->size()); };
    const QRect area = inView(table->viewport());
    const QRect pinnedArea = inView(pinned->viewport());
    QCOMPARE(pinnedArea.right() + 1, area.left());
    QCOMPARE(pinnedArea.top(), area.top());
    QCOMPARE(pinnedArea.height(), area.height());
    QCOMPARE(pinnedArea.width(), pinned->columnWidth(DeviceTableModel::Address));
    QCOMPARE(inView(pinned->horizontalHeader()).top(), inView(table->horizontalHeader()).top());
    QCOMPARE(pinned->horizontalHeader()->height(), table->horizontalHeader()->height());
    for (int column = 0; column < table->model()->columnCount(); ++column) {
        const bool shownInTable = !table->isColumnHidden(column) && table->columnWidth(column) > 0;
        QCOMPARE(shownInTable, column != DeviceTableModel::Address);
    }
    if (table->horizontalScrollMode() == QAbstractItemView::ScrollPerItem)
        QCOMPARE(table->columnViewportPosition(table->columnAt(0)), 0);  // a whole column beside them

    for (int row = table->rowAt(0); row >= 0 && table->rowViewportPosition(row) < area.height(); ++row) {
        QCOMPARE(pinned->rowViewportPosition(row), table->rowViewportPosition(row));
        QCOMPARE(pinned->rowHeight(row), table->rowHeight(row));
        const QModelIndex address = pinned->model()->index(row, DeviceTableModel::Address);
        QCOMPARE(pinned->selectionModel()->isSelected(address), table->selectionModel()->isRowSelected(row, {}));
        if (row + 1 >= table->model()->rowCount())
            break;
    }
}

// The client list's menu names Ctrl+D beside Devices..., as the logs' and
// the menu bar's do.
void TestCockpit::clientListMenuShowsTheDevicesShortcut()
{
    ConsoleFixture console;
    const int port = console.listen();
    DeviceLink device = console.device(port, "127.0.0.2");
    console.refresh();
    auto *list = console.control<QListWidget>("ListBox1");
    QCOMPARE(list->count(), 1);
    QStringList items;
    useContextMenu(
        list->viewport(), {},
        [&items](QAction *action) { items << action->text() + u'\t' + action->shortcut().toString(); },
        list->visualItemRect(list->item(0)).center());
    QVERIFY2(items.contains(QStringLiteral("Devices...\tCtrl+D")), qPrintable(items.join(u'|')));
}

// Picked at position 1; the device before it leaves; Poll reaches it at
// position 0. Once it has left too, Poll fails naming it.
void TestCockpit::pickedDeviceIsReachedAfterPositionsShift()
{
    TwoDevices setup;
    ConsoleFixture &console = setup.console;
    DeviceLink &second = setup.second;
    const std::optional<PickedDevice> picked = pickDevice(*console.form.ServerSocket1, 1);
    QVERIFY(picked);
    QCOMPARE(picked->address, QStringLiteral("127.0.0.3"));
    QMenu menu;
    DeviceCommands commands(console.form, *console.control<LogView>("Memo1"),
                            *console.form.findChild<SendFrameOpener *>(), nullptr);
    commands.addItems(&menu, picked->address,
                      [picked]() -> std::optional<PickedDevice> { return picked->connection ? picked : std::nullopt; });

    setup.firstLeaves();
    item(menu, QStringLiteral("Poll"))->trigger();
    QVERIFY2(console.failures.isEmpty(), qPrintable(console.failures.join('|')));
    QCOMPARE(QByteArray::fromStdString(receive(second, 7)), poll01);
    QCOMPARE(console.field("Edit2")->text(), QStringLiteral("0"));

    setup.secondLeaves();
    item(menu, QStringLiteral("Poll"))->trigger();
    QCOMPARE(console.failures, QStringList{QStringLiteral("The device at 127.0.0.3 has left: nothing was sent to it")});
}

void TestCockpit::sendFrameFollowsThePickedDevice()
{
    TwoDevices setup;
    ConsoleFixture &console = setup.console;
    DeviceLink &second = setup.second;
    auto *opener = console.form.findChild<SendFrameOpener *>();
    SendFrameDialog *dialog = opener->open(pickDevice(*console.form.ServerSocket1, 1));
    QCOMPARE(dialog->findChild<QLabel *>("address")->text(), QStringLiteral("127.0.0.3"));
    dialog->findChild<QLineEdit *>("hex")->setText(QStringLiteral("02 05 30 31 52 35 36"));

    setup.firstLeaves();
    QCOMPARE(dialog->findChild<QSpinBox *>("position")->value(), 0);
    dialog->findChild<QPushButton *>("send")->click();
    QVERIFY2(console.failures.isEmpty(), qPrintable(console.failures.join('|')));
    QCOMPARE(QByteArray::fromStdString(receive(second, 7)), poll01);

    setup.secondLeaves();
    QCOMPARE(dialog->findChild<QLabel *>("address")->text(), QStringLiteral("127.0.0.3 (has left)"));
    dialog->findChild<QPushButton *>("send")->click();
    QCOMPARE(console.failures, QStringList{QStringLiteral("The device at 127.0.0.3 has left: nothing was sent to it")});
}

void TestCockpit::titleShowsARunningCapture()
{
    ConsoleFixture console;
    const QString title = console.form.windowTitle();
    QTemporaryDir folder;
    QString error;
    QVERIFY2(console.form.session().startCapture(folder.filePath(QStringLiteral("site.pcap")), &error),
             qPrintable(error));
    QCOMPARE(console.form.windowTitle(), title + QStringLiteral("[capturing to site.pcap]"));
    console.form.session().stopCapture();
    QCOMPARE(console.form.windowTitle(), title);
}

QTEST_MAIN(TestCockpit)
#include "test_cockpit.moc"

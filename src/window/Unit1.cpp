// SPDX-License-Identifier: GPL-3.0-or-later
#include "Unit1.h"

#include "ui_Unit1.h"

#include "capture_menu.h"
#include "cockpit.h"
#include "console_language.h"
#include "event_dispatch.h"
#include "host_address.h"
#include "language_menu.h"
#include "log_file_menu.h"
#include "reply_faults_dialog.h"
#include "send_frame_dialog.h"
#include "typing_length_limit.h"
#include "window_menus.h"

#include <QApplication>
#include <QFont>
#include <QMenu>
#include <QTimer>

#include <array>
#include <utility>

namespace {

constexpr QPoint designedScreenPosition(194, 106);  // setupUi keeps only the size

// The window names the fonts it was designed with; these stand in where
// they are not installed.
void installFontSubstitutes()
{
#ifdef _WIN32
    // MS Sans Serif's outline twin, or under Wine the system's metric
    // stand-in; GulimChe by its English name too, else Windows' own Korean
    // font (Malgun Gothic), or under Wine the system's Nanum fonts.
    QFont::insertSubstitutions(
        QStringLiteral("MS Sans Serif"),
        {QStringLiteral("Microsoft Sans Serif"), QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("굴림체"),
                               {QStringLiteral("GulimChe"), QStringLiteral("Gulim"), QStringLiteral("Malgun Gothic"),
                                QStringLiteral("NanumGothicCoding"), QStringLiteral("NanumGothic")});
#else
    QFont::insertSubstitutions(QStringLiteral("MS Sans Serif"),
                               {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")});
    QFont::insertSubstitutions(QStringLiteral("굴림체"),
                               {QStringLiteral("NanumGothicCoding"), QStringLiteral("NanumGothic")});
#endif
}

}  // namespace

TForm1::TForm1(QWidget *parent) : TForm1(SendPacing::Global, parent) {}

TForm1::TForm1(SendPacing pacing, QWidget *parent) : TForm1(sessionOptionsPaced(pacing), parent) {}

TForm1::TForm1(const SessionOptions &options, QWidget *parent)
    : QWidget(parent),
      m_session(new ConsoleSession(options, this)),
      ServerSocket1(m_session->ServerSocket1),
      Timer1(m_session->Timer1),
      ui(new Ui::TForm1)
{
    installFontSubstitutes();
    ui->setupUi(this);
    checkFieldsAgainstSession();
    ui->Memo1->setLog(m_session->protocolView());
    ui->Memo2->setLog(m_session->cardLog());
    m_menus = new WindowMenus(this);
    buildMenus();
    adaptFieldsToThisPlatform();
    bindFields();
    wireEvents();
}

// The session goes first, while the views of its logs are still there.
TForm1::~TForm1()
{
    delete m_session;
}

QLineEdit *TForm1::fieldEdit(OperatorField field) const
{
    switch (field) {
    case OperatorField::Port: return ui->Edit3;
    case OperatorField::Index: return ui->Edit2;
    case OperatorField::DeviceId: return ui->Edit4;
    case OperatorField::ApprovedCard: return ui->Edit5;
    case OperatorField::FreeText: return ui->Edit1;
    case OperatorField::CardNumber: return ui->Edit6;
    }
    return nullptr;
}

// The .ui and the session describe the same fields; a .ui edited on its own
// would make the window and the headless console disagree.
void TForm1::checkFieldsAgainstSession() const
{
    for (const OperatorField field : OperatorFields::all) {
        const QLineEdit *edit = fieldEdit(field);
        const int limit = OperatorFields::typingLimit(field);
        if (limit > 0 && edit->maxLength() != limit)
            qFatal("Unit1.ui: %s allows %d characters, the console's fields %d", qPrintable(edit->objectName()),
                   edit->maxLength(), limit);
        if (edit->text() != m_session->field(field))
            qFatal("Unit1.ui: %s starts as '%s', the console's field as '%s'", qPrintable(edit->objectName()),
                   qPrintable(edit->text()), qPrintable(m_session->field(field)));
    }
    if (ui->CheckBox1->isChecked() != m_session->automaticApproval())
        qFatal("Unit1.ui: CheckBox1 does not start as the console's automatic approval");
}

void TForm1::adaptFieldsToThisPlatform()
{
    // The design's dialog frame, with a button to enlarge it: it starts at
    // the designed size and never gets smaller (Cockpit).
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint
                   | Qt::WindowMaximizeButtonHint);
    move(designedScreenPosition);
    ui->ListBox1->setUniformItemSizes(true);  // every entry is one line of text
    for (QLineEdit *field : {ui->Edit2, ui->Edit4, ui->Edit5, ui->Edit6})
        TypingLengthLimit::apply(field);
    fitCaptionFonts();
    sizeCaptions();
    ui->Button1->setFocus();
}

// Both ways: what the operator types is the session's at once, and what a
// handler writes shows in the field.
void TForm1::bindFields()
{
    for (const OperatorField field : OperatorFields::all) {
        connect(fieldEdit(field), &QLineEdit::textChanged, this, [this, field](const QString &text) {
            m_session->setField(field, text);
            if (!m_consoleWriting)
                emit fieldTyped(field, text);
        });
    }
    connect(ui->CheckBox1, &QCheckBox::toggled, this, [this](bool on) { m_session->setAutomaticApproval(on); });
    m_showWrittenTimer.setSingleShot(true);
    connect(&m_showWrittenTimer, &QTimer::timeout, this, &TForm1::showWrittenFields);
    connect(&m_session->events(), &SessionEvents::fieldWritten, this,
            [this](const SessionEvent::FieldWritten &written) { showWrittenLater(written.field); });
    connect(&m_session->events(), &SessionEvents::clientListRefreshed, this,
            [this](const SessionEvent::ClientListRefreshed &refreshed) { showClientList(refreshed.changedPositions); });
}

// Each part puts its items in the logs' context menus and in the window's
// menus; the window's name each log by its caption.
void TForm1::buildMenus()
{
    using Menu = WindowMenus::Menu;
    auto *protocolFiles = new LogFileMenu(*ui->Memo1, this);
    auto *capture = new CaptureMenu(*ui->Memo1, *m_session, this);
    auto *cardFiles = new LogFileMenu(*ui->Memo2, this);
    m_cockpit = new Cockpit(*this, *ui, *m_session);
    const auto replyFaults = ReplyFaultsDialog::addMenuItem(*ui->Memo1, *m_session, this);
    new LanguageMenu(*ui->Memo1, this);
    new LanguageMenu(*ui->Memo2, this);

    const std::array logs{std::pair{ui->Memo1, protocolFiles}, std::pair{ui->Memo2, cardFiles}};
    const auto caption = [this](const LogView *log) { return (log == ui->Memo1 ? ui->Label2 : ui->Label10)->text(); };
    m_menus->add(Menu::File, [logs, caption](QMenu *menu) {
        for (const auto &[log, files] : logs)
            files->addItems(menu->addMenu(caption(log)));
    });
    m_menus->add(Menu::File, [capture](QMenu *menu) { capture->addItem(menu); });
    m_menus->add(Menu::File, [this](QMenu *menu) { menu->addAction(tr("E&xit"), window(), &QWidget::close); });
    m_menus->add(Menu::Edit, [this](QMenu *menu) { currentLog()->addEditActions(menu); });
    m_menus->add(Menu::View, [logs, caption](QMenu *menu) {
        for (const auto &[log, files] : logs)
            log->addViewActions(menu->addMenu(caption(log)));
    });
    m_cockpit->addMenus(*m_menus, *ui->Memo1);
    m_menus->add(Menu::Devices, [this, replyFaults](QMenu *menu) {
        m_cockpit->sendFrameOpener().addItem(menu);
        replyFaults(menu);
    });
    m_menus->add(Menu::Language, &LanguageMenu::addChoices);
    connect(qApp, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) {
        if (auto *log = qobject_cast<LogView *>(now))
            m_lastLog = log;
    });
}

LogView *TForm1::currentLog() const
{
    return m_lastLog ? m_lastLog.data() : ui->Memo1;
}

void TForm1::wireEvents()
{
    const auto handler = [this](void (TForm1::*method)()) {
        return [this, method] { dispatchEvent([this, method] { (this->*method)(); }); };
    };
    connect(ui->Button1, &QPushButton::clicked, this, handler(&TForm1::Button1Click));
    connect(ui->Button4, &QPushButton::clicked, this, handler(&TForm1::Button4Click));
    connect(ui->Button6, &QPushButton::clicked, this, handler(&TForm1::Button6Click));
    connect(ui->Button3, &QPushButton::clicked, this, handler(&TForm1::Button3Click));
    connect(ui->Button5, &QPushButton::clicked, this, handler(&TForm1::Button5Click));
    connect(ui->Button7, &QPushButton::clicked, this, handler(&TForm1::Button7Click));
    connect(ui->Button10, &QPushButton::clicked, this, handler(&TForm1::Button10Click));
    connect(ui->Button11, &QPushButton::clicked, this, handler(&TForm1::Button11Click));
    connect(ui->Button2, &QPushButton::clicked, this, handler(&TForm1::Button2Click));
    connect(ui->ListBox1, &QListWidget::itemClicked, this, handler(&TForm1::ListBox1Click));
}

// Captions size themselves to their text, whatever font stands in and in
// whatever language.
// The design's Korean captions are in GulimChe; translated, they are in
// the window's own family, as every other caption is, with their size and
// weight. So is everything the program shows around the designed area
// then (the menu bar, the docked views, the dialogs), in the system's size.
void TForm1::fitCaptionFonts()
{
    const bool translated = installedLanguage() != QLatin1String("ko");
    for (QWidget *caption : std::initializer_list<QWidget *>{ui->Label7, ui->Label8, ui->CheckBox1}) {
        if (!m_designedCaptionFonts.contains(caption))
            m_designedCaptionFonts.insert(caption, caption->font());
        QFont font = m_designedCaptionFonts.value(caption);
        if (translated)
            font.setFamily(this->font().family());
        caption->setFont(font);
    }
    static const QFont systemFont = QApplication::font();
    QFont around = systemFont;
    if (translated)
        around.setFamily(this->font().family());
    if (QApplication::font() != around)
        QApplication::setFont(around);
}

void TForm1::sizeCaptions()
{
    for (QLabel *caption : {ui->Label1, ui->Label2, ui->Label3, ui->Label4, ui->Label5, ui->Label6, ui->Label7,
                            ui->Label8, ui->Label9, ui->Label10})
        caption->adjustSize();
}

void TForm1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::LanguageChange)
        return;
    ui->retranslateUi(this);
    fitCaptionFonts();
    sizeCaptions();
    emit retranslated();
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_activated) {
        m_activated = true;
        dispatchEvent([this] { FormActivate(); });
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    emit closed();
}

void TForm1::setOperatorField(OperatorField field, const QString &text)
{
    const bool writing = std::exchange(m_consoleWriting, true);
    TypingLengthLimit::writeText(fieldEdit(field), text);
    m_consoleWriting = writing;
}

// Ten thousand devices reporting write the card number, INDEX and Device ID
// fifty thousand times a second; a control lays its text out anew on every
// write and is painted again, and the operator sees the last one anyway. So
// the controls show what the session holds on the next turn, after the
// answers went, and a stream of writes no more often than a screen can show
// (60 a second, as the logs): the same text, a turn or a refresh later.
// What the operator typed meanwhile is the session's already, and is left
// as it is.
void TForm1::showWrittenLater(OperatorField field)
{
    m_fieldsWritten |= 1u << unsigned(field);
    if (std::exchange(m_showingWrittenSoon, true))
        return;
    const qint64 sinceShownMs = m_sinceWrittenShown.isValid() ? m_sinceWrittenShown.elapsed() : writtenFieldsIntervalMs;
    if (sinceShownMs >= writtenFieldsIntervalMs)
        QMetaObject::invokeMethod(
            this, [this] { showWrittenFields(); }, Qt::QueuedConnection);
    else
        m_showWrittenTimer.start(int(writtenFieldsIntervalMs - sinceShownMs));
}

void TForm1::showWrittenFields()
{
    if (!std::exchange(m_showingWrittenSoon, false))
        return;  // shown already, by the timer or the turn that came first
    m_showWrittenTimer.stop();
    m_sinceWrittenShown.start();
    const unsigned written = std::exchange(m_fieldsWritten, 0u);
    for (const OperatorField field : OperatorFields::all) {
        if ((written & (1u << unsigned(field))) == 0)
            continue;
        const QString text = m_session->field(field);
        if (fieldEdit(field)->text() != text)
            setOperatorField(field, text);
    }
}

void TForm1::setAutomaticApproval(bool on)
{
    ui->CheckBox1->setChecked(on);
}

// Shows what clearing and refilling the list would show (every entry, no
// highlight, scrolled to the top), touching only the entries that changed.
void TForm1::showClientList(const QList<int> &changedPositions)
{
    const QStringList &entries = m_session->clientListEntries();
    ui->Label9->setText(QString::number(entries.size()));
    ui->Label9->adjustSize();
    QListWidget *list = ui->ListBox1;
    for (const int position : changedPositions) {
        if (position < list->count())
            list->item(position)->setText(entries[position]);
        else
            list->addItem(entries[position]);
    }
    while (list->count() > entries.size())
        delete list->takeItem(list->count() - 1);
    list->clearSelection();
    list->setCurrentRow(-1);
    list->scrollToTop();
}

void TForm1::ListBox1Click()
{
    // Highlighting is the list's own; the INDEX field is left alone.
}

void TForm1::FormActivate()
{
    btnGetIpClick();
}

// --- Own address ---------------------------------------------------------

void TForm1::btnGetIpClick()
{
    QString hostName, address, errorText;
    if (GetIPFromHost(hostName, address, errorText))
        ui->Panel1->setText(QStringLiteral("PC IP=") + address);
}

bool TForm1::GetIPFromHost(QString &hostName, QString &address, QString &errorText)
{
    address.clear();
    const OwnHostLookup lookup = lookUpOwnHost();
    if (!lookup.hostNameRead) {
        errorText = lookup.errorText;
        return false;
    }
    hostName = lookup.hostName;
    const std::optional<IPv4Address> shown = chooseShownAddress(lookup.addresses, interfaceAddresses());
    if (!shown) {
        errorText = lookup.errorText;
        return false;
    }
    address = dottedDecimal(*shown);
    return true;
}

#include "accounts/cridi.h"

#include "records/creditrowturn.h"

#include "accounts/creditpayment.h"
#include "accounts/creditrules.h"
#include "accounts/paymentnotices.h"
#include "documents/creditslip.h"
#include "records/clock.h"
#include "records/creditrowturn.h"
#include "records/numberformat.h"
#include "records/numbers.h"
#include "records/numiro.h"
#include "records/salerecord.h"
#include "records/takeback.h"
#include "settings/outsidesettings.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/dialogplacement.h"
#include "widgets/elidedlabel.h"
#include "widgets/icons.h"
#include "widgets/listtable.h"
#include "widgets/readablecolour.h"
#include "widgets/suggestionfield.h"
#include "widgets/theme.h"
#include "widgets/themecolour.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMenu>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShowEvent>
#include <QStackedWidget>
#include <QStringList>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcCredit, "shop.accounts.credit")

namespace shop {

using namespace Qt::StringLiterals;

namespace {

const QColor kGreen{0x4c, 0xaf, 0x50};
const QColor kRed{0xf4, 0x43, 0x36};
const QColor kOrange{0xff, 0x98, 0x00};

// A real cell: the text read as a real and written with at least one decimal; a text that
// does not read shows as stored.
QString realCell(const ServerRow& row, const QString& key)
{
    const Result<double> value = parseReal(row.value(key));
    return value ? formatReal(*value) : row.value(key);
}

// The columns of both tables, declared once: the all-rows table shows every one but the
// last, the client table every one but the first.
QList<ListColumn> creditColumns(const Language& language, bool client)
{
    const auto t = [&language](const QString& french, const QString& arabic) {
        return language.pick(french, arabic);
    };
    const auto text = [](const QString& key) {
        return [key](const ServerRow& row, int) { return row.value(key); };
    };
    const auto real = [](const QString& key) {
        return [key](const ServerRow& row, int) { return realCell(row, key); };
    };
    QList<ListColumn> columns{
        // The client and the product are read first: their usual length whole; the figures
        // and the dates as wide as their widest value. A row its line's return closed says
        // so: paid, given back, owing nothing.
        {t(u"le nom "_s, u" الإسم واللقب"_s), text(u"nom"_s), 2, {}, false, false, false, true},
        {t(u"Produit:"_s, u"منتج"_s),
         [language](const ServerRow& row, int) {
             const auto [french, arabic] = sale::creditProduct(row);
             return language.pick(french, arabic);
         },
         2,
         {},
         false,
         false,
         false,
         true},
        {t(u"QT:"_s, u"الكمية"_s), text(u"qt"_s), 1, {}, true},
        {t(u"Prix:"_s, u"السعر"_s),
         [](const ServerRow& row, int) {
             ServerRow shown = row;
             shown.insert(u"prixt"_s, sale::creditPrice(row));
             return realCell(shown, u"prixt"_s);
         },
         1,
         {},
         true},
        {t(u"Versement"_s, u"الدفع"_s), real(u"cridii"_s), 1, {}, true},
        {t(u"Crèdit:"_s, u"الديون"_s),
         [](const ServerRow& row, int) {
             const Result<QString> owed = credit::owedText(row);
             return owed ? *owed : QString();
         },
         1, [](const ServerRow& row) { return credit::shownSettled(row) ? kGreen : kRed; }, true},
        {t(u"D/péimont:"_s, u"تاريخ.دفع"_s),
         [](const ServerRow& row, int) {
             return row.contains(u"datecridi") ? row.value(u"datecridi") : u"null"_s;
         },
         1,
         {},
         true},
        {t(u"D/Crèdit:"_s, u"تاريخ الديون"_s), text(u"date"_s), 1, {}, true},
        {t(u"D/Crèdit:"_s, u"الإعدادات"_s), [](const ServerRow&, int) { return u"⋮"_s; }},
    };
    if (client)
        columns.removeFirst();
    else
        columns.removeLast();
    return columns;
}

constexpr int kMenuColumn = 7;

// The index of the row with that id, or -1: rows are found again when an answer comes, as
// the list may have changed meanwhile.
int positionOf(const QList<ServerRow>& rows, const QString& id)
{
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).value(u"id") == id)
            return i;
    }
    return -1;
}

} // namespace

cridi::cridi(QWidget* parent)
    : QWidget(parent), m_language(Language::read(PreferenceStore::instance()))
{
    setObjectName(u"cridi"_s);
    setLayoutDirection(m_language.direction());
    const PreferenceStore& prefs = PreferenceStore::instance();
    m_theme = ThemeColour::read(prefs).colour();
    m_boutique = prefs.text(QString::fromLatin1(keys::boutique)).value_or(QString());

    auto* card = new QFrame;
    card->setObjectName(u"card"_s);
    card->setStyleSheet(u"QFrame#card { border-radius: 20px; background: palette(base); }"_s);
    auto* outer = new QVBoxLayout(this);
    outer->addWidget(card);
    auto* layout = new QVBoxLayout(card);

    auto* top = new QHBoxLayout;
    auto* avatar = new QLabel(icons::glyph(u"person"_s));
    avatar->setFont(icons::font(24));
    avatar->setAlignment(Qt::AlignCenter);
    avatar->setFixedSize(40, 40);
    avatar->setStyleSheet(u"background: #ff5722; color: white; border-radius: 20px;"_s);
    top->addWidget(avatar);
    auto* nameTitle = new QLabel(t(u"le nom et prenom: "_s, u"   الإسم اللقب:"_s));
    // A long name is cut where the row's room ends: it never widens the page past the screen.
    // A seller reads a name's start: its first letters (a usual name's) keep their room.
    auto* name = new ElidedLabel;
    name->setKeptLetters(kUsualNameLength);
    m_name = name;
    m_name->setObjectName(u"clientName"_s);
    for (QLabel* label : {nameTitle, m_name}) {
        QFont font = label->font();
        font.setPixelSize(20);
        label->setFont(font);
        top->addWidget(label);
    }
    top->addStretch(1);

    m_search = new SuggestionField;
    m_search->setObjectName(u"clientSearch"_s);
    m_search->setPlaceholderText(t(u"le nom et prenom"_s, u"الإسم اللقب"_s));
    m_search->addAction(icons::icon(u"search"_s), QLineEdit::LeadingPosition);
    // Room for its placeholder and a name being typed; beside the menu on a 1280 screen the
    // client's name keeps its usual letters beside it.
    m_search->setMinimumWidth(150);
    m_search->setSource([](const QString& text, QObject* context, SuggestionField::Answer answer) {
        numiro::userDatasa::getuser(text, context,
                                    [answer](const numiro::userDatasa::Answer& found) {
                                        QList<Suggestion> rows;
                                        if (found) {
                                            for (const numiro::users& client : *found)
                                                rows.append({u"nom:"_s + client.nom + u"   "_s,
                                                             client.telephone, client.telephone});
                                        }
                                        answer(rows);
                                    });
    });
    connect(m_search, &SuggestionField::picked, this,
            [this](const QVariant& value) { chooseClient(value.toString()); });
    top->addWidget(m_search, 1);

    const auto printButton = [this](const QString& text, const char* objectName) {
        // The theme colour, opaque, with white text and icon, or black ones on a light pick.
        // A border of its own lets the style sheet draw the button's ground.
        const QColor fill(m_theme.red(), m_theme.green(), m_theme.blue());
        const QColor ink = keptOrInk(Qt::white, fill, 4.5);
        auto* button = new QPushButton(icons::icon(u"print"_s, ink), text);
        button->setObjectName(QString::fromLatin1(objectName));
        button->setStyleSheet(
            u"QPushButton { color: %1; font-size: 17px; background: %2;"
            " border: none; border-radius: 4px; padding: 6px; }"_s.arg(ink.name(), fill.name()));
        return button;
    };
    auto* print = printButton(t(u" Imprimer"_s, u"طباعة"_s), "print");
    connect(print, &QPushButton::clicked, this, &cridi::printClient);
    top->addWidget(print);
    auto* printEvery = printButton(t(u" imprimer tout"_s, u"طباعة الكل"_s), "printAll");
    connect(printEvery, &QPushButton::clicked, this, &cridi::printAll);
    top->addWidget(printEvery);
    layout->addLayout(top);

    m_message = new QLabel;
    m_message->setObjectName(u"message"_s);
    // A long message takes more lines, never more width: the screen stays inside the window.
    m_message->setWordWrap(true);
    followReadableText(m_message, QColor(0xc62828));
    m_message->hide();
    layout->addWidget(m_message);

    // The heading row takes the theme colour at a fixed alpha byte of 76, whatever the
    // opacity preference says. It shows over the heading's light face in both themes, so its
    // texts take the ink of that light mix, not the night theme's light text.
    const QColor heading(m_theme.red(), m_theme.green(), m_theme.blue(), 76);
    const QString tableStyle =
        u"QTableView { font-size: 15px; font-weight: 500; }"
        " QHeaderView::section { font-size: 18px; background: rgba(%1,%2,%3,76); color: %4;"
        " padding: 0 5px; }"_s.arg(m_theme.red())
            .arg(m_theme.green())
            .arg(m_theme.blue())
            .arg(contrastRatio(Qt::black, shownOver(heading, Qt::white)) >=
                         contrastRatio(Qt::white, shownOver(heading, Qt::white))
                     ? u"black"_s
                     : u"white"_s);
    m_allModel = new ListModel(creditColumns(m_language, false), false, this);
    m_clientModel = new ListModel(creditColumns(m_language, true), false, this);
    m_allTable = new ListTable(m_allModel);
    m_allTable->setObjectName(u"allRows"_s);
    m_clientTable = new ListTable(m_clientModel);
    m_clientTable->setObjectName(u"clientRows"_s);
    for (ListTable* table : {m_allTable, m_clientTable}) {
        table->setStyleSheet(tableStyle);
        table->setMinimumWidth(500);
        // Selecting a row does nothing, and must not hide the owed cell's colour.
        table->setSelectionMode(QAbstractItemView::NoSelection);
    }
    connect(m_clientTable, &ListTable::rowTapped, this, [this](int position, int column) {
        if (column != kMenuColumn)
            return;
        QMenu menu(this);
        const QAction* pay = menu.addAction(icons::icon(u"money"_s, kGreen),
                                            t(u"Peimont de Crèdit:"_s, u"تسديد الديون"_s));
        const QAction* change = menu.addAction(icons::icon(u"change_circle"_s, kOrange),
                                               t(u"chegement de Crèdit:"_s, u"تغير الديون"_s));
        const QAction* remove =
            menu.addAction(icons::icon(u"delete"_s, kRed), t(u"Suprimer:"_s, u"حذف الديون"_s));
        const QAction* chosen = menu.exec(QCursor::pos());
        if (chosen == pay)
            openPayment(position);
        else if (chosen == change)
            openPaidTotal(position);
        else if (chosen == remove)
            deleteRow(position);
    });
    m_area = new QStackedWidget;
    m_area->addWidget(m_allTable);
    m_area->addWidget(m_clientTable);
    layout->addWidget(m_area, 1);

    auto* totals = new QHBoxLayout;
    const char* names[] = {"allOutstanding", "allPaid", "clientOutstanding", "clientPaid"};
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    for (int i = 0; i < 4; ++i) {
        m_totals[i] = new QLabel;
        m_totals[i]->setObjectName(QString::fromLatin1(names[i]));
        // Red and green on the card, darker on the light card as far as it takes to read.
        QLabel* total = m_totals[i];
        // The figures at 2 % of the screen's width.
        const int pixels = qRound(screen()->size().width() * 0.02);
        followReadable(total, i < 2 ? kRed : kGreen, QPalette::Base,
                       [total, pixels](const QColor& shown) {
                           total->setStyleSheet(
                               u"color: %1; font-size: %2px;"_s.arg(shown.name()).arg(pixels));
                       });
        // A total longer than its half of the card takes a second line: its figure stays
        // whole and the page never grows past the screen.
        total->setWordWrap(true);
        (i < 2 ? left : right)->addWidget(m_totals[i]);
    }
    // The two columns share the card's width: each total has half of it and reads on one
    // line (a wrapped label left to its own size wraps at a few words).
    totals->addLayout(left, 1);
    totals->addLayout(right, 1);
    m_totalsRow = totals;
    layout->addLayout(totals);
    redrawTotals();

    // Unset keys stay null: the slip prints them as "null".
    const auto read = [&prefs](const char* key) {
        return prefs.text(QString::fromLatin1(key)).value_or(QString());
    };
    m_shop = {read(keys::telephone), read(keys::facebook), read(keys::logo), read(keys::user)};
    gedata();
    gedataaa();
}

cridi::~cridi() = default;

const QList<ServerRow>& cridi::clientRows() const
{
    return m_clientModel->rows();
}

ListTable* cridi::shownTable() const
{
    return static_cast<ListTable*>(m_area->currentWidget());
}

void cridi::gedata()
{
    LocalServer::read(QString::fromLatin1(credit::kRead), this, [this](const ReadResult& answer) {
        if (!answer.ok()) {
            qCWarning(lcCredit).noquote() << "crid1.php not loaded:" << answer.error;
            return;
        }
        test = answer.rows;
        m_allModel->setRows(test);
        if (!m_testIn) {
            // A payment cut short (by the end of the program, say) is told as soon as its
            // row is listed.
            // So is one that did not read back, and one whose row went another way.
            const QStringList told =
                QStringList{
                    credit::unreadPaymentsNotice(CreditPayment::unreadable(), test, m_language),
                    credit::orphanedPaymentsNotice(CreditPayment::letGoDeletedRows(test),
                                                   m_language),
                    credit::otherDatabasePaymentsNotice(CreditPayment::ofOtherDatabases(),
                                                        m_language),
                    keptPayments(test)}
                    .filter(QRegularExpression(u"."_s));
            CreditPayment::toldUnreadable();
            if (!told.isEmpty())
                say(told.join(u'\n'));
        }
        m_testIn = true;
        if (listsLoaded())
            emit listsRead();
    });
}

void cridi::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // The first showing follows the loads the constructor started; a window restored from
    // the task bar is no new showing.
    if (event->spontaneous() || !m_testIn || !m_testttIn)
        return;
    m_testIn = false;
    gedata();
    gedataaa();
}

void cridi::gedataaa(std::function<void()> then)
{
    LocalServer::read(
        QString::fromLatin1(credit::kRead), this,
        [this, then = std::move(then)](const ReadResult& answer) {
            if (!answer.ok()) {
                qCWarning(lcCredit).noquote() << "crid1.php not loaded:" << answer.error;
                if (then)
                    say(t(u"Les crédits n'ont pas pu être lus."_s, u"تعذرت قراءة الديون."_s));
                return;
            }
            testtt = answer.rows;
            const credit::AllTotals sums = credit::somme(testtt);
            if (!sums.error.isEmpty())
                qCWarning(lcCredit).noquote() << sums.error;
            m_allOutstanding = sums.outstanding;
            m_allPaid = sums.paid;
            redrawTotals();
            m_testttIn = true;
            if (listsLoaded())
                emit listsRead();
            if (then)
                then();
        });
}

void cridi::redrawTotals()
{
    // Each column's share of the card follows what its longer total needs on one line: where
    // both fit, both read on one line.
    const auto shareOf = [this](int first) {
        int most = 1;
        for (int i = first; i < first + 2; ++i)
            most =
                std::max(most, m_totals[i]->fontMetrics().horizontalAdvance(m_totals[i]->text()));
        return most;
    };
    const QString da = t(u"DA"_s, u"دج"_s);
    m_totals[0]->setText(t(u"crèdit actuellement:"_s, u"االديون  حاليا "_s) +
                         formatWhole(m_allOutstanding) + da);
    m_totals[1]->setText(t(u"versement actuellement:"_s, u"الدفع حاليا"_s) +
                         formatWhole(m_allPaid) + da);
    m_totals[2]->setText(t(u"crèdit de client :"_s, u"ديون الزبون "_s) +
                         formatReal(m_clientOutstanding) + da);
    m_totals[3]->setText(t(u"versement de client :"_s, u" أقساط الزبون "_s) +
                         formatReal(m_clientPaid) + da);
    if (m_totalsRow) {
        m_totalsRow->setStretch(0, shareOf(0));
        m_totalsRow->setStretch(1, shareOf(2));
    }
}

void cridi::say(const QString& text)
{
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

void cridi::chooseClient(const QString& telephone)
{
    // The list loaded last serves this choice; the reload serves the next one.
    const QList<ServerRow> loaded = test;
    gedata();
    const credit::ClientChoice choice = credit::chooseClient(loaded, telephone);
    if (!choice.error.isEmpty()) {
        qCWarning(lcCredit).noquote() << choice.error;
        say(t(u"Valeur illisible: "_s, u"قيمة غير مقروءة: "_s) + choice.error);
    } else {
        say(QStringList{credit::unreadPaymentsNotice(CreditPayment::unreadable(), choice.rows,
                                                     m_language, true),
                        keptPayments(choice.rows)}
                .filter(QRegularExpression(u"."_s))
                .join(u'\n'));
    }
    m_clientOutstanding = choice.outstanding;
    m_clientPaid = choice.paid;
    if (choice.name) {
        m_name->setText(*choice.name);
        m_name->setToolTip(*choice.name);
    }
    m_clientModel->setRows(choice.rows);
    m_area->setCurrentWidget(choice.rows.isEmpty() ? m_allTable : m_clientTable);
    redrawTotals();
}

QDialog* cridi::openPayment(int position)
{
    return amountDialog(position, true);
}

QDialog* cridi::openPaidTotal(int position)
{
    // A paid total set under a payment on its way could be overwritten by it.
    if (position >= 0 && position < m_clientModel->rows().size() &&
        pendingPayment(m_clientModel->rows().at(position).value(u"id")))
        return nullptr;
    return amountDialog(position, false);
}

QDialog* cridi::amountDialog(int position, bool payment)
{
    if (position < 0 || position >= m_clientModel->rows().size())
        return nullptr;
    const ServerRow row = m_clientModel->rows().at(position);
    if (const auto closed = credit::checkOpen(row)) {
        say(t(closed->french, closed->arabic));
        return nullptr;
    }
    const Result<qint64> paidAtOpening = parseWhole(row.value(u"cridii"));
    const Result<qint64> prixt = parseWhole(row.value(u"prixt"));
    if (!paidAtOpening || !prixt) {
        qCWarning(lcCredit).noquote() << "credit row" << row.value(u"id") << "does not read";
        say(t(u"Valeur illisible: "_s, u"قيمة غير مقروءة: "_s) +
            (paidAtOpening ? row.value(u"prixt") : row.value(u"cridii")));
        return nullptr;
    }
    say({});
    auto* dialog = new QDialog(this);
    dialog->setObjectName(payment ? u"payment"_s : u"paidTotal"_s);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->setMinimumWidth(360);
    auto* layout = new QVBoxLayout(dialog);
    const QString fieldStyle =
        u"QLineEdit { border: 1px solid palette(text); border-radius: 7px; padding: 4px; }"_s;
    const auto field = [&](const QString& text, const char* name) {
        layout->addWidget(new QLabel(text));
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(name));
        edit->setPlaceholderText(text);
        edit->setToolTip(text);
        edit->setStyleSheet(fieldStyle);
        edit->addAction(icons::icon(u"money"_s), QLineEdit::LeadingPosition);
        layout->addWidget(edit);
        return edit;
    };
    QLineEdit* id = field(t(u"id de cridi"_s, u"معرف الديون"_s), "idField");
    id->setText(row.value(u"id"));
    id->setEnabled(false);
    QLineEdit* amount =
        payment ? field(t(u"Versement"_s, u"المبلغ الدفع"_s), "paymentField")
                : field(t(u" la somme Versement"_s, u"المبلغ الدفع الكلي"_s), "totalField");
    if (!payment)
        amount->setText(m_totalText);
    auto* error = new QLabel;
    error->setObjectName(u"error"_s);
    followReadableText(error, QColor(0xc62828));
    error->setWordWrap(true);
    layout->addWidget(error);
    auto* buttons = new QHBoxLayout;
    auto* ok = new QPushButton(u"OK"_s);
    ok->setObjectName(u"ok"_s);
    followReadableButtonText(ok, QColor(0xf44336));
    auto* cancel = new QPushButton(u"anuler"_s);
    cancel->setObjectName(u"anuler"_s);
    followReadableButtonText(cancel, QColor(0x3f51b5));
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);

    connect(cancel, &QPushButton::clicked, dialog, &QDialog::reject);
    if (!payment)
        connect(amount, &QLineEdit::textChanged, this,
                [this](const QString& text) { m_totalText = text; });
    const QString rowId = row.value(u"id");
    // The paid total as read: what the server checks the new total was computed from.
    const QString paidText = row.value(u"cridii");
    dialog->setProperty("paidRead", paidText);
    const qint64 paid = *paidAtOpening;
    const qint64 price = *prixt;
    if (payment) {
        // "anuler" stops only what was never sent: a payment on its way goes on to its end,
        // and the screen says how it stands.
        connect(dialog, &QDialog::rejected, this, [this, rowId] {
            CreditPayment* going = CreditPayment::pendingFor(rowId);
            if (!going)
                return;
            // Refused before anything was sent (it could not be kept): cancelled, it is gone,
            // and nothing asks later to send money the client took back.
            if (going->neverSent()) {
                going->forget();
                delete going;
                say(t(u"Versement annulé : rien n'a été envoyé."_s, u"أُلغي الدفع: لم يُرسل شيء."_s));
                return;
            }
            if (going->stopped()) {
                say(unfinished(*going));
                // What was stored already shows: a paid total stored before the failure.
                showStored();
            } else {
                say(t(u"Le versement de "_s + going->amount() +
                          u" DA est en cours d'envoi: il sera enregistré en entier."_s,
                      u"دفع "_s + going->amount() + u" دج قيد الإرسال وسيسجل بالكامل."_s));
            }
        });
        // A payment of this row that did not read back may be stored in part: the seller
        // checks the row's paid total before taking money again.
        error->setText(
            credit::unreadPaymentsNotice(CreditPayment::unreadable(), {row}, m_language, true));
        // A payment of this row that is not stored whole is finished first: the dialog
        // shows it, and "OK" sends what is left of it.
        if (CreditPayment* going = CreditPayment::pendingFor(rowId)) {
            amount->setText(going->amount());
            amount->setReadOnly(true);
            error->setText(
                going->sending()
                    ? t(u"Le versement de "_s + going->amount() + u" DA est en cours d'envoi."_s,
                        u"دفع "_s + going->amount() + u" دج قيد الإرسال."_s)
                    : t(u"Le versement de "_s + going->amount() +
                            u" DA n'est pas enregistré en entier. « OK » l'envoie "
                            "à nouveau."_s,
                        u"لم يسجل دفع "_s + going->amount() +
                            u" دج بالكامل. اضغط «OK» لإعادة الإرسال."_s));
            follow(going);
            attach(dialog, going);
        }
    }
    connect(ok, &QPushButton::clicked, dialog,
            [this, dialog, amount, error, rowId, paid, paidText, price, payment] {
                // One turn per credit row: while its line is being taken back, nothing is
                // sent on it (once taken back it owes nothing more).
                if (sale::returnHolds(rowId)) {
                    error->setText(t(u"Le produit de ce crédit est en cours de retour : le "
                                     "versement n'est pas envoyé. Rouvrez ce crédit une fois le "
                                     "retour terminé."_s,
                                     u"منتج هذا الدين قيد الإرجاع: لم يرسل الدفع. أعد فتح هذا "
                                     "الدين بعد انتهاء الإرجاع."_s));
                    return;
                }
                if (!payment) {
                    if (const auto refused = credit::checkPaidTotal(price, amount->text())) {
                        error->setText(t(refused->french, refused->arabic));
                        return;
                    }
                    error->clear();
                    confirmPaidTotal(dialog, rowId);
                    return;
                }
                if (CreditPayment* going = CreditPayment::pendingFor(rowId)) {
                    if (going->sending())
                        return;
                    error->clear();
                    follow(going);
                    attach(dialog, going);
                    going->send();
                    return;
                }
                qint64 total = 0;
                if (const auto refused =
                        credit::checkPayment(paid, price, amount->text(), &total)) {
                    error->setText(t(refused->french, refused->arabic));
                    return;
                }
                const QDateTime now = Clock::now();
                const Result<FormFields> line =
                    credit::paymentLine(m_shop.user, amount->text(), now, rowId);
                if (!line) {
                    error->setText(line.error());
                    return;
                }
                QString client;
                for (const ServerRow& listed : std::as_const(test)) {
                    if (listed.value(u"id") == rowId)
                        client = listed.value(u"nom");
                }
                auto* going =
                    new CreditPayment(rowId, amount->text(), formatWhole(total), paidText, *line,
                                      credit::settledRow(test, rowId, amount->text()), now, client);
                // The typed payment is what the posts carry: it no longer changes.
                amount->setReadOnly(true);
                error->clear();
                gedata();
                follow(going);
                attach(dialog, going);
                going->send();
            });
    openDialog(dialog);
    return dialog;
}

void cridi::attach(QDialog* dialog, CreditPayment* payment)
{
    if (dialog->property("following").toBool())
        return;
    dialog->setProperty("following", true);
    auto* error = dialog->findChild<QLabel*>(u"error"_s);
    connect(
        payment, &CreditPayment::failed, dialog,
        [this, error, dialog, id = payment->rowId()](const QString& french, const QString& arabic) {
            error->setText(
                t(u"Le serveur local n'a pas enregistré "_s + french +
                      u". « OK » l'envoie à nouveau."_s,
                  u"لم يسجل الخادم المحلي "_s + arabic + u". اضغط «OK» لإعادة الإرسال."_s));
            sayIfClosed(dialog, id);
        });
    connect(
        payment, &CreditPayment::refused, dialog,
        [this, error, dialog, id = payment->rowId()](const QString& french, const QString& arabic) {
            error->setText(refused(french, arabic));
            sayWhyRefused(dialog, id);
        });
    connect(payment, &CreditPayment::unconfirmed, dialog,
            [this, error, payment](const QString& french, const QString& arabic) {
                error->setText(beingChecked(*payment, french, arabic));
            });
    connect(payment, &CreditPayment::resending, dialog,
            [this, error](const QString& french, const QString& arabic) {
                error->setText(
                    t(u"Le serveur local ne répond pas pour "_s + french +
                          u": nouvel essai en cours."_s,
                      u"الخادم المحلي لا يجيب عن "_s + arabic + u": جار إعادة المحاولة."_s));
            });
    connect(payment, &CreditPayment::notKept, dialog,
            [this, error](const QString& french, const QString& arabic) {
                error->setText(t(french, arabic));
            });
    connect(payment, &CreditPayment::stored, dialog, &QDialog::accept);
}

void cridi::sayIfClosed(QDialog* dialog, const QString& id)
{
    // A refusal may come from the row's line taken back meanwhile (at a counter, on the
    // server's other program): the rows as stored say so, and then the dialog says it.
    const QPointer<QDialog> open = dialog;
    showStored([this, open, id] {
        const int at = positionOf(testtt, id);
        if (!open || at < 0)
            return;
        if (const auto closed = credit::checkOpen(testtt.at(at))) {
            open->findChild<QLabel*>(u"error"_s)->setText(t(closed->french, closed->arabic));
            open->findChild<QPushButton*>(u"ok"_s)->setEnabled(false);
        }
    });
}

std::optional<QString> cridi::refusalOf(const QString& id) const
{
    const int at = positionOf(testtt, id);
    if (at < 0)
        return std::nullopt;
    if (const auto closed = credit::checkOpen(testtt.at(at)))
        return t(closed->french, closed->arabic);
    const QString paid = testtt.at(at).value(u"cridii");
    return t(u"Un versement est arrivé entre-temps sur ce crédit (total versé maintenant "_s +
                 paid +
                 u" DA) : rien de ce versement n'est enregistré. Rouvrez le crédit pour "
                 "encaisser sur le total à jour."_s,
             u"وصل دفع في هذه الأثناء على هذا الدين (المبلغ المدفوع الآن "_s + paid +
                 u" دج): لم يسجل شيء من هذا الدفع. أعد فتح الدين للدفع على المبلغ المحدث."_s);
}

void cridi::sayWhyRefused(QDialog* dialog, const QString& id)
{
    // A refusal comes from another till: the row's line taken back, or a payment landed since
    // the dialog read the row. The rows as stored say which, and the dialog says it.
    const QPointer<QDialog> open = dialog;
    showStored([this, open, id] {
        const std::optional<QString> why = refusalOf(id);
        if (!open || !why)
            return;
        open->findChild<QLabel*>(u"error"_s)->setText(*why);
        open->findChild<QPushButton*>(u"ok"_s)->setEnabled(false);
    });
}

QString cridi::beingChecked(const CreditPayment& payment, const QString& french,
                            const QString& arabic) const
{
    return t(
        u"Le versement de "_s + payment.amount() +
            u" DA est en cours de vérification : le serveur local n'a pas encore répondu pour "_s +
            french +
            u". Il est peut-être déjà enregistré ; « OK » le vérifie sans "
            "l'enregistrer deux fois."_s,
        u"دفع "_s + payment.amount() + u" دج قيد التحقق: لم يرد الخادم المحلي بعد عن "_s + arabic +
            u". ربما سُجل بالفعل؛ «OK» يتحقق منه دون تسجيله مرتين."_s);
}

void cridi::follow(CreditPayment* payment)
{
    if (m_followed.contains(payment))
        return;
    m_followed.append(payment);
    const QString id = payment->rowId();
    const QString total = payment->total();
    connect(payment, &CreditPayment::failed, this,
            [this, payment](const QString& french, const QString& arabic) {
                // With its dialog open, the dialog says it; closed, the screen does.
                if (dialogFollowsAPayment())
                    return;
                say(t(u"Le serveur local n'a pas enregistré "_s + french + u". "_s,
                      u"لم يسجل الخادم المحلي "_s + arabic + u". "_s) +
                    unfinished(*payment));
                showStored();
            });
    connect(payment, &CreditPayment::refused, this,
            [this, id](const QString& french, const QString& arabic) {
                if (dialogFollowsAPayment())
                    return;
                say(refused(french, arabic));
                showStored([this, id] {
                    if (const auto why = refusalOf(id))
                        say(*why);
                });
            });
    connect(payment, &CreditPayment::unconfirmed, this,
            [this, payment](const QString& french, const QString& arabic) {
                if (dialogFollowsAPayment())
                    return;
                say(beingChecked(*payment, french, arabic));
            });
    connect(payment, &CreditPayment::stored, this, [this, payment, id, total] {
        m_followed.removeAll(payment);
        // A settled row stays, paid in full: no second payment and no slip takes it for an
        // open debt, and a later return of its line finds what was paid.
        setPaidInTable(id, total);
        recountClient();
        say({});
        reloadAfterChange();
    });
    connect(payment, &QObject::destroyed, this, [this, payment] { m_followed.removeAll(payment); });
}

void cridi::reloadAfterChange()
{
    gedata();
    showStored([this] { emit written(); });
}

void cridi::showStored(std::function<void()> then)
{
    gedataaa([this, then = std::move(then)] {
        // The rows as stored: a paid total with its payment date, a row gone.
        refreshClientRows(testtt);
        recountClient();
        if (then)
            then();
    });
}

QString cridi::keptPayments(const QList<ServerRow>& rows) const
{
    QStringList told;
    for (const ServerRow& row : rows) {
        const CreditPayment* going = CreditPayment::pendingFor(row.value(u"id"));
        if (!going || going->sending())
            continue;
        const QString which = row.value(u"id") + u" ("_s + row.value(u"nom") + u", "_s +
                              row.value(u"nomproduit") + u')';
        told << t(u"Le versement de "_s + going->amount() + u" DA sur le crédit n° "_s + which +
                      u" n'est pas enregistré en entier. Choisissez ce client, rouvrez "
                      "« Peimont de Crèdit: » sur ce crédit et appuyez sur « OK » pour le "
                      "terminer."_s,
                  u"لم يسجل دفع "_s + going->amount() + u" دج للدين رقم "_s + which +
                      u" بالكامل. اختر هذا الزبون وأعد فتح «تسديد الديون» لهذا الدين واضغط "
                      "«OK» لإتمامه."_s);
    }
    return told.join(u'\n');
}

bool cridi::dialogFollowsAPayment() const
{
    for (const QDialog* open : findChildren<QDialog*>(u"payment"_s)) {
        if (open->isVisible() && open->property("following").toBool())
            return true;
    }
    return false;
}

QString cridi::refused(const QString& french, const QString& arabic) const
{
    return t(u"Le serveur local a refusé "_s + french +
                 u" : rien de ce versement n'est enregistré."_s,
             u"رفض الخادم المحلي "_s + arabic + u": لم يسجل شيء من هذا الدفع."_s);
}

QString cridi::unfinished(const CreditPayment& payment) const
{
    return t(u"Le versement de "_s + payment.amount() +
                 u" DA n'est pas enregistré en entier. Rouvrez « Peimont de Crèdit: » sur ce "
                 "crédit et appuyez sur « OK » pour le terminer."_s,
             u"لم يسجل دفع "_s + payment.amount() +
                 u" دج بالكامل. أعد فتح «تسديد الديون» لهذا الدين واضغط «OK» لإتمامه."_s);
}

void cridi::recountClient()
{
    const credit::ClientSums sums = credit::clientSums(m_clientModel->rows());
    if (!sums.error.isEmpty())
        qCWarning(lcCredit).noquote() << sums.error;
    m_clientOutstanding = sums.outstanding;
    m_clientPaid = sums.paid;
    redrawTotals();
}

CreditPayment* cridi::pendingPayment(const QString& id)
{
    CreditPayment* going = CreditPayment::pendingFor(id);
    if (going)
        say(t(u"Un versement de "_s + going->amount() +
                  u" DA sur ce crédit n'est pas enregistré en entier: terminez-le d'abord "
                  "(« Peimont de Crèdit: »)."_s,
              u"دفع "_s + going->amount() +
                  u" دج لهذا الدين لم يسجل بالكامل: أتممه أولا («تسديد الديون»)."_s));
    return going;
}

void cridi::confirmPaidTotal(QDialog* dialog, const QString& id)
{
    gedata();
    const QString total = dialog->findChild<QLineEdit*>(u"totalField"_s)->text();
    auto* ok = dialog->findChild<QPushButton*>(u"ok"_s);
    auto* error = dialog->findChild<QLabel*>(u"error"_s);
    const QString paidRead = dialog->property("paidRead").toString();
    // The change is money taken or handed back: its line records it on the day, with the new
    // total in one write. A retry of the same total is the same write (same line, same key).
    FormFields line;
    const qint64 change = parseWhole(total).valueOr(0) - parseWhole(paidRead).valueOr(0);
    if (dialog->property("sentTotal").toString() == total) {
        line = dialog->property("sentLine").value<FormFields>();
    } else if (change != 0) {
        const Result<FormFields> made =
            credit::paymentLine(m_shop.user, formatWhole(change), Clock::now(), id);
        if (!made) {
            error->setText(made.error());
            return;
        }
        line = *made;
    }
    ok->setEnabled(false);
    const FormFields form = credit::paidTotalForm(id, total, paidRead, line);
    if (dialog->property("sentTotal").toString() != total) {
        dialog->setProperty("sentTotal", total);
        dialog->setProperty("sentLine", QVariant::fromValue(line));
        dialog->setProperty("sentKey", LocalServer::newWriteKey());
    }
    const QPointer<QDialog> open = dialog;
    LocalServer::write(
        QString::fromLatin1(credit::kSetPaid), form, dialog->property("sentKey").toByteArray(),
        this, [this, open, id, total, ok, error](const WriteResult& done) {
            if (!done.ok) {
                qCWarning(lcCredit).noquote() << "cridi2.php failed:" << done.error;
                if (!open)
                    return;
                ok->setEnabled(true);
                // No answer: it may be stored; "OK" asks again under the same key.
                if (done.status == 0) {
                    error->setText(t(u"La somme est en cours de vérification : le serveur local "
                                     "n'a pas encore répondu. Elle est peut-être déjà "
                                     "enregistrée ; « OK » la vérifie sans l'enregistrer deux "
                                     "fois."_s,
                                     u"المبلغ قيد التحقق: لم يرد الخادم المحلي بعد. ربما سُجل "
                                     "بالفعل؛ «OK» يتحقق منه دون تسجيله مرتين."_s));
                    return;
                }
                error->setText(t(u"Le serveur local n'a pas enregistré la somme."_s,
                                 u"لم يسجل الخادم المحلي المبلغ."_s));
                sayWhyRefused(open, id);
                return;
            }
            setPaidInTable(id, total);
            recountClient();
            if (open)
                open->accept();
            reloadAfterChange();
        });
}

void cridi::setPaidInTable(const QString& id, const QString& total)
{
    const int i = positionOf(m_clientModel->rows(), id);
    if (i < 0)
        return;
    ServerRow row = m_clientModel->rows().at(i);
    row.insert(u"cridii"_s, total);
    m_clientModel->replaceRow(i, row);
}

void cridi::dropClientRow(const QString& id)
{
    const int i = positionOf(m_clientModel->rows(), id);
    if (i >= 0)
        m_clientModel->removeRowAt(i);
    // A client with no row left shows every row, as a choice with no row does, and the
    // header no longer names her.
    if (m_clientModel->rows().isEmpty()) {
        m_area->setCurrentWidget(m_allTable);
        m_name->clear();
    }
}

void cridi::refreshClientRows(const QList<ServerRow>& fresh)
{
    const QList<ServerRow> shown = m_clientModel->rows();
    for (const ServerRow& row : shown) {
        const QString id = row.value(u"id");
        const int at = positionOf(fresh, id);
        if (at < 0)
            dropClientRow(id);
        else
            m_clientModel->replaceRow(positionOf(m_clientModel->rows(), id), fresh.at(at));
    }
}

void cridi::deleteRow(int position)
{
    if (position < 0 || position >= m_clientModel->rows().size())
        return;
    const QString id = m_clientModel->rows().at(position).value(u"id");
    if (pendingPayment(id))
        return;
    LocalServer::write(QString::fromLatin1(credit::kDelete), {{u"nom"_s, id}},
                       LocalServer::newWriteKey(), this, [this, id](const WriteResult& done) {
                           if (!done.ok) {
                               qCWarning(lcCredit).noquote() << "cridi3.php failed:" << done.error;
                               say(t(u"Le serveur local n'a pas supprimé le crédit."_s,
                                     u"لم يحذف الخادم المحلي الدين."_s));
                               return;
                           }
                           say({});
                           dropClientRow(id);
                           recountClient();
                           reloadAfterChange();
                       });
}

void cridi::printClient()
{
    printSlip(m_clientModel->rows());
}

void cridi::printAll()
{
    // The open rows are gathered from a fresh read, so the slip follows the payments.
    gedataaa([this] {
        const Result<credit::OpenRows> open = credit::openRows(testtt);
        if (!open) {
            qCWarning(lcCredit).noquote() << open.error();
            say(t(u"Valeur illisible: "_s, u"قيمة غير مقروءة: "_s) + open.error());
            emit printEnded();
            return;
        }
        m_clientModel->setRows(open->rows);
        m_area->setCurrentWidget(open->rows.isEmpty() ? m_allTable : m_clientTable);
        m_clientOutstanding = double(open->outstanding);
        m_clientPaid = double(open->paid);
        redrawTotals();
        printSlip(open->rows);
    });
}

void cridi::printSlip(const QList<ServerRow>& rows)
{
    CreditSlipData data;
    data.shopName = m_boutique;
    data.shopPhone = m_shop.telephone;
    data.link = m_shop.facebook;
    data.logoPath = m_shop.logo;
    data.seller = m_shop.user;
    data.vendorPhone = outsideValue(Outside::VendorPhone);
    data.rows = rows;
    data.date = Clock::now();
    printCreditSlip(data, this, [this](const PrintService::Ended& ended) {
        if (ended.outcome == PrintService::Outcome::Failed) {
            qCWarning(lcCredit).noquote() << "credit slip not printed:" << ended.error;
            say(t(u"La fiche de crédit n'a pas pu être imprimée: "_s,
                  u"تعذرت طباعة بطاقة الديون: "_s) +
                ended.error);
        }
        emit printEnded();
    });
}

} // namespace shop

/*
 * Builds a client's bon screen. A suggestion field looks up clients by phone, and picking one
 * fills the name and phone labels and groups the loaded sale lines into bons with
 * `bons::clientPurchases`. `gedata` must have loaded the sale lines and credit rows for a pick to
 * find anything, and the stacked area shows the server-missing label until the sale read succeeds.
 * A tap on a row opens a modeless detail dialog, or, in the last column, starts a delete that asks
 * first and rereads the lines afterwards. The calendar narrows the listed bons to one day of the
 * chosen client's purchases.
 */
#include "sales/ckientachat.h"

#include "platform/questionseam.h"
#include "records/getclienttt.h"
#include "records/localserver.h"
#include "records/numberformat.h"
#include "sales/salehistory.h"
#include "widgets/daypicker.h"
#include "widgets/dialogplacement.h"
#include "widgets/icons.h"
#include "widgets/listtable.h"
#include "widgets/readablecolour.h"
#include "widgets/suggestionfield.h"
#include "widgets/theme.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QLoggingCategory>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcBons, "shop.bons")

namespace shop {
namespace {

// Index of the fifth model column, "Opèration:". `rowTapped` compares against it to tell a delete
// from an open, and `showBons` puts the icons there.
constexpr int kDeleteColumn = 4;

// Turns a bon into the keyed string row the model reads. Credit is total less paid, so a total of
// 1500 with 1000 paid shows 500.
ServerRow bonRow(const bons::ClientBon& bon)
{
    return {{QStringLiteral("numbon"), bon.numbon},
            {QStringLiteral("total"), formatWhole(bon.total)},
            {QStringLiteral("credit"), formatWhole(bon.credit())},
            {QStringLiteral("date"), bon.date}};
}

// The key is captured by value so the cell lambda outlives this call; the row position argument is
// ignored.
ListColumn keyColumn(const QString& title, const char* key)
{
    const QString name = QString::fromLatin1(key);
    return {title, [name](const ServerRow& row, int) { return row.value(name); }};
}

} // namespace

ckientachat::ckientachat(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ckientachat"));
    // Its texts are French in every shop: it reads left to right in an Arabic one too (its
    // "Nom:" before "Telephone:", each heading's colon after its word).
    setLayoutDirection(Qt::LeftToRight);
    auto* layout = new QVBoxLayout(this);
    auto* search = new QHBoxLayout;
    m_field = new SuggestionField;
    m_field->setObjectName(QStringLiteral("clientField"));
    m_field->setPlaceholderText(QStringLiteral("Le Numèro de Telephone"));
    m_field->addAction(icons::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    // The typed text goes to `getuser`. Each client found becomes a suggestion showing "nom:" and
    // the phone, and carries [nom, phone] as its value, which `picked` unpacks below. A failed
    // lookup answers with an empty list.
    m_field->setSource([](const QString& text, QObject* context, SuggestionField::Answer answer) {
        getclienttt::userData::getuser(
            text, context, [answer](const getclienttt::userData::Answer& found) {
                QList<Suggestion> rows;
                if (found) {
                    for (const getclienttt::user& client : *found)
                        rows.append({u"nom:" + client.nom + u"   ", client.numtelephone,
                                     QStringList{client.nom, client.numtelephone}});
                }
                answer(rows);
            });
    });
    connect(m_field, &SuggestionField::picked, this, [this](const QVariant& value) {
        const QStringList client = value.toStringList();
        // Only a two-item value is taken as a client; any other value is ignored.
        if (client.size() == 2)
            chooseClient(client[0], client[1]);
    });
    search->addWidget(m_field, 1);
    auto* calendar = new QPushButton;
    calendar->setObjectName(QStringLiteral("calendar"));
    // Deep purple, made lighter in the night theme as far as it takes to show on the window.
    followReadable(
        calendar, QColor(0x673AB7), QPalette::Window,
        [calendar](const QColor& shown) {
            calendar->setIcon(icons::icon(QStringLiteral("date_range"), shown));
        },
        3.0);
    calendar->setFlat(true);
    connect(calendar, &QPushButton::clicked, this, [this] { openDayPicker(); });
    search->addWidget(calendar);
    search->addStretch(3);
    layout->addLayout(search);

    auto* client = new QHBoxLayout;
    QFont large = font();
    large.setPixelSize(24);
    m_name = new QLabel(QStringLiteral("Nom:"));
    m_phone = new QLabel(QStringLiteral("Telephone:"));
    m_name->setObjectName(QStringLiteral("clientName"));
    m_phone->setObjectName(QStringLiteral("clientPhone"));
    for (QLabel* label : {m_name, m_phone}) {
        label->setFont(large);
        client->addWidget(label);
    }
    client->addStretch();
    layout->addLayout(client);

    // The delete column has no text; its cells hold the icon widgets that `showBons` sets.
    ListColumn remove{QStringLiteral("Opèration:"),
                      [](const ServerRow&, int) { return QString(); }};
    m_model = new ListModel({keyColumn(QStringLiteral("Numéro De bon"), "numbon"),
                             keyColumn(QStringLiteral("Prix Total:"), "total"),
                             keyColumn(QStringLiteral("Cridit:"), "credit"),
                             keyColumn(QStringLiteral("Date De Bon:"), "date"), remove},
                            false, this);
    m_table = new ListTable(m_model);
    m_table->setObjectName(QStringLiteral("bons"));
    connect(m_table, &ListTable::rowTapped, this, [this](int position, int column) {
        if (column == kDeleteColumn)
            deleteBon(position);
        else
            openBon(position);
    });
    // Index 0, the missing-server label, shows first; the table replaces it only after a
    // successful `getvente.php` read.
    m_area = new QStackedWidget;
    m_area->addWidget(makeServerMissingLabel(QStringLiteral("missing")));
    m_area->addWidget(m_table);
    layout->addWidget(m_area, 1);
    // Loads at construction; a client picked before the answer arrives gets no bons.
    gedata();
}

void ckientachat::gedata()
{
    // The credit read is chained inside the sale read's callback, so `linesLoaded` is emitted
    // once, after both answers, even when either fails. A failed read keeps the rows already held
    // in `test` or `m_credits`.
    LocalServer::read(QStringLiteral("getvente.php"), this, [this](const ReadResult& answer) {
        if (answer.ok()) {
            test = answer.rows;
            m_area->setCurrentWidget(m_table);
        } else
            qCWarning(lcBons).noquote() << "getvente.php" << answer.error;
        LocalServer::read(QStringLiteral("crid1.php"), this, [this](const ReadResult& credits) {
            if (credits.ok())
                m_credits = credits.rows;
            else
                qCWarning(lcBons).noquote() << "crid1.php" << credits.error;
            emit linesLoaded();
        });
    });
}

QString ckientachat::clientText() const
{
    // Both labels still carry their "Nom:" and "Telephone:" prefixes, so those appear in the
    // joined text.
    return m_name->text() + u' ' + m_phone->text();
}

void ckientachat::chooseClient(const QString& nom, const QString& phone)
{
    client_name = nom;
    client_phone = phone;
    m_name->setText(u"Nom:" + nom);
    m_phone->setText(u"Telephone:" + phone);
    // The sums run over the whole sale answer and the credit rows. On a line that does not read,
    // the error is only logged, and the bons summed before it are still listed.
    m_purchases = bons::clientPurchases(test, phone, m_credits);
    if (!m_purchases.error.isEmpty())
        qCWarning(lcBons).noquote() << "sums stopped:" << m_purchases.error;
    // Resets any day filter, so every bon of the client is listed again.
    m_listed = m_purchases.bons;
    showBons();
}

void ckientachat::showBons()
{
    QList<ServerRow> rows;
    for (const bons::ClientBon& bon : std::as_const(m_listed))
        rows.append(bonRow(bon));
    // The rows are replaced and their icons are made afresh on each call, including after a delete
    // or a day pick.
    m_model->setRows(rows);
    // The delete icon of each row.
    for (int r = 0; r < rows.size(); ++r) {
        auto* icon = new QLabel(icons::glyph(QStringLiteral("delete")));
        icon->setFont(icons::font(22));
        icon->setAlignment(Qt::AlignCenter);
        followReadable(
            icon, QColor(0xF44336), QPalette::Base,
            [icon](const QColor& shown) {
                icon->setStyleSheet(QStringLiteral("color: %1;").arg(shown.name()));
            },
            3.0);
        // Lets the click reach the table, so `rowTapped` still fires on the delete column.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_table->setIndexWidget(m_model->index(r, kDeleteColumn), icon);
    }
}

QDialog* ckientachat::openBon(int position)
{
    // An out-of-range position opens nothing and returns nullptr.
    if (position < 0 || position >= m_listed.size())
        return nullptr;
    // A copy, so the title and totals keep their values if `m_listed` changes while the dialog is
    // open.
    const bons::ClientBon bon = m_listed.at(position);
    auto* dialog = new QDialog(this);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setObjectName(QStringLiteral("bonDetail"));
    dialog->setWindowTitle(u"num de bon " + bon.numbon + u" Nom :" + client_name + u" Telephone :" +
                           client_phone + u' ');
    auto* layout = new QVBoxLayout(dialog);
    // The product is read first; the figures take the room of their widest value.
    QList<ListColumn> columns{keyColumn(QStringLiteral("Nom de produit"), "nomproduit"),
                              keyColumn(QStringLiteral("PRIX:"), "prixt"),
                              keyColumn(QStringLiteral("Quantite:"), "qt"),
                              {QStringLiteral("Prix total:"), [](const ServerRow& line, int) {
                                   return history::cellText(line, history::Cell::Total);
                               }}};
    columns[0].lead = true;
    for (int i = 1; i < columns.size(); ++i)
        columns[i].whole = true;
    auto* model = new ListModel(std::move(columns), false, dialog);
    // `bonLines` takes every line with this number, whatever its phone, while the totals below
    // come from this client's bon only.
    model->setRows(bons::bonLines(test, bon.numbon));
    auto* table = new ListTable(model);
    table->setObjectName(QStringLiteral("bonLines"));
    table->setMinimumSize(520, 240);
    layout->addWidget(table);
    auto* totals = new QLabel(u"Total :" + formatWhole(bon.total) + u" DA" + u" Crédit :" +
                              formatWhole(bon.credit()) + u" DA");
    totals->setObjectName(QStringLiteral("totals"));
    layout->addWidget(totals);
    // Modeless and deleted on close, so the returned pointer is only usable until the user closes
    // the dialog.
    openDialog(dialog, {}, DialogOpening::Modeless);
    return dialog;
}

void ckientachat::deleteBon(int position)
{
    if (position < 0 || position >= m_listed.size())
        return;
    const QString numbon = m_listed.at(position).numbon;
    // The server script deletes by bon number alone, so a number also found on another phone's
    // lines is refused with a notice and never reaches the confirmation.
    if (bons::bonShared(test, numbon, client_phone)) {
        QuestionSeam::ask(
            this,
            Question{QString(),
                     u"Le bon " + numbon +
                         u" porte aussi des ventes d'autres clients : il n'est pas supprimé.",
                     {QStringLiteral("OK")}},
            [](int) {});
        return;
    }
    QuestionSeam::ask(
        this,
        Question{QString(),
                 QStringLiteral("Voulez-vous supprimer ce bon"),
                 {QStringLiteral("OK"), QStringLiteral("anuler")}},
        [this, numbon](int answer) {
            // Answer 0 is "OK"; "anuler" (1) or any other answer leaves the bon.
            if (answer != 0)
                return;
            LocalServer::write(
                QStringLiteral("supprimer_facture.php"), {{QStringLiteral("numbon"), numbon}},
                LocalServer::newWriteKey(), this, [this, numbon](const WriteResult& result) {
                    if (!result.ok) {
                        QuestionSeam::ask(this,
                                          Question{QString(),
                                                   u"Le bon " + numbon + u" n'a pas été supprimé.",
                                                   {QStringLiteral("OK")}},
                                          [](int) {});
                        return;
                    }
                    // The bon is removed from both the shown list and the client's full list, so a
                    // later day pick cannot bring it back. `gedata` then rereads the lines so
                    // `test` drops them, but `m_purchases` is not summed again until the next
                    // client pick.
                    const auto deleted = [&numbon](const bons::ClientBon& bon) {
                        return bon.numbon == numbon;
                    };
                    m_listed.removeIf(deleted);
                    m_purchases.bons.removeIf(deleted);
                    showBons();
                    gedata();
                    emit bonDeleted();
                });
        });
}

DayPicker* ckientachat::openDayPicker()
{
    // Starts on `m_pick`, the last selection, which `selectionChanged` keeps updated even when the
    // picker is closed without choosing a day.
    auto* picker = new DayPicker(this, m_pick);
    picker->calendar()->setDateRange(QDate(1900, 1, 1), QDate(2100, 12, 31));
    connect(picker, &DayPicker::selectionChanged, this,
            [this](const std::optional<QDate>& day) { m_pick = day; });
    connect(picker, &DayPicker::chosen, this, [this, picker](const QDate& day) {
        pickDay(day);
        picker->close();
    });
    openDialog(picker, {}, DialogOpening::Modeless);
    return picker;
}

void ckientachat::pickDay(const QDate& day)
{
    // Bon dates are compared as text, so only bons whose date is stored exactly in the
    // "yyyy-MM-dd" form match.
    const QString text = day.toString(QStringLiteral("yyyy-MM-dd"));
    m_listed.clear();
    // Filters from the client's full bon list rather than `m_listed`, so one day pick after
    // another still sees every bon; with no client picked the list comes out empty.
    for (const bons::ClientBon& bon : std::as_const(m_purchases.bons)) {
        if (bon.date == text)
            m_listed.append(bon);
    }
    showBons();
}

} // namespace shop

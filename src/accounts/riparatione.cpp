/*
 * Lists a shop's repairs and lets the counter mark one delivered. The full repair list is read
 * into test, and a picked or searched phone narrows it to one client's rows in nom_de_produit,
 * which the table shows. A second read of the same list fills the open and repaired counters. A
 * tap on a row's "$" cell opens a confirmation. Its "oui" re-reads the list, posts the repair's
 * state, then its sale line, each under a write key kept per repair in m_deliveries, so a retry
 * resends only what is missing.
 */
#include "accounts/riparatione.h"

#include "accounts/repairrules.h"
#include "records/cartrules.h"
#include "records/clock.h"
#include "records/ripp.h"
#include "records/salerecord.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/appbar.h"
#include "widgets/counterprompt.h"
#include "widgets/dialogplacement.h"
#include "widgets/icons.h"
#include "widgets/listtable.h"
#include "widgets/navigator.h"
#include "widgets/questionscans.h"
#include "widgets/suggestionfield.h"
#include "widgets/theme.h"
#include "widgets/themecolour.h"

#include <QDialog>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Declared so the warnings below log under lcRepairs, with their own category name.
Q_DECLARE_LOGGING_CATEGORY(lcRepairs)

namespace shop {
namespace {

// A row counts as repaired only when its "etat" is exactly "oui"; any other value counts as open.
bool repaired(const ServerRow& row)
{
    return row.value(u"etat") == u"oui";
}

// The list's headings: "Modele:" and "Prix:" at 27 pixels, the others at 30.
class RepairListModel : public ListModel
{
public:
    using ListModel::ListModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        // Only the horizontal headings' font is set here; every other role and the vertical header
        // keep the base model's answer.
        if (role != Qt::FontRole || orientation != Qt::Horizontal)
            return ListModel::headerData(section, orientation, role);
        QFont font;
        font.setPixelSize(section < 2 ? 27 : 30);
        return font;
    }

    // The operation cell is the dollar sign of the icon font, as the other screens draw it.
    QVariant data(const QModelIndex& index, int role) const override
    {
        // Without this font the operation cell would show the glyph's raw character instead of the
        // dollar icon; other columns and roles fall through to the base model.
        if (role == Qt::FontRole && index.column() == riparatione::Operation)
            return icons::font(27);
        return ListModel::data(index, role);
    }
};

QColor stateColour(const ServerRow& row)
{
    // Green for a repaired row, red for an open one; the date and operation columns use it.
    return repaired(row) ? QColor(0x43a047) : QColor(0xe53935);
}

SuggestionField::Source repairClients()
{
    // Each text typed in the search field asks the client lookup. The answer is always called,
    // with an empty list when the lookup fails, so the field never waits on a failed query.
    return [](const QString& text, QObject* context, SuggestionField::Answer answer) {
        ripp::userData::getuser(text, context, [answer](const ripp::userData::Answer& found) {
            QList<Suggestion> rows;
            if (found) {
                for (const ripp::user& client : *found)
                    rows.append({u"nom:" + client.nom + u"   ", client.phone, client.phone});
            }
            answer(rows);
        });
    };
}

} // namespace

riparatione::riparatione(bool withBack, QWidget* parent)
    : QWidget(parent), m_language(Language::read(PreferenceStore::instance()))
{
    setObjectName(QStringLiteral("riparatione"));
    // An unset shop name becomes an empty string; it is only passed on to the "enter" page at
    // logout.
    m_shopName =
        PreferenceStore::instance().text(QString::fromLatin1(keys::boutique)).value_or(QString());
    // The view must exist before the loads start: their answers switch m_listStack and write into
    // the labels.
    build(withBack);
    gedata();
    // Both loads read the same script separately, so the list and the counters can each fail on
    // their own.
    gedataaa();
}

// --- view ----------------------------------------------------------------------------------

QWidget* riparatione::buildAppBar(bool withBack)
{
    auto* logout = new QToolButton;
    logout->setObjectName(QStringLiteral("logout"));
    const QColor barColour = ThemeColour::read(PreferenceStore::instance()).colour();
    // White on the bar, black where white would not show on it; again when the theme changes.
    followInk(logout, barColour, [logout, barColour](const QColor&) {
        logout->setIcon(
            icons::icon(QStringLiteral("logout"), keptOrInk(Qt::white, barColour, 3.0)));
    });
    logout->setIconSize(QSize(28, 28));
    logout->setAutoRaise(true);
    // Logout pushes the "enter" page with the shop name and back set, rather than closing this
    // screen.
    connect(logout, &QToolButton::clicked, this, [this] {
        if (Navigator* nav = Navigator::instance())
            nav->push(QStringLiteral("enter"), {{QStringLiteral("nomboutique"), m_shopName},
                                                {QStringLiteral("back"), true}});
    });
    QList<QWidget*> leading{logout};
    // The back button, when asked for, stands before the logout button.
    if (withBack)
        leading.prepend(makeBackButton());
    return makeAppBar(QStringLiteral("Reparation"), barColour, leading);
}

void riparatione::build(bool withBack)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(buildAppBar(withBack));

    auto* searchLine = new QHBoxLayout;
    m_search = new SuggestionField;
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(QStringLiteral("Le Numèro de Telephone"));
    m_search->setSource(repairClients());
    connect(m_search, &SuggestionField::picked, this,
            [this](const QVariant& phone) { pickPhone(phone.toString()); });
    m_recherche = new QPushButton(QStringLiteral("recherche"));
    m_recherche->setObjectName(QStringLiteral("recherche"));
    // Green with black text: white reads under 4.5 : 1 on this green.
    const QColor searchColour(0x43a047);
    m_recherche->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; }")
            .arg(searchColour.name(), keptOrInk(Qt::white, searchColour, 4.5).name()));
    connect(m_recherche, &QPushButton::clicked, this, &riparatione::recherche);
    // The stretch shares (30, 25 for the field, 5 for the button, 35) put the search line a little
    // left of the middle, with the field about five times the button's width.
    searchLine->addStretch(30);
    searchLine->addWidget(m_search, 25);
    searchLine->addSpacing(20);
    searchLine->addWidget(m_recherche, 5);
    searchLine->addStretch(35);
    column->addLayout(searchLine);

    m_nameLabel = new QLabel(QStringLiteral("Nom:"));
    m_nameLabel->setObjectName(QStringLiteral("client"));
    QFont big = m_nameLabel->font();
    big.setPixelSize(35);
    m_nameLabel->setFont(big);

    m_model = new RepairListModel(
        {
            // The price and the dates read whole at 27 pixels. The model and the problem are
            // read first: each keeps its usual length whole, the problem twice the others'
            // share like the return date, and they take what the others have beyond their
            // own need (a longer model is cut, the columns after it stay on the screen).
            {QStringLiteral("Modele:"),
             [](const ServerRow& row, int) { return row.value(u"nomproduit"); },
             1,
             {},
             false,
             false,
             false,
             true},
            {QStringLiteral("Prix:"),
             [](const ServerRow& row, int) { return row.value(u"prixt"); },
             1,
             {},
             true},
            {QStringLiteral("Date:"), [](const ServerRow& row, int) { return row.value(u"date"); },
             1, stateColour, true},
            {QStringLiteral("Date retour:"),
             [](const ServerRow& row, int) { return row.value(u"date_retour"); },
             2,
             {},
             true},
            {QStringLiteral("Problème:"),
             [](const ServerRow& row, int) { return row.value(u"problem"); },
             2,
             {},
             false,
             false,
             false,
             true},
            // A "$" under its heading, no wider.
            {QStringLiteral("Opèration:"),
             [](const ServerRow&, int) { return icons::glyph(QStringLiteral("attach_money")); },
             1,
             stateColour,
             false,
             false,
             false,
             false,
             {},
             true},
        },
        false, this);
    m_table = new ListTable(m_model);
    m_table->setObjectName(QStringLiteral("repairs"));
    // Rows at 27 pixels (the headings' sizes are the model's).
    QFont rowFont = m_table->font();
    rowFont.setPixelSize(27);
    m_table->setFont(rowFont);
    // Each row is the 27-pixel font's line height plus 10 pixels, so the text has room above and
    // below.
    m_table->verticalHeader()->setDefaultSectionSize(QFontMetrics(rowFont).height() + 10);
    connect(m_table, &ListTable::rowTapped, this, [this](int row, int tapped) {
        // Only a tap on the "$" column opens the confirmation; taps on the other cells do nothing.
        if (tapped == Operation)
            markDone(row);
    });
    m_listStack = new QStackedWidget;
    // The waiting label is added first, so it shows until gedata answers.
    m_listStack->addWidget(makeServerMissingLabel(QStringLiteral("waiting")));
    m_listStack->addWidget(m_table);
    // The client's name, the headings and the list share the page's height; the counters'
    // line keeps its room under it, at the page's foot.
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("listBox"));
    auto* boxColumn = new QVBoxLayout(box);
    boxColumn->setContentsMargins(0, 0, 0, 0);
    boxColumn->addWidget(m_nameLabel);
    boxColumn->addWidget(m_listStack, 1);
    column->addWidget(box, 1);

    auto* counts = new QHBoxLayout;
    QFont countFont = font();
    countFont.setPixelSize(40);
    // The lambda captures countFont by reference, so it is only called inside build.
    const auto countLabel = [&](const QString& name, const char* colour) {
        auto* label = new QLabel;
        label->setObjectName(name);
        label->setFont(countFont);
        // The colour made darker or lighter only as far as it takes to read on the window.
        followReadableText(label, QColor(QLatin1String(colour)));
        return label;
    };
    m_openLabel = countLabel(QStringLiteral("open"), "#e53935");
    m_repairedLabel = countLabel(QStringLiteral("repaired"), "#43a047");
    counts->addStretch();
    counts->addWidget(m_openLabel);
    counts->addSpacing(120);
    counts->addWidget(m_repairedLabel);
    counts->addStretch();
    column->addLayout(counts);
    // Fills the name line, the empty table and the counters before any load has answered.
    redraw();
}

void riparatione::redraw()
{
    m_nameLabel->setText(u"Nom:" + m_clientName);
    // The table always shows nom_de_produit, the chosen client's rows, never the whole list in
    // test.
    m_model->setRows(nom_de_produit);
    m_openLabel->setText(u"nom reparer: " + QString::number(m_open));
    m_repairedLabel->setText(u"reparer: " + QString::number(m_repaired));
}

// --- loads ---------------------------------------------------------------------------------

void riparatione::gedata()
{
    LocalServer::read(
        QString::fromLatin1(repair::kListScript), this, [this](const ReadResult& answer) {
            // On a failed read test keeps its earlier rows, which are empty on the first load.
            if (!answer.ok())
                qCWarning(lcRepairs).noquote() << "repartion.php not loaded:" << answer.error;
            else
                test = answer.rows;
            // Without the server the list stays empty rather than waiting.
            m_listStack->setCurrentWidget(m_table);
            emit listLoaded();
        });
}

void riparatione::gedataaa()
{
    LocalServer::read(QString::fromLatin1(repair::kListScript), this,
                      [this](const ReadResult& answer) {
                          if (answer.ok()) {
                              const repair::Counts counts = repair::countRepairs(answer.rows);
                              // countRepairs can stop at a bad row. Its counts up to that row are
                              // still shown, and the error is only logged.
                              if (!counts.error.isEmpty())
                                  qCWarning(lcRepairs).noquote()
                                      << "repairs counted up to a bad row:" << counts.error;
                              m_open = counts.open;
                              m_repaired = counts.repaired;
                          }
                          // The counters are redrawn and counted is emitted even when the read
                          // failed; they then keep their earlier values.
                          redraw();
                          emit counted();
                      });
}

// --- choosing a client ---------------------------------------------------------------------

void riparatione::recherche()
{
    // The shown rows are replaced by the search result even when it is empty. The name and phone
    // then keep the previous client's values.
    nom_de_produit = repair::searchRows(test, m_search->text());
    if (!nom_de_produit.isEmpty()) {
        m_clientName = nom_de_produit.first().value(u"nom");
        m_clientPhone = nom_de_produit.first().value(u"phone");
    }
    redraw();
}

void riparatione::pickPhone(const QString& phone)
{
    const repair::Choice choice = repair::pickRows(test, phone);
    nom_de_produit = choice.rows;
    // On an error the rows pickRows returned are still shown. The client's name and phone are not
    // taken from them.
    if (!choice.error.isEmpty())
        qCWarning(lcRepairs).noquote() << "pick stopped at a bad row:" << choice.error;
    else if (!nom_de_produit.isEmpty()) {
        m_clientName = nom_de_produit.first().value(u"nom");
        m_clientPhone = nom_de_produit.first().value(u"phone");
    }
    redraw();
}

// --- marking a repair done -----------------------------------------------------------------

QDialog* riparatione::markDone(int row)
{
    // A row outside the shown list opens nothing and returns null.
    if (row < 0 || row >= nom_de_produit.size())
        return nullptr;
    // The row is copied, so a later search that replaces nom_de_produit does not change which
    // repair this dialog delivers.
    const ServerRow repairRow = nom_de_produit.at(row);
    const QString id = repairRow.value(u"id");
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("markDone"));
    // The dialog deletes itself on close. The answers to its posts reach it through QPointers,
    // which are then null.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(QStringLiteral("vous être sûr que cette appareille est réparé")));
    auto* message = new QLabel;
    message->setObjectName(QStringLiteral("message"));
    message->setWordWrap(true);
    followReadableText(message, QColor(0xd32f2f));
    message->hide();
    layout->addWidget(message);
    auto* buttons = new QHBoxLayout;
    auto* yes = new QPushButton(QStringLiteral("oui"));
    yes->setObjectName(QStringLiteral("oui"));
    const QColor yesColour(0xe53935); // black text: white reads under 4.5 : 1 on this red
    yes->setStyleSheet(QStringLiteral("QPushButton { background: %1; color: %2; }")
                           .arg(yesColour.name(), keptOrInk(Qt::white, yesColour, 4.5).name()));
    auto* cancel = new QPushButton(QStringLiteral("anuler"));
    cancel->setObjectName(QStringLiteral("anuler"));
    cancel->setStyleSheet(QStringLiteral("QPushButton { background: #3949ab; color: white; }"));
    buttons->addWidget(yes);
    buttons->addWidget(cancel);
    layout->addLayout(buttons);
    connect(cancel, &QPushButton::clicked, dialog, &QDialog::close);
    connect(yes, &QPushButton::clicked, this,
            [this, dialog, message, repairRow] { confirm(dialog, message, repairRow); });
    // A code scanned while it is open would otherwise end on an Enter that answers "oui" for
    // the seller: "oui" is a click (or the space bar on it), and the codes are named.
    guardQuestionFromScans(dialog, message, m_language, false);
    // "oui" waits while this repair's posts are out, whichever dialog sent them.
    const auto follow = [this, yes, id] { yes->setEnabled(!m_inFlight.contains(id)); };
    // Run once now and again on each sendingChanged. The connection's context is the button, so it
    // ends with the dialog.
    follow();
    connect(this, &riparatione::sendingChanged, yes, follow);
    openDialog(dialog);
    // Returned so a caller can reach the open dialog.
    return dialog;
}

void riparatione::markDelivered(const QString& id)
{
    // The list shows the repair delivered at once; the counts stand until it opens again.
    for (QList<ServerRow>* rows : {&test, &nom_de_produit}) {
        for (ServerRow& row : *rows) {
            if (row.value(u"id") == id)
                row.insert(QStringLiteral("etat"), QStringLiteral("oui"));
        }
    }
}

void riparatione::setSending(const QString& id, bool sending)
{
    // A set: marking the same id twice is the same as once, and one removal clears it.
    if (sending)
        m_inFlight.insert(id);
    else
        m_inFlight.remove(id);
    // Emitted on every change, so every open dialog re-checks its "oui".
    emit sendingChanged();
}

void riparatione::tell(QPointer<QDialog> dialog, QPointer<QLabel> message, const QString& french,
                       const QString& arabic)
{
    // The dialog or its label may have been deleted while the posts were out. The message is then
    // dropped, but markFinished still goes out.
    if (message && dialog) {
        message->setText(m_language.pick(french, arabic));
        message->show();
        // A dialog on the screen does not grow for a wrapped text on its own: made as tall as
        // its width needs, so the whole message shows.
        if (QLayout* layout = dialog->layout()) {
            layout->activate();
            const int needed = layout->totalHeightForWidth(dialog->width());
            if (needed > dialog->height())
                dialog->resize(dialog->width(), needed);
        }
    }
    emit markFinished();
}

void riparatione::confirm(QDialog* dialog, QLabel* message, const ServerRow& row)
{
    const QString id = row.value(u"id");
    // A second "oui" while this repair's posts are out does nothing.
    if (m_inFlight.contains(id))
        return; // its posts are out: their answers decide
    const auto found = m_deliveries.constFind(id);
    // Once the sale line is stored, the repair is done for this screen, and no read or post is
    // made.
    if (found != m_deliveries.cend() && found->lineStored)
        return tell(dialog, message, QStringLiteral("Cette réparation est déjà livrée."),
                    QStringLiteral("تم تسليم هذا التصليح من قبل."));
    FormFields line;
    // A retry resends the sale line built on the first try, so a later retry sends the same form
    // under the same key. A first try builds it from the row, the shown client's name and phone,
    // and the current time.
    if (found != m_deliveries.cend()) {
        line = found->line;
    } else {
        const Result<FormFields> built =
            repair::deliveryForm(row, m_clientName, m_clientPhone, Clock::now());
        // When the line cannot be built, nothing is marked busy and nothing is sent.
        if (!built) {
            qCWarning(lcRepairs).noquote() << "delivery refused:" << built.error();
            return tell(dialog, message,
                        QStringLiteral("Le coût, le prix et le bénéfice doivent être des montants "
                                       "entiers : rien n'a été enregistré."),
                        QStringLiteral("يجب أن تكون التكلفة والسعر والفائدة مبالغ صحيحة: لم "
                                       "يسجل شيء."));
        }
        line = *built;
    }
    message->hide();
    // Marked busy before the read, so "oui" is disabled from here until an answer ends the
    // attempt.
    setSending(id, true);
    // The list may be older than the repair's state: another list (the second counter's, or
    // this one opened earlier) may have delivered it since. The server's row decides.
    LocalServer::read(
        QString::fromLatin1(repair::kListScript), this,
        [this, dialog = QPointer(dialog), message = QPointer(message), id,
         line](const ReadResult& answer) {
            if (!answer.ok()) {
                qCWarning(lcRepairs).noquote() << "repartion.php not loaded:" << answer.error;
                setSending(id, false);
                return tell(dialog, message,
                            QStringLiteral("Les réparations n'ont pas pu être lues : réessayez."),
                            QStringLiteral("تعذرت قراءة التصليحات: أعد المحاولة."));
            }
            const auto stored =
                std::find_if(answer.rows.cbegin(), answer.rows.cend(),
                             [&id](const ServerRow& r) { return r.value(u"id") == id; });
            // A repair gone from the server is not posted; the busy mark is cleared so "oui" works
            // again.
            if (stored == answer.rows.cend()) {
                setSending(id, false);
                return tell(dialog, message,
                            QStringLiteral("Cette réparation n'est plus sur le serveur : rien n'a "
                                           "été enregistré."),
                            QStringLiteral("هذا التصليح لم يعد على الخادم: لم يسجل شيء."));
            }
            // The server already shows it repaired: either another counter delivered it, or this
            // screen's state post went through. The sale lines decide which.
            if (repaired(*stored))
                return completeDelivery(dialog, message, *stored, line, answer.rows);
            if (!m_deliveries.contains(id))
                m_deliveries.insert(id, {false, false, line, LocalServer::newWriteKey(),
                                         LocalServer::newWriteKey()});
            if (m_deliveries[id].stateStored)
                return postLine(dialog, message, id); // only the sale line is still missing
            // The state is posted first, and the sale line only after the server stored it.
            postState(dialog, message, *stored);
        });
}

void riparatione::postState(QPointer<QDialog> dialog, QPointer<QLabel> message,
                            const ServerRow& row)
{
    const QString id = row.value(u"id");
    // The answers come back to the screen, which keeps how far the delivery went even when
    // the dialog was closed meanwhile.
    LocalServer::write(
        QString::fromLatin1(repair::kStateScript), repair::stateForm(row),
        m_deliveries[id].stateKey, this, [this, dialog, message, id](const WriteResult& r) {
            // On failure stateStored stays false, so the next "oui" posts the state again.
            if (!r.ok) {
                qCWarning(lcRepairs).noquote() << "modrip.php failed:" << r.error;
                setSending(id, false);
                return tell(
                    dialog, message,
                    QStringLiteral("Le serveur n'a pas enregistré la réparation : réessayez."),
                    QStringLiteral("لم يسجل الخادم التصليح: أعد المحاولة."));
            }
            // Recorded on the screen, not the dialog, so a dialog closed meanwhile does not lose
            // it.
            m_deliveries[id].stateStored = true;
            postLine(dialog, message, id);
        });
}

void riparatione::completeDelivery(QPointer<QDialog> dialog, QPointer<QLabel> message,
                                   const ServerRow& row, const FormFields& line,
                                   const QList<ServerRow>& repairs)
{
    const QString id = row.value(u"id");
    LocalServer::read(
        QStringLiteral("venteh.php"), this,
        [this, dialog, message, row, line, repairs, id](const ReadResult& answer) {
            // When the sales cannot be read, nothing is posted, and the next "oui" starts again
            // from the list read.
            if (!answer.ok()) {
                qCWarning(lcRepairs).noquote() << "venteh.php not loaded:" << answer.error;
                setSending(id, false);
                return tell(dialog, message,
                            QStringLiteral("Les ventes n'ont pas pu être lues : réessayez."),
                            QStringLiteral("تعذرت قراءة المبيعات: أعد المحاولة."));
            }
            // Each delivered repair like this one owns one of the matching lines, except those
            // whose own line this screen still has to send.
            qsizetype owned = 0;
            // Counts the other repairs of the same delivery that already claim one matching sale
            // line. This one and repairs of other deliveries are skipped.
            for (const ServerRow& other : repairs) {
                const QString otherId = other.value(u"id");
                if (otherId == id || !repair::sameDelivery(other, row))
                    continue;
                const auto mine = m_deliveries.constFind(otherId);
                const bool marked =
                    repaired(other) || (mine != m_deliveries.cend() && mine->stateStored);
                // A repair whose line this screen has not yet stored may have no line on the
                // server, so it claims none.
                const bool lineOwed = mine != m_deliveries.cend() && !mine->lineStored;
                if (marked && !lineOwed)
                    ++owned;
            }
            // For example, two other marked repairs of this delivery with three matching lines
            // give 3 > 2: the third line is this repair's. With two lines, its own line is still
            // missing.
            if (repair::deliveryLines(row, answer.rows) > owned) {
                // Both posts are recorded as stored, so later "oui" presses answer at once without
                // reading.
                m_deliveries.insert(id, {true, true, line, {}, {}});
                setSending(id, false);
                return tell(dialog, message, QStringLiteral("Cette réparation est déjà livrée."),
                            QStringLiteral("تم تسليم هذا التصليح من قبل."));
            }
            // Its line is missing: sent under the key of any earlier try of it.
            const auto earlier = m_deliveries.constFind(id);
            const QByteArray key = earlier != m_deliveries.cend() && !earlier->lineKey.isEmpty()
                                       ? earlier->lineKey
                                       : LocalServer::newWriteKey();
            // The state is on the server already, so only the line remains to send.
            m_deliveries.insert(id, {true, false, line, {}, key});
            postLine(dialog, message, id);
        });
}

void riparatione::postLine(QPointer<QDialog> dialog, QPointer<QLabel> message, const QString& id)
{
    // Reached only after confirm or completeDelivery has inserted this id, so the entry has a line
    // and a key.
    const Delivery& delivery = m_deliveries[id];
    LocalServer::write(
        QString::fromLatin1(sale::kScript), delivery.line, delivery.lineKey, this,
        [this, dialog, message, id](const WriteResult& r) {
            // Cleared before either outcome, so "oui" is enabled again both to retry and after
            // success.
            setSending(id, false);
            // A failed line keeps stateStored true. The next "oui" finds the server row marked and
            // goes through completeDelivery, reusing this lineKey.
            if (!r.ok) {
                qCWarning(lcRepairs).noquote() << "delivery line failed:" << r.error;
                return tell(dialog, message,
                            QStringLiteral("La réparation est marquée, mais sa vente n'est pas "
                                           "enregistrée : appuyez sur oui pour l'envoyer."),
                            QStringLiteral("تم تعليم التصليح لكن لم يسجل بيعه: اضغط نعم لإرساله."));
            }
            m_deliveries[id].lineStored = true;
            // The shown rows turn green at once; the counters change only on the next open.
            markDelivered(id);
            redraw();
            // The dialog may already be closed; the delivery is recorded either way.
            if (dialog)
                dialog->close();
            emit markFinished();
        });
}

} // namespace shop

/*
 * Builds the login-log screen: a card listing every login that show.php returns, a card with a
 * phone-number search and its results, and two figure cards beneath them. show.php is read twice.
 * gedata reads it once at construction and keeps the rows in test for searching. getdata reads it
 * again on every redraw and refills the full list. recherche, reset and removeResult each change
 * m_found and then call redraw, which rebuilds the result rows and the two figures from it. Only
 * when a stored preference reads "yes" are the figure labels and values shown; otherwise all four
 * show the masked text.
 */
#include "admin/sortie.h"

#include "records/localserver.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/icons.h"
#include "widgets/language.h"
#include "widgets/theme.h"
#include "widgets/themecolour.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcLoginLog, "shop.loginlog")

namespace shop {

using namespace Qt::StringLiterals;

namespace {

// A user's whole name and phone read within the list, on more lines where the names are long:
// never cut at the list's edge (at their start, in an Arabic screen) behind a sideways scroll.
void wrapLines(QListWidget* list)
{
    list->setWordWrap(true);
    list->setTextElideMode(Qt::ElideNone);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setResizeMode(QListView::Adjust);
}

// Put in the full list while show.php is being read, and kept there when the read fails.
constexpr auto kMissing = u"actve votre exmp ou wapserveur";
// Shown in place of both figure labels and both figure values when the user is not an
// administrator.
constexpr auto kMasked = u"benefices:00DA";

QFrame* card()
{
    auto* frame = new QFrame;
    frame->setFrameShape(QFrame::StyledPanel);
    frame->setStyleSheet(u"QFrame { border-radius: 20px; }"_s);
    return frame;
}

// Empties the results when the search field is tapped.
class TapWatcher : public QObject
{
public:
    TapWatcher(QObject* parent, std::function<void()> tapped)
        : QObject(parent), m_tapped(std::move(tapped))
    {
    }
    // Returning false lets the press go on to the field, so it still takes focus and the caret
    // while the results and the search text are cleared.
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonPress)
            m_tapped();
        return false;
    }

private:
    std::function<void()> m_tapped;
};

} // namespace

sortie::sortie(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"sortie"_s);
    const PreferenceStore& store = PreferenceStore::instance();
    // Only the exact text "yes" makes an administrator; a missing key becomes an empty string, so
    // the user is not one.
    m_admin = store.text(QLatin1String(keys::motdepass)).value_or(QString()) == u"yes"_s;
    const Language language = Language::read(store);
    m_french = language.isFrench();
    const ThemeColour theme = ThemeColour::read(store);
    const QColor fill = theme.colour(); // the cards keep its red, green and blue at alpha 56

    auto* layout = new QGridLayout(this);
    auto* fullCard = card();
    auto* fullLayout = new QVBoxLayout(fullCard);
    auto* heading = new QLabel(u"votre utulisateur"_s);
    QFont headingFont = heading->font();
    headingFont.setPointSize(25);
    heading->setFont(headingFont);
    fullLayout->addWidget(heading);
    m_full = new QListWidget;
    m_full->setObjectName(u"full"_s);
    wrapLines(m_full);
    fullLayout->addWidget(m_full);
    layout->addWidget(fullCard, 0, 0);

    auto* searchCard = card();
    auto* searchLayout = new QVBoxLayout(searchCard);
    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit;
    m_search->setObjectName(u"search"_s);
    m_search->setPlaceholderText(u"le num de telephone "_s);
    QFont searchFont = m_search->font();
    searchFont.setPointSize(20);
    m_search->setFont(searchFont);
    // The watcher's parent is the screen, so it is deleted with the screen rather than with the
    // field.
    m_search->installEventFilter(new TapWatcher(this, [this] { reset(); }));
    auto* button = new QPushButton(u"recherche"_s);
    button->setObjectName(u"recherche"_s);
    button->setStyleSheet(filledButtonSheet(QColor(0x4caf50), Qt::white, u"padding: 6px;"_s));
    connect(button, &QPushButton::clicked, this, &sortie::recherche);
    // Pressing Enter in the field runs the same search as the button.
    connect(m_search, &QLineEdit::returnPressed, this, &sortie::recherche);
    searchRow->addWidget(m_search, 1);
    searchRow->addWidget(button);
    searchLayout->addLayout(searchRow);
    m_results = new QListWidget;
    m_results->setObjectName(u"results"_s);
    wrapLines(m_results);
    searchLayout->addWidget(m_results);
    layout->addWidget(searchCard, 0, 1);

    auto* figures = new QHBoxLayout;
    const QString labels[2] = {language.pick(u"nombre de seance de travaille:", u"عدد مرات العمل"),
                               language.pick(u"Nombre des moi de  travaille :", u"عدد أشهر العمل")};
    // Each pass appends its label and then its value to m_figures, so indices 0 and 2 hold labels
    // and 1 and 3 hold values; redraw writes only to 1 and 3.
    for (int i = 0; i < 2; ++i) {
        auto* figureCard = new QFrame;
        figureCard->setObjectName(u"figureCard%1"_s.arg(i));
        figureCard->setAutoFillBackground(true);
        figureCard->setStyleSheet(
            u"#figureCard%1 { background: rgba(%2, %3, %4, 56); border-radius: 12px; }"_s.arg(i)
                .arg(fill.red())
                .arg(fill.green())
                .arg(fill.blue()));
        auto* cardLayout = new QVBoxLayout(figureCard);
        auto* label = new QLabel(m_admin ? labels[i] : QString::fromUtf16(kMasked));
        auto* value = new QLabel;
        label->setObjectName(u"figureLabel%1"_s.arg(i));
        value->setObjectName(u"figureValue%1"_s.arg(i));
        cardLayout->addWidget(label);
        cardLayout->addWidget(value);
        m_figures << label << value;
        figures->addWidget(figureCard);
    }
    figures->addStretch();
    layout->addLayout(figures, 1, 0, 1, 2);
    // Extra width is shared about 35 to 42 between the full-list card and the search card.
    layout->setColumnStretch(0, 35);
    layout->setColumnStretch(1, 42);
    setLayoutDirection(language.direction());

    // The read answers later, so this first redraw finds m_found empty; an administrator sees 0
    // worked days until a search is made.
    gedata();
    redraw();
}

void sortie::gedata()
{
    LocalServer::read(u"show.php"_s, this, [this](const ReadResult& answer) {
        if (!answer.ok()) {
            // Searches find nothing until the screen is opened again with the server up.
            qCWarning(lcLoginLog).noquote() << "show.php not loaded:" << answer.error;
            return;
        }
        // Until this runs, test is empty, searches find nothing and searchable() reports false.
        test = answer.rows;
        m_testLoaded = true;
    });
}

void sortie::getdata()
{
    m_full->clear();
    m_full->addItem(QString::fromUtf16(kMissing));
    LocalServer::read(u"show.php"_s, this, [this](const ReadResult& answer) {
        // Cleared again so the placeholder added before the read does not stay above the rows.
        m_full->clear();
        if (!answer.ok()) {
            m_full->addItem(QString::fromUtf16(kMissing));
        } else {
            for (const ServerRow& row : answer.rows) {
                auto* item = new QListWidgetItem(
                    icons::icon(u"person"_s, QColor(0xff5722)),
                    u"nom: "_s + row.value(u"nom") + u" prenom: "_s + row.value(u"prenom") +
                        u"\n temp de conection : "_s + row.value(u"date") + u"   Telephone: "_s +
                        row.value(u"card"));
                m_full->addItem(item);
            }
        }
        // Emitted on failure as well, once the list holds either the rows or the placeholder.
        emit fullListRead();
    });
}

void sortie::recherche()
{
    // Each search starts afresh, so two users' work days are never added together.
    m_found = loginlog::search(test, m_search->text());
    redraw();
}

void sortie::reset()
{
    // Dropping the whole search also drops the days it counted, so the figures go back to 0.
    m_found = {};
    m_search->clear();
    redraw();
}

void sortie::removeResult(int index)
{
    // The removal happens in m_found; the redraw then rebuilds the rows, so row i always matches
    // m_found.results[i].
    loginlog::removeResult(m_found, index);
    redraw();
}

void sortie::redraw()
{
    // This re-reads show.php on every search, reset and removal, not only when the screen opens.
    getdata();
    m_results->clear();
    for (int i = 0; i < m_found.results.size(); ++i) {
        const ServerRow& row = m_found.results.at(i);
        auto* item = new QListWidgetItem;
        auto* entry = new QWidget;
        auto* line = new QHBoxLayout(entry);
        auto* text = new QLabel(row.value(u"nom") + u"\nprenom :"_s + row.value(u"prenom") +
                                u" "_s + u"time :"_s + row.value(u"date"));
        auto* clear = new QToolButton;
        clear->setObjectName(u"clear%1"_s.arg(i));
        clear->setIcon(icons::icon(u"clear"_s));
        clear->setToolTip(u"supprimer"_s);
        clear->setAutoRaise(true);
        // The captured index stays correct because every removal calls redraw, which renumbers the
        // buttons from 0.
        connect(clear, &QToolButton::clicked, this, [this, i] { removeResult(i); });
        line->addWidget(text, 1);
        line->addWidget(clear);
        // The row's height comes from the two-line label, so the embedded widget is not clipped.
        item->setSizeHint(entry->sizeHint());
        m_results->addItem(item);
        m_results->setItemWidget(item, entry);
    }
    if (m_admin) {
        // The count of dates in the search result is shown as the number of work sessions; the
        // second figure is derived from that same count.
        m_figures[1]->setText(QString::number(m_found.dates.size()));
        m_figures[3]->setText(loginlog::months(m_found.dates.size()));
    } else {
        m_figures[1]->setText(QString::fromUtf16(kMasked));
        m_figures[3]->setText(QString::fromUtf16(kMasked));
    }
}

} // namespace shop

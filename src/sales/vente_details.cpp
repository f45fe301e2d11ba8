#include "sales/vente_details.h"

#include "documents/facture.h"
#include "platform/questionseam.h"
#include "records/storedwrites.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/daypicker.h"
#include "widgets/dialogplacement.h"
#include "widgets/figurecard.h"
#include "widgets/icons.h"
#include "widgets/tapoutside.h"
#include "widgets/theme.h"

#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcHistory, "shop.history")

namespace shop {
namespace {

const QString kIdd = QStringLiteral("idd");

// The theme colour at another opacity, by the alpha byte rule.
QColor themeAt(const ThemeColour& theme, double opacity)
{
    QColor colour = theme.colour();
    colour.setAlpha(alphaByte(opacity));
    return colour;
}

QPushButton* pillButton(const char* name, const QString& icon, const QColor& colour)
{
    auto* button = new QPushButton;
    button->setObjectName(QString::fromLatin1(name));
    // White on the pill's colour, black on the light ones (amber, green) where white does not show.
    button->setIcon(icons::icon(icon, keptOrInk(Qt::white, colour, 3.0)));
    button->setIconSize(QSize(22, 22));
    button->setMinimumSize(48, 34);
    button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; border-radius: 17px; }").arg(colour.name()));
    return button;
}

} // namespace

SaleLinesModel::SaleLinesModel(QList<ListColumn> columns,
                               std::function<bool(const ServerRow&)> selected, QObject* parent)
    : ListModel(std::move(columns), true, parent), m_selected(std::move(selected))
{
}

QVariant SaleLinesModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows().size())
        return {};
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignCenter);
    if (index.column() == 0 && role == Qt::CheckStateRole)
        return m_selected(rows().at(index.row())) ? Qt::Checked : Qt::Unchecked;
    QVariant value = ListModel::data(index, role);
    // A selected line shows highlighted wherever its cell has no colour of its own.
    if (role == Qt::BackgroundRole && !value.isValid() && m_selected(rows().at(index.row())))
        return QColor(0xE0, 0xE0, 0xE0);
    return value;
}

bool SaleLinesModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::CheckStateRole || index.column() != 0 || !index.isValid() ||
        index.row() >= rows().size())
        return false;
    emit toggled(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
    return true;
}

void SaleLinesModel::selectionChanged()
{
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::CheckStateRole, Qt::BackgroundRole});
}

vente_details::vente_details(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("vente_details"));
    const PreferenceStore& store = PreferenceStore::instance();
    m_language = Language::read(store);
    m_administrator =
        store.text(QString::fromLatin1(keys::motdepass)) == QString::fromLatin1(values::yes);
    shop_name = store.text(QString::fromLatin1(keys::boutique)).value_or(QString());
    m_theme = ThemeColour::read(store);
    setLayoutDirection(m_language.direction());
    build();
    gedata();
    getcridi();
    // A return, a sale or a payment stored from elsewhere (today's panel, the bon recall)
    // while the page is shown: its lines and figures are read again, through the kept
    // answers, once the writes of that moment have gone through.
    connect(&StoredWrites::instance(), &StoredWrites::stored, this, [this] {
        if (m_rereadQueued)
            return;
        m_rereadQueued = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                m_rereadQueued = false;
                getcridi();
                gedata();
            },
            Qt::QueuedConnection);
    });
}

void vente_details::gedata()
{
    LocalServer::read(QStringLiteral("venteh.php"), this, [this](const ReadResult& answer) {
        if (answer.ok()) {
            test = answer.rows;
            history::prepareSearches(test, search_field);
            // The period shown follows the lines as they now stand (after an edit, a
            // re-date or a delete): table, cards and sheet together.
            refreshPeriod();
        } else {
            qCWarning(lcHistory).noquote() << "venteh.php" << answer.error;
        }
        emit linesLoaded();
    });
}

void vente_details::getcridi()
{
    LocalServer::read(QStringLiteral("crid1.php"), this, [this](const ReadResult& answer) {
        if (answer.ok())
            cridit = answer.rows;
        else
            qCWarning(lcHistory).noquote() << "crid1.php" << answer.error;
        emit creditsLoaded();
    });
}

void vente_details::build()
{
    auto* content = new QWidget;
    auto* layout = new QVBoxLayout(content);
    layout->addWidget(titleRow());
    layout->addWidget(searchRow());

    QList<ListColumn> columns;
    for (int i = 0; i < history::kCellCount; ++i) {
        const auto cell = history::Cell(i);
        ListColumn column{history::heading(cell, m_language), [cell](const ServerRow& line, int) {
                              return history::cellText(line, cell);
                          }};
        if (cell == history::Cell::Credit || cell == history::Cell::Payment ||
            cell == history::Cell::Return)
            column.background = [this, cell](const ServerRow& line) {
                return history::cellColour(line, cell, cridit);
            };
        // Every figure reads whole: a figure cut short reads as another. The columns are as
        // wide as their widest text and share what is left; the product, read first, keeps a
        // usual name whole; past that its start reads up to the "…", and the "(R)" that ends a
        // return line's name stays in sight after it.
        if (cell == history::Cell::Product) {
            column.lead = true;
            column.keptEnd = QStringLiteral("(R)");
        } else {
            column.whole = true;
        }
        columns.append(std::move(column));
    }
    m_model = new SaleLinesModel(
        std::move(columns), [this](const ServerRow& line) { return isSelected(line); }, this);
    m_table = new ListTable(m_model);
    m_table->setObjectName(QStringLiteral("salesTable"));
    // The highlight follows the selected lines, not the view's current row.
    m_table->setSelectionMode(QAbstractItemView::NoSelection);
    m_table->setMinimumWidth(500);
    // Its heading and six rows at the least: it takes what the page has past the cards, and
    // on a screen 768 high a taller least made the whole page scroll.
    // Rows as high as their text and check box need: the more of them in sight.
    m_table->setMinimumHeight(30 + 6 * 32);
    m_table->verticalHeader()->setDefaultSectionSize(32);
    QHeaderView* header = m_table->horizontalHeader();
    header->setFixedHeight(30);
    const QColor headerColour = themeAt(m_theme, 180);
    // Without a border a section is as wide as its heading's text: the padding keeps one
    // heading apart from the next.
    // The headings at 18 px while the columns fit; the list makes them smaller with its rows
    // when they do not, so that no column leaves the screen.
    QFont headingFont = header->font();
    headingFont.setPixelSize(18);
    m_table->setHeadingFont(headingFont);
    header->setStyleSheet(QStringLiteral("QHeaderView::section { background: rgba(%1, %2, %3, %4);"
                                         " border: none; padding: 0 5px; }")
                              .arg(headerColour.red())
                              .arg(headerColour.green())
                              .arg(headerColour.blue())
                              .arg(headerColour.alpha()));
    m_headingBox = new QCheckBox(header);
    m_headingBox->setObjectName(QStringLiteral("headingCheckBox"));
    // The box only shows the state; a click goes through each row's handler.
    m_headingBox->setFocusPolicy(Qt::NoFocus);
    connect(m_headingBox, &QCheckBox::clicked, this, [this] { toggleAllShown(); });
    // Right to left, the box's column lies at the header's far end: the box follows every
    // change of the header's width, which comes after the screen's own resize.
    header->viewport()->installEventFilter(this);
    connect(header, &QHeaderView::sectionResized, this, [this] { redrawHeadingBox(); });
    connect(m_model, &SaleLinesModel::toggled, this, [this](int position, bool selected) {
        onSelectedRow(selected, fil.at(position).value(kIdd));
    });
    connect(m_table, &ListTable::rowTapped, this, [this](int position, int) {
        const ServerRow& line = fil.at(position);
        onSelectedRow(!isSelected(line), line.value(kIdd));
    });
    layout->addWidget(m_table, 1);

    auto* divider = new QFrame;
    divider->setFrameShape(QFrame::HLine);
    layout->addWidget(divider);
    layout->addWidget(cardGrid());

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setWidget(content);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);
    redrawCards();
    redrawHeadingBox();
}

QWidget* vente_details::titleRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    m_title = new QLabel(m_language.pick(u"Vente", u"المبيعات"));
    m_title->setObjectName(QStringLiteral("title"));
    QFont font(QStringLiteral("Oswald"));
    font.setPixelSize(26);
    m_title->setFont(font);
    layout->addWidget(m_title);
    layout->addStretch(1);
    m_datePickerButton = pillButton("datePicker", QStringLiteral("date_range"), QColor(0x673AB7));
    connect(m_datePickerButton, &QPushButton::clicked, this, [this] { openDatePicker(); });
    layout->addWidget(m_datePickerButton);
    QPushButton* redate = pillButton("redate", QStringLiteral("event"), QColor(0x3F51B5));
    connect(redate, &QPushButton::clicked, this, [this] { openRedate(); });
    layout->addWidget(redate);
    QPushButton* remove = pillButton("delete", QStringLiteral("delete"), QColor(0xF44336));
    connect(remove, &QPushButton::clicked, this, &vente_details::deleteSelected);
    layout->addWidget(remove);
    QPushButton* edit = pillButton("edit", QStringLiteral("edit"), QColor(0xFFC107));
    connect(edit, &QPushButton::clicked, this, [this] { openLineEdit(); });
    layout->addWidget(edit);
    QPushButton* print = pillButton("print", QStringLiteral("print"), QColor(0x448AFF));
    connect(print, &QPushButton::clicked, this, [this] { openSalesSheet(); });
    layout->addWidget(print);
    return row;
}

QWidget* vente_details::searchRow()
{
    auto* row = new QWidget;
    auto* layout = new QHBoxLayout(row);
    m_textSearch = new QLineEdit;
    m_textSearch->setObjectName(QStringLiteral("textSearch"));
    m_textSearch->setPlaceholderText(m_language.pick(u"la recherche", u"البحث عن المنتج"));
    m_textSearch->addAction(icons::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    m_textSearch->setStyleSheet(
        QStringLiteral("QLineEdit { border: 1px solid gray; border-radius: 7px;"
                       " padding: 4px; }"));
    connect(m_textSearch, &QLineEdit::textChanged, this, &vente_details::filter_list);
    layout->addWidget(m_textSearch, 3);

    m_searchFields = new QComboBox;
    m_searchFields->setObjectName(QStringLiteral("searchField"));
    // The list offers the sale line's keys; each shows under a name the seller reads.
    const struct {
        const char16_t* key;
        const char16_t* french;
        const char16_t* arabic;
    } fields[] = {{u"nomproduit", u"Produit", u"المنتج"}, {u"codebar", u"Code-barres", u"الباركود"},
                  {u"date", u"Date", u"التاريخ"},         {u"prixt", u"Prix", u"السعر"},
                  {u"user", u"Vendeur", u"البائع"},       {u"categorie", u"Catégorie", u"الفئة"}};
    for (const auto& field : fields)
        m_searchFields->addItem(m_language.pick(field.french, field.arabic),
                                QString::fromUtf16(field.key));
    m_searchFields->setStyleSheet(
        QStringLiteral("QComboBox { border: 3px solid black; border-radius: 12px;"
                       " padding: 2px 8px; }"));
    connect(m_searchFields, &QComboBox::currentIndexChanged, this, [this] {
        search_field = m_searchFields->currentData().toString();
        history::prepareTextSearch(test, search_field);
    });
    layout->addWidget(m_searchFields, 1);

    date_search_input = new QLineEdit;
    date_search_input->setObjectName(QStringLiteral("dateSearch"));
    date_search_input->setPlaceholderText(
        m_language.pick(u"la date de vente expl (1998-09-21)", u"تاريخ البيع مثال (1998-09-21)"));
    QFont big = date_search_input->font();
    big.setPixelSize(20);
    date_search_input->setFont(big);
    // The hint's example date is the format to type: it shows whole.
    date_search_input->setMinimumWidth(
        date_search_input->fontMetrics().horizontalAdvance(date_search_input->placeholderText()) +
        32);
    date_search_input->installEventFilter(this);
    connect(date_search_input, &QLineEdit::returnPressed, this, &vente_details::searchPeriod);
    layout->addWidget(date_search_input, 2);

    m_searchButton = pillButton("searchPeriod", QStringLiteral("search"), QColor(0x4CAF50));
    connect(m_searchButton, &QPushButton::clicked, this, &vente_details::searchPeriod);
    layout->addWidget(m_searchButton);
    return row;
}

QWidget* vente_details::cardGrid()
{
    auto* grid = new QWidget;
    auto* layout = new QGridLayout(grid);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(6);
    const QColor fill = themeAt(m_theme, 200);
    for (int i = 0; i < history::kCardCount; ++i) {
        auto* card = new FigureCard(QString(), QString(), Qt::black, fill);
        auto* shadow = new QGraphicsDropShadowEffect(card);
        shadow->setBlurRadius(10);
        shadow->setOffset(0, 2);
        card->setGraphicsEffect(shadow);
        card->setMinimumHeight(56);
        // A long product name (the best seller's) goes on to a second line rather than
        // making the page wider than the screen.
        if (auto* figure = card->findChild<QLabel*>(QStringLiteral("figure")))
            figure->setWordWrap(true);
        // Four equal columns whatever the figures: a long best seller's name takes more
        // lines in its card, never a wider card.
        card->setSizePolicy(QSizePolicy::Ignored, card->sizePolicy().verticalPolicy());
        layout->addWidget(card, i / 4, i % 4);
        m_cards.append(card);
    }
    for (int c = 0; c < 4; ++c)
        layout->setColumnStretch(c, 1);
    return grid;
}

void vente_details::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_title) {
        QFont font = m_title->font();
        font.setPixelSize(std::max(12, int(width() * 0.021)));
        m_title->setFont(font);
    }
    // The cards as high as their caption and figure need: the list above them keeps the
    // rest of the page for its rows.
    for (FigureCard* card : std::as_const(m_cards))
        card->setMinimumHeight(std::max(56, int(height() * 0.075)));
    redrawHeadingBox();
}

bool vente_details::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == date_search_input && event->type() == QEvent::MouseButtonPress)
        clearPeriod();
    if (m_table && watched == m_table->horizontalHeader()->viewport() &&
        event->type() == QEvent::Resize)
        redrawHeadingBox();
    return QWidget::eventFilter(watched, event);
}

void vente_details::clearPeriod()
{
    m_period.reset();
    nom_de_produit.clear();
    // Every card of the period goes, its best seller with it: a search that then stops
    // leaves no figure of the last one beside an empty table.
    m_figures.period = history::PeriodFigures{};
    m_figures.bestSeller = history::CardFigures{}.bestSeller;
    showRows({});
    redrawCards();
}

void vente_details::searchPeriod()
{
    const QString period = date_search_input->text();
    history::PeriodResult found = history::periodSearch(test, cridit, period);
    if (!found.ok()) {
        // The table, the cards and the sheet keep the last complete search, so that they
        // show one period; the user learns which line stopped this one.
        const QString line =
            found.stoppedIdd.isEmpty()
                ? m_language.pick(u"une ligne de crédit", u"سطر دين")
                : QStringLiteral("%1 (%2)").arg(found.stoppedIdd, found.stoppedProduct);
        const QString message =
            m_language
                .pick(u"Recherche arrêtée : la ligne %1 porte une valeur illisible.",
                      u"توقف البحث: السطر %1 يحمل قيمة غير صالحة.")
                .arg(line);
        qCWarning(lcHistory).noquote() << "period search stopped at" << line << found.error;
        emit searchStopped(message);
        QuestionSeam::ask(this, Question{QString(), message, {QStringLiteral("OK")}}, [](int) {});
        return;
    }
    m_period = period;
    nom_de_produit = std::move(found.lines);
    m_figures.period = found.figures;
    showRows(nom_de_produit);
    const dash::Partial<dash::Seller> best = history::bestSeller(test, fil);
    if (!best.ok())
        qCWarning(lcHistory).noquote() << "best seller stopped:" << best.error;
    m_figures.bestSeller = best.value;
    redrawCards();
}

void vente_details::refreshPeriod()
{
    if (!m_period)
        return;
    history::PeriodResult found = history::periodSearch(test, cridit, *m_period);
    if (!found.ok()) {
        qCWarning(lcHistory).noquote() << "period" << *m_period << "not refreshed:" << found.error;
        return;
    }
    nom_de_produit = std::move(found.lines);
    m_figures.period = found.figures;
    const dash::Partial<dash::Seller> best = history::bestSeller(test, nom_de_produit);
    m_figures.bestSeller = best.value;
    // The text search, if any, narrows the refreshed period as it did the old one.
    filter_list(m_textSearch->text());
}

void vente_details::filter_list(const QString& text)
{
    m_figures.searchTotal = 0;
    m_figures.searchCount = 0;
    history::TextSearch search = history::filterLines(nom_de_produit, search_field, text);
    m_figures.searchTotal = search.total;
    m_figures.searchCount = search.count;
    if (search.ok())
        showRows(search.rows);
    else
        qCWarning(lcHistory).noquote() << "text search stopped:" << search.error;
    redrawCards();
}

void vente_details::showRows(const QList<ServerRow>& rows)
{
    fil = rows;
    m_model->setRows(fil);
    redrawHeadingBox();
}

bool vente_details::isSelected(const ServerRow& line) const
{
    return m_selectedCount.value(line.value(kIdd)) > 0;
}

void vente_details::onSelectedRow(bool selected, const QString& idd)
{
    if (selected) {
        idd_user.append(idd);
        ++m_selectedCount[idd];
    } else if (idd_user.removeOne(idd) && --m_selectedCount[idd] <= 0) {
        m_selectedCount.remove(idd);
    }
    m_model->selectionChanged();
    redrawHeadingBox();
}

void vente_details::toggleAllShown()
{
    bool all = !fil.isEmpty();
    for (const ServerRow& line : std::as_const(fil)) {
        if (!isSelected(line)) {
            all = false;
            break;
        }
    }
    // Each changed row goes through the row handler's rule; done in one pass so that a
    // long period repaints once.
    if (!all) {
        for (const ServerRow& line : std::as_const(fil)) {
            if (!isSelected(line)) {
                const QString idd = line.value(kIdd);
                idd_user.append(idd);
                ++m_selectedCount[idd];
            }
        }
    } else {
        QHash<QString, int> leaving;
        for (const ServerRow& line : std::as_const(fil))
            leaving.insert(line.value(kIdd), 1);
        QStringList kept;
        for (const QString& idd : std::as_const(idd_user)) {
            // The first entry of each shown idd leaves, as one handler call per row would.
            if (auto it = leaving.find(idd); it != leaving.end() && it.value() > 0) {
                --it.value();
                if (--m_selectedCount[idd] <= 0)
                    m_selectedCount.remove(idd);
            } else {
                kept.append(idd);
            }
        }
        idd_user = kept;
    }
    m_model->selectionChanged();
    redrawHeadingBox();
}

void vente_details::redrawHeadingBox()
{
    if (!m_headingBox)
        return;
    bool all = !fil.isEmpty();
    for (const ServerRow& line : std::as_const(fil)) {
        if (!isSelected(line)) {
            all = false;
            break;
        }
    }
    m_headingBox->setChecked(all);
    QHeaderView* header = m_table->horizontalHeader();
    const QSize box = m_headingBox->sizeHint();
    const int x = header->sectionViewportPosition(0) + (header->sectionSize(0) - box.width()) / 2;
    m_headingBox->setGeometry(std::max(0, x), (header->height() - box.height()) / 2, box.width(),
                              box.height());
}

void vente_details::redrawCards()
{
    const QList<history::CardText> texts =
        history::cardTexts(m_figures, m_administrator, m_language);
    for (int i = 0; i < m_cards.size(); ++i) {
        m_cards[i]->setCaption(texts.at(i).caption);
        m_cards[i]->setFigure(texts.at(i).value);
    }
}

QDialog* vente_details::openSalesSheet()
{
    // The lines of the last period search with its totals, whatever a text search shows, so
    // that the lines and the totals agree.
    const history::PeriodFigures& p = m_figures.period;
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("salesSheet"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new facture(shop_name, p.sales, nom_de_produit, p.profit, p.wholesale,
                                  p.payments, p.returns, p.credit));
    dialog->resize(std::max(600, width() * 8 / 10), std::max(500, height() * 9 / 10));
    closeOnTapOutside(dialog);
    openDialog(dialog, {}, DialogOpening::Modeless);
    return dialog;
}

DayPicker* vente_details::openDatePicker()
{
    // The period shown stays, table and cards together, until a day is chosen or "OK" is
    // pressed: a picker cancelled or closed leaves the screen as it was.
    auto* picker = new DayPicker(this, m_searchPick);
    m_picker = picker;
    picker->calendar()->setDateRange(QDate(1900, 1, 1), QDate(2100, 12, 31));
    connect(picker, &DayPicker::selectionChanged, this,
            [this](const std::optional<QDate>& day) { m_searchPick = day; });
    connect(picker->calendar(), &QCalendarWidget::clicked, this, [this, picker](const QDate& day) {
        pickDay(day);
        picker->close();
    });
    connect(picker->ok(), &QPushButton::clicked, this, [this, picker] {
        // "OK" puts the day in the search field and runs no search: table and cards empty
        // together until it runs.
        clearPeriod();
        date_search_input->clear();
        if (!m_searchPick)
            return;
        setPeriodText(*m_searchPick);
        picker->close();
    });
    openDialog(picker, {}, DialogOpening::Modeless);
    // The day chosen is totalled with the credit rows as they now stand.
    getcridi();
    return picker;
}

void vente_details::setPeriodText(const QDate& day)
{
    date_search_input->setText(day.toString(QStringLiteral("yyyy-MM-dd")));
}

void vente_details::pickDay(const QDate& day)
{
    date_search_input->clear();
    setPeriodText(day);
    searchPeriod();
}

} // namespace shop

#include "todaypanel.h"

#include "records/cartrules.h"

#include "records/salemoney.h"
#include "shell/screensize.h"
#include "shell/vent.h"
#include "widgets/icons.h"
#include "widgets/keyboardhome.h"
#include "widgets/language.h"
#include "widgets/readablecolour.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollArea>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace shop {
namespace {

// A section's heading row: the title at the start of the line, then the signal icon; a tap
// anywhere on the row opens or closes the section.
class SectionToggle : public QToolButton
{
public:
    explicit SectionToggle(const QString& title)
    {
        setText(title);
        setCheckable(true);
        setIcon(icons::icon(QStringLiteral("signal_cellular_alt"), QColor(0x4C, 0xAF, 0x50)));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        setAutoRaise(true);
    }

    QSize sizeHint() const override
    {
        const QFontMetrics metrics = fontMetrics();
        return {metrics.horizontalAdvance(text().trimmed()) + iconSize().width() + 3 * kGap,
                std::max(metrics.height(), iconSize().height()) + 2 * kGap};
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // The button's own ground (hover, pressed) from the style; title and icon drawn here,
        // since the style puts a right-to-left title at the far end of a wide button.
        QStylePainter painter(this);
        QStyleOptionToolButton option;
        initStyleOption(&option);
        option.text.clear();
        option.icon = QIcon();
        painter.drawComplexControl(QStyle::CC_ToolButton, option);
        const QString title = text().trimmed();
        const int titleWidth = fontMetrics().horizontalAdvance(title);
        const QSize iconArea = iconSize();
        QRect titleRect(kGap, 0, titleWidth, height());
        QRect iconRect(titleRect.right() + kGap, (height() - iconArea.height()) / 2,
                       iconArea.width(), iconArea.height());
        titleRect = QStyle::visualRect(layoutDirection(), rect(), titleRect);
        iconRect = QStyle::visualRect(layoutDirection(), rect(), iconRect);
        painter.setPen(palette().color(QPalette::ButtonText));
        painter.drawText(titleRect, Qt::AlignVCenter | Qt::AlignLeft, title);
        icon().paint(&painter, iconRect);
    }

private:
    static constexpr int kGap = 8;
};

QToolButton* sectionToggle(const QString& title)
{
    return new SectionToggle(title);
}

QTableWidget* listTable(const QStringList& headings)
{
    auto* table = new QTableWidget(0, int(headings.size()));
    table->setHorizontalHeaderLabels(headings);
    table->horizontalHeader()->setVisible(!headings.first().isEmpty());
    table->verticalHeader()->setVisible(false);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionMode(QAbstractItemView::NoSelection);
    table->setFixedHeight(qRound(screenSize().height() * 0.60));
    return table;
}

// The ink of a take-back the panel refuses: the grey of a button that does nothing.
const QColor kRefusedGrey(0x9E, 0x9E, 0x9E);

QToolButton* rowButton(const QString& icon, const QColor& colour, const QString& name)
{
    auto* button = new QToolButton;
    button->setObjectName(name);
    // The colour deepened or lightened as far as it takes to show on the list's ground, in
    // the light and the night theme.
    followReadable(
        button, colour, QPalette::Base,
        [button, icon](const QColor& shown) { button->setIcon(icons::icon(icon, shown)); }, 3.0);
    button->setAutoRaise(true);
    return button;
}

} // namespace

TodayPanel::TodayPanel(TodaySales& sales, const Language& language, const QColor& accent,
                       Reprint reprint, QWidget* parent)
    : QWidget(parent), m_sales(sales), m_reprint(std::move(reprint))
{
    setObjectName(QStringLiteral("todayPanel"));
    setLayoutDirection(language.direction());
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("#todayPanel { background: rgba(0,0,0,80); }"));
    m_drawer = new QScrollArea(this);
    m_drawer->setObjectName(QStringLiteral("drawer"));
    m_drawer->setWidgetResizable(true);
    m_drawer->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    m_drawer->setWidget(content);
    auto* layout = new QVBoxLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);

    auto* header = new QLabel(language.pick(u"Les Achat D'aujourd'hui", u"مبيعات اليوم"));
    header->setObjectName(QStringLiteral("header"));
    header->setAlignment(Qt::AlignCenter);
    header->setMinimumHeight(64);
    header->setStyleSheet(
        QStringLiteral("#header { color: white; font-size: 22px; background: rgba(%1,%2,%3,%4); }")
            .arg(accent.red())
            .arg(accent.green())
            .arg(accent.blue())
            .arg(accent.alpha()));
    layout->addWidget(header);

    m_message = new QLabel;
    m_message->setObjectName(QStringLiteral("message"));
    m_message->setStyleSheet(QStringLiteral("color: #c62828;"));
    m_message->setWordWrap(true);
    m_message->hide();
    layout->addWidget(m_message);

    m_onlineToggle = sectionToggle(language.pick(u" En ligne      ", u"المبيعات عبر الأنترنات"));
    m_onlineToggle->setObjectName(QStringLiteral("onlineSection"));
    layout->addWidget(m_onlineToggle);
    m_onlineBox = new QWidget;
    auto* onlineLayout = new QVBoxLayout(m_onlineBox);
    m_online = listTable({QString(), QString()});
    m_online->setObjectName(QStringLiteral("online"));
    m_online->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_online->horizontalHeader()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    onlineLayout->addWidget(m_online);
    layout->addWidget(m_onlineBox);

    m_offlineToggle = sectionToggle(language.pick(u" Hors ligne  ", u"المبيعات بدون أنترنات"));
    m_offlineToggle->setObjectName(QStringLiteral("offlineSection"));
    layout->addWidget(m_offlineToggle);
    m_offlineBox = new QWidget;
    auto* offlineLayout = new QVBoxLayout(m_offlineBox);
    auto* searchRow = new QHBoxLayout;
    m_search = new QLineEdit;
    m_search->setObjectName(QStringLiteral("search"));
    m_search->setPlaceholderText(language.pick(u"la recherche", u"البحث عن المنتج"));
    m_search->addAction(icons::icon(QStringLiteral("search")), QLineEdit::LeadingPosition);
    searchRow->addWidget(m_search, 1);
    m_key = new QComboBox;
    m_key->setObjectName(QStringLiteral("searchKey"));
    m_key->addItems(TodaySales::searchKeys());
    searchRow->addWidget(m_key);
    offlineLayout->addLayout(searchRow);
    m_offline = listTable({QStringLiteral("produit"), QStringLiteral("Prix"),
                           QStringLiteral("vers"), QStringLiteral("Créd"), QStringLiteral("QT"),
                           QStringLiteral("user"), QStringLiteral("op")});
    m_offline->setObjectName(QStringLiteral("offline"));
    // The figures, the seller and the two buttons as wide as their widest value; the product
    // takes the rest, on as many lines as its name needs.
    m_offline->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    m_offline->horizontalHeader()->setSectionResizeMode(0, QHeaderView::Stretch);
    m_offline->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    offlineLayout->addWidget(m_offline);
    layout->addWidget(m_offlineBox);
    layout->addStretch();

    connect(m_onlineToggle, &QToolButton::toggled, m_onlineBox, &QWidget::setVisible);
    connect(m_offlineToggle, &QToolButton::toggled, m_offlineBox, &QWidget::setVisible);
    connect(m_search, &QLineEdit::textChanged, &m_sales, &TodaySales::search);
    connect(m_key, &QComboBox::textActivated, &m_sales, &TodaySales::setSearchKey);
    connect(&m_sales, &TodaySales::changed, this, &TodayPanel::redraw);
    // Only the "Créd" texts follow the credit rows: the rows' buttons stay as they are.
    connect(&m_sales, &TodaySales::creditsChanged, this, [this] {
        const QList<ServerRow>& rows =
            m_sales.venteau().isEmpty() ? QList<ServerRow>() : m_sales.fil();
        for (int i = 0; i < rows.size() && i < m_offline->rowCount(); ++i)
            if (QTableWidgetItem* owed = m_offline->item(i, 3))
                owed->setText(m_sales.owedNow(rows.at(i)));
    });
    // Every outcome of a return is one sentence under the lists.
    const auto say = [this](const QString& text) {
        m_message->setText(text);
        m_message->show();
    };
    // Only a refusal says "not recorded": a step without an answer may be stored.
    connect(&m_sales, &TodaySales::returnFailed, this,
            [say, language](sale::TakeBack::Fault fault) {
                const auto [french, arabic] = sale::faultText(fault);
                say(fault == sale::TakeBack::Fault::CreditMoved ||
                            fault == sale::TakeBack::Fault::PaymentUnderWay ||
                            fault == sale::TakeBack::Fault::AlreadyReturned
                        ? language.pick(french, arabic)
                        : language.pick(u"Retour non enregistré : le serveur l'a refusé.",
                                        u"لم يسجل الإرجاع: رفضه الخادم."));
            });
    connect(&m_sales, &TodaySales::returnBeingChecked, this, [say, language] {
        say(language.pick(
            u"Retour en cours de vérification… Le serveur n'a pas encore répondu : le retour "
            u"est peut-être déjà enregistré, le programme le vérifie lui-même.",
            u"الإرجاع قيد التحقق… لم يرد الخادم بعد: ربما سُجل الإرجاع، يتحقق البرنامج منه "
            u"بنفسه."));
    });
    connect(&m_sales, &TodaySales::returnUnchecked, this, [say, language] {
        say(language.pick(
            u"Retour non vérifié : le serveur ne répond pas. Le retour est peut-être déjà "
            u"enregistré ; reprendre la ligne de nouveau le vérifie sans l'enregistrer deux fois.",
            u"لم يتم التحقق من الإرجاع: الخادم لا يستجيب. ربما سُجل الإرجاع؛ إرجاع السطر مرة "
            u"أخرى يتحقق منه دون تسجيله مرتين."));
    });
    connect(&m_sales, &TodaySales::takenBack, this,
            [say, language](const ServerRow& line, qint64 handBack) {
                const auto [french, arabic] = sale::handBackText(handBack);
                say(line.value(u"nomproduit") + QStringLiteral(" : ") +
                    language.pick(french, arabic));
            });
    connect(&m_sales, &TodaySales::returnRefused, this, [say, language](TodaySales::Refusal why) {
        if (why == TodaySales::Refusal::PaymentOfClosedCredit) {
            say(language.pick(u"Ce versement a déjà été rendu au client : le produit de son "
                              u"crédit a été retourné et le retour lui a rendu ce qu'il avait "
                              u"versé. Il n'y a rien à reprendre.",
                              u"سبق رد هذا الدفع للزبون: أُرجع منتوج دينه ورُدّ له ما دفعه مع "
                              u"الإرجاع. لا شيء يُسترجع."));
            return;
        }
        say(why == TodaySales::Refusal::Payment
                ? language.pick(u"Un versement de crédit ne se retourne pas ici : corrigez la "
                                u"somme versée du client dans la page Crédit (« chegement de "
                                u"Crèdit »).",
                                u"لا يمكن إرجاع دفعة دين من هنا: صحح المبلغ المدفوع للزبون في "
                                u"صفحة الديون («تغير الديون»).")
                : language.pick(u"Cette ligne n'a pas de prix : il n'y a rien à reprendre.",
                                u"هذا السطر بلا سعر: لا شيء يُسترجع."));
    });
    if (parent)
        parent->installEventFilter(this);
    setFocusPolicy(Qt::ClickFocus);
    hide();
}

bool TodayPanel::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == parentWidget() && event->type() == QEvent::Resize)
        place();
    return QWidget::eventFilter(watched, event);
}

void TodayPanel::place()
{
    if (!parentWidget())
        return;
    setGeometry(parentWidget()->rect());
    // The end side: the right in French, the left in Arabic.
    const int w = qMin(width(), screenSize().width() / 2);
    const int x = layoutDirection() == Qt::LeftToRight ? width() - w : 0;
    m_drawer->setGeometry(x, 0, w, height());
}

bool TodayPanel::event(QEvent* event)
{
    // Escape closes the drawer before any shortcut of the window beneath takes it.
    if (event->type() == QEvent::ShortcutOverride &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void TodayPanel::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Escape) {
        hide();
        // The keys go back to the screen beneath, not on to the next control in the window.
        giveKeyboardHome(window());
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void TodayPanel::mousePressEvent(QMouseEvent* event)
{
    // A tap beside the drawer closes it.
    if (!m_drawer->geometry().contains(event->position().toPoint())) {
        hide();
        giveKeyboardHome(window());
    }
}

void TodayPanel::open()
{
    place();
    show();
    raise();
    // The keyboard comes with it, so that Escape closes it.
    setFocus(Qt::OtherFocusReason);
    m_onlineToggle->setChecked(false);
    m_offlineToggle->setChecked(false);
    m_onlineBox->hide();
    m_offlineBox->hide();
    m_message->hide();
    {
        const QSignalBlocker blocker(m_search);
        m_search->clear();
    }
    m_key->setCurrentIndex(0);
    m_sales.reset();
    m_sales.refresh();
}

void TodayPanel::redraw()
{
    showOnline();
    showOffline();
}

void TodayPanel::showOnline()
{
    const QList<CloudRecord>& documents = m_sales.cloud();
    m_online->setRowCount(int(documents.size()));
    for (int i = 0; i < documents.size(); ++i) {
        const CloudRecord& d = documents.at(i);
        auto* item =
            new QTableWidgetItem(d.text(QStringLiteral("nomproduit")) + QStringLiteral("\nP:") +
                                 d.text(QStringLiteral("prixt")) + QStringLiteral(" DA   T:") +
                                 d.text(QStringLiteral("date")) + QStringLiteral("   V:") +
                                 d.text(QStringLiteral("user")));
        m_online->setItem(i, 0, item);
        QToolButton* clear = rowButton(QStringLiteral("clear"), Qt::red, QStringLiteral("return"));
        clear->setEnabled(!m_sales.isReturning(d.id));
        connect(clear, &QToolButton::clicked, this, [this, d] { m_sales.returnCloud(d); });
        m_online->setCellWidget(i, 1, clear);
    }
    m_online->resizeRowsToContents();
    // The list as high as its rows (one row's room when empty), up to its share of the
    // screen: an empty list leaves the local lines their room.
    int rows = 2 * m_online->frameWidth();
    for (int i = 0; i < m_online->rowCount(); ++i)
        rows += m_online->rowHeight(i);
    if (m_online->rowCount() == 0)
        rows += m_online->verticalHeader()->defaultSectionSize();
    m_online->setFixedHeight(std::min(rows, qRound(screenSize().height() * 0.60)));
}

void TodayPanel::showOffline()
{
    const QList<ServerRow>& rows = m_sales.venteau().isEmpty() ? QList<ServerRow>() : m_sales.fil();
    m_offline->setRowCount(int(rows.size()));
    static const char16_t* const keys[] = {u"nomproduit", u"prixt", u"verssement",
                                           u"cridi",      u"qt",    u"user"};
    for (int i = 0; i < rows.size(); ++i) {
        const ServerRow& row = rows.at(i);
        for (int c = 0; c < 6; ++c)
            m_offline->setItem(i, c, new QTableWidgetItem(row.value(QStringView(keys[c]))));
        // A clothing line shows its size: the M and the L of one product read apart.
        m_offline->item(i, 0)->setText(cart::nameWithSize(row));
        // "Créd": what the line's client owes on it now, after the payments made since.
        m_offline->item(i, 3)->setText(m_sales.owedNow(row));
        auto* ops = new QWidget;
        auto* opsLayout = new QHBoxLayout(ops);
        opsLayout->setContentsMargins(0, 0, 0, 0);
        QToolButton* print = rowButton(QStringLiteral("print"), Qt::blue, QStringLiteral("print"));
        const QString numbon = row.value(u"numbon");
        connect(print, &QToolButton::clicked, this, [this, numbon] {
            if (m_reprint)
                m_reprint(numbon);
        });
        // A line the panel refuses to take back (a credit payment, a line without a price)
        // shows its button greyed; a press still says why and where to go instead.
        const bool refused = TodaySales::refusal(row) != TodaySales::Refusal::None;
        QToolButton* clear =
            rowButton(QStringLiteral("clear"), refused ? kRefusedGrey : QColor(Qt::red),
                      QStringLiteral("return"));
        clear->setProperty("refused", refused);
        // A product already taken back, or the line recording it, is not offered again.
        const Result<sale::LineKind> kind = sale::lineKind(row);
        clear->setEnabled(!m_sales.isReturning(row.value(u"idd")) && kind &&
                          *kind == sale::LineKind::Sale);
        connect(clear, &QToolButton::clicked, this, [this, row] { m_sales.returnLocal(row); });
        opsLayout->addWidget(print);
        opsLayout->addWidget(clear);
        m_offline->setCellWidget(i, 6, ops);
    }
}

} // namespace shop

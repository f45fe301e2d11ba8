#include "counter/returns.h"

#include "widgets/mainwindow.h"
#include "widgets/theme.h"

#include "counter/counterview.h"
#include "records/clock.h"
#include "records/datepatterns.h"
#include "records/localserver.h"
#include "records/numbers.h"
#include "records/salerecord.h"
#include "records/takeback.h"
#include "widgets/counterprompt.h"
#include "widgets/dialogplacement.h"
#include "widgets/icons.h"
#include "widgets/listtable.h"
#include "widgets/notice.h"

#include <QApplication>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontMetrics>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>
#include <memory>
#include <numeric>
#include <optional>
#include <utility>

Q_DECLARE_LOGGING_CATEGORY(lcCounter)

namespace shop {
namespace {

// A code typed into a return or defect dialog can be taken before its Enter comes (the
// barcode alone is a whole one): the dialog closes, and that Enter must not reach the counter
// as an empty scan. Eats the next key press if it is Enter on the counter's window; any other
// key, an Enter elsewhere or a click ends the watch.
class TrailingEnter : public QObject
{
public:
    explicit TrailingEnter(QWidget* counter) : QObject(qApp), m_window(counter->window())
    {
        qApp->installEventFilter(this);
    }

    static void expect(QWidget* counter) { new TrailingEnter(counter); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (!watched->isWidgetType())
            return false;
        if (type == QEvent::MouseButtonPress)
            return stop();
        if (type != QEvent::KeyPress && type != QEvent::KeyRelease)
            return false;
        const int key = static_cast<QKeyEvent*>(event)->key();
        const bool enter = (key == Qt::Key_Return || key == Qt::Key_Enter) &&
                           static_cast<QWidget*>(watched)->window() == m_window;
        if (type == QEvent::KeyRelease) {
            if (enter && m_eaten)
                stop();
            return enter && m_eaten;
        }
        if (!enter || m_eaten) // another key: the code was typed without an Enter
            return stop();
        m_eaten = true;
        return true;
    }

private:
    bool stop()
    {
        qApp->removeEventFilter(this);
        deleteLater();
        return false;
    }

    QPointer<QWidget> m_window;
    bool m_eaten = false;
};

// The keys that reach a list dialog itself (no field there takes them): a code the scanner
// types while the list is open goes to `scanned` at its Enter instead of vanishing, with any
// stray keys typed before it in front (a loaded machine may space a scanner's keys as a hand's).
class ScansIntoList : public QObject
{
public:
    ScansIntoList(QWidget* dialog, std::function<void(const QString& code)> scanned)
        : QObject(dialog), m_scanned(std::move(scanned))
    {
        dialog->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const QString text = key->text();
        if (enter) {
            // The Enter may come late (the list redrawn meanwhile): what the keys before it
            // made is the code.
            const QString code = std::exchange(m_code, QString());
            if (code.size() < CounterPrompt::kShortestScan)
                return false;
            m_scanned(code);
            return true;
        }
        if (text.isEmpty() || !text.at(0).isPrint() ||
            (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        m_code += text;
        if (m_code.size() > kLongest)
            m_code = m_code.right(kLongest);
        return true;
    }

private:
    std::function<void(const QString& code)> m_scanned;
    static constexpr int kLongest = 64; // longer than any code
    QString m_code;
};

constexpr char kEnterSeen[] = "enterSeen";

QSize windowSize(const QWidget* screen)
{
    // The second counter stands in a dialog: its desk's dialogs are still shares of the window.
    return mainWindowSize(screen);
}

QLabel* cell(const QString& text)
{
    auto* label = new QLabel(text);
    QFont font = label->font();
    font.setPixelSize(20);
    label->setFont(font);
    // The cells of a row share its width equally, whatever they hold, so that the rows'
    // columns line up with the header's. A long product name goes on as many lines as it
    // needs: cut at its cell's edge, it reads into the price beside it.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setWordWrap(true);
    // Room for the ink of a last letter that reaches past its advance (Arabic endings).
    label->setContentsMargins(3, 0, 3, 0);
    return label;
}

// The recall dialog's columns, in shares of its width, the same for its header and its rows:
// the name holds the long texts, a date ("2024-03-05") reads whole.
constexpr int kNameShare = 5;
constexpr int kDateShare = 4;
constexpr int kShare = 3;

// The red line under a dialog's field or list that says why an entry went nowhere; hidden
// until there is something to say.
QLabel* failureLine()
{
    auto* line = new QLabel;
    line->setObjectName(QStringLiteral("message"));
    followReadableText(line, QColor(0xd32f2f));
    line->setWordWrap(true);
    line->hide();
    return line;
}

QFrame* divider()
{
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: black;"));
    return line;
}

} // namespace

ReturnsHost returnsHost(const CounterLists& counter)
{
    ReturnsHost host;
    host.screen = counter.screen;
    host.language = counter.language;
    host.clothing = counter.clothing;
    host.seller = [counter] {
        return sale::Seller{*counter.user, {}, *counter.nomvente, *counter.telephonevente};
    };
    host.sales = [sales = counter.sales]() -> const QList<ServerRow>& { return *sales; };
    host.reloadSales = counter.reloadSales;
    host.catalogue = [catalogue = counter.catalogue]() -> const QList<ServerRow>& {
        return *catalogue;
    };
    host.reloadCatalogue = counter.reloadCatalogue;
    host.focusScan = counter.focusScan;
    return host;
}

ReturnDesk::ReturnDesk(ReturnsHost host, Counter counter, QObject* parent)
    : QObject(parent), m_host(std::move(host)), m_counter(counter)
{
}

// --- loads --------------------------------------------------------------------------------

void ReturnDesk::load(const QString& script, QList<ServerRow> ReturnDesk::*list, Load& state,
                      std::function<void()> done)
{
    // Sale lines are the largest answer: while one load is on its way, further requests wait
    // for it and share one more load, which brings the latest state however fast they come.
    if (done)
        state.waiting.append(std::move(done));
    if (state.running) {
        state.again = true;
        return;
    }
    state.running = true;
    state.again = false;
    LocalServer::read(script, this,
                      [this, script, list, &state,
                       waiting = std::exchange(state.waiting, {})](const ReadResult& answer) {
                          state.running = false;
                          if (answer.ok())
                              this->*list = answer.rows;
                          else
                              qCWarning(lcCounter).noquote()
                                  << script << "not loaded:" << answer.error;
                          if (state.again || !state.waiting.isEmpty())
                              load(script, list, state, {});
                          for (const auto& then : waiting)
                              then();
                      });
}

void ReturnDesk::gedata2(std::function<void()> done)
{
    load(QStringLiteral("venteh.php"), &ReturnDesk::ventelist2, m_linesLoad,
         [this, done = std::move(done)] {
             // Indexed once loaded, not at the next keystroke.
             m_soldByCodebar.positions(ventelist2, QString());
             m_linesByBon.positions(ventelist2, QString());
             if (done)
                 done();
         });
}

void ReturnDesk::getlistcridi(std::function<void()> done)
{
    load(QStringLiteral("crid1.php"), &ReturnDesk::cridilist, m_creditLoad, std::move(done));
}

// --- the field dialogs --------------------------------------------------------------------

QDialog* ReturnDesk::fieldDialog(const QString& name, const QString& title, const QString& hint,
                                 double width, double height, QLineEdit*& field)
{
    if (m_dialog)
        m_dialog->close();
    auto* dialog = new QDialog(m_host.screen);
    dialog->setObjectName(name);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(title);
    dialog->setLayoutDirection(m_host.language.direction());
    auto* layout = new QVBoxLayout(dialog);
    field = new QLineEdit;
    field->setObjectName(QStringLiteral("returnField"));
    field->setPlaceholderText(hint);
    const QSize window = windowSize(m_host.screen);
    // The hint reads whole: it is what tells a bon's code from a product's.
    QStyleOptionFrame frame;
    frame.initFrom(field);
    const int hintWidth =
        field->style()
            ->sizeFromContents(QStyle::CT_LineEdit, &frame,
                               QSize(field->fontMetrics().horizontalAdvance(hint) + 12, 0), field)
            .width();
    field->setMinimumWidth(std::max(hintWidth, width > 0 ? int(window.width() * width) : 0));
    if (height > 0)
        field->setMinimumHeight(int(window.height() * height));
    layout->addWidget(field);
    m_message = failureLine();
    layout->addWidget(m_message);
    m_dialog = dialog;
    openDialog(dialog);
    field->setFocus(Qt::OtherFocusReason);
    return dialog;
}

QString ReturnDesk::message() const
{
    return m_message && !m_message->isHidden() ? m_message->text() : QString();
}

void ReturnDesk::showFailure(const QString& text)
{
    // The return by bon works from its list of lines, once the bon's field has gone: a
    // refusal there is said in a notice, or the seller would be told nothing.
    if (!m_message || !m_message->window()->isVisible()) {
        showRefusal(m_host.screen, m_host.language, m_host.language.pick(u"Retour", u"إرجاع"),
                    text);
        return;
    }
    m_message->setText(text);
    m_message->show();
    // The dialog grows to the message's lines at its width: laid out in the height it had,
    // the message would lie over its field.
    QWidget* window = m_message->window();
    if (QLayout* layout = window->layout()) {
        layout->activate();
        const int needed = layout->hasHeightForWidth()
                               ? layout->totalHeightForWidth(window->width())
                               : layout->totalMinimumSize().height();
        if (window->height() < needed)
            window->resize(window->width(), needed);
    }
}

void ReturnDesk::openReturn(returns::Quantity quantity)
{
    const bool f3 = quantity == returns::Quantity::Any;
    QLineEdit* field = nullptr;
    const Language& language = m_host.language;
    fieldDialog(QStringLiteral("returnDialog"),
                f3 ? QStringLiteral("Retour")
                   : language.pick(u"Retour un  produit", u"إعادة منتوج"),
                f3 ? language.pick(u"enter le code bar de produit", u"أدخل الرمز الشريطي للمنتج")
                   : language.pick(u"enter le code bar de produit", u"أدخل الباركود للمنتج"),
                0.25, 0, field);
    getlistcridi();
    // Lines sold since the counter opened can be returned, and a line taken back elsewhere
    // since (the today's panel, the other counter) cannot: a barcode is looked up in the lines
    // as they now stand. One typed before they arrive is looked up once they have, unless the
    // seller's own try came first: a failed try stands until the seller tries again.
    m_linesAwaited = true;
    m_queued.clear();
    // What an earlier dialog took back is not added to this one's.
    m_gathered = {};
    m_gatherNotice = nullptr;
    gedata2([this, kept = QPointer<QLineEdit>(field), quantity, tries = m_tries] {
        m_linesAwaited = false;
        if (!kept || m_tries != tries)
            return;
        // The codes ended by Enter meanwhile, each on its own, then what the field holds.
        if (!m_queued.isEmpty())
            returnCode(m_queued.takeFirst(), kept, quantity);
        else
            tryReturn(kept, quantity, false);
    });
    connect(field, &QLineEdit::textChanged, this,
            [this, field, quantity] { tryReturn(field, quantity, false); });
    connect(field, &QLineEdit::returnPressed, this,
            [this, field, quantity] { tryReturn(field, quantity, true); });
    if (f3 && m_host.focusScan)
        m_host.focusScan();
}

void ReturnDesk::tryReturn(QLineEdit* field, returns::Quantity quantity, bool onEnter)
{
    const QString text = field->text();
    if (m_linesAwaited) {
        // A code ended by Enter waits its turn apart from the next one typed.
        if (onEnter && !text.isEmpty()) {
            const QSignalBlocker quiet(field);
            field->clear();
            m_queued.append(text);
        }
        return;
    }
    // A scanner types a code one character at a time and ends it with Enter: a text that
    // begins a longer sold barcode waits for the Enter, or the shorter product would be
    // taken back in place of the longer one.
    if (text.isEmpty() || (!onEnter && !m_soldByCodebar.isWholeKey(ventelist2, text)))
        return;
    // Each whole code on its own: the field is emptied for the next one at once, and a code
    // scanned while a return is on its way waits its turn.
    {
        const QSignalBlocker quiet(field);
        field->clear();
    }
    if (m_posting) {
        m_queued.append(text);
        return;
    }
    returnCode(text, field, quantity);
}

void ReturnDesk::returnCode(const QString& text, QPointer<QLineEdit> field,
                            returns::Quantity quantity, bool reloaded)
{
    const qsizetype at =
        returns::returnable(ventelist2, m_soldByCodebar, text, quantity, m_returned);
    if (at < 0 && !reloaded) {
        // The lines held are those of the dialog's opening: a sale recorded since (at the
        // other counter, or a bon rung up meanwhile) is only in the server's. The code is
        // looked up again in the lines as the server now holds them before it is refused;
        // the codes scanned meanwhile wait their turn.
        m_posting = true;
        gedata2([this, text, field, quantity] {
            m_posting = false;
            returnCode(text, field, quantity, true);
        });
        return;
    }
    if (at < 0) {
        const auto [french, arabic] = returns::noReturnText(
            returns::whyNotReturnable(ventelist2, m_soldByCodebar, text, quantity, m_returned),
            text);
        // Each refused code is named, next to what the burst took back.
        gathering();
        sayReturns(m_host.language.pick(french, arabic));
        if (!m_queued.isEmpty())
            returnCode(m_queued.takeFirst(), field, quantity);
        return;
    }
    // Open lines of the code that differ in what the return gives back, or to whom (cash or
    // credit, client, size, price): the seller says which sale was brought back. Codes
    // scanned meanwhile wait for the pick.
    const QList<qsizetype> choices =
        returns::returnChoices(ventelist2, m_soldByCodebar, text, quantity, m_returned);
    if (choices.size() > 1) {
        QList<std::pair<ServerRow, qsizetype>> lines;
        for (const qsizetype choice : choices)
            lines.append({ventelist2.at(choice), choice});
        m_posting = true;
        pickLine(lines, [this, text, field, quantity](const ServerRow* sold, qsizetype position) {
            m_posting = false;
            if (sold) {
                returnAt(*sold, position, text, field, quantity);
                return;
            }
            gathering();
            sayReturns(
                m_host.language.pick(u"Retour du code %1 annulé.", u"تم إلغاء إرجاع الرمز %1.")
                    .arg(text));
            if (field)
                field->setFocus(Qt::OtherFocusReason);
            if (!m_queued.isEmpty())
                returnCode(m_queued.takeFirst(), field, quantity);
        });
        return;
    }
    returnAt(ventelist2.at(at), at, text, field, quantity);
}

void ReturnDesk::pickLine(const QList<std::pair<ServerRow, qsizetype>>& lines,
                          std::function<void(const ServerRow*, qsizetype)> done)
{
    const Language& language = m_host.language;
    QWidget* over = m_dialog ? static_cast<QWidget*>(m_dialog.data()) : m_host.screen;
    auto* dialog = new QDialog(over);
    dialog->setObjectName(QStringLiteral("returnPick"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setLayoutDirection(language.direction());
    dialog->setWindowTitle(language.pick(u"Quelle vente ?", u"أي بيع؟"));
    auto* layout = new QVBoxLayout(dialog);
    auto* hint = new QLabel(language.pick(
        u"Ce produit a été vendu de plusieurs façons : choisissez la vente rapportée.",
        u"بيع هذا المنتج بأكثر من طريقة: اختر البيع الذي أعيد."));
    hint->setWordWrap(true);
    layout->addWidget(hint);
    auto* list = new QListWidget;
    list->setObjectName(QStringLiteral("returnChoices"));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        auto* item = new QListWidgetItem(choiceText(lines[i].first));
        item->setData(Qt::UserRole, int(i));
        list->addItem(item);
    }
    list->setCurrentRow(0);
    list->setMinimumWidth(int(windowSize(m_host.screen).width() * 0.4));
    layout->addWidget(list);
    // Enter, a click or a double click picks; Escape or closing takes nothing back.
    const auto taken = std::make_shared<bool>(false);
    const auto pick = [dialog, lines, done, taken](QListWidgetItem* item) {
        if (*taken || !item)
            return;
        *taken = true;
        const std::pair<ServerRow, qsizetype> chosen = lines.at(item->data(Qt::UserRole).toInt());
        dialog->close();
        done(&chosen.first, chosen.second);
    };
    connect(list, &QListWidget::itemActivated, dialog, pick);
    connect(list, &QListWidget::itemClicked, dialog, pick);
    // Gone without a pick, by its close or with the return dialog under it.
    const auto givenUp = [done, taken] {
        if (!*taken) {
            *taken = true;
            done(nullptr, -1);
        }
    };
    connect(dialog, &QDialog::finished, this, givenUp);
    connect(dialog, &QObject::destroyed, this, givenUp);
    openDialog(dialog);
    list->setFocus(Qt::OtherFocusReason);
}

QString ReturnDesk::choiceText(const ServerRow& line) const
{
    const Language& language = m_host.language;
    const sale::ReturnedCredit credit = sale::returnedCredit(line, cridilist);
    QString client = line.value(u"telephone");
    for (const ServerRow& row : cridilist) {
        if (!credit.row.isEmpty() && row.value(u"id") == credit.row) {
            client = row.value(u"nom");
            break;
        }
    }
    const QString stamp = line.value(u"timeid");
    QStringList parts{line.value(u"date"), stamp.mid(11, 5), client};
    const QString size = line.value(u"taille");
    if (!size.isEmpty() && size != u"null" && size != u"NO")
        parts.append(size);
    parts.append(line.value(u"prixt") + u" DA × " + line.value(u"qt"));
    const qint64 price = parseWhole(line.value(u"prixt")).valueOr(0);
    const qint64 pieces = parseWhole(line.value(u"qt")).valueOr(0);
    const qint64 paid = credit.credit ? credit.paid : price * pieces;
    parts.append(credit.credit
                     ? language.pick(u"crédit, payé %1 DA", u"دين، مدفوع %1 دج").arg(paid)
                     : language.pick(u"comptant, payé %1 DA", u"نقدا، مدفوع %1 دج").arg(paid));
    return parts.join(u" · ");
}

void ReturnDesk::returnAt(const ServerRow& sold, qsizetype at, const QString& text,
                          QPointer<QLineEdit> field, returns::Quantity quantity)
{
    m_posting = true;
    ++m_tries;
    takeBack(sold, at, true, [this, field, sold, text, quantity](const sale::TakeBack& taken) {
        m_posting = false;
        if (taken.fault != sale::TakeBack::Fault::None) {
            // The failed code goes back into the field, for Enter to try it again; the codes
            // that waited behind it are named, to be scanned again.
            if (field && field->text().isEmpty()) {
                const QSignalBlocker quiet(field.data());
                field->setText(text);
            }
            if (!m_queued.isEmpty()) {
                const QStringList left = std::exchange(m_queued, {});
                gathering();
                sayReturns(
                    m_host.language
                        .pick(u"Codes non retournés : %1 (%2)", u"رموز لم يتم إرجاعها: %1 (%2)")
                        .arg(left.join(u", "), QString::number(left.size())));
            }
            return;
        }
        // What was taken back and what to hand back, in a notice that takes no key: the
        // next scan still goes to the field. A burst's returns add up in it.
        Gathered& gathered = gathering();
        gathered.lines.append(takenBackLine(sold));
        gathered.handBack += taken.handBack;
        sayReturns({});
        if (m_counter == Counter::Second && m_dialog && m_queued.isEmpty())
            m_dialog->close();
        if (!m_queued.isEmpty())
            returnCode(m_queued.takeFirst(), field, quantity);
    });
}

void ReturnDesk::takeBack(const ServerRow& sold, qsizetype position, bool recordLine,
                          std::function<void(const sale::TakeBack&)> done, int tries)
{
    const QString idd = sold.value(u"idd");
    sale::takeBackLine(
        sold, position, recordLine, m_host.clothing, m_host.seller(), m_keys, this,
        [this, sold, position, recordLine, idd, done, tries](const sale::TakeBack& taken) {
            // A step without an answer may be stored: the return is being checked, and is
            // taken up again under the same keys, which finds what the server holds, until
            // it is known. The line stays out of reach meanwhile.
            if (taken.unanswered && tries < kCheckTries) {
                showFailure(m_host.language.pick(
                    u"Retour en cours de vérification : le serveur n'a pas encore répondu.",
                    u"الإرجاع قيد التحقق: لم يرد الخادم بعد."));
                QTimer::singleShot(kCheckPause, this, [=, this] {
                    takeBack(sold, position, recordLine, done, tries + 1);
                });
                return;
            }
            if (taken.fault != sale::TakeBack::Fault::None) {
                qCWarning(lcCounter).noquote()
                    << "return of line" << idd << "not done, step" << int(taken.fault);
                const auto [french, arabic] = sale::faultText(taken.fault);
                showFailure(
                    taken.unanswered
                        ? m_host.language.pick(
                              u"Le serveur ne répond pas : le retour n'est pas confirmé. "
                              u"Vérifiez les ventes avant de le refaire.",
                              u"الخادم لا يستجيب: الإرجاع غير مؤكد. تحقق من المبيعات قبل إعادته.")
                        : m_host.language.pick(french, arabic));
                // Another till took it back: the held lines learn it, so that neither F3 nor
                // a bon offers it again.
                if (taken.fault == sale::TakeBack::Fault::AlreadyReturned && !taken.unanswered)
                    m_host.reloadSales();
                done(taken);
                return;
            }
            if (m_message)
                m_message->hide();
            if (taken.lineRecorded && m_host.returnRecorded)
                m_host.returnRecorded();
            m_returned.insert(idd);
            emit lineReturned(idd);
            done(taken);
        });
}

QString ReturnDesk::takenBackLine(const ServerRow& sold) const
{
    QString what = sold.value(u"nomproduit");
    const QString size = sold.value(u"taille");
    if (m_host.clothing && !size.isEmpty() && size != u"null")
        what += u" (" + size + u')';
    return m_host.language.pick(u"Retourné : " + what + u" × " + sold.value(u"qt"),
                                u"تم إرجاع: " + what + u" × " + sold.value(u"qt"));
}

QString ReturnDesk::gatheredText(const Gathered& gathered) const
{
    if (gathered.lines.isEmpty())
        return gathered.refused.join(u'\n');
    // The sum first: it stays in sight however many lines follow.
    const auto [french, arabic] = sale::handBackText(gathered.handBack);
    QStringList text{m_host.language.pick(french, arabic)};
    if (gathered.lines.size() > 1) {
        text.first() +=
            m_host.language.pick(u" (%1 lignes)", u" (%1 أسطر)").arg(gathered.lines.size());
    }
    return (text + gathered.refused + gathered.lines).join(u'\n');
}

ReturnDesk::Gathered& ReturnDesk::gathering()
{
    const auto* up = qobject_cast<const Notice*>(m_gatherNotice.data());
    if (!up || up->isHidden() || up->guarding())
        m_gathered = {};
    return m_gathered;
}

void ReturnDesk::sayReturns(const QString& refusal)
{
    if (!refusal.isEmpty())
        m_gathered.refused.append(refusal);
    const QString text = gatheredText(m_gathered);
    // The notice still up grows in place, its time counted again from this change; a new
    // one opens only when it is gone.
    auto* up = qobject_cast<Notice*>(m_gatherNotice.data());
    if (up && !up->isHidden() && !up->guarding()) {
        up->setText(text);
        return;
    }
    m_gatherNotice = Notice::show(m_host.screen, m_host.language.pick(u"Retour", u"إرجاع"), text,
                                  m_host.language.pick(u"oki", u"نعم"));
}

void ReturnDesk::openDefect()
{
    if (m_host.opening)
        m_host.opening();
    QLineEdit* field = nullptr;
    // Titled as the button that opens it: the defect and the bon dialogs look alike otherwise,
    // and a code scanned into the wrong one is posted at once.
    fieldDialog(QStringLiteral("defectDialog"),
                m_host.language.pick(u"Problème", u"عيب في المنتوج"),
                m_host.language.pick(u"enter le code bar de produit", u"أدخل الرمز الشريطي للمنتج"),
                0, 0.10, field);
    m_catalogueByCodebar.positions(m_host.catalogue(), QString());
    connect(field, &QLineEdit::textChanged, this, [this, field] { tryDefect(field, false); });
    connect(field, &QLineEdit::returnPressed, this, [this, field] {
        field->setProperty(kEnterSeen, true);
        tryDefect(field, true);
    });
}

void ReturnDesk::tryDefect(QLineEdit* field, bool onEnter)
{
    const QString text = field->text();
    const QList<ServerRow>& catalogue = m_host.catalogue();
    if (m_posting || text.isEmpty() ||
        (!onEnter && !m_catalogueByCodebar.isWholeKey(catalogue, text)))
        return;
    const qsizetype at = returns::defective(catalogue, m_catalogueByCodebar, text);
    if (at < 0)
        return;
    const Result<FormFields> form = sale::defectForm(catalogue.at(at));
    if (!form) {
        qCWarning(lcCounter).noquote() << "defect of" << text << "not sent:" << form.error();
        return;
    }
    m_posting = true;
    QPointer<QLineEdit> kept(field);
    const QString product = catalogue.at(at).value(u"nomproduit");
    sale::addretour(*form, this, [this, kept, text, product](const WriteResult& answer) {
        m_posting = false;
        if (!answer.ok) {
            qCWarning(lcCounter).noquote()
                << "defect of" << text << "not recorded:" << answer.error;
            showFailure(m_host.language.pick(u"Le produit n'a pas été signalé : réessayez.",
                                             u"لم يتم الإبلاغ عن المنتج: أعد المحاولة."));
            return;
        }
        emit defectRecorded();
        // Said over the counter, naming the product: the dialog closes at once, and the keys
        // the scanner sends after it go to the counter's scan field.
        Notice::show(m_host.screen, m_host.language.pick(u"Problème", u"عيب في المنتوج"),
                     m_host.language
                         .pick(u"Produit signalé défectueux : %1", u"تم الإبلاغ عن منتوج معيب: %1")
                         .arg(product),
                     m_host.language.pick(u"oki", u"نعم"));
        if (!kept)
            return;
        if (!kept->property(kEnterSeen).toBool())
            TrailingEnter::expect(m_host.screen);
        kept->clear();
        if (m_dialog)
            m_dialog->close();
    });
}

// --- the bon ------------------------------------------------------------------------------

void ReturnDesk::openBon()
{
    if (m_host.opening)
        m_host.opening();
    QLineEdit* field = nullptr;
    fieldDialog(QStringLiteral("bonEntry"),
                m_host.language.pick(u"retour un produit  avec date", u"إرجاع المنتج مع التاريخ"),
                m_host.language.pick(u"enter le code bar de bon ", u"أدخل الرمز الشريطي للقسيمة"),
                0, 0.10, field);
    // The lines of a bon just recorded are found once this load has answered, and the credit
    // rows tell what each line hands back.
    gedata2();
    getlistcridi();
    // Indexed now, so that the keystrokes only look up.
    m_salesByBon.positions(m_host.sales(), QString());
    connect(field, &QLineEdit::textChanged, this, [this, field] { lookUpBon(field); });
    connect(field, &QLineEdit::returnPressed, this, [this, field] { enterBon(field); });
}

QList<ServerRow> ReturnDesk::bonLines(const QList<ServerRow>& lines, returns::LineIndex& index,
                                      const QString& bon)
{
    QList<ServerRow> listbone;
    for (const qsizetype at : index.positions(lines, bon)) {
        // A line taken back already is not offered again: a second return of it would count
        // its refund twice.
        if (!returns::alreadyReturned(lines.at(at), m_returned))
            listbone.append(lines.at(at));
    }
    return listbone;
}

void ReturnDesk::lookUpBon(QLineEdit* field)
{
    // Each change asks for the latest sale lines and looks the text up in those held, as a
    // scanner types: a purchase recorded a moment ago is found at a later character.
    m_host.reloadSales();
    // What Enter refused stays: it names the text it refused, which the field no longer holds.
    const QString bon = field->text();
    if (bon.isEmpty())
        return;
    const QList<ServerRow> listbone = bonLines(m_host.sales(), m_salesByBon, bon);
    if (listbone.isEmpty())
        return;
    if (m_dialog)
        m_dialog->close();
    showBon(bon, listbone);
}

void ReturnDesk::enterBon(QLineEdit* field)
{
    // Enter on a bon typed faster than the counter's lines came (or past a bon typed before
    // its sale was recorded): the bon is looked up in the lines as the server now has them,
    // and the seller is told when there is no such bon rather than left with nothing.
    const QString bon = field->text();
    if (bon.isEmpty())
        return;
    // The field starts afresh for the next code: a wrong scan left in it would run on into
    // the right bon scanned after it, and the two be refused as one number.
    {
        const QSignalBlocker quiet(field);
        field->clear();
    }
    gedata2([this, kept = QPointer<QLineEdit>(field), bon] {
        if (!kept || !kept->isVisible())
            return; // the list opened meanwhile
        QList<ServerRow> listbone = bonLines(m_host.sales(), m_salesByBon, bon);
        if (listbone.isEmpty())
            listbone = bonLines(ventelist2, m_linesByBon, bon);
        if (listbone.isEmpty() && m_host.catalogue) {
            // A product's code scanned where a bon's number is asked: the product is named,
            // and the seller told it went to no cart.
            const QList<ServerRow>& catalogue = m_host.catalogue();
            if (const QList<qsizetype> product = m_catalogueByCodebar.positions(catalogue, bon);
                !product.isEmpty()) {
                showFailure(m_host.language
                                .pick(u"« %1 » est un produit, pas un bon : non ajouté. "
                                      u"Scannez le numéro du bon.",
                                      u"«%1» منتج وليس قسيمة: لم تتم إضافته. امسح رقم القسيمة.")
                                .arg(catalogue.at(product.first()).value(u"nomproduit")));
                return;
            }
        }
        if (listbone.isEmpty()) {
            // Named, cut short when long (a burst of codes with no Enter between them), so
            // that the message never widens the dialog past the screen.
            constexpr int kNamed = 24;
            const QString named =
                bon.size() > kNamed ? bon.left(kNamed / 2) + u'…' + bon.right(kNamed / 2) : bon;
            showFailure(m_host.language
                            .pick(u"Aucun bon n° %1 : rien à retourner.",
                                  u"لا توجد قسيمة رقم %1: لا شيء للإرجاع.")
                            .arg(named));
            return;
        }
        if (m_dialog)
            m_dialog->close();
        showBon(bon, listbone);
    });
}

void ReturnDesk::showBon(const QString& bon, const QList<ServerRow>& lines)
{
    const Language& language = m_host.language;
    const QSize window = windowSize(m_host.screen);
    auto* dialog = new QDialog(m_host.screen);
    dialog->setObjectName(QStringLiteral("bonDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowTitle(language.pick(u"Le bon de client", u"قسيمة العميل"));
    dialog->setLayoutDirection(language.direction());
    auto* layout = new QVBoxLayout(dialog);

    struct Column {
        QString heading;
        int share;
    };
    QList<Column> columns{{language.pick(u"Produit:", u"منتج"), kNameShare}};
    if (m_host.clothing)
        columns.append({language.pick(u"Taille:", u"الحجم"), kShare});
    columns.append({language.pick(u"Prix T:", u"السعر"), kShare});
    columns.append({language.pick(u"D/V:", u"الوقت"), kDateShare});
    columns.append({language.pick(u"Opèration:", u"عمليات"), kShare});
    auto* header = new QHBoxLayout;
    QFont cellFont = dialog->font();
    cellFont.setPixelSize(20); // as cell() writes
    const QFontMetrics metrics(cellFont);
    // What each column needs whole, in its cells' own room: its heading; the name a usual
    // name's first characters on a line; the size and the date their widest; the price its
    // widest price or what a line hands back, whole on one line (an amount broken over
    // lines makes each row as tall as four, and cut it reads as another amount). Where the
    // window or the screen is too narrow for that, the price wraps at its spaces, each word
    // whole. Every row and the header hold these, so the columns line up; the shares only
    // spread what is left.
    // The dialog's, the list's and a row's margins, the gaps and the list's scroll bar:
    constexpr int kAround = 120;
    const int room =
        std::min(window.width(), m_host.screen->screen()->availableGeometry().width()) - kAround;
    const auto needs = [this, columns, metrics, room](const QList<ServerRow>& rows) {
        QList<int> need;
        int priceWords = 0;
        for (const Column& column : columns)
            need.append(metrics.horizontalAdvance(column.heading));
        const auto widen = [&need, &metrics](qsizetype column, const QString& text) {
            for (const QString& word : text.split(u' ', Qt::SkipEmptyParts))
                need[column] = std::max(need.at(column), metrics.horizontalAdvance(word));
        };
        const qsizetype price = m_host.clothing ? 2 : 1;
        for (const ServerRow& line : rows) {
            const QString name = line.value(u"nomproduit");
            need[0] = std::max(need.at(0), metrics.horizontalAdvance(name.left(kUsualNameLength)));
            if (m_host.clothing)
                widen(1, line.value(u"taille"));
            const auto [backFrench, backArabic] =
                sale::handBackText(sale::handBackOf(line, cridilist));
            for (const QString& amount :
                 {line.value(u"prixt"), m_host.language.pick(backFrench, backArabic)}) {
                need[price] = std::max(need.at(price), metrics.horizontalAdvance(amount));
                for (const QString& word : amount.split(u' ', Qt::SkipEmptyParts))
                    priceWords = std::max(priceWords, metrics.horizontalAdvance(word));
            }
        }
        need[price + 1] =
            std::max(need.at(price + 1), metrics.horizontalAdvance(QStringLiteral("0000-00-00")));
        for (int& width : need)
            width += 6 + 4; // a cell's margins, and room for the ink of a last letter
        if (const int over = std::accumulate(need.begin(), need.end(), 0) - room; over > 0)
            need[price] = std::max(priceWords + 6 + 4, need.at(price) - over);
        return need;
    };
    const QList<int> firstNeeds = needs(lines);
    QList<QLabel*> headings;
    int needed = 0;
    for (qsizetype i = 0; i < columns.size(); ++i) {
        QLabel* heading = cell(columns.at(i).heading);
        heading->setMinimumWidth(firstNeeds.at(i));
        header->addWidget(heading, columns.at(i).share);
        headings.append(heading);
        needed += firstNeeds.at(i);
    }
    // 45 % of the window, or wider where the columns need it.
    const int wide = std::max(int(window.width() * 0.45), needed + kAround);
    dialog->resize(std::min(wide, window.width()), int(window.height() * 0.9));
    layout->addLayout(header);
    layout->addSpacing(int(window.height() * 0.02));
    layout->addWidget(divider());

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    auto* rows = new QWidget;
    rows->setObjectName(QStringLiteral("bonRows"));
    auto* rowsLayout = new QVBoxLayout(rows);
    scroll->setWidget(rows);
    // Until the rows are drawn the list says to start the local server.
    auto* area = new QStackedWidget;
    area->setObjectName(QStringLiteral("bonArea"));
    area->setMinimumHeight(int(window.height() * 0.4));
    area->addWidget(makeServerMissingLabel(QStringLiteral("waiting")));
    area->addWidget(scroll);
    layout->addWidget(area, 1);

    // What the list did and was told, between its rows and its buttons: in sight however the
    // rows are scrolled, and never taller than a fifth of the window (a burst's names scroll
    // inside it), so that the list never grows past the screen. A failed return is said in
    // red under it.
    auto* said = new QLabel;
    said->setObjectName(QStringLiteral("bonNotice"));
    said->setWordWrap(true);
    auto* saidArea = new QScrollArea;
    saidArea->setObjectName(QStringLiteral("bonNoticeArea"));
    saidArea->setFocusPolicy(Qt::NoFocus);
    saidArea->setWidgetResizable(true);
    saidArea->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    saidArea->setWidget(said);
    saidArea->hide();
    layout->addWidget(saidArea);
    m_message = failureLine();
    layout->addWidget(m_message);

    // The bon's lines live with the dialog: whatever closes it, the next bon starts afresh.
    struct Listed {
        QList<ServerRow> lines;
        Gathered done;         // what the returns from the list took back and hand back
        QStringList notAdded;  // the products scanned while the list was open
        QSet<QString> pending; // idd of the lines whose posts are on their way
        std::function<void()> redraw;
        std::function<void()> say;
    };
    auto listed = std::make_shared<Listed>();
    listed->lines = lines;
    QPointer<QDialog> alive(dialog);
    listed->say = [this, alive, said, saidArea, layout, weak = std::weak_ptr<Listed>(listed),
                   most = int(window.height() * 0.2)] {
        const std::shared_ptr<Listed> shown = weak.lock();
        if (!alive || !shown)
            return;
        QStringList text;
        if (const QString done = gatheredText(shown->done); !done.isEmpty())
            text << done;
        if (!shown->notAdded.isEmpty())
            text << notAddedMessage(shown->notAdded, m_host.language);
        said->setText(text.join(u'\n'));
        saidArea->setVisible(!text.isEmpty());
        // The whole text where it fits, at the width the dialog gives it (a scroll bar's
        // room kept, for when it does not).
        const QMargins margins = layout->contentsMargins();
        const int frame = 2 * saidArea->frameWidth();
        const int inner = alive->width() - margins.left() - margins.right() - frame -
                          saidArea->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
        saidArea->setFixedHeight(std::min(said->heightForWidth(inner) + frame, most));
    };
    listed->redraw = [this, area, scroll, rowsLayout, alive, needs, headings,
                      weak = std::weak_ptr<Listed>(listed)] {
        const std::shared_ptr<Listed> shown = weak.lock();
        if (!alive || !shown)
            return;
        area->setCurrentWidget(scroll);
        // Later, not now: the row whose icon was pressed is still running its handler.
        while (QLayoutItem* item = rowsLayout->takeAt(0)) {
            if (QWidget* widget = item->widget()) {
                widget->hide();
                widget->deleteLater();
            }
            delete item;
        }
        const QString today = formatDate(Clock::today(), DatePattern::YearMonthDay);
        // What the lines hand back may have grown with the credit rows as they now stand.
        const QList<int> need = needs(shown->lines);
        for (qsizetype i = 0; i < headings.size(); ++i)
            headings.at(i)->setMinimumWidth(need.at(i));
        const auto sized = [&need](QWidget* cell, qsizetype column) {
            cell->setMinimumWidth(need.at(column));
            return cell;
        };
        for (qsizetype j = 0; j < shown->lines.size(); ++j) {
            qsizetype column = 0;
            const ServerRow line = shown->lines.at(j);
            auto* row = new QWidget;
            auto* cells = new QHBoxLayout(row);
            cells->addWidget(sized(cell(line.value(u"nomproduit")), column++), kNameShare);
            if (m_host.clothing)
                cells->addWidget(sized(cell(line.value(u"taille")), column++), kShare);
            // What to hand back, before it is done, under the price: what was paid for the
            // line, at the counter and on its credit row, not its price.
            auto* priceCell = new QWidget;
            priceCell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            auto* priceLayout = new QVBoxLayout(priceCell);
            priceLayout->setContentsMargins(0, 0, 0, 0);
            priceLayout->addWidget(cell(line.value(u"prixt")));
            const auto [backFrench, backArabic] =
                sale::handBackText(sale::handBackOf(line, cridilist));
            QLabel* handBack = cell(m_host.language.pick(backFrench, backArabic));
            handBack->setObjectName(QStringLiteral("handBack"));
            priceLayout->addWidget(handBack);
            cells->addWidget(sized(priceCell, column++), kShare);
            cells->addWidget(sized(cell(line.value(u"date")), column++), kDateShare);
            auto* remove = new QToolButton;
            remove->setObjectName(QStringLiteral("returnLine"));
            remove->setIcon(icons::icon(QStringLiteral("delete"), Qt::red));
            remove->setEnabled(!shown->pending.contains(line.value(u"idd")));
            auto* removeCell = new QWidget;
            removeCell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            auto* removeLayout = new QHBoxLayout(removeCell);
            removeLayout->setContentsMargins(0, 0, 0, 0);
            removeLayout->addWidget(remove, 0, Qt::AlignLeading);
            cells->addWidget(sized(removeCell, column++), kShare);
            rowsLayout->addWidget(row);
            rowsLayout->addWidget(divider());
            connect(remove, &QToolButton::clicked, this, [this, shown, line, j, today] {
                const QString idd = line.value(u"idd");
                if (shown->pending.contains(idd))
                    return;
                shown->pending.insert(idd);
                shown->redraw();
                // A line sold today is only marked returned; an older one also gets its
                // return line first.
                const bool soldToday = line.value(u"date") == today;
                takeBack(line, j, !soldToday,
                         [this, shown, idd, line](const sale::TakeBack& taken) {
                             shown->pending.remove(idd);
                             const bool ok = taken.fault == sale::TakeBack::Fault::None;
                             if (ok) {
                                 shown->done.lines.append(takenBackLine(line));
                                 shown->done.handBack += taken.handBack;
                                 shown->say();
                                 m_host.reloadCatalogue();
                             }
                             // Taken back here, or by another till (the seller is told so):
                             // either way the line is no longer offered.
                             if (ok || (taken.fault == sale::TakeBack::Fault::AlreadyReturned &&
                                        !taken.unanswered))
                                 shown->lines.removeIf(
                                     [&idd](const ServerRow& l) { return l.value(u"idd") == idd; });
                             shown->redraw();
                         });
            });
        }
        rowsLayout->addStretch();
    };

    auto* buttons = new QHBoxLayout;
    auto* printButton = new QPushButton(icons::icon(QStringLiteral("print"), Qt::white),
                                        language.pick(u"Imprimer", u"طباعة"));
    printButton->setObjectName(QStringLiteral("print"));
    printButton->setLayoutDirection(Qt::RightToLeft); // the icon follows the text
    printButton->setStyleSheet(
        QStringLiteral("QPushButton { background: #1e88e5; color: white; padding: 6px; }"));
    auto* ok = new QPushButton(language.pick(u"ok", u"نعم"));
    ok->setObjectName(QStringLiteral("ok"));
    for (QPushButton* button : {printButton, ok}) {
        // No default button: the list opens at a scanned bon's last figure, and the scanner's
        // Enter that follows would print the ticket again (or close the list) instead.
        button->setAutoDefault(false);
        button->setDefault(false);
        button->setMinimumWidth(int(window.width() * 0.15));
        buttons->addWidget(button);
    }
    layout->addLayout(buttons);
    connect(ok, &QPushButton::clicked, dialog, &QDialog::close);
    connect(printButton, &QPushButton::clicked, this, [this, dialog, bon] {
        dialog->close();
        print(bon);
    });
    // A product scanned while the list is open joins no cart: it is named as not added. The
    // number of a bon, scanned again, changes nothing.
    const auto notAdded = [weak = std::weak_ptr<Listed>(listed)](const QString& product) {
        if (const std::shared_ptr<Listed> shown = weak.lock()) {
            shown->notAdded.append(product);
            shown->say();
        }
    };
    new ScansIntoList(dialog, [this, notAdded](const QString& keys) {
        if (!m_host.sales || !m_host.catalogue)
            return;
        // A barcode of the catalogue is a product, whatever else it is: the return line of a
        // product taken back by its barcode carries that barcode as its bon number, and a
        // product returned once would else be taken for a bon and go unsaid.
        for (const ServerRow& row : m_host.catalogue()) {
            if (row.value(u"codebar") == keys) {
                notAdded(row.value(u"nomproduit"));
                return;
            }
        }
        if (!m_salesByBon.positions(m_host.sales(), keys).isEmpty() ||
            !m_linesByBon.positions(ventelist2, keys).isEmpty())
            return;
        // The longest barcode of the catalogue the keys end with: the code scanned last.
        const auto productOf = [this](const QString& typed) -> std::optional<QString> {
            const ServerRow* scanned = nullptr;
            for (const ServerRow& row : m_host.catalogue()) {
                const QString codebar = row.value(u"codebar");
                if (codebar.size() >= CounterPrompt::kShortestScan && typed.endsWith(codebar) &&
                    (!scanned || codebar.size() > scanned->value(u"codebar").size()))
                    scanned = &row;
            }
            if (!scanned)
                return std::nullopt;
            return scanned->value(u"nomproduit");
        };
        if (const std::optional<QString> product = productOf(keys)) {
            notAdded(*product);
            return;
        }
        // The catalogue may not be in yet (a slow load), or lack a product added since it
        // came: the code is looked up again once a fresh one has answered, and a code it
        // does not know either is named as it was scanned. None goes unsaid.
        const auto named = [keys, productOf, notAdded] {
            notAdded(productOf(keys).value_or(keys));
        };
        if (m_host.catalogueThen)
            m_host.catalogueThen(named);
        else
            named();
    });
    m_dialog = dialog;
    openDialog(dialog);
    // The rows are drawn once the dialog is up, so that a long bon does not hold it back,
    // and again once the credit rows as they now stand tell what each line hands back.
    QTimer::singleShot(0, dialog, [listed] { listed->redraw(); });
    getlistcridi([weak = std::weak_ptr<Listed>(listed)] {
        if (const std::shared_ptr<Listed> held = weak.lock())
            held->redraw();
    });
}

void ReturnDesk::print(const QString& bon)
{
    if (m_host.focusScan)
        m_host.focusScan();
    recall(bon, [this, bon](const sale::BonGathering& gathered) {
        emit bonGathered(gathered);
        if (!m_host.reprint || gathered.total <= 0)
            return;
        const Result<qint64> number = parseWhole(bon);
        if (!number) {
            qCWarning(lcCounter).noquote() << "no reprint of bon" << bon << ':' << number.error();
            return;
        }
        m_host.reprint(gathered, *number);
    });
}

void ReturnDesk::recall(const QString& bon, std::function<void(const sale::BonGathering&)> done)
{
    // The lines and credit rows as the server holds them now: a purchase or a credit made
    // since the counter opened counts.
    auto waiting = std::make_shared<int>(2);
    const auto gather = [this, bon, waiting, done = std::move(done)] {
        if (--*waiting == 0)
            done(bonOf(bon));
    };
    gedata2(gather);
    getlistcridi(gather);
}

sale::BonGathering ReturnDesk::bonOf(const QString& bon)
{
    // The bon's lines through the index, not a walk of every sale line at each keystroke.
    QList<ServerRow> lines;
    for (const qsizetype at : m_linesByBon.positions(ventelist2, bon))
        lines.append(ventelist2.at(at));
    return sale::gatherBon(lines, cridilist, bon);
}

sale::BonGathering ReturnDesk::gatherHeld(const QString& bon)
{
    gedata2();
    return bonOf(bon);
}

void ReturnDesk::openRecall()
{
    QLineEdit* field = nullptr;
    fieldDialog(
        QStringLiteral("recallDialog"), QString(),
        m_host.language.pick(u"enter le code bar de bon", u"أدخل الرمز الشريطي للقسيمة الشراء"), 0,
        0.10, field);
    connect(field, &QLineEdit::textChanged, this, [this](const QString& bon) {
        const sale::BonGathering gathered = gatherHeld(bon);
        emit bonGathered(gathered);
        if (gathered.total > 0 && m_dialog)
            m_dialog->close();
    });
}

} // namespace shop

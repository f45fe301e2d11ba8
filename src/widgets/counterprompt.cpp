#include "widgets/counterprompt.h"

#include "records/cartrules.h"
#include "records/rowloads.h"
#include "records/serverrow.h"
#include "widgets/dialogplacement.h"
#include "widgets/icons.h"
#include "widgets/language.h"
#include "widgets/notice.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <QVBoxLayout>

namespace shop {

namespace {
// The products a "not added" notice names, kept on it.
constexpr char kNotAdded[] = "notAdded";
// What an earlier notice it replaced said.
constexpr char kKept[] = "keptNotice";
} // namespace

CounterPrompt::CounterPrompt(QWidget* parent, const QString& name, const QString& title,
                             const QList<Field>& fields, const QString& button)
    : QDialog(parent)
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(title);
    if (parent)
        setLayoutDirection(parent->layoutDirection());
    auto* layout = new QVBoxLayout(this);
    for (const Field& spec : fields) {
        if (!spec.label.isEmpty())
            layout->addWidget(new QLabel(spec.label));
        auto* edit = new QLineEdit(spec.text);
        edit->setPlaceholderText(spec.hint.isEmpty() ? spec.label : spec.hint);
        if (!spec.icon.isEmpty())
            edit->addAction(icons::icon(spec.icon), QLineEdit::LeadingPosition);
        if (spec.digitsOnly) {
            edit->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]*")), edit));
        }
        // Its hint reads whole: a seller is told there what to type.
        const int icon = spec.icon.isEmpty() ? 0 : 32;
        edit->setMinimumWidth(
            std::min(edit->fontMetrics().horizontalAdvance(edit->placeholderText()) + icon + 24,
                     qRound((QGuiApplication::primaryScreen()
                                 ? QGuiApplication::primaryScreen()->availableGeometry().width()
                                 : 1280) *
                            0.8)));
        layout->addWidget(edit);
        m_fields.append(edit);
        auto* under = new QLabel;
        under->setObjectName(QStringLiteral("under%1").arg(m_fields.size()));
        // A refusal naming a long product takes more lines, never more width: the dialog's
        // placement grows it to show them.
        under->setWordWrap(true);
        layout->addWidget(under);
        m_under.append({under, spec.helper, {}});
        showUnder(int(m_fields.size()) - 1);
        // Enter in a field is the button, as in a form.
        connect(edit, &QLineEdit::returnPressed, this, &CounterPrompt::answer);
        edit->installEventFilter(this);
    }
    m_message = new QLabel;
    m_message->setWordWrap(true);
    m_message->setStyleSheet(QStringLiteral("color: #d32f2f;"));
    m_message->hide();
    layout->addWidget(m_message);
    // Wide enough to read what is typed, whatever the labels' length.
    const QScreen* screen = parent ? parent->screen() : QGuiApplication::primaryScreen();
    setMinimumWidth(qRound((screen ? screen->availableGeometry().width() : 1280) * 0.25));
    m_button = new QPushButton(button);
    m_button->setAutoDefault(false);
    // A dialog made taller than its content keeps each label on its field: the room goes
    // above the button.
    layout->addStretch(1);
    layout->addWidget(m_button, 0, Qt::AlignHCenter);
    connect(m_button, &QPushButton::clicked, this, &CounterPrompt::answer);
    if (!m_fields.isEmpty())
        m_fields.first()->setFocus();
}

QString CounterPrompt::text(int i) const
{
    return m_fields.at(i)->text();
}

void CounterPrompt::showMessage(const QString& message)
{
    m_message->setText(message);
    m_message->setVisible(!message.isEmpty());
}

void CounterPrompt::showMessage(int i, const QString& message)
{
    m_under[i].message = message;
    showUnder(i);
}

void CounterPrompt::showUnder(int i)
{
    const Under& under = m_under.at(i);
    const bool error = !under.message.isEmpty();
    under.line->setText(error ? under.message : under.helper);
    under.line->setStyleSheet(error ? QStringLiteral("color: #d32f2f;")
                                    : QStringLiteral("color: gray;"));
    under.line->setVisible(!under.line->text().isEmpty());
}

QString CounterPrompt::message() const
{
    if (!m_message->isHidden())
        return m_message->text();
    for (const Under& under : m_under) {
        if (!under.message.isEmpty())
            return under.message;
    }
    return {};
}

QString CounterPrompt::message(int i) const
{
    return m_under.at(i).message;
}

QString CounterPrompt::lineUnder(int i) const
{
    return m_under.at(i).line->text();
}

void CounterPrompt::setButtonColour(const QColor& colour, int sides)
{
    m_button->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: white; padding: 6px %2px; }")
            .arg(colour.name(), QString::number(sides)));
}

void CounterPrompt::focusField(int i)
{
    m_fields.at(i)->setFocus();
}

void CounterPrompt::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    m_openedAfter = KeyPace::lastPress();
    m_keyed = false;
}

bool CounterPrompt::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !m_fields.contains(watched))
        return QDialog::eventFilter(watched, event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) {
        if (!key->text().isEmpty())
            m_keyed = true;
        return false;
    }
    // A held Enter answers once, on its press.
    if (key->isAutoRepeat())
        return true;
    // The prompt opened on a scan's last character (or on its Enter, a scanner that ends its
    // codes with CR LF sending one more): the Enter that ends that scan lands here a few
    // milliseconds later, as if typed into the prompt. It is no answer; the seller's is.
    // Told by the keys' own stamps: a busy machine may show the prompt late, but the Enter
    // was still typed right after the scan's last key.
    const quint64 stamp = key->timestamp();
    if (!m_keyed && m_openedAfter != 0 && stamp >= m_openedAfter &&
        stamp - m_openedAfter < quint64(kOpeningScanEndMs)) {
        m_openedAfter = stamp;
        return true;
    }
    return false;
}

void CounterPrompt::guardScans(int i, const Language& language, ScanGuard guard)
{
    delete m_watch;
    m_guarded = i;
    m_guard = std::move(guard);
    const QString refusal =
        language.pick(u"« %1 » est un code-barres, pas %2", u"«%1» رمز شريطي وليس %2")
            .arg(QStringLiteral("%1"), m_guard.answer);
    m_refusal = refusal + QLatin1Char('.');
    m_added = refusal + language.pick(u" : le produit a été ajouté au panier.",
                                      u": تمت إضافة المنتج إلى السلة.");
    m_notAdded =
        refusal + language.pick(u" : le produit n'a pas été ajouté, scannez-le de "
                                u"nouveau une fois la fenêtre fermée.",
                                u": لم تتم إضافة المنتج، امسحه مرة أخرى بعد إغلاق النافذة.");
    m_watch = new ScanWatch(m_fields.at(i), m_guard.product);
}

void CounterPrompt::answer()
{
    if (m_guarded < 0) {
        emit submitted();
        return;
    }
    const std::optional<ScanWatch::Scan> scan = m_watch->scanned();
    if (!scan) {
        emit submitted();
        return;
    }
    // Nothing of the code stays in the prompt, and nothing the seller typed before it goes.
    m_watch->putBack(*scan);
    const QString named = scan->product.isEmpty() ? scan->code : scan->product;
    if (!m_guard.handOver) {
        showMessage(m_guarded, m_notAdded.arg(named));
        return;
    }
    // Refused at once; where the code went is said once the cart has taken it or left it out,
    // in the seller's plain words: a size prompt and a quantity prompt refuse alike, but only
    // one of them adds the piece.
    showMessage(m_guarded, m_refusal.arg(named));
    m_guard.handOver(
        scan->code, [prompt = QPointer(this), named](bool added, const QString& product) {
            if (!prompt)
                return;
            prompt->showMessage(prompt->m_guarded, (added ? prompt->m_added : prompt->m_notAdded)
                                                       .arg(product.isEmpty() ? named : product));
        });
}

ScanWatch::ScanWatch(QLineEdit* field, ProductOf product)
    : QObject(field), m_field(field), m_product(std::move(product))
{
    field->installEventFilter(this);
}

bool ScanWatch::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_field && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        const QString typed = key->text();
        if (!typed.isEmpty() && typed.at(0).isPrint()) {
            // A key over an empty field (or over all of it), or after a pause, starts a run.
            // The pause is read from the keys' stamps: a key with none tells no pace.
            const qint64 gap = m_pace.next(*key);
            const bool afresh =
                m_field->text().isEmpty() || m_field->selectedText() == m_field->text() || m_fresh;
            m_fresh = false;
            const Before now{m_field->text(), m_field->cursorPosition(), m_field->selectionStart(),
                             int(m_field->selectedText().size())};
            if (afresh)
                m_beforeAfresh = now;
            if (afresh || gap < 0 || gap > CounterPrompt::kScannerGapMs) {
                // A run parted from the one before by one late key only is kept aside.
                m_resumed =
                    !afresh && gap >= 0 && gap <= CounterPrompt::kScanStallMs ? m_quickRun : 0;
                m_quickRun = 0;
                // Read before the key reaches the field: what a refused code gives back.
                m_beforeResumed = m_beforeRun;
                m_beforeRun = now;
            }
            ++m_quickRun;
        }
    }
    return QObject::eventFilter(watched, event);
}

std::optional<ScanWatch::Scan> ScanWatch::scanned() const
{
    // The run of keys a scanner typed at the end of the text; with the run before it when one
    // late key parted them and together they are a barcode of the catalogue.
    const QString all = m_field->text();
    int run = m_quickRun;
    if (m_resumed > 0 && run > 0 && !m_product(all.right(run).trimmed()) &&
        m_product(all.right(run + m_resumed).trimmed()))
        run += m_resumed;
    const QString tail = all.right(run).trimmed();
    const bool atEnd = m_field->cursorPosition() == all.size();
    // A short run is a scan only when the catalogue knows it: a hand may type a few keys fast.
    const std::optional<QString> known =
        atEnd && run >= CounterPrompt::kShortestScan && !tail.isEmpty() ? m_product(tail)
                                                                        : std::nullopt;
    const bool quick = atEnd && ((run >= CounterPrompt::kShortestQuickRun &&
                                  tail.size() >= CounterPrompt::kShortestQuickRun) ||
                                 (known && tail.size() >= CounterPrompt::kShortestScan));
    // What the field held before the code's first key: the code typed after it, or in place
    // of a text that was selected.
    const Before& before = run > m_quickRun ? m_beforeResumed : m_beforeRun;
    const auto keptBefore = [](Scan scan, const Before& held) {
        scan.kept = held.text;
        scan.keptCursor = held.cursor;
        scan.keptSelectionStart = held.selectionStart;
        scan.keptSelectionLength = held.selectionLength;
        return scan;
    };
    // Unless the program set the field since the run began: then what precedes the code is
    // kept as it stands.
    const bool beforeHolds = before.text.size() - before.selectionLength + run == all.size();
    const QString text = all.trimmed();
    if (!text.isEmpty()) {
        if (const std::optional<QString> product = m_product(text)) {
            // The whole text is the code: it took the place of what the field held selected
            // (or of nothing), which is given back.
            Scan scan{text, *product, {}, quick && tail == text};
            if (m_beforeAfresh.text.size() == m_beforeAfresh.selectionLength)
                return keptBefore(scan, m_beforeAfresh);
            return scan;
        }
    }
    if (!quick)
        return std::nullopt;
    if (!beforeHolds)
        return Scan{tail, known.value_or(QString()), all.chopped(qMin(run, int(all.size()))), true};
    return keptBefore(Scan{tail, known.value_or(QString()), {}, true}, before);
}

void ScanWatch::putBack(const Scan& scan)
{
    m_field->setText(scan.kept);
    if (scan.keptSelectionStart >= 0 && scan.keptSelectionLength > 0 &&
        scan.keptSelectionStart + scan.keptSelectionLength <= scan.kept.size())
        m_field->setSelection(scan.keptSelectionStart, scan.keptSelectionLength);
    else if (scan.keptCursor >= 0 && scan.keptCursor <= scan.kept.size())
        m_field->setCursorPosition(scan.keptCursor);
    forget();
}

CounterPrompt::ScanGuard scanIntoCart(CatalogueLoads& loads, const QList<ServerRow>& cart,
                                      std::function<void(const QString& code)> enter,
                                      const QString& answer)
{
    return {
        [&loads](const QString& text) { return loads.productOf(text); },
        [&loads, &cart, enter = std::move(enter)](const QString& code, CounterPrompt::Told told) {
            // The screen's catalogue may be older than the product: the code waits for the
            // catalogue as the server has it now (a short "not modified" when unchanged).
            // Codes handed over meanwhile are taken in the order they came.
            loads.loadCatalogue([&loads, &cart, enter, code, told = std::move(told)](bool) {
                const qsizetype lines = cart.size();
                enter(code);
                if (told)
                    told(cart.size() > lines, loads.productOf(code).value_or(QString()));
            });
        },
        answer};
}

QString priceRefusalMessage(const ServerRow& line, QStringView typed, const Language& language)
{
    switch (cart::refusalOf(line, typed)) {
    case cart::PriceRefusal::Empty:
        break;
    case cart::PriceRefusal::TooLarge:
        return language.pick(u"Nombre trop grand", u"العدد كبير جدا");
    case cart::PriceRefusal::BelowCost:
        return language.pick(u"Prix inférieur au prix d'achat", u"السعر أقل من سعر الشراء");
    }
    return language.pick(u"Text est vide", u"نص فارغ");
}

void openSizePrompt(QWidget* parent, const Language& language, bool picked, const QString& product,
                    std::function<void(const QString& size)> apply,
                    std::optional<CounterPrompt::ScanGuard> guard)
{
    const QString button = picked ? QStringLiteral("oki") : language.pick(u"ok", u"نعم");
    const QString label = language.pick(u"la taille de produit", u"حجم المنتج");
    // The piece is named above its field: a scan opens the prompt with no other sign of it.
    const QString named =
        product.isEmpty() ? label : language.pick(u"%1 : « %2 »", u"%1: «%2»").arg(label, product);
    auto* dialog = new CounterPrompt(parent, QStringLiteral("sizePrompt"), label,
                                     {{named, {}, false, label}}, button);
    if (guard)
        dialog->guardScans(0, language, std::move(*guard));
    QObject::connect(dialog, &CounterPrompt::submitted, parent,
                     [dialog, language, apply = std::move(apply)] {
                         // No size is not a size: a scanner's Enter reaching the prompt
                         // before the seller typed leaves it waiting.
                         if (dialog->text().trimmed().isEmpty()) {
                             dialog->showMessage(0, language.pick(u"Text est vide", u"نص فارغ"));
                             return;
                         }
                         apply(dialog->text());
                         dialog->close();
                     });
    openDialog(dialog);
}

QString quantityRefusalMessage(qint64 most, const Language& language)
{
    if (most < 1) {
        return language.pick(u"Cette ligne a déjà toutes les pièces en stock",
                             u"هذا السطر فيه كل القطع الموجودة في المخزون");
    }
    return language
        .pick(u"Pas plus de %1 pièces en plus sur cette ligne",
              u"لا أكثر من %1 قطعة إضافية في هذا السطر")
        .arg(most);
}

QString notAddedMessage(const QStringList& products, const Language& language)
{
    if (products.size() == 1) {
        return language
            .pick(u"Produit non ajouté : « %1 », scannez-le de nouveau une fois la "
                  u"fenêtre fermée",
                  u"لم تتم إضافة المنتج: «%1»، امسحه مرة أخرى بعد إغلاق النافذة")
            .arg(products.first());
    }
    return language
        .pick(u"Produits non ajoutés : %1 (%2), scannez-les de nouveau une fois la "
              u"fenêtre fermée",
              u"منتجات لم تتم إضافتها: %1 (%2)، امسحها مرة أخرى بعد إغلاق النافذة")
        .arg(products.join(language.pick(u", ", u"، ")), QString::number(products.size()));
}

void showScanNotAdded(QWidget* screen, const Language& language, const QString& product)
{
    // A burst of scans into a prompt: each product left out joins those the notice still
    // shown names, so that none goes unsaid when the next one replaces it.
    // Another notice still shown (the last piece of the product the prompt is for) keeps
    // its say above the names.
    QStringList products;
    QString kept;
    for (const Notice* earlier : screen->findChildren<Notice*>(Qt::FindDirectChildrenOnly)) {
        if (earlier->isHidden() || earlier->guarding())
            continue;
        if (earlier->property(kNotAdded).isValid()) {
            products = earlier->property(kNotAdded).toStringList();
            kept = earlier->property(kKept).toString();
        } else {
            const auto* title = earlier->findChild<QLabel*>(QStringLiteral("noticeTitle"));
            const auto* text = earlier->findChild<QLabel*>(QStringLiteral("noticeText"));
            kept = (title ? title->text() + QStringLiteral(" : ") : QString()) +
                   (text ? text->text() : QString());
        }
    }
    products << product;
    const QString text =
        products.size() == 1
            ? language
                  .pick(u"« %1 » : scannez-le de nouveau une fois la fenêtre fermée",
                        u"«%1»: امسحه مرة أخرى بعد إغلاق النافذة")
                  .arg(product)
            : language
                  .pick(u"%1 (%2) : scannez-les de nouveau une fois la fenêtre fermée",
                        u"%1 (%2): امسحها مرة أخرى بعد إغلاق النافذة")
                  .arg(products.join(language.pick(u", ", u"، ")),
                       QString::number(products.size()));
    Notice* notice = Notice::show(
        screen,
        products.size() == 1 ? language.pick(u"Produit non ajouté", u"لم تتم إضافة المنتج")
                             : language.pick(u"Produits non ajoutés", u"منتجات لم تتم إضافتها"),
        kept.isEmpty() ? text : kept + QStringLiteral("\n") + text, language.pick(u"oki", u"نعم"));
    notice->setProperty(kNotAdded, products);
    notice->setProperty(kKept, kept);
}

} // namespace shop

/*
 * Widgets and helpers for the stock screen: a drawn Code 128 barcode, a prompt dialog built from
 * fields, the label dialog, supplier suggestions, the two-step lot delete and guards for number
 * fields. The dialogs built here delete themselves on close and are window modal, and the
 * functions that open them return the dialog to the caller. Server writes go through LocalServer
 * with a fresh write key for each write, report through callbacks and log failures under
 * shop.stock.
 */
#include "stock/stockwidgets.h"

#include "documents/labelsheet.h"
#include "records/kistfourniseur.h"
#include "records/localserver.h"
#include "stock/purchaserules.h"
#include "widgets/dialogplacement.h"
#include "widgets/icons.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcStock, "shop.stock")

namespace shop {

BarcodeView::BarcodeView(QWidget* parent) : QWidget(parent)
{
    setMinimumSize(120, 40);
}

void BarcodeView::setText(const QString& text)
{
    // The shape is rebuilt only when the text changes or the last encoding failed. A text that
    // code128 rejects leaves no shape.
    if (text == m_text && m_shape)
        return;
    m_text = text;
    Result<barcode::Shape> shape = barcode::code128(text);
    m_shape = shape ? std::optional(std::move(shape).value()) : std::nullopt;
    update();
}

void BarcodeView::paintEvent(QPaintEvent*)
{
    // With no shape, or a shape with no size, nothing is painted, not even the white fill. This
    // also keeps the scale below from dividing by zero.
    if (!m_shape || m_shape->width <= 0 || m_shape->height <= 0)
        return;
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    const int textHeight = fontMetrics().height();
    // Leaves a 4 pixel inset at each side, 2 at the top, and room for one text line plus 4 pixels
    // below. The height is kept at least 1 so the scale stays positive.
    const QRectF box(4, 2, width() - 8, std::max(1, height() - textHeight - 4));
    painter.save();
    painter.translate(box.topLeft());
    // Stretches the shape's own units to fit the box: a shape 200 wide in a 192 pixel box scales
    // by 0.96.
    painter.scale(box.width() / m_shape->width, box.height() / m_shape->height);
    for (const QRectF& bar : m_shape->bars)
        painter.fillRect(bar, Qt::black);
    painter.restore();
    // Restoring first lets the caption be drawn in widget pixels below the bars.
    painter.setPen(Qt::black);
    painter.drawText(QRectF(0, height() - textHeight - 1, width(), textHeight), Qt::AlignCenter,
                     m_text);
}

FormPrompt::FormPrompt(QWidget* parent, const QString& title, const QList<Field>& fields,
                       const QString& button)
    : QDialog(parent), m_button(new QPushButton(button))
{
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setWindowTitle(title);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(title);
    heading->setObjectName(QStringLiteral("title"));
    QFont bold = heading->font();
    bold.setBold(true);
    heading->setFont(bold);
    layout->addWidget(heading);
    // Each field gets a line edit and a hidden red message label at the same index, which text,
    // showMessage and message rely on.
    for (const Field& field : fields) {
        layout->addWidget(new QLabel(field.label));
        auto* edit = new QLineEdit(field.text);
        edit->setPlaceholderText(field.label);
        if (field.digitsOnly)
            digitsOnly(edit);
        auto* message = new QLabel;
        message->setStyleSheet(QStringLiteral("color: #d32f2f;"));
        message->hide();
        layout->addWidget(edit);
        layout->addWidget(message);
        m_fields.append(edit);
        m_messages.append(message);
    }
    m_button->setObjectName(QStringLiteral("submit"));
    layout->addWidget(m_button, 0, Qt::AlignRight);
    // The dialog checks nothing and does not close itself. The submitted signal leaves both to the
    // caller.
    connect(m_button, &QPushButton::clicked, this, &FormPrompt::submitted);
}

QString FormPrompt::text(int i) const
{
    return m_fields.at(i)->text();
}

void FormPrompt::showMessage(int i, const QString& message)
{
    m_messages.at(i)->setText(message);
    // Passing an empty message hides the label again.
    m_messages.at(i)->setVisible(!message.isEmpty());
}

QString FormPrompt::message(int i) const
{
    return m_messages.at(i)->text();
}

QDialog* showLotLabel(QWidget* parent, const QString& nomproduit, const QString& exp,
                      const QString& codebar, const QString& prixt, bool cosmetics)
{
    // The expiry line is passed only for cosmetics, with an exp prefix. Otherwise no expiry text
    // is given.
    auto* sheet = new labelsheet::MyApp(nomproduit, cosmetics ? u"exp: " + exp : QString(), codebar,
                                        prixt, 1, 1);
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("labelDialog"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(sheet, 1);
    auto* anuler = new QPushButton(QStringLiteral("anuler"));
    anuler->setObjectName(QStringLiteral("anuler"));
    QObject::connect(anuler, &QPushButton::clicked, dialog, &QDialog::reject);
    layout->addWidget(anuler, 0, Qt::AlignRight);
    // parent must be non-null, because its window's size sets the dialog to 80 percent of it.
    dialog->resize(parent->window()->size() * 0.8);
    openDialog(dialog);
    return dialog;
}

SuggestionField::Source supplierSuggestions(bool productAndPhone)
{
    return
        [productAndPhone](const QString& text, QObject* context, SuggestionField::Answer answer) {
            kistfourniseur::userrrApi::getuser(
                text, context,
                [productAndPhone, answer](const kistfourniseur::userrrApi::Answer& found) {
                    QList<Suggestion> rows;
                    // A failed lookup still answers, with an empty list.
                    if (found) {
                        for (const kistfourniseur::userrr& product : *found) {
                            // productAndPhone decides the picked value: the codebar and supplier
                            // number together, or only the supplier name. The row's second text is
                            // the number and time.
                            const QVariant value =
                                productAndPhone
                                    ? QVariant(QStringList{product.codebar, product.numfornuseur})
                                    : QVariant(product.nomfornuseur);
                            rows.append({product.nomfornuseur,
                                         product.numfornuseur + u" / " + product.time, value});
                        }
                    }
                    answer(rows);
                });
        };
}

void deleteLot(QObject* context, const QList<ServerRow>& lots, const ServerRow& lot,
               std::function<void(bool deleted)> done)
{
    const QString idd = lot.value(u"idd");
    auto remove = [context, idd, done] {
        LocalServer::write(QStringLiteral("suppro.php"), {{QStringLiteral("nom"), idd}},
                           LocalServer::newWriteKey(), context, [done](const WriteResult& result) {
                               // done gets the write's outcome either way, and a failure is also
                               // logged.
                               if (!result.ok)
                                   qCWarning(lcStock).noquote()
                                       << "suppro.php failed:" << result.error;
                               done(result.ok);
                           });
    };
    // handover gives the lot to make active in this one's place. When there is none, the lot is
    // removed at once.
    const std::optional<ServerRow> next = purchase::handover(lots, lot);
    if (!next) {
        remove();
        return;
    }
    // The next lot is switched on first, and the delete runs only after that write succeeds. A
    // failed switch reports false and deletes nothing.
    LocalServer::write(
        QStringLiteral("modeprod.php"), {{QStringLiteral("id"), next->value(u"idd")}},
        LocalServer::newWriteKey(), context, [remove, done](const WriteResult& result) {
            if (!result.ok) {
                qCWarning(lcStock).noquote() << "modeprod.php failed:" << result.error;
                done(false);
                return;
            }
            remove();
        });
}

void digitsOnly(QLineEdit* edit)
{
    // Refuses what the user types that is not a digit. A text the screen writes itself (a
    // stored price) is kept as it is, so the form check can refuse it.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), edit));
}

bool hasDecimalSeparator(const QString& text)
{
    return text.contains(u'.') || text.contains(u',');
}

void wholeNumberField(QLineEdit* edit, QLabel* message, const QString& why)
{
    // Unlike digitsOnly, separators can be typed here, so a decimal reaches the check below and
    // shows the message.
    edit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.,]*")), edit));
    QObject::connect(edit, &QLineEdit::textChanged, message, [message, why](const QString& text) {
        if (hasDecimalSeparator(text)) {
            message->setText(why);
            message->show();
        } else if (message->text() == why) {
            message->clear();
            message->hide();
        }
    });
}

} // namespace shop

// The second counter's returns and defect report: F3 and "Retour un  produit" take a sold line
// back by its barcode, "Problème" sends a defective item back to its supplier. Each dialog
// acts at every change of its field (the scanner types one character at a time) and closes
// once the server has taken what it posted.
#include "counter/enter3.h"

#include "counter/returns.h"
#include "widgets/counterprompt.h"
#include "records/clock.h"
#include "records/salerecord.h"

#include <QLineEdit>
#include <QLoggingCategory>
#include <QPushButton>

#include <memory>

Q_DECLARE_LOGGING_CATEGORY(lcCounter)

namespace shop {
namespace {

// A dialog of one field and no button, over the counter.
CounterPrompt* fieldDialog(QWidget* parent, const char* name, const QString& title,
                           const QString& hint)
{
    auto* dialog =
        new CounterPrompt(parent, QString::fromLatin1(name), title, {{hint, {}, false}}, {});
    dialog->button()->hide();
    return dialog;
}

} // namespace

void enter3::returnDialog(returns::Quantity quantity)
{
    focusScan();
    gedata2(); // the lines sold since the counter opened can be returned too
    const bool any = quantity == returns::Quantity::Any;
    CounterPrompt* dialog = fieldDialog(
        this, "returnDialog",
        any ? QStringLiteral("Retour") : m_language.pick(u"Retour un  produit", u"إعادة منتوج"),
        any ? m_language.pick(u"enter le code bar de produit", u"أدخل الرمز الشريطي للمنتج")
            : m_language.pick(u"enter le code bar de produit", u"أدخل الباركود للمنتج"));
    dialog->setMinimumWidth(qRound(window()->width() * 0.25 / 0.8));
    // One return on its way at a time; its return line keeps its write key until stored, so
    // that a new try after a lost answer is not stored twice.
    auto posting = std::make_shared<bool>(false);
    auto key = std::make_shared<QByteArray>(LocalServer::newWriteKey());
    connect(dialog->field(), &QLineEdit::textChanged, this,
            [this, dialog, quantity, posting, key](const QString& typed) {
                if (*posting)
                    return;
                const qsizetype at =
                    returns::returnable(ventelist2, m_soldByCodebar, typed, quantity, m_returned);
                if (at < 0)
                    return;
                const ServerRow sold = ventelist2.at(at);
                const Result<FormFields> form = sale::returnLineForm(
                    sold, at, clothing(), {m_user, {}, nomvente, telephonevente}, Clock::now());
                if (!form) {
                    qCWarning(lcCounter).noquote() << "return line not sent:" << form.error();
                    dialog->showMessage(
                        m_language.pick(u"Cette vente ne peut pas être reprise : il lui manque "
                                        u"une valeur.",
                                        u"لا يمكن إرجاع هذا البيع: تنقصه قيمة."));
                    return;
                }
                *posting = true;
                const QString idd = sold.value(u"idd");
                const auto failed = [this, dialog, posting](const WriteResult& answer) {
                    *posting = false;
                    qCWarning(lcCounter).noquote() << "return not stored:" << answer.error;
                    dialog->showMessage(
                        m_language.pick(u"Le retour n'a pas été enregistré : réessayez.",
                                        u"لم يتم تسجيل الإرجاع: أعد المحاولة."));
                };
                LocalServer::write(
                    QString::fromLatin1(sale::kScript), *form, *key, dialog,
                    [this, dialog, posting, key, idd, failed](const WriteResult& line) {
                        if (!line.ok) {
                            failed(line);
                            return;
                        }
                        *key = LocalServer::newWriteKey();
                        sale::cri2(idd, dialog,
                                   [this, dialog, posting, idd, failed](const WriteResult& marked) {
                                       if (!marked.ok) {
                                           failed(marked);
                                           return;
                                       }
                                       *posting = false;
                                       m_returned.insert(idd); // never taken back twice
                                       dialog->field()->clear();
                                       dialog->close();
                                       focusScan();
                                   });
                    });
            });
    dialog->open();
    dialog->field()->setFocus();
}

void enter3::defectDialog()
{
    focusScan();
    getdataclient();
    CounterPrompt* dialog =
        fieldDialog(this, "defectDialog", QString(),
                    m_language.pick(u"enter le code bar de produit", u"أدخل الرمز الشريطي للمنتج"));
    dialog->field()->setMinimumHeight(qRound(window()->height() * 0.1 / 0.9));
    auto posting = std::make_shared<bool>(false);
    connect(dialog->field(), &QLineEdit::textChanged, this,
            [this, dialog, posting](const QString& typed) {
                if (*posting)
                    return;
                const qsizetype at = returns::defective(test, m_lotByCodebar, typed);
                if (at < 0)
                    return;
                const Result<FormFields> form = sale::defectForm(test.at(at));
                if (!form) {
                    qCWarning(lcCounter).noquote() << "defect not sent:" << form.error();
                    return;
                }
                *posting = true;
                sale::addretour(*form, dialog, [this, dialog, posting](const WriteResult& answer) {
                    *posting = false;
                    if (!answer.ok) {
                        qCWarning(lcCounter).noquote() << "defect not stored:" << answer.error;
                        dialog->showMessage(
                            m_language.pick(u"Le produit n'a pas été signalé : réessayez.",
                                            u"لم يتم الإبلاغ عن المنتج: أعد المحاولة."));
                        return;
                    }
                    dialog->field()->clear();
                    dialog->close();
                    focusScan();
                });
            });
    dialog->open();
    dialog->field()->setFocus();
}

void enter3::bonReturn()
{
    if (!m_bonDesk) {
        ReturnsHost host;
        host.screen = this;
        host.language = m_language;
        host.clothing = clothing();
        host.seller = [this] { return sale::Seller{m_user, {}, nomvente, telephonevente}; };
        host.sales = [this]() -> const QList<ServerRow>& { return datavente; };
        host.reloadSales = [this] { getventee(); };
        host.catalogue = [this]() -> const QList<ServerRow>& { return test; };
        host.reloadCatalogue = [this] { gedata(); };
        host.focusScan = [this] { focusScan(); };
        host.opening = [this] { getdataclient(); };
        m_bonDesk = new ReturnDesk(std::move(host), ReturnDesk::Counter::Second, this);
    }
    m_bonDesk->openBon();
}

} // namespace shop

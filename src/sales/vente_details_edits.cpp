// The sales history's line actions: edit, re-date and delete of the selected lines.
#include "sales/vente_details.h"

#include "platform/questionseam.h"
#include "records/numbers.h"
#include "widgets/daypicker.h"
#include "widgets/dialogplacement.h"
#include "widgets/icons.h"
#include "widgets/tapoutside.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shop {
namespace {

// Every dialog button is made here. Its object name lets the control be found by name. With
// auto-default off, pressing Enter in one of the dialog's line edits does not press a focused
// button.
QPushButton* button(QWidget* parent, const char* name, const QString& text)
{
    auto* b = new QPushButton(text, parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setAutoDefault(false);
    return b;
}

// The red line where a dialog shows why it refused. It starts empty and wraps. After setting its
// text, callers run adjustSize so the dialog grows to fit it.
QLabel* messageLine(QWidget* parent)
{
    auto* message = new QLabel(parent);
    message->setObjectName(QStringLiteral("message"));
    message->setStyleSheet(QStringLiteral("color: #D32F2F;"));
    message->setWordWrap(true);
    message->setMinimumWidth(340);
    return message;
}

// Two idds name the same line when both read as the same whole number, or are the same text.
bool sameIdd(const QString& a, const QString& b)
{
    // If both texts parse as whole numbers, the numbers are compared, so two spellings that both
    // parse to 7 name the same line. If either fails to parse, only identical text matches.
    const Result<qint64> x = parseWhole(a);
    const Result<qint64> y = parseWhole(b);
    return x && y ? *x == *y : a == b;
}

} // namespace

// Builds one post per entry of idd_user, in selection order, with the body built for that idd. An
// empty selection gives an empty list.
QList<history::LinePost>
vente_details::postsFor(const std::function<FormFields(const QString&)>& body) const
{
    QList<history::LinePost> posts;
    for (const QString& idd : idd_user)
        posts.append({idd, body(idd)});
    return posts;
}

bool vente_details::settle(const QList<history::LinePost>& posts, const QStringList& failed,
                           const QStringList& changed)
{
    // Only lines whose idd is absent from `failed` leave the selection. Failed ones stay selected,
    // and because selection is kept by idd they survive the reload below.
    for (const history::LinePost& post : posts) {
        if (!failed.contains(post.idd))
            onSelectedRow(false, post.idd);
    }
    // The lines are reloaded even after failures, so the table shows what the server now holds.
    // actionDone is emitted before any message is asked.
    gedata();
    emit actionDone();
    if (failed.isEmpty())
        return true;
    // The count is the number of failed idds. For example, two failures give "2 ligne(s) non
    // enregistrée(s)…".
    QString message = m_language
                          .pick(u"%1 ligne(s) non enregistrée(s) : elles restent sélectionnées.",
                                u"لم يتم حفظ %1 سطر(أسطر)، وتبقى محددة.")
                          .arg(failed.size());
    // Another till took a line back (or undid its return) since this screen read it: the
    // lines are read again, and the seller edits them as they are now.
    if (!changed.isEmpty())
        message += u' ' + m_language
                              .pick(u"Une autre caisse a changé %1 ligne(s) entre-temps (un "
                                    u"retour) : la liste est relue, modifiez-la(les) de nouveau.",
                                    u"غيّر صندوق آخر %1 سطر(أسطر) في هذه الأثناء (إرجاع): "
                                    u"أعيدت قراءة القائمة، عدّلها من جديد.")
                              .arg(changed.size());
    // The message has a single OK button and its answer is ignored. The caller already has false
    // to act on.
    QuestionSeam::ask(this, Question{QString(), message, {QStringLiteral("OK")}}, [](int) {});
    return false;
}

// The dialog is deleted when it closes and is opened modeless through openDialog. The pointer is
// returned to the caller right away.
QDialog* vente_details::openLineEdit()
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("lineEdit"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    closeOnTapOutside(dialog);
    const QString title = m_language.pick(u"modifier produit", u"تغير الخصائص");
    dialog->setWindowTitle(title);
    auto* layout = new QVBoxLayout(dialog);
    layout->addWidget(new QLabel(title));
    // Each field pairs an object name and label with a pointer to an EditTexts member. This lets
    // one loop build all four edits and bind each to its own text.
    struct Field {
        const char* name;
        QString label;
        QString history::EditTexts::*text;
    };
    const Field fields[] = {
        {"purchase", m_language.pick(u"le prix gros", u"السعر بدون الربح"),
         &history::EditTexts::purchase},
        {"sale", m_language.pick(u"le prix avec benefice", u"السعر مع الربح"),
         &history::EditTexts::sale},
        {"return", m_language.pick(u"le prix de retour", u"السعرالإرجاع"),
         &history::EditTexts::retour},
        {"quantity", m_language.pick(u"Quantité", u"الكمية"), &history::EditTexts::quantity},
    };
    for (const Field& field : fields) {
        layout->addWidget(new QLabel(field.label));
        // The edit starts from the text kept from the last opening. Every keystroke is written
        // back, so closing the dialog without success keeps what was typed.
        auto* edit = new QLineEdit(m_editTexts.*field.text, dialog);
        edit->setObjectName(QString::fromLatin1(field.name));
        edit->setPlaceholderText(field.label);
        const auto text = field.text;
        connect(edit, &QLineEdit::textChanged, this,
                [this, text](const QString& typed) { m_editTexts.*text = typed; });
        layout->addWidget(edit);
    }
    QLabel* message = messageLine(dialog);
    layout->addWidget(message);
    QPushButton* modifier = button(dialog, "modifier", m_language.pick(u"Modifier", u"تغير"));
    layout->addWidget(modifier);
    // The click checks in this order: the number format, then each selected line's return price,
    // then the confirmation. The first check that fails shows its reason, and nothing is posted.
    connect(modifier, &QPushButton::clicked, dialog, [this, dialog, message] {
        // Every line gets the same texts; they are checked once, before anything is sent.
        if (!history::lineEditForm(QString(), m_editTexts)) {
            message->setText(m_language.pick(
                u"Les prix, la quantité et le retour doivent être des nombres entiers de 0 "
                u"ou plus.",
                u"يجب أن تكون الأسعار والكمية والإرجاع أعدادا صحيحة من 0 فأكثر."));
            dialog->adjustSize();
            return;
        }
        // A return price typed is stored as typed or refused here, with the reason: never
        // more than the sale price, and never a second price on a line already given back or
        // on the record of a return.
        for (const ServerRow& line : std::as_const(test)) {
            if (!idd_user.contains(line.value(u"idd")))
                continue;
            const QString name = line.value(u"nomproduit");
            QString why;
            switch (history::returnPriceRefusal(m_editTexts, line)) {
            case history::ReturnRefusal::None:
                continue;
            case history::ReturnRefusal::AboveSale:
                why = m_language.pick(u"Le prix de retour ne peut pas dépasser le prix de vente.",
                                      u"لا يمكن أن يتجاوز سعر الإرجاع سعر البيع.");
                break;
            case history::ReturnRefusal::GivenBack:
                why = m_language.pick(
                    u"« " + name + u" » a déjà été retourné : son prix de retour ne se change pas.",
                    u"« " + name + u" » تم إرجاعه من قبل: لا يتغير سعر إرجاعه.");
                break;
            case history::ReturnRefusal::ReturnRecord:
                why = m_language.pick(
                    u"« " + name +
                        u" » est l'enregistrement d'un retour : il garde ce qu'il a "
                        u"rendu, son prix de retour ne se change pas.",
                    u"« " + name + u" » سجل إرجاع: يحتفظ بما أرجعه، لا يتغير سعر إرجاعه.");
                break;
            }
            message->setText(why);
            dialog->adjustSize();
            return;
        }
        message->clear();
        Question confirm{
            QString(),
            m_language.pick(u"Modifier  ce produit ?", u"هل تريد تغير هذا المنتج"),
            {m_language.pick(u"Modifier", u"تغير"), m_language.pick(u"Anuler", u"إلغاء")}};
        confirm.closesOnTapOutside = true;
        // Answer 0 is "Modifier". If the selection was emptied while the question was open,
        // nothing is sent.
        QuestionSeam::ask(dialog, confirm, [this, dialog](int answer) {
            if (answer != 0 || idd_user.isEmpty())
                return;
            // The texts are copied, so typing during the posts cannot change what is sent.
            const history::EditTexts texts = m_editTexts;
            const QList<history::LinePost> posts = postsFor([this, texts](const QString& idd) {
                // value() relies on the validation above of these same texts. When no line of
                // `test` matches the idd, the bare form is sent without the line's own fields.
                FormFields form = history::lineEditForm(idd, texts).value();
                for (const ServerRow& line : std::as_const(test)) {
                    if (sameIdd(line.value(u"idd"), idd))
                        return history::forLine(std::move(form), line);
                }
                return form;
            });
            history::postEach(QStringLiteral("vente.php"), posts, this,
                              [this, posts, dialog = QPointer<QDialog>(dialog)](
                                  const QStringList& failed, const QStringList& changed) {
                                  // The dialog closes on an edited line the table shows; one
                                  // hidden by the text search leaves it open for the next.
                                  bool shown = false;
                                  // `shown` becomes true if any succeeded post names a line still
                                  // in `fil`, the rows the text search leaves visible.
                                  for (const history::LinePost& post : posts) {
                                      for (const ServerRow& line : std::as_const(fil))
                                          shown = shown || (!failed.contains(post.idd) &&
                                                            sameIdd(line.value(u"idd"), post.idd));
                                  }
                                  // settle runs first so the selection and reload happen either
                                  // way. The dialog closes only when nothing failed and an edited
                                  // line is visible.
                                  if (!settle(posts, failed, changed) || !shown)
                                      return;
                                  // The kept texts are emptied only on a closing success, so the
                                  // next opening starts blank.
                                  m_editTexts = {};
                                  // The dialog is held by QPointer because it deletes itself on
                                  // close and may already be gone when the answers arrive.
                                  if (dialog)
                                      dialog->close();
                              });
        });
    });
    openDialog(dialog, {}, DialogOpening::Modeless);
    return dialog;
}

// The re-date dialog keeps its typed day in m_redateDay between openings. That day is emptied only
// by "anuler", by an empty selection, or by a full success.
QDialog* vente_details::openRedate()
{
    auto* dialog = new QDialog(this);
    dialog->setObjectName(QStringLiteral("redate"));
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    closeOnTapOutside(dialog);
    auto* layout = new QVBoxLayout(dialog);
    auto* row = new QHBoxLayout;
    auto* day = new QLineEdit(m_redateDay, dialog);
    day->setObjectName(QStringLiteral("day"));
    day->setPlaceholderText(QStringLiteral("yyyy-MM-dd"));
    connect(day, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_redateDay = text; });
    row->addWidget(day, 1);
    QPushButton* calendar = button(dialog, "calendar", QString());
    calendar->setIcon(icons::icon(QStringLiteral("date_range"), Qt::white));
    calendar->setStyleSheet(QStringLiteral("QPushButton { background: #448AFF; border-radius: 12px;"
                                           " padding: 4px 10px; }"));
    row->addWidget(calendar);
    layout->addLayout(row);
    QLabel* message = messageLine(dialog);
    layout->addWidget(message);
    auto* actions = new QHBoxLayout;
    QPushButton* anuler = button(dialog, "anuler", m_language.pick(u"Anuler", u"إلغاء"));
    QPushButton* modifie = button(dialog, "modifie", m_language.pick(u"Modifie", u"تغير"));
    actions->addStretch();
    actions->addWidget(anuler);
    actions->addWidget(modifie);
    layout->addLayout(actions);

    connect(calendar, &QPushButton::clicked, dialog, [dialog, day] {
        // The picker is parented to the dialog, so it goes away with it. The calendar allows any
        // day from 1900-01-01 to 2100-12-31.
        auto* picker = new DayPicker(dialog, std::nullopt);
        picker->calendar()->setDateRange(QDate(1900, 1, 1), QDate(2100, 12, 31));
        connect(picker, &DayPicker::chosen, day, [day, picker](const QDate& picked) {
            // Setting the text fires textChanged, which also stores the chosen day in m_redateDay.
            day->setText(picked.toString(QStringLiteral("yyyy-MM-dd")));
            picker->close();
        });
        openDialog(picker, {}, DialogOpening::Modeless);
    });
    connect(anuler, &QPushButton::clicked, dialog, [this, dialog] {
        m_redateDay.clear();
        dialog->close();
    });
    connect(modifie, &QPushButton::clicked, dialog, [this, dialog, message] {
        // With nothing selected, the dialog closes and posts nothing.
        if (idd_user.isEmpty()) {
            m_redateDay.clear();
            dialog->close();
            return;
        }
        // The day is copied before validation, so the posts use exactly the text that was checked.
        const QString picked = m_redateDay;
        if (!history::redateForm(QString(), picked)) {
            message->setText(m_language.pick(u"Choisissez un jour valide (aaaa-mm-jj).",
                                             u"اختر يوما صحيحا (yyyy-MM-dd)."));
            dialog->adjustSize();
            return;
        }
        message->clear();
        const QList<history::LinePost> posts = postsFor(
            [picked](const QString& idd) { return history::redateForm(idd, picked).value(); });
        // Each selected line gets the same day. As with the line edit, the dialog stays open if
        // any post failed.
        history::postEach(QStringLiteral("edit_time_vente.php"), posts, this,
                          [this, posts, dialog = QPointer<QDialog>(dialog)](
                              const QStringList& failed, const QStringList& changed) {
                              if (!settle(posts, failed, changed))
                                  return;
                              m_redateDay.clear();
                              if (dialog)
                                  dialog->close();
                          });
    });
    openDialog(dialog, {}, DialogOpening::Modeless);
    return dialog;
}

void vente_details::deleteSelected()
{
    Question confirm{QString(),
                     m_language.pick(u"supprimer  ce produit ?", u"هل تريد حدف هذا المنتج"),
                     {m_language.pick(u"supprimer", u"حدف"), m_language.pick(u"Anuler", u"إلغاء")}};
    confirm.closesOnTapOutside = true;
    // Answer 0 is "supprimer". An empty selection at answer time sends nothing.
    QuestionSeam::ask(this, confirm, [this](int answer) {
        if (answer != 0 || idd_user.isEmpty())
            return;
        // deleteForm builds each line's body straight from its idd.
        const QList<history::LinePost> posts = postsFor(&history::deleteForm);
        history::postEach(QStringLiteral("supvente.php"), posts, this,
                          [this, posts](const QStringList& failed, const QStringList& changed) {
                              // Lines whose delete succeeded are dropped from the local lists
                              // right away. Failed ones stay in the lists and in the selection.
                              for (const history::LinePost& post : posts) {
                                  if (!failed.contains(post.idd))
                                      removeLine(post.idd);
                              }
                              // The cards and the sheet lose the deleted lines at once,
                              // before the reload confirms it.
                              if (m_period)
                                  refreshPeriod();
                              else
                                  showRows(fil);
                              // settle then deselects the deleted idds, reloads, and reports
                              // failures. Its result is not needed here because there is no dialog
                              // to close.
                              settle(posts, failed, changed);
                          });
    });
}

void vente_details::removeLine(const QString& idd)
{
    // Matching uses sameIdd, so every copy of the line is removed from the shown, period and full
    // lists. The selection itself is left to settle.
    for (QList<ServerRow>* list : {&fil, &nom_de_produit, &test}) {
        list->removeIf([&idd](const ServerRow& line) { return sameIdd(line.value(u"idd"), idd); });
    }
}

} // namespace shop

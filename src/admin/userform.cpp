/*
 * Builds the user form from the kFields table: each entry gives a labelled line edit with a
 * leading icon, a text under it and a placeholder, and m_fields keeps the edit, the under label
 * and its default text by key. Pressing Return in any field, or the ajouter button, checks the
 * typed fields with users::check, shows the refusal under its field and emits submitted only when
 * nothing is refused. field() finds an edit by key, and fields(), setFields() and clear() go
 * through it.
 */
#include "admin/userform.h"

#include "widgets/icons.h"
#include "widgets/theme.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace shop {

using namespace Qt::StringLiterals;

namespace {
struct FieldText {
    const char* key;
    const char* icon;
    const char16_t* label;
    const char16_t* under;
    const char16_t* hint;
};
// The order here is the order on screen. key is both the edit's object name and what field() looks
// up, and under is the text put back when a refusal clears.
constexpr FieldText kFields[] = {
    {"prenom", "person", u"le prenom de persone", u"le prenom de persone", u"le prenom de persone"},
    {"nom", "person", u"Nom", u"nom de persone", u"le nom de persone"},
    {"mot_de_pass", "more_horiz", u"mot de pass", u"mot de pass", u"mot de pass"},
    {"date", "calendar_today", u"date de naissance", u"date de naissance", u"date de naissance"},
    {"card", "smartphone", u"telephone", u"telephonee", u"telephone"},
};
} // namespace

UserForm::UserForm(QWidget* parent) : QWidget(parent)
{
    setObjectName(u"userForm"_s);
    auto* layout = new QVBoxLayout(this);
    auto* heading = new QLabel(u"information"_s);
    QFont headingFont = heading->font();
    headingFont.setPointSize(25);
    heading->setFont(headingFont);
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    for (const FieldText& text : kFields) {
        auto* label = new QLabel(QString::fromUtf16(text.label));
        auto* edit = new QLineEdit;
        edit->setObjectName(QString::fromLatin1(text.key));
        edit->setPlaceholderText(QString::fromUtf16(text.hint));
        edit->addAction(icons::icon(QString::fromLatin1(text.icon)), QLineEdit::LeadingPosition);
        edit->setStyleSheet(
            u"QLineEdit { border: 1px solid gray; border-radius: 7px; padding: 4px; }"_s);
        if (qstrcmp(text.key, "mot_de_pass") == 0)
            edit->setEchoMode(QLineEdit::Password);
        auto* under = new QLabel(QString::fromUtf16(text.under));
        under->setObjectName(QString::fromLatin1(text.key) + u"Under"_s);
        layout->addWidget(label);
        layout->addWidget(edit);
        layout->addWidget(under);
        m_fields.append({text.key, edit, under, QString::fromUtf16(text.under)});
        // m_ajouter is only made after this loop, but the lambda runs on a later Return, by which
        // time it is set.
        connect(edit, &QLineEdit::returnPressed, this, [this] { m_ajouter->click(); });
    }
    m_ajouter = new QPushButton(u"ajouter"_s);
    m_ajouter->setObjectName(u"ajouter"_s);
    m_ajouter->setStyleSheet(filledButtonSheet(QColor(0x673ab7), Qt::white, u"padding: 8px;"_s));
    connect(m_ajouter, &QPushButton::clicked, this, [this] {
        const users::UserFields typed = fields();
        const users::Refusal refusal = users::check(typed);
        showRefusal(refusal);
        // A failed-post message from before goes away on each new press, refused or not.
        showMessage({});
        if (refusal == users::Refusal::None)
            emit submitted(typed);
    });
    layout->addWidget(m_ajouter);
    m_message = new QLabel;
    m_message->setObjectName(u"message"_s);
    followReadableText(m_message, QColor(0xd32f2f));
    m_message->setWordWrap(true);
    m_message->hide();
    layout->addWidget(m_message);
    layout->addStretch();
}

// Searches by key in order; an unknown key gives nullptr, so fields() and setFields() depend on
// every key they name being in kFields.
QLineEdit* UserForm::field(const char* key) const
{
    for (const Field& f : m_fields) {
        if (qstrcmp(f.key, key) == 0)
            return f.edit;
    }
    return nullptr;
}

users::UserFields UserForm::fields() const
{
    return {field("nom")->text(), field("prenom")->text(), field("date")->text(),
            field("card")->text(), field("mot_de_pass")->text()};
}

void UserForm::setFields(const users::UserFields& fields)
{
    field("nom")->setText(fields.nom);
    field("prenom")->setText(fields.prenom);
    field("date")->setText(fields.date);
    field("card")->setText(fields.card);
    field("mot_de_pass")->setText(fields.password);
}

void UserForm::clear()
{
    setFields({});
    showRefusal(users::Refusal::None);
    showMessage({});
}

void UserForm::showRefusal(users::Refusal refusal)
{
    for (Field& f : m_fields) {
        // Only EmptyPhone and EmptyPassword mark a field. With EmptyPhone, the card field's under
        // label turns red with the refusal text and every other label gets its own text back.
        const bool refused =
            (refusal == users::Refusal::EmptyPhone && qstrcmp(f.key, "card") == 0) ||
            (refusal == users::Refusal::EmptyPassword && qstrcmp(f.key, "mot_de_pass") == 0);
        f.under->setText(refused ? users::refusalText(refusal) : f.underText);
        f.under->setStyleSheet(refused ? readableTextSheet(QColor(0xd32f2f)) : QString());
    }
}

void UserForm::showMessage(const QString& text)
{
    m_message->setText(text);
    m_message->setVisible(!text.isEmpty());
}

void UserForm::setBusy(bool busy)
{
    m_ajouter->setEnabled(!busy);
}

} // namespace shop

#pragma once

#include "admin/userrules.h"

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QPushButton;

namespace shop {

// The five user fields under the heading "information", with their icons, texts under the
// fields and the "ajouter" button: the add-user form and a user's edit dialog show the same
// form. The password is masked; an empty phone or password is refused under its field.
class UserForm : public QWidget
{
    Q_OBJECT
public:
    explicit UserForm(QWidget* parent = nullptr);

    users::UserFields fields() const;
    void setFields(const users::UserFields& fields);
    void clear();
    // Shows why the form was refused under the field concerned (nothing for None).
    void showRefusal(users::Refusal refusal);
    void showMessage(const QString& text); // under the button: a failed post
    void setBusy(bool busy);

    QLineEdit* field(const char* key) const; // "prenom", "nom", "mot_de_pass", "date", "card"
    QPushButton* ajouter() const { return m_ajouter; }

signals:
    void submitted(const users::UserFields& fields);

private:
    struct Field {
        const char* key;
        QLineEdit* edit;
        QLabel* under;
        QString underText;
    };
    QList<Field> m_fields;
    QPushButton* m_ajouter = nullptr;
    QLabel* m_message = nullptr;
};

} // namespace shop

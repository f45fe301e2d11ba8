#pragma once

#include "admin/userrules.h"

#include <QWidget>

namespace shop {

class UserForm;

// The add-user form: five texts posted to utulisateur.php (never an administrator). Only a
// post the server accepted empties the fields; a refused or failed one keeps them with a
// message. Home page 7 without a back control; pushed from the users menu, with one.
class paramaitre : public QWidget
{
    Q_OBJECT
public:
    explicit paramaitre(bool withBack = false, QWidget* parent = nullptr);

    UserForm* form() const { return m_form; }
    void adddata(const users::UserFields& fields);

signals:
    void posted(bool ok);

private:
    UserForm* m_form = nullptr;
    bool m_posting = false;
};

} // namespace shop

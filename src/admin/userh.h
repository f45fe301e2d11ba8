#pragma once

#include "admin/userrules.h"
#include "records/serverrow.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class QDialog;
class QLabel;
class QLineEdit;

namespace shop {

class ListModel;
class ListTable;
class UserForm;

// The users list: every account of user.php with a delete, an edit and a details button. The
// list is read at opening and after each write the server accepted; a failed write keeps the
// edit texts and says so. The edit texts belong to the screen, not to one row's dialog.
class userh : public QWidget
{
    Q_OBJECT
public:
    explicit userh(QWidget* parent = nullptr);

    const QList<ServerRow>& rows() const { return m_rows; }
    bool loaded() const { return m_loaded; }
    QLineEdit* searchField() const { return m_search; }
    QLabel* missingLabel() const { return m_missing; }
    QLabel* messageLabel() const { return m_message; }
    UserForm* editForm() const { return m_form; }
    ListTable* list() const { return m_table; }
    // The list's columns: the user's picture and name, then a button of each row.
    enum Column { Picture, Name, Delete, Edit, Details };

    void getdata();
    void delet_user(const QString& idUser);
    void edit_user(const users::UserFields& fields, const QString& idUser);
    // The dialogs of the row's edit and details buttons (answered for tests).
    QDialog* openEdit(int row);
    QDialog* openDetails(int row);

signals:
    void listRead();
    void written(bool ok);

private:
    void redraw();
    void afterWrite(const WriteResult& result, const char* script);

    QList<ServerRow> m_rows;
    bool m_loaded = false;
    bool m_failed = false;
    QString m_editedId;
    QLineEdit* m_search = nullptr;
    QLabel* m_missing = nullptr;
    QLabel* m_message = nullptr;
    ListModel* m_model = nullptr;
    ListTable* m_table = nullptr;
    QList<int> m_shown;         // the row of m_rows at each line of the list
    UserForm* m_form = nullptr; // lives with the screen, shown inside the edit dialog
    QPointer<QDialog> m_editDialog;
};

} // namespace shop

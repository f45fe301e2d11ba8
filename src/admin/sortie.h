#pragma once

#include "admin/userrules.h"
#include "records/serverrow.h"

#include <QList>
#include <QWidget>

class QLabel;
class QLineEdit;
class QListWidget;

namespace shop {

// The login log: every login of show.php, and for one phone number its logins with the
// number of distinct days worked and those days read as months. The search runs over the
// logins read when the screen opened; the full list is read again at each redraw.
class sortie : public QWidget
{
    Q_OBJECT
public:
    explicit sortie(QWidget* parent = nullptr);

    QLineEdit* searchField() const { return m_search; }
    QListWidget* fullList() const { return m_full; }
    QListWidget* resultList() const { return m_results; }
    QLabel* figure(int i) const { return m_figures.at(i); } // label, value, label, value
    bool searchable() const { return m_testLoaded; }
    const loginlog::Search& found() const { return m_found; }

    void recherche();
    void reset();
    void removeResult(int index);

signals:
    void fullListRead();

private:
    void gedata();
    void getdata();
    void redraw();

    QList<ServerRow> test;
    bool m_testLoaded = false;
    loginlog::Search m_found;
    bool m_admin = false;
    bool m_french = false;
    QLineEdit* m_search = nullptr;
    QListWidget* m_full = nullptr;
    QListWidget* m_results = nullptr;
    QList<QLabel*> m_figures;
};

} // namespace shop

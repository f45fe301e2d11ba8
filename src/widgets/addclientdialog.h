#pragma once

#include "widgets/language.h"

#include <QColor>
#include <QDialog>

#include <array>

class QLabel;
class QLineEdit;
class QPushButton;

namespace shop {

class ClientDraft;

// Creates one client on the local server from six fields: name, phone, address and three
// tax identifiers, all required, the last four digits only; or, in the second counter's
// smaller form, from the name and the phone alone (the draft's form). The texts and their post
// live in the draft, which the screen keeps, so closing the dialog loses nothing; only a post
// that succeeded empties them, even one that ends after the dialog closed. The dialog stays
// open for the next client.
class AddClientDialog : public QDialog
{
    Q_OBJECT
public:
    enum Field { Nom, Telephone, Adrasse, Nif, Nis, Rcn };

    AddClientDialog(ClientDraft& draft, const Language& language, const QColor& accent,
                    QWidget* parent = nullptr);

    QLineEdit* field(Field which) const { return m_fields[which]; }
    QLabel* error(Field which) const { return m_errors[which]; }
    QPushButton* addButton() const { return m_add; }
    QLabel* status() const { return m_status; }

    // "ajouter": checks the fields, then posts them.
    void ajouter();

signals:
    // A post ended; ok tells whether the client was created.
    void posted(bool ok);

private:
    QString& textOf(Field which) const;
    void adddataaclient();
    void answered(bool ok);

    ClientDraft& m_draft;
    Language m_language;
    int m_count; // the fields shown, the first of the six
    std::array<QLineEdit*, 6> m_fields{};
    std::array<QLabel*, 6> m_errors{};
    QPushButton* m_add = nullptr;
    QLabel* m_status = nullptr;
};

} // namespace shop

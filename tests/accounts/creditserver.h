#pragma once

// A credit screen against a real shop-server, through a go-between that can refuse a post or
// lose its answer; each case in a data folder of its own, so that a program started afresh
// finds what the one before it kept.

#include "accounts/cridi.h"
#include "records/localserver.h"
#include "serverprocess.h"
#include "testenv.h"

#include <QDialog>
#include <QList>
#include <QObject>
#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace shop::testing {

class CreditServerCase
{
protected:
    QTemporaryDir m_dir;
    int m_n = 0;
    QString m_data; // the program's data folder in this case
    std::unique_ptr<ServerProcess> m_server;
    ForwardingPeer m_between;
    QObject m_context;
    std::unique_ptr<cridi> m_screen;

    // A fresh data folder and server behind the go-between, the program started over it in
    // French as the seller "Samir". False when the server did not start.
    bool startCase();

    // The program as it starts: its preferences and unfinished payments read from its data
    // folder, nothing of an earlier run in memory.
    void startProgram();

    bool post(const QString& script, const FormFields& fields);
    // A credit row of Karima's: `product` at `price` with `paid` paid (bon 77, one piece).
    bool postKarimasCredit(const QString& product, const QString& price, const QString& paid);
    QList<ServerRow> rows(const QString& script);
    std::optional<ServerRow> creditRow(const QString& product);

    // The credit screen, shown, with every row listed.
    cridi& openScreen();
    // The credit screen with Karima chosen from the search field's suggestions.
    cridi& openKarima();
    // "Peimont de Crèdit:" from the menu of her row of that product, as a person opens it.
    QDialog* paymentDialog(const QString& product);
    // That dialog with `amount` typed and "ok" pressed, as a person pays; null when it did
    // not open.
    QDialog* pay(const QString& product, const QString& amount);
    // "chegement de Crèdit:" the same way.
    QDialog* paidTotalDialog(const QString& product);
    QDialog* menuDialog(const QString& product, const QString& entry, const QString& name);

    static QString errorOf(QDialog* dialog);
    static void click(QDialog* dialog, const char* button);
};

} // namespace shop::testing

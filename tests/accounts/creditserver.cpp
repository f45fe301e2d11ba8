/*
 * Helpers for credit-screen tests against a real server process reached through the go-between
 * m_between, each case in its own numbered data folder. startCase must run first. It makes the
 * folder, starts the server, clears the go-between's rule and lost-answer hook, starts the program
 * and points it at the go-between. post and rows block until their LocalServer callback answers or
 * a timeout passes. The dialog helpers find a product's row in the client table and open a named
 * dialog from that row's menu.
 */
#include "creditserver.h"

#include "accounts/creditpayment.h"
#include "menupick.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "suggestionpick.h"
#include "widgets/listtable.h"

#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace shop::testing {

namespace {
constexpr int kMenuColumn = 7; // the client table's row menu
} // namespace

bool CreditServerCase::startCase()
{
    // ++m_n gives folders 1, 2, and so on, so each case starts in an empty folder inside one
    // temporary directory.
    m_data = m_dir.filePath(QString::number(++m_n));
    if (!QDir().mkpath(m_data))
        return false;
    m_server = std::make_unique<ServerProcess>(m_data + QStringLiteral("/shop.sqlite"));
    if (!m_server->start())
        return false;
    m_between.setUpstream(m_server->baseUrl());
    // The empty rule and hook clear anything the previous case installed on the go-between.
    m_between.setRule({});
    m_between.setOnLostAnswer({});
    // startProgram comes before the preference writes, so they go into this case's
    // preferences.json.
    startProgram();
    PreferenceStore& prefs = PreferenceStore::instance();
    prefs.setText(keys::langage, values::francer);
    prefs.setText(keys::user, QStringLiteral("Samir"));
    // The program talks to the go-between's address, never straight to the server, so a test can
    // refuse a post or drop its answer.
    pointServerAt(m_between.baseUrl());
    return true;
}

void CreditServerCase::startProgram()
{
    // The screen is dropped first, so nothing from an earlier run stays in memory when the files
    // are read again.
    m_screen.reset();
    PreferenceStore::useFile(m_data + QStringLiteral("/preferences.json"));
    CreditPayment::useFolder(m_data);
}

bool CreditServerCase::post(const QString& script, const FormFields& fields)
{
    std::optional<bool> ok;
    LocalServer::write(script, fields, LocalServer::newWriteKey(), &m_context,
                       [&ok](const WriteResult& result) { ok = result.ok; });
    // Waits up to 10 seconds. The && reads *ok only after the value is present, so a timeout
    // returns false instead of reading an empty optional.
    return QTest::qWaitFor([&] { return ok.has_value(); }, 10000) && *ok;
}

QList<ServerRow> CreditServerCase::rows(const QString& script)
{
    std::optional<ReadResult> answer;
    LocalServer::read(script, &m_context, [&answer](const ReadResult& r) { answer = r; });
    // A read that gets no answer within 30 seconds and a failed read both return an empty list,
    // the same result as a script with no rows.
    if (!QTest::qWaitFor([&] { return answer.has_value(); }, 30000) || !answer->ok())
        return {};
    return answer->rows;
}

std::optional<ServerRow> CreditServerCase::creditRow(const QString& product)
{
    // Returns the first row whose nomproduit matches. Returns nullopt when no row matches,
    // including when the read failed.
    for (const ServerRow& row : rows(QStringLiteral("crid1.php"))) {
        if (row.value(u"nomproduit") == product)
            return row;
    }
    return std::nullopt;
}

cridi& CreditServerCase::openScreen()
{
    m_screen = std::make_unique<cridi>();
    m_screen->resize(1200, 700);
    m_screen->show();
    // A timeout only prints a warning and the screen is returned anyway, so the caller's next
    // check is the one that fails.
    if (!QTest::qWaitFor([&] { return m_screen->listsLoaded(); }, 10000))
        qWarning("the credit screen did not load");
    return *m_screen;
}

cridi& CreditServerCase::openKarima()
{
    openScreen();
    // The spy is created before the pick, so the listsRead caused by choosing Karima can be waited
    // for.
    QSignalSpy read(m_screen.get(), &cridi::listsRead);
    if (!pickSuggestion(m_screen->searchField(), QStringLiteral("Karima"), 0) || !read.wait(10000))
        qWarning("Karima was not chosen");
    return *m_screen;
}

QDialog* CreditServerCase::paymentDialog(const QString& product)
{
    return menuDialog(product, QStringLiteral("Peimont"), QStringLiteral("payment"));
}

QDialog* CreditServerCase::pay(const QString& product, const QString& amount)
{
    QDialog* dialog = paymentDialog(product);
    if (!dialog)
        return nullptr;
    QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("paymentField")), amount);
    click(dialog, "ok");
    return dialog;
}

bool CreditServerCase::postKarimasCredit(const QString& product, const QString& price,
                                         const QString& paid)
{
    return post(QStringLiteral("cridi.php"),
                {{QStringLiteral("nom"), QStringLiteral("Karima")},
                 {QStringLiteral("prenom"), QString()},
                 {QStringLiteral("card"), QString()},
                 {QStringLiteral("telephone"), QStringLiteral("Karima")},
                 {QStringLiteral("nomproduit"), product},
                 {QStringLiteral("prixt"), price},
                 {QStringLiteral("prixg"), QStringLiteral("300")},
                 {QStringLiteral("priixbini"), QStringLiteral("100")},
                 {QStringLiteral("cridi"), paid},
                 {QStringLiteral("numbon"), QStringLiteral("77")},
                 {QStringLiteral("qut"), QStringLiteral("1")}});
}

QDialog* CreditServerCase::paidTotalDialog(const QString& product)
{
    return menuDialog(product, QStringLiteral("chegement"), QStringLiteral("paidTotal"));
}

QDialog* CreditServerCase::menuDialog(const QString& product, const QString& entry,
                                      const QString& name)
{
    ListTable* table = m_screen->clientTable();
    int row = -1;
    // Column 0 holds the product. The loop does not break, so with duplicate products the last
    // matching row is used, and null is returned when none matches.
    for (int i = 0; i < table->model()->rowCount(); ++i) {
        if (table->model()->index(i, 0).data().toString() == product)
            row = i;
    }
    if (row < 0)
        return nullptr;
    pickFromMenu(table, row, kMenuColumn, entry);
    // Only a visible dialog with the given objectName is returned, so hidden ones left from an
    // earlier open are skipped.
    for (QDialog* dialog : m_screen->findChildren<QDialog*>(name)) {
        if (dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

QString CreditServerCase::errorOf(QDialog* dialog)
{
    return dialog->findChild<QLabel*>(QStringLiteral("error"))->text();
}

void CreditServerCase::click(QDialog* dialog, const char* button)
{
    QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(button)), Qt::LeftButton);
}

} // namespace shop::testing

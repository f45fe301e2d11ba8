// The unfinished credit payments kept in the program's data folder, when that file fails: one
// that does not read back is told on the credit screen with what still reads of it, one that
// cannot be written sends nothing and says why, and one whose row was deleted another way is
// told once and let go. Against a real shop-server, through a go-between that refuses a post.

#include "accounts/creditpayment.h"
#include "accounts/cridi.h"
#include "menupick.h"
#include "records/localserver.h"
#include "serverprocess.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "suggestionpick.h"
#include "testenv.h"
#include "widgets/listtable.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace shop;
using namespace shop::testing;
using namespace Qt::StringLiterals;
using Fate = ForwardingPeer::Fate;

namespace {

constexpr int kMenuColumn = 7; // the client table's row menu

} // namespace

class TestCreditKept : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    int m_n = 0;
    QString m_data; // the program's data folder in this case
    std::unique_ptr<ServerProcess> m_server;
    ForwardingPeer m_between;
    QObject m_context;
    std::unique_ptr<cridi> m_screen;
    int m_posts = 0; // posts that reached the go-between

    QString kept() const { return m_data + "/credit-payments.json"; }

    // The program as it starts: nothing of an earlier run in memory.
    void startProgram()
    {
        m_screen.reset();
        PreferenceStore::useFile(m_data + "/preferences.json");
        CreditPayment::useFolder(m_data);
    }

    bool post(const QString& script, const FormFields& fields)
    {
        std::optional<bool> ok;
        LocalServer::write(script, fields, LocalServer::newWriteKey(), &m_context,
                           [&ok](const WriteResult& result) { ok = result.ok; });
        return QTest::qWaitFor([&] { return ok.has_value(); }, 10000) && *ok;
    }

    std::optional<ServerRow> creditRow(const QString& product)
    {
        std::optional<ReadResult> answer;
        LocalServer::read("crid1.php", &m_context, [&answer](const ReadResult& r) { answer = r; });
        if (!QTest::qWaitFor([&] { return answer.has_value(); }, 30000) || !answer->ok())
            return std::nullopt;
        for (const ServerRow& row : answer->rows) {
            if (row.value(u"nomproduit") == product)
                return row;
        }
        return std::nullopt;
    }

    // The credit screen, shown, with every row listed.
    cridi& openScreen()
    {
        m_screen = std::make_unique<cridi>();
        m_screen->resize(1200, 700);
        m_screen->show();
        if (!QTest::qWaitFor([&] { return m_screen->listsLoaded(); }, 10000))
            qWarning("the credit screen did not load");
        return *m_screen;
    }

    // The credit screen with Karima chosen from the search field's suggestions.
    cridi& openKarima()
    {
        openScreen();
        QSignalSpy read(m_screen.get(), &cridi::listsRead);
        if (!pickSuggestion(m_screen->searchField(), "Karima", 0) || !read.wait(10000))
            qWarning("Karima was not chosen");
        return *m_screen;
    }

    // "Peimont de Crèdit:" from the menu of her row of that product, as a person opens it.
    QDialog* paymentDialog(const QString& product)
    {
        ListTable* table = m_screen->clientTable();
        for (int i = 0; i < table->model()->rowCount(); ++i) {
            if (table->model()->index(i, 0).data().toString() != product)
                continue;
            pickFromMenu(table, i, kMenuColumn, "Peimont");
            for (QDialog* dialog : m_screen->findChildren<QDialog*>("payment")) {
                if (dialog->isVisible())
                    return dialog;
            }
        }
        return nullptr;
    }

    static QString errorOf(QDialog* dialog) { return dialog->findChild<QLabel*>("error")->text(); }

    static void click(QDialog* dialog, const char* button)
    {
        QTest::mouseClick(dialog->findChild<QPushButton*>(QString::fromLatin1(button)),
                          Qt::LeftButton);
    }

    // 150 paid on her "Tapis": the paid total is stored, the payment line refused, "anuler".
    // The payment stays kept in the data folder, unfinished.
    void payHalfway()
    {
        m_between.setRule([](const QByteArray& method, const QByteArray& path, const QByteArray& body) {
            if (method == "POST" && path.endsWith("advente.php") && body.startsWith("id=Verrsement"))
                return Fate::Unavailable;
            return Fate::Forward;
        });
        openKarima();
        QPointer<QDialog> dialog = paymentDialog("Tapis");
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("paymentField"), "150");
        click(dialog, "ok");
        QTRY_VERIFY_WITH_TIMEOUT(!errorOf(dialog).isEmpty(), 10000);
        click(dialog, "anuler");
        QTRY_VERIFY(!dialog);
        m_between.setRule({});
        QVERIFY(QFile::exists(kept()));
    }

private slots:
    void initTestCase() { QVERIFY(m_between.listen()); }

    void init()
    {
        m_data = m_dir.filePath(QString::number(++m_n));
        QVERIFY(QDir().mkpath(m_data));
        m_server = std::make_unique<ServerProcess>(m_data + "/shop.sqlite");
        QVERIFY(m_server->start());
        m_between.setUpstream(m_server->baseUrl());
        m_between.setRule({});
        startProgram();
        PreferenceStore& prefs = PreferenceStore::instance();
        prefs.setText(keys::langage, values::francer);
        prefs.setText(keys::user, "Samir");
        pointServerAt(m_between.baseUrl());
        // Her "Tapis" of 500 with 100 paid.
        QVERIFY(post("cridi.php", {{"nom", "Karima"}, {"prenom", ""}, {"card", ""},
                                   {"telephone", "Karima"}, {"nomproduit", "Tapis"},
                                   {"prixt", "500"}, {"prixg", "300"}, {"priixbini", "100"},
                                   {"cridi", "100"}, {"numbon", "77"}, {"qut", "1"}}));
    }

    void cleanup()
    {
        m_screen.reset();
        m_between.setRule({});
        m_server->stop();
    }

    // The kept file damaged while the program was ended mid-payment: the next start tells on
    // the credit screen, and in the row's payment dialog, that a payment did not read back,
    // with its row, client and amount and the row's paid total as stored; nothing is lost
    // (the file is kept aside), and a later start tells it no more.
    void aDamagedKeptFileIsTold()
    {
        payHalfway();
        const std::optional<ServerRow> row = creditRow("Tapis");
        QVERIFY(row);
        QCOMPARE(row->value(u"cridii"), "250"); // the paid total was stored
        QFile file(kept());
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray content = file.readAll();
        content.replace(content.indexOf('{'), 1, "#");
        file.seek(0);
        file.write(content);
        file.close();

        startProgram();
        openKarima();
        const QString said = m_screen->message()->text();
        for (const QString& part : {u"n'a pas pu être relu"_s, row->value(u"id"), u"Karima"_s,
                                    u"150 DA"_s, u"250 DA"_s})
            QVERIFY2(said.contains(part), qPrintable(part + u" not in: "_s + said));
        QPointer<QDialog> dialog = paymentDialog("Tapis");
        QVERIFY(dialog);
        QVERIFY2(errorOf(dialog).contains(u"250 DA"_s), qPrintable(errorOf(dialog)));
        click(dialog, "anuler");
        QTRY_VERIFY(!dialog);
        // Its content is kept for whoever looks.
        const QStringList aside =
            QDir(m_data).entryList({"credit-payments.json.unreadable*"}, QDir::Files);
        QCOMPARE(aside.size(), 1);
        QFile keptAside(m_data + '/' + aside.first());
        QVERIFY(keptAside.open(QIODevice::ReadOnly));
        QCOMPARE(keptAside.readAll(), content);

        startProgram();
        openKarima();
        QVERIFY2(!m_screen->message()->text().contains(u"relu"_s),
                 qPrintable(m_screen->message()->text()));
    }

    // A kept file that cannot be written (here a folder stands at its name): nothing is sent,
    // the dialog says why, and "OK" once the file can be written sends the payment whole.
    void anUnwritableKeptFileSendsNothing()
    {
        QVERIFY(QDir().mkdir(kept()));
        m_between.setRule([this](const QByteArray& method, const QByteArray&, const QByteArray&) {
            if (method == "POST")
                ++m_posts;
            return Fate::Forward;
        });
        openKarima();
        QPointer<QDialog> dialog = paymentDialog("Tapis");
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("paymentField"), "150");
        click(dialog, "ok");
        QTRY_VERIFY(!dialog || !errorOf(dialog).isEmpty());
        QVERIFY(dialog);
        QVERIFY2(errorOf(dialog).contains(u"n'est pas envoyé"_s) &&
                     errorOf(dialog).contains(kept()),
                 qPrintable(errorOf(dialog)));
        QCOMPARE(creditRow("Tapis").value_or(ServerRow()).value(u"cridii"), "100");
        QCOMPARE(m_posts, 0);

        QVERIFY(QDir().rmdir(kept()));
        click(dialog, "ok");
        QTRY_VERIFY_WITH_TIMEOUT(!dialog, 20000);
        QCOMPARE(creditRow("Tapis").value_or(ServerRow()).value(u"cridii"), "250");
        QTRY_VERIFY(!QFile::exists(kept()));
    }

    // A payment refused because it could not be kept, then cancelled, was never sent: the
    // screen never asks later to send it, and the next payment dialog starts empty.
    void anUnkeptPaymentCancelledIsForgotten()
    {
        QVERIFY(QDir().mkdir(kept()));
        m_posts = 0;
        m_between.setRule([this](const QByteArray& method, const QByteArray&, const QByteArray&) {
            if (method == "POST")
                ++m_posts;
            return Fate::Forward;
        });
        openKarima();
        QPointer<QDialog> dialog = paymentDialog("Tapis");
        QVERIFY(dialog);
        QTest::keyClicks(dialog->findChild<QLineEdit*>("paymentField"), "150");
        click(dialog, "ok");
        QTRY_VERIFY(!dialog || errorOf(dialog).contains(u"n'est pas envoyé"_s));
        QVERIFY(dialog);
        click(dialog, "anuler");
        QTRY_VERIFY(!dialog);
        QVERIFY(QDir().rmdir(kept()));
        const QString said = m_screen->message()->text();
        QVERIFY2(!said.contains(u"pas enregistré en entier"_s), qPrintable(said));
        dialog = paymentDialog("Tapis");
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLineEdit*>("paymentField")->text(), QString());
        QVERIFY(!dialog->findChild<QLineEdit*>("paymentField")->isReadOnly());
        QCOMPARE(m_posts, 0);
        QCOMPARE(creditRow("Tapis").value_or(ServerRow()).value(u"cridii"), "100");
    }

    // An unfinished payment whose row was deleted another way: the next credit screen tells it
    // once, lets it go, and the file keeps nothing more.
    void aPaymentOfADeletedRowIsToldOnceThenDropped()
    {
        payHalfway();
        const std::optional<ServerRow> row = creditRow("Tapis");
        QVERIFY(row);
        QVERIFY(post("cridi3.php", {{"nom", row->value(u"id")}}));
        QVERIFY(!creditRow("Tapis"));
        startProgram();
        openScreen();
        const QString said = m_screen->message()->text();
        QVERIFY2(said.contains(u"150 DA"_s) && said.contains(row->value(u"id")) &&
                     said.contains(u"supprimé"_s),
                 qPrintable(said));
        QTRY_VERIFY(!QFile::exists(kept()));
        startProgram();
        openScreen();
        QVERIFY2(m_screen->message()->text().isEmpty(), qPrintable(m_screen->message()->text()));
    }
};

QTEST_MAIN(TestCreditKept)
#include "tst_creditkept.moc"

// The unfinished credit payments kept in the program's data folder, when that file fails: one
// that does not read back is told on the credit screen with what still reads of it, one that
// cannot be written sends nothing and says why, and one whose row was deleted another way is
// told once and let go. Against a real shop-server, through a go-between that refuses a post.

#include "accounts/creditpayment.h"
#include "creditserver.h"
#include "fulldisk.h"
#include "records/creditrowturn.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"

#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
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

class TestCreditKept : public QObject, public CreditServerCase
{
    Q_OBJECT
    int m_posts = 0; // posts that reached the go-between

    QString kept() const { return m_data + "/credit-payments.json"; }

    // Every post that reaches the go-between counts in m_posts from here.
    void countPosts()
    {
        m_posts = 0;
        m_between.setRule([this](const QByteArray& method, const QByteArray&, const QByteArray&) {
            if (method == "POST")
                ++m_posts;
            return Fate::Forward;
        });
    }

    // 150 paid on her "Tapis" while a folder stands where the kept file goes: the dialog,
    // still open, says that nothing was sent. Every post counts in m_posts from here.
    void payIntoAnUnwritableFolder(QPointer<QDialog>& dialog)
    {
        QVERIFY(QDir().mkdir(kept()));
        countPosts();
        openKarima();
        dialog = pay("Tapis", "150");
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog || errorOf(dialog).contains(u"n'est pas envoyé"_s));
    }

    // 150 paid on her "Tapis": the write of its paid total and payment line refused, "anuler".
    // The payment stays kept in the data folder, unfinished; the row keeps its 100 paid.
    void payHalfway()
    {
        m_between.setRule(
            [](const QByteArray& method, const QByteArray& path, const QByteArray& body) {
                if (method == "POST" && path.endsWith("cridi2.php") &&
                    body.contains("vente_id=Verrsement"))
                    return Fate::Unavailable;
                return Fate::Forward;
            });
        openKarima();
        QPointer<QDialog> dialog = pay("Tapis", "150");
        QVERIFY(dialog);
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
        QVERIFY(startCase());
        // Her "Tapis" of 500 with 100 paid.
        QVERIFY(postKarimasCredit("Tapis", "500", "100"));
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
        QCOMPARE(row->value(u"cridii"), "100"); // nothing of the payment was stored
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
        for (const QString& part :
             {u"n'a pas pu être relu"_s, row->value(u"id"), u"Karima"_s, u"150 DA"_s, u"100 DA"_s})
            QVERIFY2(said.contains(part), qPrintable(part + u" not in: "_s + said));
        QPointer<QDialog> dialog = paymentDialog("Tapis");
        QVERIFY(dialog);
        QVERIFY2(errorOf(dialog).contains(u"100 DA"_s), qPrintable(errorOf(dialog)));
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
        QPointer<QDialog> dialog;
        payIntoAnUnwritableFolder(dialog);
        if (QTest::currentTestFailed())
            return;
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

    // A full disk where the unfinished payments are kept: the payment is not written down, so
    // nothing of it is sent, the dialog says why, and the file is never left empty.
    void aFullDiskSendsNothing()
    {
        FullDisk disk;
        if (!disk.mounted())
            QSKIP("a small tmpfs cannot be mounted here (needs root)");
        CreditPayment::useFolder(disk.path());
        disk.fill();
        countPosts();
        openKarima();
        QPointer<QDialog> dialog = pay("Tapis", "150");
        QVERIFY(dialog);
        QTRY_VERIFY(!dialog || errorOf(dialog).contains(u"n'est pas envoyé"_s));
        QVERIFY(dialog);
        QVERIFY2(errorOf(dialog).contains(u"disque plein"_s), qPrintable(errorOf(dialog)));
        QCOMPARE(m_posts, 0);
        QCOMPARE(creditRow("Tapis").value_or(ServerRow()).value(u"cridii"), "100");
        const QString file = disk.filePath(u"credit-payments.json"_s);
        QVERIFY(!QFileInfo::exists(file) || QFileInfo(file).size() > 0);
        click(dialog, "anuler");
        QTRY_VERIFY(!dialog);
        CreditPayment::useFolder(m_data);
    }

    // A payment refused because it could not be kept, then cancelled, was never sent: the
    // screen never asks later to send it, and the next payment dialog starts empty.
    void anUnkeptPaymentCancelledIsForgotten()
    {
        QPointer<QDialog> dialog;
        payIntoAnUnwritableFolder(dialog);
        if (QTest::currentTestFailed())
            return;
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

    // Back on the credit screen after another screen changed the database (an import, a
    // payment at the counter), its totals show what the server now holds.
    void theTotalsAreReadAgainWhenTheScreenShowsAgain()
    {
        openScreen();
        QVERIFY2(m_screen->totalLabel(0)->text().contains(u"400"_s),
                 qPrintable(m_screen->totalLabel(0)->text()));
        QVERIFY(post("cridi.php", {{"nom", "Nadia"},
                                   {"prenom", ""},
                                   {"card", ""},
                                   {"telephone", "Nadia"},
                                   {"nomproduit", "Lampe"},
                                   {"prixt", "1000"},
                                   {"prixg", "600"},
                                   {"priixbini", "300"},
                                   {"cridi", "0"},
                                   {"numbon", "78"},
                                   {"qut", "1"}}));
        m_screen->hide();
        m_screen->show();
        QTRY_VERIFY2(m_screen->totalLabel(0)->text().contains(u"1400"_s) ||
                         m_screen->totalLabel(0)->text().contains(u"1 400"_s),
                     qPrintable(m_screen->totalLabel(0)->text()));
    }

    // A payment not stored whole is in doubt: an import asks for it (and is refused) until it
    // is, with its row, client and amount.
    void aPaymentHalfStoredIsInDoubt()
    {
        CreditPayment::holdRowsOfKeptPayments();
        QVERIFY(sale::paymentsInDoubt().isEmpty());
        payHalfway();
        const std::optional<ServerRow> row = creditRow("Tapis");
        QVERIFY(row);
        const QList<sale::PaymentInDoubt> inDoubt = sale::paymentsInDoubt();
        QCOMPARE(inDoubt.size(), 1);
        QCOMPARE(inDoubt.first().rowId, row->value(u"id"));
        QCOMPARE(inDoubt.first().client, u"Karima"_s);
        QCOMPARE(inDoubt.first().amount, u"150"_s);
    }

    // A payment kept for a database an import has since replaced is never sent to the one now
    // served: the credit screen tells it with its row, client and amount, its row's dialog
    // starts a new payment, and the payment stays kept for its own database.
    void aPaymentOfAReplacedDatabaseIsToldNeverSent()
    {
        payHalfway();
        const std::optional<ServerRow> row = creditRow("Tapis");
        QVERIFY(row);
        QFile file(kept());
        QVERIFY(file.open(QIODevice::ReadOnly));
        QJsonObject book = QJsonDocument::fromJson(file.readAll()).object();
        file.close();
        QJsonArray payments = book.value(u"payments").toArray();
        QCOMPARE(payments.size(), 1);
        QJsonObject payment = payments.first().toObject();
        payment.insert(u"database"_s, u"0123456789abcdef0123456789abcdef"_s);
        payments.replace(0, payment);
        book.insert(u"payments"_s, payments);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(QJsonDocument(book).toJson());
        file.close();

        startProgram();
        countPosts();
        openScreen();
        const QString said = m_screen->message()->text();
        for (const QString& part :
             {row->value(u"id"), u"Karima"_s, u"150 DA"_s, u"remplacée"_s, u"importation"_s})
            QVERIFY2(said.contains(part), qPrintable(part + u" not in: "_s + said));
        openKarima();
        QPointer<QDialog> dialog = paymentDialog("Tapis");
        QVERIFY(dialog);
        QCOMPARE(dialog->findChild<QLineEdit*>("paymentField")->text(), QString());
        click(dialog, "anuler");
        QTRY_VERIFY(!dialog);
        QCOMPARE(m_posts, 0);
        QCOMPARE(creditRow("Tapis").value_or(ServerRow()).value(u"cridii"), "100");
        QVERIFY(file.open(QIODevice::ReadOnly));
        QVERIFY(file.readAll().contains("0123456789abcdef0123456789abcdef"));
        // Not a payment of the database in service: it does not hold an import back.
        CreditPayment::holdRowsOfKeptPayments();
        QVERIFY(sale::paymentsInDoubt().isEmpty());
    }
};

QTEST_MAIN(TestCreditKept)
#include "tst_creditkept.moc"

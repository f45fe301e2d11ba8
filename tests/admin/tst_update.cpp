/*
 * Drives the update view, which downloads an installer from SHOP_INSTALLER_URL and checks it
 * against an expected SHA-256 digest. When SHOP_UPDATE_PUBLIC_KEY is set, it also checks an
 * Ed25519 signature of that digest, and then starts the installer. A RecordingPeer serves a shell
 * script over TLS. run() shows the view in a dialog and waits for its ended signal, and recorded()
 * reads the file the script writes when it runs: its arguments, then its own digest. Cases cover a
 * successful start, failures that must leave no file and start nothing, redirect limits, refusal
 * of http, progress without a length, and cancelling by closing.
 */
#include "admin/update.h"
#include "platform/installercheck.h"
#include "recordingpeer.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "testenv.h"

#include <QCryptographicHash>
#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>

#include <sodium.h>

using namespace shop;
using namespace shop::testing;

namespace {

// Lowercase hex of the SHA-256, the form the expected digest takes in these cases.
QByteArray sha256Hex(const QByteArray& data)
{
    return QCryptographicHash::hash(data, QCryptographicHash::Sha256).toHex();
}

} // namespace

class TestUpdate : public QObject
{
    Q_OBJECT
    RecordingPeer m_peer;
    QTemporaryDir m_dir;
    QByteArray m_installer; // a program that writes down its arguments and its own digest

    // The file the installer script writes into; init() removes it so each case starts without
    // one.
    QString record() const { return m_dir.filePath("started.txt"); }

    // The lines a started installer wrote down, once it has written all four.
    QList<QByteArray> recorded() const
    {
        QList<QByteArray> lines;
        (void)QTest::qWaitFor([&] {
            QFile file(record());
            // trimmed() drops the final newline, so split gives exactly one entry per written
            // line.
            lines = file.open(QIODevice::ReadOnly) ? file.readAll().trimmed().split('\n')
                                                   : QList<QByteArray>();
            // Four lines: the three arguments plus the digest line.
            return lines.size() == 4;
        });
        return lines;
    }

    // Opens the update view in its dialog and waits for the end of its run.
    bool run(const installer::Expected& expected, QString* reason = nullptr)
    {
        // The dialog lives on the stack and is destroyed on return, which also destroys the view.
        QDialog dialog;
        auto* view = new update(expected);
        (new QVBoxLayout(&dialog))->addWidget(view);
        QSignalSpy ended(view, &update::ended);
        dialog.show();
        // ended may already have fired during show(), hence the isEmpty check before waiting up to
        // 15 s; a timeout counts as no start.
        if (ended.isEmpty() && !ended.wait(15000))
            return false;
        if (reason)
            *reason = view->reason()->text();
        // The first argument of the first ended emission says whether the installer was started.
        return ended.at(0).at(0).toBool();
    }

private slots:
    void initTestCase()
    {
        // Test mode moves QStandardPaths to test locations, so installer::path() stays out of real
        // user folders.
        QStandardPaths::setTestModeEnabled(true);
        usePreferencesInTempDir();
        QVERIFY(m_peer.listenTls());
        // The script writes each argument on its own line and then appends sha256sum of itself
        // ($0). The record therefore shows both how it was called and which bytes ran.
        m_installer = "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + record().toUtf8() +
                      "'\nsha256sum \"$0\" | cut -d' ' -f1 >> '" + record().toUtf8() + "'\n";
        // The default download; cases that point SHOP_INSTALLER_URL elsewhere set it back to this
        // path afterwards.
        m_peer.serve("GET", "/palimor.exe", Fixture{200, m_installer, "application/octet-stream"});
        qputenv("SHOP_INSTALLER_URL", (m_peer.baseUrl().toString() + "/palimor.exe").toUtf8());
        // sodium_init returns 0, or 1 if already initialised, and -1 on failure.
        QVERIFY(sodium_init() >= 0);
    }

    void init()
    {
        QFile::remove(record());
        QFile::remove(installer::path());
        qunsetenv("SHOP_UPDATE_PUBLIC_KEY");
        m_peer.clearRequests();
        // Set to "prix" so each case can check that a run leaves it at "nom", whether the run
        // succeeds or fails.
        PreferenceStore::instance().setText(QLatin1String(keys::type_de_recherche), "prix");
    }

    // Expects one request, the arguments -t -l 1000 followed by the digest of the served bytes, a
    // search type reset to "nom", and an installer folder that group and others cannot read and
    // others cannot write.
    void aVerifiedInstallerStartsOnceWithItsArguments()
    {
        QVERIFY(run({sha256Hex(m_installer), {}}));
        QCOMPARE(recorded(), QList<QByteArray>({"-t", "-l", "1000", sha256Hex(m_installer)}));
        QCOMPARE(m_peer.requests().size(), 1);
        QCOMPARE(
            PreferenceStore::instance().text(QLatin1String(keys::type_de_recherche)).value_or(""),
            QString("nom"));
        const auto folder = QFile::permissions(installer::folder());
        QVERIFY(!(folder & (QFile::ReadGroup | QFile::ReadOther | QFile::WriteOther)));
    }

    void aSignedInstallerNeedsItsSignature()
    {
        // A fresh keypair per run; the signature covers the raw 32-byte digest, not its hex form.
        unsigned char publicKey[crypto_sign_PUBLICKEYBYTES], secretKey[crypto_sign_SECRETKEYBYTES];
        crypto_sign_keypair(publicKey, secretKey);
        const QByteArray digest = QCryptographicHash::hash(m_installer, QCryptographicHash::Sha256);
        unsigned char signature[crypto_sign_BYTES];
        crypto_sign_detached(signature, nullptr,
                             reinterpret_cast<const unsigned char*>(digest.constData()),
                             size_t(digest.size()), secretKey);
        // The public key is passed in base64 through the environment, and the signature in base64
        // through Expected.
        qputenv("SHOP_UPDATE_PUBLIC_KEY",
                QByteArray(reinterpret_cast<const char*>(publicKey), sizeof publicKey).toBase64());
        const QByteArray good =
            QByteArray(reinterpret_cast<const char*>(signature), sizeof signature);
        QVERIFY(run({sha256Hex(m_installer), good.toBase64()}));
        QCOMPARE(recorded().size(), 4);
    }

    // Each row breaks one step: a digest that does not match, a signature under a key that did not
    // make it, a body cut after 10 bytes, a chain of six redirects, and a path the peer does not
    // serve.
    void nothingStartsAfterAFailure_data()
    {
        QTest::addColumn<QByteArray>("path");
        QTest::addColumn<QByteArray>("sha256"); // empty: the right one
        QTest::addColumn<bool>("signedManifest");
        QTest::newRow("wrong digest") << QByteArray("/palimor.exe") << sha256Hex("other") << false;
        QTest::newRow("bad signature") << QByteArray("/palimor.exe") << QByteArray() << true;
        QTest::newRow("broken transfer") << QByteArray("/broken") << QByteArray() << false;
        QTest::newRow("six redirects") << QByteArray("/r6") << QByteArray() << false;
        QTest::newRow("not found") << QByteArray("/missing") << QByteArray() << false;
    }
    void nothingStartsAfterAFailure()
    {
        QFETCH(QByteArray, path);
        QFETCH(QByteArray, sha256);
        QFETCH(bool, signedManifest);
        // The fixture's last field carries the full installer size while the body holds only its
        // first 10 bytes, so the transfer ends short.
        m_peer.serve("GET", "/broken",
                     Fixture{200,
                             m_installer.left(10),
                             "application/octet-stream",
                             {},
                             false,
                             {},
                             m_installer.size()});
        // Builds the chain /r6 to /r5 and so on down to /r1, which points at the installer:
        // starting at /rN takes N redirects before the file.
        for (int i = 1; i <= 6; ++i) {
            const QByteArray to =
                i == 1 ? QByteArray("/palimor.exe") : "/r" + QByteArray::number(i - 1);
            m_peer.serve("GET", "/r" + QByteArray::number(i),
                         Fixture{302, {}, {}, {}, false, {{"Location", to}}});
        }
        if (signedManifest)
            qputenv("SHOP_UPDATE_PUBLIC_KEY", QByteArray(32, 'k').toBase64());
        qputenv("SHOP_INSTALLER_URL", (m_peer.baseUrl().toString() + path).toUtf8());
        QString reason;
        const bool started = run(
            {sha256.isEmpty() ? sha256Hex(m_installer) : sha256, QByteArray(64, 's').toBase64()},
            &reason);
        // Restored before the checks, so a failing QVERIFY does not leave later cases pointed at
        // this row's path.
        qputenv("SHOP_INSTALLER_URL", (m_peer.baseUrl().toString() + "/palimor.exe").toUtf8());
        QVERIFY(!started);
        QTest::qWait(100); // a program started by mistake would have written by now
        QVERIFY(!QFile::exists(record()));
        QVERIFY(!QFile::exists(installer::path()));
        // Every failure gives the user a reason and still resets the search type to "nom".
        QVERIFY(!reason.isEmpty());
        QCOMPARE(
            PreferenceStore::instance().text(QLatin1String(keys::type_de_recherche)).value_or(""),
            QString("nom"));
    }

    // Five hops (/r5 down to /r1, then the file) are followed, while the six-hop row above is not.
    void fiveRedirectsAreFollowed()
    {
        qputenv("SHOP_INSTALLER_URL", (m_peer.baseUrl().toString() + "/r5").toUtf8());
        for (int i = 1; i <= 5; ++i) {
            const QByteArray to =
                i == 1 ? QByteArray("/palimor.exe") : "/r" + QByteArray::number(i - 1);
            m_peer.serve("GET", "/r" + QByteArray::number(i),
                         Fixture{302, {}, {}, {}, false, {{"Location", to}}});
        }
        const bool started = run({sha256Hex(m_installer), {}});
        qputenv("SHOP_INSTALLER_URL", (m_peer.baseUrl().toString() + "/palimor.exe").toUtf8());
        QVERIFY(started);
        QCOMPARE(recorded().size(), 4);
    }

    void anHttpAddressIsRefusedBeforeAnyRequest()
    {
        // Port 1 on localhost over http: the scheme is refused before any connection, so no
        // request reaches the peer and the reason mentions https.
        qputenv("SHOP_INSTALLER_URL", "http://127.0.0.1:1/palimor.exe");
        QString reason;
        QVERIFY(!run({sha256Hex(m_installer), {}}, &reason));
        qputenv("SHOP_INSTALLER_URL", (m_peer.baseUrl().toString() + "/palimor.exe").toUtf8());
        QVERIFY(m_peer.requests().isEmpty());
        QVERIFY(reason.contains("https"));
    }

    void withoutALengthTheBarJustTurns()
    {
        // A length field of -2 serves the body with no declared size.
        m_peer.serve("GET", "/nolength",
                     Fixture{200, m_installer, "application/octet-stream", {}, false, {}, -2});
        qputenv("SHOP_INSTALLER_URL", (m_peer.baseUrl().toString() + "/nolength").toUtf8());
        QDialog dialog;
        auto* view = new update({sha256Hex(m_installer), {}});
        (new QVBoxLayout(&dialog))->addWidget(view);
        QSignalSpy ended(view, &update::ended);
        QList<int> maxima;
        // Records the maximum on every value change, to catch the bar ever switching to a
        // determinate range of 10000.
        connect(view->bar(), &QProgressBar::valueChanged, this,
                [&] { maxima << view->bar()->maximum(); });
        dialog.show();
        QVERIFY(ended.wait(15000));
        qputenv("SHOP_INSTALLER_URL", (m_peer.baseUrl().toString() + "/palimor.exe").toUtf8());
        QVERIFY(ended.at(0).at(0).toBool());
        QCOMPARE(recorded().size(), 4);
        // A maximum of 0 keeps QProgressBar in its busy mode.
        QCOMPARE(view->bar()->maximum(), 0);
        QVERIFY(!maxima.contains(10000));
    }

    void closingTheDialogStopsAndRemovesTheFile()
    {
        // Served at /stuck so that the download is still under way when the dialog is deleted.
        m_peer.serve("GET", "/stuck", Fixture{200, {}, {}, {}, true});
        qputenv("SHOP_INSTALLER_URL", (m_peer.baseUrl().toString() + "/stuck").toUtf8());
        auto* dialog = new QDialog;
        (new QVBoxLayout(dialog))->addWidget(new update({sha256Hex(m_installer), {}}));
        dialog->show();
        QVERIFY(m_peer.waitForRequests(1));
        QVERIFY(QFile::exists(installer::path()));
        // Deleting the dialog deletes the view, and the partial installer must be gone right
        // after, with no event-loop turn in between.
        delete dialog;
        qputenv("SHOP_INSTALLER_URL", (m_peer.baseUrl().toString() + "/palimor.exe").toUtf8());
        QVERIFY(!QFile::exists(installer::path()));
        QVERIFY(!QFile::exists(record()));
    }
};

QTEST_MAIN(TestUpdate)
#include "tst_update.moc"

/*
 * Runs the self-update inside its dialog. On the first show it colours the progress bar and
 * downloads the installer from the configured https address, showing a percentage as pieces
 * arrive. When the download ends, the file is checked against m_expected and the update public
 * key, made executable and launched detached. On success it emits ended(true) and accepts the
 * enclosing dialog. Every failure goes through fail, which stops the bar, shows the reason and
 * emits ended(false).
 */
#include "admin/update.h"

#include "platform/download.h"
#include "platform/processlaunch.h"
#include "settings/outsidesettings.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/theme.h"
#include "widgets/themecolour.h"

#include <QDialog>
#include <QFile>
#include <QLabel>
#include <QLoggingCategory>
#include <QProgressBar>
#include <QUrl>
#include <QVBoxLayout>

Q_LOGGING_CATEGORY(lcUpdate, "shop.update")

namespace shop {

using namespace Qt::StringLiterals;

update::update(const installer::Expected& expected, QWidget* parent)
    : QWidget(parent), m_expected(expected)
{
    setObjectName(u"update"_s);
    auto* layout = new QVBoxLayout(this);
    m_bar = new QProgressBar;
    m_bar->setObjectName(u"bar"_s);
    m_bar->setRange(0, 0); // turning until the first piece arrives
    m_bar->setTextVisible(true);
    m_bar->setAlignment(Qt::AlignCenter);
    layout->addWidget(m_bar);
    m_reason = new QLabel;
    m_reason->setObjectName(u"reason"_s);
    followReadableText(m_reason, QColor(0xd32f2f));
    m_reason->setWordWrap(true);
    m_reason->hide();
    layout->addWidget(m_reason);
}

void update::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    // A widget can be shown more than once; m_begun makes sure only one download is ever started.
    if (m_begun)
        return;
    m_begun = true;
    getall();
    downloadNewVersion();
}

void update::getall()
{
    PreferenceStore& store = PreferenceStore::instance();
    // Sets the stored search type to "nom" each time an update begins.
    store.setText(QLatin1String(keys::type_de_recherche), u"nom"_s);
    const QColor colour = ThemeColour::read(store).colour();
    m_bar->setStyleSheet(u"QProgressBar { background: #9e9e9e; border: none; color: black; }"
                         " QProgressBar::chunk { background: %1; }"_s.arg(colour.name()));
}

void update::downloadNewVersion()
{
    const QUrl location(outsideValue(Outside::InstallerUrl));
    // An empty or unparsable address has no https scheme either, so it ends here and nothing is
    // downloaded.
    if (location.scheme() != u"https"_s) {
        fail(u"Adresse de l'installateur absente ou non https"_s);
        return;
    }
    const QString path = installer::path();
    qCInfo(lcUpdate).noquote() << "installer file:" << path;
    m_download = new Download(location, path, this);
    connect(m_download, &Download::progress, this, &update::onProgress);
    connect(m_download, &Download::finished, this, &update::onFinished);
    m_download->start();
}

void update::onProgress(qint64 received, qint64 total)
{
    if (total <= 0) {
        m_bar->setRange(0, 0); // no length announced: a turning bar, no percentage
        return;
    }
    const double fraction = qBound(0.0, double(received) / double(total), 1.0);
    qCDebug(lcUpdate).noquote() << u"rec: %1, total: %2, %3%"_s.arg(received).arg(total).arg(
        fraction * 100);
    // The range is in hundredths of a percent; 512 of 2048 bytes gives 0.25, a value of 2500 and
    // the text "25.00%".
    m_bar->setRange(0, 10000);
    m_bar->setValue(int(fraction * 10000));
    m_bar->setFormat(QString::number(fraction * 100, 'f', 2) + u"%"_s);
}

void update::onFinished(bool ok, const QString& error)
{
    if (!ok) {
        fail(u"Téléchargement échoué : "_s + error);
        return;
    }
    const QString path = m_download->path();
    const QString refused = installer::verify(path, m_download->digest(), m_expected,
                                              outsideValue(Outside::UpdatePublicKey).toLatin1());
    // An empty string means the installer was accepted; any other text is the reason it was
    // refused, and the file is deleted so it cannot be launched later.
    if (!refused.isEmpty()) {
        QFile::remove(path);
        fail(u"Installateur refusé : "_s + refused);
        return;
    }
    if (!openExeFile(path)) {
        fail(u"L'installateur n'a pas pu démarrer"_s);
        return;
    }
    emit ended(true);
    // The window is accepted only when it is a dialog; shown in any other window, the screen just
    // emits ended(true).
    if (auto* dialog = qobject_cast<QDialog*>(window()))
        dialog->accept();
}

bool update::openExeFile(const QString& path)
{
    // Replaces every permission with the owner's read, write and execute, so the downloaded file
    // can be run.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return launchDetached(path, {u"-t"_s, u"-l"_s, u"1000"_s});
}

void update::fail(const QString& reason)
{
    qCWarning(lcUpdate).noquote() << reason;
    // A range of 0 to 1 stops the turning bar that a 0 to 0 range shows, leaving it empty with no
    // text.
    m_bar->setRange(0, 1);
    m_bar->setValue(0);
    m_bar->setFormat(QString());
    m_reason->setText(reason);
    m_reason->show();
    emit ended(false);
}

} // namespace shop

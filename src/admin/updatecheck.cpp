/*
 * Checks whether a newer program version exists and offers it. fetchManifest reads a JSON manifest
 * from the configured https address. decodeManifest keeps the manifest only when its version is
 * written with a fraction or an exponent. checkForUpdates compares that version with the running
 * program. Through QuestionSeam it then either asks whether to update or says the program is
 * current. Answering yes opens a dialog holding the "update" screen that the Navigator creates
 * with the manifest's sha256 and sig. Parents are held through QPointer, so no dialog opens over a
 * parent that has been destroyed.
 */
#include "admin/updatecheck.h"

#include "platform/loginnotice.h"
#include "platform/questionseam.h"
#include "records/localserver.h"
#include "records/numberformat.h"
#include "settings/outsidesettings.h"
#include "widgets/dialogplacement.h"
#include "widgets/language.h"
#include "widgets/navigator.h"

#include <QDebug>
#include <QDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPointer>
#include <QUrl>
#include <QVBoxLayout>
#include <QWidget>

namespace shop {
namespace {

// The release notes shown as the text of the new-version question, one per language.
const char16_t kNotesFrench[] =
    u"Nouvelle interface : La nouvelle interface de l'application présente un design moderne et "
    u"attrayant, avec un fort accent sur la simplicité et la facilité d'utilisation de la gestion "
    u"des stocks Vitesse d utilisation : La vitesse de l application de gestion des stocks a ete "
    u"grandement améliorée, ce qui la rend plus rapide Contrôle de l inventair: l application "
    u"permet aux utilisateurs d avoir un contrôle total sur leur inventaire, avec la possibilité d "
    u"ajouter, de modifier et de supprimer facilement des produits.La nouvelle mise à jour de "
    u"l'application de gestion des stocks dispose d'une fonctionnalité de mise à jour à distance, "
    u"qui permet aux utilisateurs de mettre à jour facilement l'application sans avoir à la "
    u"réinstaller manuellement.";
const char16_t kNotesArabic[] =
    u"واجهة جديدة: تتميز واجهة التطبيق الجديدة بتصميم عصري وجذاب ، مع تركيز قوي على البساطة وسهولة "
    u"الاستخدام في إدارة المخزون.سرعة الاستخدام: تم تحسين سرعة تطبيق إدارة المخزون بشكل كبير ، مما "
    u"يجعله أسرع وأكثر كفاءة.يحتوي التحديث الجديد لتطبيق إدارة المخزون على خاصية التحديث عن بعد، "
    u"والتي تمكّن المستخدمين من تحديث التطبيق بسهولة دون الحاجة إلى إعادة تثبيته يدويًا.التحكم في "
    u"المخزون: يتيح التطبيق للمستخدمين التحكم الكامل في مخزونهم ، مع إمكانية إضافة المنتجات "
    u"وتعديلها "
    u"وإزالتها بسهولة.";

// The update dialog: its title, then the self-update screen, which starts downloading as it
// opens. Nothing opens while the program has no such screen.
void showUpdateScreen(QWidget* parent, const VersionManifest& manifest, const Language& language)
{
    Navigator* nav = Navigator::instance();
    QWidget* screen =
        nav ? nav->create(QStringLiteral("update"), {{QStringLiteral("sha256"), manifest.sha256},
                                                     {QStringLiteral("sig"), manifest.sig}})
            : nullptr;
    // No dialog is made when there is no navigator or it cannot create the screen.
    if (!screen)
        return;
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(QStringLiteral("updateDialog"));
    // The dialog, and the screen inside it, are deleted when closed; per the update screen's own
    // contract, this stops its download.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* layout = new QVBoxLayout(dialog);
    auto* title = new QLabel(language.pick(u"mise à jour de logiciel", u"تحديث البرنامج"));
    title->setAlignment(Qt::AlignCenter);
    QFont font(QStringLiteral("Share Tech Mono"));
    font.setPixelSize(15);
    title->setFont(font);
    title->setStyleSheet(QStringLiteral("color: black;"));
    layout->addWidget(title);
    layout->addWidget(screen, 1);
    openDialog(dialog);
}

// The text of the value of `key` in the outermost object of a valid JSON text, as written
// (the last one when the key is repeated); empty when the object has no such key.
QByteArrayView topLevelToken(QByteArrayView json, QByteArrayView key)
{
    QByteArrayView found;
    // Counts the open braces and brackets met outside strings; 1 means the scan is directly inside
    // the outermost object.
    int depth = 0;
    qsizetype i = 0;
    const qsizetype n = json.size();
    while (i < n) {
        const char c = json[i];
        if (c == '"') {
            const qsizetype start = ++i;
            while (i < n && json[i] != '"')
                i += json[i] == '\\' ? 2 : 1;
            // An unterminated string at the end of the text can leave i past n, so the slice stops
            // at n.
            const QByteArrayView text = json.sliced(start, std::min(i, n) - start);
            ++i;
            // Strings nested deeper, such as keys of inner objects, are passed over; their
            // contents were skipped without changing depth.
            if (depth != 1)
                continue;
            qsizetype j = i;
            while (j < n && QChar::isSpace(uchar(json[j])))
                ++j;
            // A string at depth 1 counts as a key only when a colon follows it; top-level string
            // values fail here. The key is compared as written, escapes included.
            if (j >= n || json[j] != ':' || text != key)
                continue;
            ++j;
            while (j < n && QChar::isSpace(uchar(json[j])))
                ++j;
            // The value runs up to a comma, a closing brace or whitespace; the scan goes on from
            // after the key, so any braces inside the value are still counted.
            qsizetype end = j;
            while (end < n && json[end] != ',' && json[end] != '}' &&
                   !QChar::isSpace(uchar(json[end])))
                ++end;
            // For {"version": 4.0} this gives "4.0". A later repeat of the key overwrites it, so
            // the last one wins.
            found = json.sliced(j, end - j);
            continue;
        }
        if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']')
            --depth;
        ++i;
    }
    return found;
}

} // namespace

std::optional<VersionManifest> decodeManifest(const QByteArray& body)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(body, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    const QJsonValue version = object.value(QLatin1String("version"));
    // The parsed value cannot tell 4 from 4.0: the text written in the manifest does.
    if (!version.isDouble())
        return std::nullopt;
    // Reads the raw text of the top-level version, since the parsed double alone cannot tell how
    // it was written.
    const QByteArrayView token = topLevelToken(body, "version");
    // "4.0" and "4e0" pass; "4" is refused, so the manifest counts as having no usable version.
    if (!token.contains('.') && !token.contains('e') && !token.contains('E'))
        return std::nullopt;
    const QJsonValue name = object.value(QLatin1String("name"));
    // A missing or non-string name becomes the text "null"; a missing sha256 or sig becomes empty.
    return VersionManifest{version.toDouble(),
                           name.isString() ? name.toString() : QStringLiteral("null"),
                           object.value(QLatin1String("sha256")).toString().toLatin1(),
                           object.value(QLatin1String("sig")).toString().toLatin1()};
}

bool isNewerVersion(double version)
{
    // Strictly greater: a manifest with the running version counts as up to date.
    return version > programVersion();
}

void fetchManifest(QObject* context, std::function<void(std::optional<VersionManifest>)> done)
{
    const QString location = outsideValue(Outside::ManifestUrl);
    if (location.isEmpty()) {
        qInfo().noquote() << QString(u"update check: no manifest location set (" +
                                     outsideEnvName(Outside::ManifestUrl) + u')');
        // On this path, and the next, done is called at once, before fetchManifest returns, not
        // later from the event loop.
        return done(std::nullopt);
    }
    const QUrl url(location);
    if (!url.isValid() || url.scheme() != QLatin1String("https")) {
        qWarning().noquote() << "update check: the manifest location is not an https address;"
                                " no check made";
        return done(std::nullopt);
    }
    QNetworkReply* reply = LocalServer::network().get(QNetworkRequest(url));
    // Because the connection's context is `context`, the handler and done never run if it is
    // destroyed before the reply finishes.
    QObject::connect(reply, &QNetworkReply::finished, context, [reply, done] {
        reply->deleteLater();
        if (reply->error() != QNetworkReply::NoError) {
            qWarning().noquote() << "update check: no manifest:" << reply->errorString();
            return done(std::nullopt);
        }
        const QByteArray body = reply->readAll();
        qInfo().noquote() << "update check: manifest" << QString::fromUtf8(body);
        std::optional<VersionManifest> manifest = decodeManifest(body);
        if (!manifest)
            qWarning().noquote() << "update check: the manifest has no version with a fraction";
        else
            qInfo().noquote() << "update check: version" << formatReal(manifest->version);
        // The manifest, or nullopt when it could not be decoded, goes to done exactly once on this
        // path.
        done(std::move(manifest));
    });
}

// A dialog title: French lead, name and version; Arabic name and version, then its words.
static QString versionTitle(const Language& language, const VersionManifest& manifest,
                            const QString& french, const QString& arabic)
{
    const QString nameAndVersion = manifest.name + u' ' + formatReal(manifest.version);
    // Example: name "X" and version 2.5 in French give "la nouvelle version X 2.5"; in Arabic the
    // name and version come first, after two spaces.
    return language.isFrench() ? QString(french + nameAndVersion)
                               : QString(u"  " + nameAndVersion + arabic);
}

void offerNewVersion(QWidget* parent, const VersionManifest& manifest, const Language& language)
{
    Question question;
    question.title = versionTitle(language, manifest, QStringLiteral("la nouvelle version "),
                                  QStringLiteral("  الحديث الجديد "));
    question.text = language.pick(kNotesFrench, kNotesArabic);
    question.textBox = QSizeF(0.30, 0.20);
    question.buttons = {language.pick(u"Oui", u"نعم"), language.pick(u"Non", u"رجوع")};
    QPointer<QWidget> guard(parent);
    // Button 0 is "Oui"; the update screen opens only when that is chosen and the parent still
    // exists.
    QuestionSeam::ask(parent, question, [guard, manifest, language](int button) {
        if (button == 0 && guard)
            showUpdateScreen(guard, manifest, language);
    });
}

void tellUpToDate(QWidget* parent, const VersionManifest& manifest, const Language& language)
{
    Question question;
    question.title = versionTitle(language, manifest, QStringLiteral("la  version "),
                                  QStringLiteral("  النسخة البرنامج "));
    question.text = language.pick(u"vous etre a jour", u"أنت في النسخة الأخيرة من البرنامج");
    question.buttons = {language.pick(u"Non", u"رجوع")};
    // The answer is ignored: the one button only closes the message.
    QuestionSeam::ask(parent, question, [](int) {});
}

void checkForUpdates(QWidget* parent, const Language& language, bool tellWhenUpToDate)
{
    // Only an update check asked for by hand explains the missing address; an automatic check gets
    // nullopt from fetchManifest and stays silent.
    if (tellWhenUpToDate && outsideValue(Outside::ManifestUrl).isEmpty()) {
        // Asked for by hand: say why nothing can be checked rather than stay silent.
        qInfo().noquote() << QString(u"update check: no manifest location set (" +
                                     outsideEnvName(Outside::ManifestUrl) + u')');
        Question question;
        question.title = language.pick(u"Misa a jour", u"تحديث البرنامج");
        question.text = language.pick(
            u"La vérification des mises à jour n'est pas configurée (adresse de la version "
            u"non définie).",
            u"التحقق من التحديثات غير مُعدّ (عنوان النسخة غير محدد).");
        question.buttons = {language.pick(u"ok", u"نعم")};
        QuestionSeam::ask(parent, question, [](int) {});
        return;
    }
    QPointer<QWidget> guard(parent);
    fetchManifest(parent,
                  [guard, language, tellWhenUpToDate](std::optional<VersionManifest> manifest) {
                      // A failed fetch, or a parent closed meanwhile, ends the check without any
                      // dialog.
                      if (!manifest || !guard)
                          return;
                      if (isNewerVersion(manifest->version))
                          offerNewVersion(guard, *manifest, language);
                      else if (tellWhenUpToDate)
                          tellUpToDate(guard, *manifest, language);
                  });
}

} // namespace shop

/*
 * Tests the registration screen, the profile editor and the login form, each run inside a
 * Navigator over a QStackedWidget. init gives each test function its own preferences file, a new
 * stack and a new navigator set as the global instance, an "inscription" screen built as a label
 * of that name, and an empty open-files handler. cleanup clears the global instance before it
 * destroys the navigator and then the stack. The tests drive the screens with clicks, typed keys
 * or direct calls to submit and chooseLogo. They then check the PreferenceStore singleton, its
 * changed signal, or the object name of the navigator's current screen.
 */
#include "access/ins.h"
#include "access/inscription.h"
#include "access/pro.h"
#include "access/shopprofileform.h"
#include "platform/filedialogs.h"
#include "settings/preferencekeys.h"
#include "settings/preferencestore.h"
#include "widgets/logobutton.h"
#include "widgets/navigator.h"

#include <QApplication>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace shop;
using namespace Qt::StringLiterals;

class TestRegistration : public QObject
{
    Q_OBJECT
    QTemporaryDir m_dir;
    // Counter for the preferences file name, so each test function starts on an empty file in the
    // shared temporary folder: the first init uses prefs1.json, the next prefs2.json.
    int m_n = 0;
    std::unique_ptr<QStackedWidget> m_stack;
    std::unique_ptr<Navigator> m_nav;

    PreferenceStore& store() { return PreferenceStore::instance(); }
    // Returns a null string when the navigator has no current screen. Screens are told apart by
    // objectName, which named() sets to the label's text.
    QString current() const
    {
        return m_nav->current() ? m_nav->current()->objectName() : QString();
    }

    // Gives the label `name` as both its text and its objectName, so current() reports that name
    // once the label is on the navigator.
    static QWidget* named(const QString& name)
    {
        auto* w = new QLabel(name);
        w->setObjectName(name);
        return w;
    }

private slots:
    void init()
    {
        // The file is switched before any screen of the test is built, so stored values never
        // carry over from one test function to the next.
        PreferenceStore::useFile(m_dir.filePath(QStringLiteral("prefs%1.json").arg(++m_n)));
        m_stack = std::make_unique<QStackedWidget>();
        m_nav = std::make_unique<Navigator>(m_stack.get());
        // Set as the global instance, so any code that reaches Navigator through its static
        // accessor finds this navigator.
        Navigator::setInstance(m_nav.get());
        // This is the only registered screen: several tests expect a submit, or an already
        // registered shop, to end on a screen of this name.
        m_nav->registerScreen(QStringLiteral("inscription"), [](const QVariantMap&) {
            return named(QStringLiteral("inscription"));
        });
        // An empty handler removes any file-dialog answer that an earlier test installed.
        setOpenFilesHandler({});
    }

    void cleanup()
    {
        Navigator::setInstance(nullptr);
        m_nav.reset();
        m_stack.reset();
    }

    // The registration opens with the keys in its first field, the shop's name: typing at
    // once fills it, as it does when the window shows the screen as the program's first.
    void typingGoesToTheFirstField()
    {
        // replace rather than push, so the registration is the stack's first screen, as it is when
        // the program starts.
        m_nav->replace(new ins);
        m_stack->show();
        m_stack->activateWindow();
        // Keyboard focus can reach a widget only in an active window. QTRY_COMPARE then polls,
        // because focus may arrive after the screen is shown.
        QVERIFY(QTest::qWaitForWindowActive(m_stack.get()));
        auto* screen = qobject_cast<ins*>(m_nav->current());
        QVERIFY(screen);
        QLineEdit* first = screen->form()->field(QLatin1String(keys::boutique));
        QTRY_COMPARE(QApplication::focusWidget(), first);
        // Keys go to the focused window and not to the field, so the text reaches `first` only if
        // focus is really there.
        for (const QChar c : QStringLiteral("Amal"))
            QTest::keyClick(QGuiApplication::focusWindow(), c.toLatin1());
        QCOMPARE(first->text(), QStringLiteral("Amal"));
    }

    void frenchFormsReadLeftToRightInAnArabicShop_data()
    {
        QTest::addColumn<QString>("screen");
        // The "screen" value chooses the form class that the test builds: ins, pro, or inscription
        // for any other name.
        QTest::newRow("registration") << QStringLiteral("ins");
        QTest::newRow("profile editor") << QStringLiteral("pro");
        QTest::newRow("login") << QStringLiteral("inscription");
    }

    // The shop's first forms have French texts only: in an Arabic shop, whose windows run right
    // to left, their fields keep the icon before the text and the labels at the fields' start.
    void frenchFormsReadLeftToRightInAnArabicShop()
    {
        QFETCH(QString, screen);
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        // The guard puts left-to-right back even when a failing QCOMPARE returns early, so later
        // tests do not inherit the right-to-left direction.
        auto restore = qScopeGuard([] { QGuiApplication::setLayoutDirection(Qt::LeftToRight); });
        QWidget* form = screen == u"ins"_s   ? static_cast<QWidget*>(new ins)
                        : screen == u"pro"_s ? static_cast<QWidget*>(new pro)
                                             : static_cast<QWidget*>(new inscription);
        m_nav->push(form);
        m_stack->resize(1280, 800);
        m_stack->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_stack.get()));
        // findChildren searches the whole tree. The isEmpty check stops the loops below from
        // passing without checking any field.
        const QList<QLineEdit*> fields = form->findChildren<QLineEdit*>();
        QVERIFY(!fields.isEmpty());
        for (QLineEdit* field : fields)
            QCOMPARE(field->layoutDirection(), Qt::LeftToRight);
        for (QLabel* label : form->findChildren<QLabel*>())
            QCOMPARE(label->layoutDirection(), Qt::LeftToRight);
    }

    void submitStoresProfileInOrder()
    {
        auto* screen = new ins;
        m_nav->push(screen);
        const QStringList logoChoice{QStringLiteral("/pictures/logo.png")};
        // QCOMPARE returns from the function it is in, so the extension check sits in an inner
        // lambda. The handler itself must still return a QStringList.
        setOpenFilesHandler([&](const QStringList& ext) {
            [&] {
                QCOMPARE(ext, QStringList({QStringLiteral("jpg"), QStringLiteral("png"),
                                           QStringLiteral("gif")}));
            }();
            return logoChoice;
        });
        screen->chooseLogo();
        const char* typed[][2] = {{keys::boutique, "Amal"},
                                  {keys::telephone, "0550"},
                                  {keys::facebook, "https://shop.example"},
                                  {keys::SIF, "S1"},
                                  {keys::NIF, "N1"},
                                  {keys::adrasse, "Rue 1"},
                                  {keys::RCN, "R1"}};
        for (const auto& pair : typed)
            QTest::keyClicks(screen->form()->field(QLatin1String(pair[0])),
                             QString::fromUtf8(pair[1]));

        // The spy starts after the typing and the logo choice, so it records only the writes
        // caused by the button click.
        QSignalSpy spy(&store(), &PreferenceStore::changed);
        QTest::mouseClick(screen->form()->nextButton(), Qt::LeftButton);

        QStringList order;
        for (const auto& args : spy)
            order.append(args.at(0).toString());
        // Writes follow the form's own order and not the typing order. For example, SIF is typed
        // before NIF but stored after RCN and NIF, the logo comes fourth, and vir comes last.
        QCOMPARE(order, QStringList({"boutique", "telephone", "facebook", "logo", "RCN", "NIF",
                                     "SIF", "adrasse", "vir"}));
        for (const auto& pair : typed)
            QCOMPARE(store().text(QLatin1String(pair[0])), QString::fromUtf8(pair[1]));
        QCOMPARE(store().text(QLatin1String(keys::logo)), QStringLiteral("/pictures/logo.png"));
        QCOMPARE(store().text(QLatin1String(keys::vir)), QStringLiteral("yes"));
        // A successful submit ends on the registered inscription screen.
        QCOMPARE(current(), QStringLiteral("inscription"));
    }

    void emptySubmitStoresEmptyTextsAndNoLogo()
    {
        auto* screen = new ins;
        m_nav->push(screen);
        // A submit with nothing typed: every text key reads back empty, no logo key exists at all,
        // and vir is still set to yes.
        screen->submit();
        for (const char* key : {keys::boutique, keys::telephone, keys::facebook, keys::SIF,
                                keys::NIF, keys::adrasse, keys::RCN})
            QCOMPARE(store().text(QLatin1String(key)), QString());
        QVERIFY(!store().contains(QLatin1String(keys::logo)));
        QCOMPARE(store().text(QLatin1String(keys::vir)), QStringLiteral("yes"));
    }

    void shopKindIsStoredAtOnce()
    {
        auto* screen = new ins;
        m_nav->push(screen);
        QComboBox* kind = screen->form()->shopKind();
        QCOMPARE(kind->currentIndex(), -1);
        QCOMPARE(kind->placeholderText(), QStringLiteral("type de boutique                  "));
        kind->setCurrentIndex(1);
        // activated is emitted by hand because setCurrentIndex alone does not emit it. Index 1 is
        // stored as "vetement" at once, with no submit, and the shop is not marked registered.
        emit kind->activated(1);
        QCOMPARE(store().text(QLatin1String(keys::typedeboutique)), QStringLiteral("vetement"));
        QVERIFY(!store().contains(QLatin1String(keys::vir)));
    }

    void cancelledLogoDialogClearsChoice()
    {
        auto* screen = new ins;
        m_nav->push(screen);
        QStringList answer{QStringLiteral("/a.png"), QStringLiteral("/b.gif")};
        // `answer` is captured by reference, so clearing it later makes the same handler answer as
        // a cancelled dialog. Of two files, only the first is kept.
        setOpenFilesHandler([&](const QStringList&) { return answer; });
        screen->chooseLogo();
        QCOMPARE(screen->chosenLogo(), QStringLiteral("/a.png"));
        answer.clear();
        screen->chooseLogo();
        // An empty answer resets the choice to nothing instead of keeping /a.png, so the submit
        // stores no logo key.
        QVERIFY(!screen->chosenLogo());
        screen->submit();
        QVERIFY(!store().contains(QLatin1String(keys::logo)));
    }

    void registeredShopGoesToLogin()
    {
        store().setText(QLatin1String(keys::vir), QStringLiteral("yes"));
        m_nav->push(new ins);
        // With vir already yes, the registration is current at first and then moves on by itself.
        // QTRY_COMPARE polls because the switch is not immediate.
        QCOMPARE(current(), QStringLiteral("ins"));
        QTRY_COMPARE(current(), QStringLiteral("inscription"));
    }

    void profileEditorStartsFromStoredValues()
    {
        store().setText(QLatin1String(keys::boutique), QStringLiteral("Amal"));
        store().setText(QLatin1String(keys::telephone), QStringLiteral("0550"));
        store().setText(QLatin1String(keys::logo), QStringLiteral("/old.png"));
        store().setText(QLatin1String(keys::typedeboutique), QStringLiteral("telphone"));
        auto* editor = new pro;
        m_nav->push(editor);
        // The editor has no shop-kind box, and its fields start from the stored values. Its submit
        // writes the untouched fields back as they were, along with the edited RCN and the new
        // logo, and leaves typedeboutique unchanged.
        QVERIFY(!editor->form()->shopKind());
        QCOMPARE(editor->form()->field(QLatin1String(keys::boutique))->text(),
                 QStringLiteral("Amal"));

        // Only the logo changes: the untouched fields are written back as they were.
        setOpenFilesHandler(
            [](const QStringList&) { return QStringList{QStringLiteral("/new.png")}; });
        editor->chooseLogo();
        editor->form()->field(QLatin1String(keys::RCN))->setText(QStringLiteral("R9"));
        editor->submit();
        QCOMPARE(store().text(QLatin1String(keys::boutique)), QStringLiteral("Amal"));
        QCOMPARE(store().text(QLatin1String(keys::telephone)), QStringLiteral("0550"));
        QCOMPARE(store().text(QLatin1String(keys::RCN)), QStringLiteral("R9"));
        QCOMPARE(store().text(QLatin1String(keys::logo)), QStringLiteral("/new.png"));
        QCOMPARE(store().text(QLatin1String(keys::typedeboutique)), QStringLiteral("telphone"));
        QCOMPARE(current(), QStringLiteral("inscription"));
    }

    void profileEditorCancelledLogoKeepsStoredOne()
    {
        store().setText(QLatin1String(keys::logo), QStringLiteral("/old.png"));
        auto* editor = new pro;
        m_nav->push(editor);
        // In the editor an empty dialog answer keeps the stored logo. In ins the same answer
        // clears the choice.
        setOpenFilesHandler([](const QStringList&) { return QStringList(); });
        editor->chooseLogo();
        editor->submit();
        QCOMPARE(store().text(QLatin1String(keys::logo)), QStringLiteral("/old.png"));
    }

    void profileEditorBackStoresNothing()
    {
        // This screen is pushed first so that back has a screen to return to. The spy starts after
        // the edit, so a count of zero shows that back writes nothing.
        m_nav->push(named(QStringLiteral("MyHomePage")));
        store().setText(QLatin1String(keys::boutique), QStringLiteral("Amal"));
        auto* editor = new pro;
        m_nav->push(editor);
        editor->form()->field(QLatin1String(keys::boutique))->setText(QStringLiteral("Other"));
        QSignalSpy spy(&store(), &PreferenceStore::changed);
        QTest::mouseClick(editor->findChild<QToolButton*>(QStringLiteral("back")), Qt::LeftButton);
        QCOMPARE(spy.count(), 0);
        QCOMPARE(current(), QStringLiteral("MyHomePage"));
    }

    void unreadableLogoShowsNoPicture()
    {
        // The path points to a file that was never created in the temporary folder. The editor is
        // built on the stack, outside the navigator.
        store().setText(QLatin1String(keys::logo), m_dir.filePath(QStringLiteral("missing.png")));
        pro editor;
        QVERIFY(!editor.logoButton()->hasPicture());
    }
};

QTEST_MAIN(TestRegistration)
#include "tst_registration.moc"

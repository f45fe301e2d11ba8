#include "widgets/dialogplacement.h"

#include <QApplication>
#include <QDialog>
#include <QFormLayout>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QVBoxLayout>

using namespace shop;

// How a dialog of the program opens: its title shown inside it, sized before it shows, and
// wholly on the screen whatever its content asks for.
class TestDialogPlacement : public QObject
{
    Q_OBJECT

    static QRect freeArea(const QWidget& w) { return w.screen()->availableGeometry(); }

private slots:
    void titleShowsInsideEveryLayout_data()
    {
        QTest::addColumn<int>("kind");
        QTest::newRow("column") << 0;
        QTest::newRow("form") << 1;
        QTest::newRow("grid") << 2;
    }

    void titleShowsInsideEveryLayout()
    {
        QFETCH(int, kind);
        QWidget owner;
        owner.show();
        auto* dialog = new QDialog(&owner);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->setWindowTitle(QStringLiteral("Vente enregistrée"));
        auto* field = new QLabel(QStringLiteral("content"));
        if (kind == 0)
            (new QVBoxLayout(dialog))->addWidget(field);
        else if (kind == 1)
            (new QFormLayout(dialog))->addRow(QStringLiteral("a"), field);
        else
            (new QGridLayout(dialog))->addWidget(field, 0, 0);
        openDialog(dialog);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QLabel* heading = dialogHeading(dialog);
        QVERIFY(heading);
        QCOMPARE(heading->text(), QStringLiteral("Vente enregistrée"));
        QVERIFY(heading->isVisible());
        // Above the content.
        QVERIFY(heading->mapTo(dialog, QPoint(0, heading->height())).y() <=
                field->mapTo(dialog, QPoint(0, 0)).y());
        QVERIFY(isPlacedDialog(dialog));
        dialog->close();
    }

    void noTitleNoHeading()
    {
        QWidget owner;
        auto* dialog = new QDialog(&owner);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        new QVBoxLayout(dialog);
        openDialog(dialog);
        QVERIFY(!dialogHeading(dialog));
        dialog->close();

        // A prompt whose label already says its title gets no second one.
        auto* prompt = new QDialog(&owner);
        prompt->setAttribute(Qt::WA_DeleteOnClose);
        prompt->setWindowTitle(QStringLiteral("la taille de produit"));
        (new QVBoxLayout(prompt))->addWidget(new QLabel(QStringLiteral("la taille de produit")));
        openDialog(prompt);
        QVERIFY(!dialogHeading(prompt));
        prompt->close();
    }

    // A content taller and wider than the screen, a share of the screen, a size the screen
    // set itself: each opens centred and wholly inside the screen's free area.
    void opensOnTheScreen_data()
    {
        QTest::addColumn<QSize>("content");
        QTest::addColumn<double>("widthShare");
        QTest::addColumn<double>("heightShare");
        QTest::addColumn<QSize>("resized"); // set by the screen before opening; empty: none
        QTest::newRow("content larger than the screen")
            << QSize(5000, 3000) << 0.0 << 0.0 << QSize();
        QTest::newRow("shares") << QSize(10, 10) << 0.5 << 0.4 << QSize();
        QTest::newRow("shares above one") << QSize(10, 10) << 1.5 << 1.2 << QSize();
        QTest::newRow("resized beyond the screen")
            << QSize(10, 10) << 0.0 << 0.0 << QSize(4000, 4000);
    }

    void opensOnTheScreen()
    {
        QFETCH(QSize, content);
        QFETCH(double, widthShare);
        QFETCH(double, heightShare);
        QFETCH(QSize, resized);
        QWidget owner;
        owner.setGeometry(QRect(QPoint(0, 0), QSize(400, 300)));
        owner.show();
        auto* dialog = new QDialog(&owner);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        // The content asks for its size but can shrink (it scrolls, or it is a preview).
        struct Asking : QWidget {
            QSize want;
            QSize sizeHint() const override { return want; }
        };
        auto* asking = new Asking;
        asking->want = content;
        (new QVBoxLayout(dialog))->addWidget(asking);
        if (resized.isValid())
            dialog->resize(resized);
        openDialog(dialog, {widthShare, heightShare});
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        QTest::qWait(0);
        const QRect free = freeArea(owner);
        QVERIFY2(free.contains(dialog->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 in %5x%6")
                                .arg(dialog->frameGeometry().x())
                                .arg(dialog->frameGeometry().y())
                                .arg(dialog->frameGeometry().width())
                                .arg(dialog->frameGeometry().height())
                                .arg(free.width())
                                .arg(free.height())));
        if (widthShare > 0 && widthShare <= 1)
            QCOMPARE(dialog->width(), qRound(free.width() * widthShare));
        if (heightShare > 0 && heightShare <= 1)
            QCOMPARE(dialog->height(), qRound(free.height() * heightShare));
        dialog->close();
    }

    // Rows that arrive after the dialog opened make it grow; it stays on the screen.
    void growingDialogStaysOnTheScreen()
    {
        QWidget owner;
        owner.show();
        auto* dialog = new QDialog(&owner);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto* layout = new QVBoxLayout(dialog);
        layout->addWidget(new QPushButton(QStringLiteral("ok")));
        openDialog(dialog, {}, DialogOpening::Modeless);
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->resize(dialog->width(), freeArea(owner).height() * 3);
        QTest::qWait(0);
        QVERIFY(freeArea(owner).contains(dialog->frameGeometry()));
        dialog->move(freeArea(owner).bottomRight());
        QTest::qWait(0);
        QVERIFY(freeArea(owner).contains(dialog->frameGeometry()));
        dialog->close();
    }

    // The keyboard, as the system hands it to the active window: back to the field of the
    // window beneath once its dialog closes (no window manager does it), and to an open modal
    // dialog when the window beneath is clicked and made active (a window manager does that).
    static void typeInto(QWindow* window, const char* text)
    {
        for (const char* c = text; *c; ++c)
            QTest::keyClick(window, *c);
    }

    void keyboardFollowsTheDialogs_data()
    {
        QTest::addColumn<bool>("modal");
        QTest::newRow("window-modal") << true;
        QTest::newRow("modeless") << false;
    }

    void keyboardFollowsTheDialogs()
    {
        QFETCH(bool, modal);
        QWidget owner;
        auto* field = new QLineEdit(&owner);
        owner.show();
        owner.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&owner));
        field->setFocus();
        auto* dialog = new QDialog(&owner);
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        auto* typed = new QLineEdit;
        (new QVBoxLayout(dialog))->addWidget(typed);
        openDialog(dialog, {}, modal ? DialogOpening::WindowModal : DialogOpening::Modeless);
        dialog->activateWindow();
        QTRY_COMPARE(QApplication::activeWindow(), dialog);
        if (modal) {
            owner.activateWindow();
            QTRY_COMPARE(QApplication::activeWindow(), dialog);
            typeInto(QGuiApplication::focusWindow(), "61");
            QCOMPARE(typed->text(), QStringLiteral("61"));
            QVERIFY(field->text().isEmpty());
        }
        QPointer<QDialog> open = dialog;
        QTest::keyClick(QGuiApplication::focusWindow(), Qt::Key_Escape);
        QTRY_VERIFY(!open);
        QTRY_COMPARE(QApplication::activeWindow(), &owner);
        QCOMPARE(QApplication::focusWidget(), field);
        typeInto(QGuiApplication::focusWindow(), "6130");
        QCOMPARE(field->text(), QStringLiteral("6130"));
    }
};

QTEST_MAIN(TestDialogPlacement)
#include "tst_dialogplacement.moc"

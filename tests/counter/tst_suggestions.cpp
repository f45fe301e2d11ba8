/*
 * Checks how product suggestions are worded and how they are picked. One test compares the title
 * and subtitle built for a single product in French and in Arabic. The others give SuggestionField
 * a source callback that receives the typed text and an answer function: the field calls the
 * source, waits for that answer, and fills its completer popup, and a chosen row is reported
 * through picked with the row's value. The popup is driven by keys or by a pick helper, and the
 * tests check that the typed text stays put and that picks still arrive after the focus has moved
 * away.
 */
#include "widgets/suggestionfield.h"
#include "widgets/suggestionrows.h"

#include "suggestionpick.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

using namespace shop;

class TestSuggestions : public QObject
{
    Q_OBJECT
private slots:
    void rowTexts_data()
    {
        QTest::addColumn<bool>("french");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("subtitle");
        QTest::newRow("fr") << true << " Stylo / prix: 150 DA "
                            << "613 / 2024-05-12 / prix:150 /  ";
        QTest::newRow("ar") << false << " Stylo / 150السعر"
                            << "613 / 2024-05-12  / 150السعر";
    }

    void rowTexts()
    {
        QFETCH(bool, french);
        QFETCH(QString, title);
        QFETCH(QString, subtitle);
        // The same product feeds both rows, so title and subtitle differ only by language;
        // QCOMPARE matches the expected strings character for character, spaces and separators
        // included.
        const datarecherche::userr product{"Stylo", "613", "2024-05-12", "150"};
        const Language language = french ? Language::french() : Language::arabic();
        QCOMPARE(suggestionTitle(product, language), title);
        QCOMPARE(suggestionSubtitle(product, language), subtitle);
    }

    void fieldAsksOnceAtATimeAndKeepsTheTypedText()
    {
        SuggestionField field;
        field.show();
        field.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&field));
        field.setFocus();
        QStringList asked;
        QList<SuggestionField::Answer> pending;
        // The source only records each request and keeps its answer callback, so the test decides
        // when each answer arrives and in what order.
        field.setSource([&](const QString& text, QObject*, SuggestionField::Answer answer) {
            asked << text;
            pending << answer;
        });
        QSignalSpy picked(&field, &SuggestionField::picked);

        QTest::keyClicks(&field, "sty");
        // Edits made while a request is out merge into one request for the latest text.
        QCOMPARE(asked, QStringList{"s"});
        // Answering "s" frees the field to send the one merged request for "sty"; the "old"
        // suggestion it carries must be dropped.
        pending.takeFirst()({{"old", "", 1}});
        QCOMPARE(asked, (QStringList{"s", "sty"}));
        QVERIFY(field.suggestions().isEmpty()); // the answer for "s" came too late
        pending.takeFirst()(
            {{"Stylo", "613", QStringLiteral("613")}, {"Stylet", "614", QStringLiteral("614")}});
        QCOMPARE(field.suggestions().size(), 2);

        // Chosen from the drop-down with the keyboard, as a seller does.
        QCompleter* completer = field.completer();
        QAbstractItemView* popup = completer->popup();
        QTRY_VERIFY(popup->isVisible());
        QCOMPARE(popup->model()->index(1, 0).data().toString(), "Stylet");
        // Two Down presses reach row 1, "Stylet", whose value "614" is what picked must carry.
        QTest::keyClick(popup, Qt::Key_Down);
        QTest::keyClick(popup, Qt::Key_Down);
        QCOMPARE(field.text(), "sty"); // a highlighted row does not replace the typed text
        QTest::keyClick(popup, Qt::Key_Return);
        QCOMPARE(picked.count(), 1);
        QCOMPARE(picked.at(0).at(0).toString(), "614");
        QCOMPARE(field.text(), "sty");
    }

    // A click elsewhere between two picks: the second pick, by mouse or by keyboard, still
    // reaches the screen.
    void picksAfterTheFieldLostTheFocus_data()
    {
        QTest::addColumn<bool>("byMouse");
        QTest::newRow("mouse") << true;
        QTest::newRow("keyboard") << false;
    }

    void picksAfterTheFieldLostTheFocus()
    {
        QFETCH(bool, byMouse);
        QWidget window;
        // The field and a second line edit share one window, so a click on the other edit takes
        // the focus away from the field.
        auto* field = new SuggestionField;
        auto* other = new QLineEdit;
        auto* layout = new QVBoxLayout(&window);
        layout->addWidget(field);
        layout->addWidget(other);
        // Answers at once with the typed text plus "1" and "2", so the picked value shows both
        // which text was asked for and which row was taken.
        field->setSource([](const QString& text, QObject*, SuggestionField::Answer answer) {
            answer(QList<Suggestion>{{text + "1", QString(), QVariant(text + "1")},
                                     {text + "2", QString(), QVariant(text + "2")}});
        });
        QSignalSpy picked(field, &SuggestionField::picked);
        QVERIFY(testing::pickSuggestion(field, "ab", 0));
        QCOMPARE(picked.count(), 1);

        QTest::mouseClick(other, Qt::LeftButton);
        QTRY_VERIFY(other->hasFocus());
        if (byMouse) {
            QVERIFY(testing::pickSuggestion(field, "cd", 1));
        } else {
            QTest::mouseClick(field, Qt::LeftButton);
            QTRY_VERIFY(field->hasFocus());
            // Cleared first so that "cd" is typed alone rather than added to "ab".
            field->clear();
            QTest::keyClicks(field, "cd");
            QAbstractItemView* popup = field->completer()->popup();
            QTRY_VERIFY(popup->isVisible());
            // As in the test above, two Down presses reach row 1, here "cd2".
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Down);
            QTest::keyClick(popup, Qt::Key_Return);
        }
        QCOMPARE(picked.count(), 2);
        QCOMPARE(picked.at(1).at(0).toString(), "cd2");
    }
};

QTEST_MAIN(TestSuggestions)
#include "tst_suggestions.moc"

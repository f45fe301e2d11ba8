#include "counter/keymap.h"

#include <QApplication>
#include <QDialog>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>

using namespace shop;

Q_DECLARE_METATYPE(shop::CounterCommand)

namespace {

constexpr quint32 kLeftCtrlSym = 0xffe3;
constexpr quint32 kRightCtrlSym = 0xffe4;
constexpr quint32 kLeftCtrlScan = 37;
constexpr quint32 kRightCtrlScan = 105;

// A key as the system delivers it: Control keys carry their native codes.
struct Press {
    int key;
    quint32 scan = 0;
    quint32 sym = 0;
};

Press key(int k)
{
    return {k};
}
const Press leftCtrl{Qt::Key_Control, kLeftCtrlScan, kLeftCtrlSym};
const Press rightCtrl{Qt::Key_Control, kRightCtrlScan, kRightCtrlSym};

void send(QWidget* to, QEvent::Type type, const Press& p, bool autoRepeat = false)
{
    QKeyEvent event(type, p.key, Qt::NoModifier, p.scan, p.sym, 0, QString(), autoRepeat);
    QApplication::sendEvent(to, &event);
}

} // namespace

class TestKeys : public QObject
{
    Q_OBJECT
    QList<CounterCommand> m_ran;

private slots:
    void keyMapTable_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("side");
        QTest::addColumn<int>("command"); // -1: nothing
        const auto any = int(KeySide::Any);
        QTest::newRow("Enter") << int(Qt::Key_Return) << any << int(CounterCommand::Scan);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter) << any << int(CounterCommand::Scan);
        QTest::newRow("F1") << int(Qt::Key_F1) << any << int(CounterCommand::RecordAndClear);
        QTest::newRow("F2 does nothing") << int(Qt::Key_F2) << any << -1;
        QTest::newRow("F3") << int(Qt::Key_F3) << any << int(CounterCommand::ReturnDialog);
        QTest::newRow("F4") << int(Qt::Key_F4) << any << int(CounterCommand::ClientSale);
        QTest::newRow("F5") << int(Qt::Key_F5) << any << int(CounterCommand::RecordPreview);
        QTest::newRow("F6") << int(Qt::Key_F6) << any << int(CounterCommand::SecondCounter);
        QTest::newRow("Right Ctrl")
            << int(Qt::Key_Control) << int(KeySide::Right) << int(CounterCommand::RecordPrint);
        QTest::newRow("Left Ctrl")
            << int(Qt::Key_Control) << int(KeySide::Left) << int(CounterCommand::RecordKeep);
        QTest::newRow("Ctrl of unknown side") << int(Qt::Key_Control) << any << -1;
        QTest::newRow("a letter") << int(Qt::Key_A) << any << -1;
    }

    void keyMapTable()
    {
        QFETCH(int, key);
        QFETCH(int, side);
        QFETCH(int, command);
        const std::optional<CounterCommand> found = commandFor(key, KeySide(side));
        QCOMPARE(found ? int(*found) : -1, command);
    }

    void gate_data()
    {
        // Each step: 'p' press, 'r' repeat, 'u' release, followed by the key letter.
        QTest::addColumn<QString>("steps");
        QTest::addColumn<QString>("runs"); // the presses that may run, in order
        QTest::addColumn<QString>("taps"); // the releases that end a tap, in order
        QTest::newRow("one press") << "pA uA"
                                   << "A"
                                   << "A";
        QTest::newRow("auto-repeat") << "pA rA rA rA uA"
                                     << "A"
                                     << "A";
        QTest::newRow("two presses") << "pA uA pA uA"
                                     << "AA"
                                     << "AA";
        QTest::newRow("other key while held") << "pA pB uB uA"
                                              << "A"
                                              << "";
        QTest::newRow("other key released last") << "pA pB uA uB"
                                                 << "A"
                                                 << "";
        QTest::newRow("repeat of a key pressed after another") << "pA pB uA rB uB"
                                                               << "A"
                                                               << "";
        QTest::newRow("after both released") << "pA pB uB uA pB uB"
                                             << "AB"
                                             << "B";
        QTest::newRow("release of a key never seen") << "uZ pA uA"
                                                     << "A"
                                                     << "A";
        QTest::newRow("press whose release was lost") << "pA pA uA"
                                                      << "AA"
                                                      << "A";
    }

    void gate()
    {
        QFETCH(QString, steps);
        QFETCH(QString, runs);
        QFETCH(QString, taps);
        KeyGate gate;
        QString ran;
        QString tapped;
        for (const QString& step : steps.split(' ')) {
            const KeyGate::Key k{step.at(1).unicode(), 0};
            if (step.at(0) == 'p' && gate.press(k, false))
                ran += step.at(1);
            else if (step.at(0) == 'r' && gate.press(k, true))
                ran += step.at(1);
            else if (step.at(0) == 'u' && gate.release(k, false))
                tapped += step.at(1);
        }
        QCOMPARE(ran, runs);
        QCOMPARE(tapped, taps);
        QVERIFY(!gate.anyHeld());
    }

    void screenListensOncePerPress()
    {
        QWidget screen;
        auto* layout = new QVBoxLayout(&screen);
        auto* field = new QLineEdit;
        layout->addWidget(field);
        QList<CounterCommand> ran;
        new CounterKeys(&screen, [&](CounterCommand c) { ran.append(c); });

        // Keys sent to a field inside the screen reach the key map once, not once per parent.
        send(field, QEvent::KeyPress, key(Qt::Key_F1));
        send(field, QEvent::KeyPress, key(Qt::Key_F1), true);
        send(field, QEvent::KeyRelease, key(Qt::Key_F1));
        QCOMPARE(ran, QList<CounterCommand>{CounterCommand::RecordAndClear});

        // A Control key acts when it comes back up: a tap of Left Ctrl records, a tap of
        // Right Ctrl records and prints, each once however long the key was held.
        ran.clear();
        send(field, QEvent::KeyPress, leftCtrl);
        send(field, QEvent::KeyPress, leftCtrl, true);
        send(field, QEvent::KeyPress, leftCtrl, true);
        QVERIFY(ran.isEmpty());
        send(field, QEvent::KeyRelease, leftCtrl);
        send(field, QEvent::KeyPress, rightCtrl);
        send(field, QEvent::KeyRelease, rightCtrl);
        QCOMPARE(ran,
                 (QList<CounterCommand>{CounterCommand::RecordKeep, CounterCommand::RecordPrint}));

        // Another key pressed while a Control key is held spoils the tap, and runs nothing
        // itself; the right Ctrl is another key.
        ran.clear();
        send(field, QEvent::KeyPress, leftCtrl);
        send(field, QEvent::KeyPress, key(Qt::Key_F5));
        send(field, QEvent::KeyRelease, key(Qt::Key_F5));
        send(field, QEvent::KeyRelease, leftCtrl);
        send(field, QEvent::KeyPress, leftCtrl);
        send(field, QEvent::KeyPress, rightCtrl);
        send(field, QEvent::KeyRelease, rightCtrl);
        send(field, QEvent::KeyRelease, leftCtrl);
        QVERIFY(ran.isEmpty());

        // Typed characters still reach the field; Enter is the scan's and not the field's.
        ran.clear();
        QTest::keyClicks(field, "12");
        QTest::keyClick(field, Qt::Key_Return);
        QCOMPARE(field->text(), "12");
        QCOMPARE(ran, QList<CounterCommand>{CounterCommand::Scan});
    }

    void controlShortcutsInTheScanFieldRunNothing_data()
    {
        QTest::addColumn<int>("letter");
        QTest::addColumn<bool>("right");
        QTest::newRow("Ctrl+A") << int(Qt::Key_A) << false;
        QTest::newRow("Ctrl+C") << int(Qt::Key_C) << false;
        QTest::newRow("Ctrl+V") << int(Qt::Key_V) << false;
        QTest::newRow("Ctrl+Z") << int(Qt::Key_Z) << false;
        QTest::newRow("Right Ctrl+C") << int(Qt::Key_C) << true;
        QTest::newRow("Right Ctrl+V") << int(Qt::Key_V) << true;
    }

    void controlShortcutsInTheScanFieldRunNothing()
    {
        QFETCH(int, letter);
        QFETCH(bool, right);
        QWidget screen;
        auto* field = new QLineEdit(&screen);
        field->setText("123");
        QList<CounterCommand> ran;
        new CounterKeys(&screen, [&](CounterCommand c) { ran.append(c); });

        const Press& ctrl = right ? rightCtrl : leftCtrl;
        send(field, QEvent::KeyPress, ctrl);
        QTest::keyClick(field, Qt::Key(letter), Qt::ControlModifier);
        send(field, QEvent::KeyRelease, ctrl);
        QVERIFY(ran.isEmpty());

        // The shortcut still does its work in the field (Ctrl+A selects the text).
        if (letter == Qt::Key_A)
            QCOMPARE(field->selectedText(), "123");
        // And the next tap is a tap again.
        send(field, QEvent::KeyPress, ctrl);
        send(field, QEvent::KeyRelease, ctrl);
        QCOMPARE(ran, QList<CounterCommand>{right ? CounterCommand::RecordPrint
                                                  : CounterCommand::RecordKeep});
    }

    void keyReleasedOverADialogIsNotLeftHeld()
    {
        QWidget screen;
        auto* field = new QLineEdit(&screen);
        QList<CounterCommand> ran;
        new CounterKeys(&screen, [&](CounterCommand c) { ran.append(c); });
        QDialog dialog(&screen);
        auto* dialogField = new QLineEdit(&dialog);

        send(field, QEvent::KeyPress, key(Qt::Key_Return));
        // A dialog opened by the scan takes the release, and its own keys are not the screen's.
        send(dialogField, QEvent::KeyRelease, key(Qt::Key_Return));
        send(dialogField, QEvent::KeyPress, key(Qt::Key_F1));
        send(dialogField, QEvent::KeyRelease, key(Qt::Key_F1));
        // A Control key pressed at the counter and released over the dialog is not a tap there.
        send(field, QEvent::KeyPress, leftCtrl);
        send(dialogField, QEvent::KeyRelease, leftCtrl);
        send(field, QEvent::KeyPress, key(Qt::Key_F1));
        send(field, QEvent::KeyRelease, key(Qt::Key_F1));
        QCOMPARE(ran,
                 (QList<CounterCommand>{CounterCommand::Scan, CounterCommand::RecordAndClear}));
    }
};

QTEST_MAIN(TestKeys)
#include "tst_keys.moc"

// Linked into every widget test: each dialog the program shows must have been opened through
// openDialog (titled, sized and placed) and lie wholly on its screen's free area. A dialog
// that does not ends the test run at once with its name, so that a new dialog of any screen
// is caught by the tests that already open it. Dialogs with no parent are test hosts (a test
// that shows a screen inside a bare QDialog) and are left alone.

#include "dialogwatch.h"

#include "widgets/dialogplacement.h"

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QScreen>
#include <QTimer>

namespace shop::testing {

namespace {

QString describe(const QDialog* dialog)
{
    return QString::fromLatin1(dialog->metaObject()->className()) + u" \"" + dialog->objectName() +
           u"\" (parent " +
           QString::fromLatin1(dialog->parentWidget()->window()->metaObject()->className()) +
           u" \"" + dialog->parentWidget()->window()->objectName() + u"\")";
}

class DialogWatch : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Show) {
            auto* dialog = qobject_cast<QDialog*>(watched);
            if (dialog && dialog->isWindow() && dialog->parentWidget()) {
                if (!isPlacedDialog(dialog))
                    report(describe(dialog) + u" was shown without openDialog()");
                // Checked once the turn that opened it has settled (a screen may size it
                // right after opening it).
                QTimer::singleShot(0, dialog, [dialog = QPointer<QDialog>(dialog)] {
                    if (dialog && dialog->isVisible())
                        checkOnScreen(dialog);
                });
            }
        }
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

std::function<void(const QString&)>& dialogFaultHandler()
{
    static std::function<void(const QString&)> handler = [](const QString& fault) {
        qFatal("%s", qPrintable(fault));
    };
    return handler;
}

void report(const QString& fault)
{
    dialogFaultHandler()(fault);
}

bool checkOnScreen(const QDialog* dialog)
{
    const QScreen* screen = dialog->screen();
    if (!screen)
        return true;
    const QRect free = screen->availableGeometry();
    const QRect outer = dialog->frameGeometry();
    if (free.contains(outer))
        return true;
    report(describe(dialog) + QStringLiteral(" lies at %1,%2 %3x%4 outside the screen's %5x%6")
                                  .arg(outer.x())
                                  .arg(outer.y())
                                  .arg(outer.width())
                                  .arg(outer.height())
                                  .arg(free.width())
                                  .arg(free.height()));
    return false;
}

void watchDialogs()
{
    static QPointer<QObject> watch;
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || watch)
        return;
    watch = new DialogWatch(app);
    app->installEventFilter(watch);
}

} // namespace shop::testing

// Every widget test watches its dialogs from the start.
static void startDialogWatch()
{
    shop::testing::watchDialogs();
}
Q_COREAPP_STARTUP_FUNCTION(startDialogWatch)

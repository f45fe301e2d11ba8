// The start-up benchmark's probe, loaded into the real program with LD_PRELOAD (see
// start_bench.cpp). It changes nothing the program does: it watches the program's events, notes
// when the login window first paints, logs in the way a user does (phone, password, "next"),
// notes when the home screen first paints and when the counter has its sale lines and its
// memory has settled, then quits the program. Each note is one line "stage monotonic-ms rss-kB
// peak-rss-kB" appended to the file named by SHOP_START_PROBE_OUT.
#include <QApplication>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>

#include <cstdlib>
#include <ctime>

namespace {

double monotonicMs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// A field of /proc/self/status in kB ("VmRSS", "VmHWM").
qint64 statusKb(const QByteArray& field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(QByteArray(field + ':')))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

void note(const char* stage)
{
    const double at = monotonicMs();
    QFile out(qEnvironmentVariable("SHOP_START_PROBE_OUT"));
    if (!out.open(QIODevice::Append))
        return;
    out.write(QByteArray(stage) + ' ' + QByteArray::number(at, 'f', 1) + ' ' +
              QByteArray::number(statusKb("VmRSS")) + ' ' + QByteArray::number(statusKb("VmHWM")) +
              '\n');
}

bool isA(const QObject* object, const char* className)
{
    return qstrcmp(object->metaObject()->className(), className) == 0;
}

class Probe : public QObject
{
    Q_OBJECT
public:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint)
            return false;
        if (!m_login && isA(watched, "shop::inscription")) {
            m_login = qobject_cast<QWidget*>(watched);
            note("login");
            startLoggingIn();
        } else if (!m_home && isA(watched, "shop::MyHomePage")) {
            m_home = true;
            note("home");
            watchCounter(watched);
        }
        return false;
    }

private slots:
    // The counter's other loads may still be arriving: the note waits until the memory has
    // held still for a second (at most ten seconds).
    void salesLoaded()
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            const qint64 rss = statusKb("VmRSS");
            m_steady = std::abs(rss - m_lastRss) * 100 <= m_lastRss ? m_steady + 1 : 0;
            m_lastRss = rss;
            if (m_steady >= 4 || ++m_samples >= 40) {
                timer->stop();
                note("counter");
                QCoreApplication::quit();
            }
        });
        timer->start(250);
    }

private:
    // Fills the login and presses "next" until the home screen shows (the first presses may
    // come before the user list has arrived).
    void startLoggingIn()
    {
        auto* timer = new QTimer(this);
        connect(timer, &QTimer::timeout, this, [this, timer] {
            if (m_home || !m_login) {
                timer->deleteLater();
                return;
            }
            for (QLineEdit* field : m_login->findChildren<QLineEdit*>()) {
                field->setText(field->echoMode() == QLineEdit::Password
                                   ? qEnvironmentVariable("SHOP_START_PROBE_PASSWORD")
                                   : qEnvironmentVariable("SHOP_START_PROBE_PHONE"));
            }
            if (auto* next = m_login->findChild<QPushButton*>(QStringLiteral("next")))
                next->click();
        });
        timer->start(200);
    }

    void watchCounter(QObject* home)
    {
        for (QObject* child : home->findChildren<QObject*>()) {
            if (isA(child, "shop::enter")) {
                connect(child, SIGNAL(salesLoaded()), this, SLOT(salesLoaded()),
                        Qt::SingleShotConnection);
                return;
            }
        }
        note("no-counter");
        QCoreApplication::quit();
    }

    QPointer<QWidget> m_login;
    bool m_home = false;
    qint64 m_lastRss = 0;
    int m_steady = 0;
    int m_samples = 0;
};

void install()
{
    qApp->installEventFilter(new Probe);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(install)

#include "start_probe.moc"

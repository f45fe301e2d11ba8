#pragma once

#include "counter/enter.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QProcess>
#include <QString>
#include <QTcpServer>
#include <QUrl>

#include <functional>
#include <memory>

class QTcpSocket;

namespace shop::testing {

// shop-server as its own process on a database file, so that it can be stopped, killed and
// started again on the same file and port.
class ServerProcess
{
public:
    explicit ServerProcess(const QString& database) : m_database(database) {}
    ~ServerProcess() { stop(); }

    // Starts it (on the port of the last start, or a free one the first time) and waits
    // until it listens.
    bool start();
    // Asks it to end and waits.
    void stop();
    // SIGKILL: no chance to finish anything.
    void kill();
    // SIGSTOP and SIGCONT: a server that takes connections and answers nothing meanwhile.
    void pause();
    void resume();

    QUrl baseUrl() const;

private:
    QString m_database;
    QProcess m_process;
    quint16 m_port = 0;
};

// Waits until the program has no read on its way. A case ends with one still coming when its
// screen reloads for the next search; once the server is stopped, that read fails late and a
// screen of the next case that asks for the same list while it is on its way joins it and is
// handed the failure. Call before stopping the server.
void letReadsEnd();

// An HTTP go-between on 127.0.0.1 that hands each request to a server and its answer back,
// unless the test decides otherwise for that request: refuse it (the connection is closed
// without an answer and the server never sees it), answer it 503 in the server's place, lose
// its answer (the server takes it and answers; the go-between runs the test's hook, then
// closes the connection without passing the answer on), or fail it (the server never sees it
// and the go-between answers 500, as a server does that rolled the write back). One request
// per connection; every
// answer closes it.
class ForwardingPeer : public QObject
{
    Q_OBJECT
public:
    enum class Fate { Forward, Refuse, LoseAnswer, Unavailable, Fail };
    // Decides by the request's method, path and body. Qt sends a request again, by itself,
    // when the connection closes before any answer: a rule decides alike for each attempt.
    using Rule = std::function<Fate(const QByteArray& method, const QByteArray& path,
                                    const QByteArray& body)>;

    explicit ForwardingPeer(QObject* parent = nullptr);
    // The sockets still open outlive the buffers: they are told nothing more.
    ~ForwardingPeer() override;

    bool listen();
    bool isListening() const { return m_server.isListening(); }
    QUrl baseUrl() const;
    void setUpstream(const QUrl& server) { m_upstream = server; }
    void setRule(Rule rule) { m_rule = std::move(rule); }
    // Sees every request as it comes, whatever the rule decides (a rule set later leaves it).
    void setWatch(std::function<void(const QByteArray& method, const QByteArray& path,
                                     const QByteArray& body)>
                      watch)
    {
        m_watch = std::move(watch);
    }
    // Runs after the server has answered a request whose answer is to be lost.
    void setOnLostAnswer(std::function<void()> hook) { m_onLost = std::move(hook); }

private:
    void accept();
    void onReadable(QTcpSocket* client);
    void forward(QTcpSocket* client, const QByteArray& request, bool loseAnswer);

    QTcpServer m_server;
    QUrl m_upstream;
    Rule m_rule;
    std::function<void(const QByteArray&, const QByteArray&, const QByteArray&)> m_watch;
    std::function<void()> m_onLost;
    QHash<QTcpSocket*, QByteArray> m_buffers;
};

// What the tests of the counter against a real server share: a server on a database file
// with two products, "111" and "222", a go-between to it that forwards everything until told
// otherwise, and the counter's preferences (a shop without internet, so that no cloud copy is
// attempted).
class CounterOnServer
{
public:
    // Call from init(); the database file is new for each call.
    bool setUp(const QString& folder);
    // Call from cleanup().
    void tearDown();
    ServerProcess& server() { return *m_server; }
    ForwardingPeer& between() { return m_between; }

    // A counter on the server at base, with both products scanned into its cart.
    std::unique_ptr<enter> counterWithCart(const QUrl& base);
    // Runs a sale command and waits until every post of it has answered.
    static bool record(enter& counter, CounterCommand command);
    // The barcodes of the sale lines the server stored, sorted.
    QStringList storedSaleLines();
    // The sale lines the server stored, in its order.
    QList<ServerRow> storedRows();

private:
    bool post(const QString& script, const QList<QPair<QString, QString>>& fields);

    int m_n = 0;
    std::unique_ptr<ServerProcess> m_server;
    ForwardingPeer m_between;
    QObject m_context;
};

} // namespace shop::testing

#pragma once

#include <QHostAddress>
#include <QList>
#include <QProcess>
#include <QString>
#include <QTcpServer>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <unistd.h>

// Small helpers every benchmark uses.
namespace shop::bench {

// The median of the figures (0 for none): the middle one, or the mean of the two middle ones.
inline double median(QList<double> values)
{
    if (values.isEmpty())
        return 0;
    std::sort(values.begin(), values.end());
    const qsizetype n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// The process's resident memory now, and the most it has held so far, in MB.
inline double residentMb()
{
    long pages = 0, resident = 0;
    std::ifstream statm("/proc/self/statm");
    statm >> pages >> resident;
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}
inline double peakResidentMb()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

// Counts the peak resident memory again from now on (Linux), and the most held since.
inline void resetPeakResident()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}
inline double peakResidentSinceResetMb()
{
    std::ifstream status("/proc/self/status");
    std::string key;
    while (status >> key) {
        if (key == "VmHWM:") {
            double kb = 0;
            status >> kb;
            return kb / 1024.0;
        }
        status.ignore(1 << 16, '\n');
    }
    return peakResidentMb();
}

// One row of the figures a large shop's lists are held to, in one form across benchmarks
// (`./dev bench | grep '^figure'` gathers them).
inline void figure(const char* name, double value, const char* unit)
{
    std::printf("figure | %s | %.1f %s\n", name, value, unit);
    std::fflush(stdout);
}

// A loopback port nothing listens on right now, for a server the benchmark starts.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Starts the shop-server at `exe` on `db` and a port of its choosing, and answers its base URL
// once it says it listens (empty when it stopped or said nothing for 60 s). Its errors go to
// the console.
inline QString startShopServer(QProcess& server, const QString& exe, const QString& db)
{
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start(exe, {QStringLiteral("--db"), db, QStringLiteral("--port"), QStringLiteral("0")});
    if (!server.waitForStarted())
        return {};
    const QString listening = QStringLiteral("listening on ");
    while (server.waitForReadyRead(60000)) {
        while (server.canReadLine()) {
            const QString line = QString::fromUtf8(server.readLine()).trimmed();
            if (line.startsWith(listening))
                return line.mid(listening.size());
        }
    }
    return {};
}

// The same for a benchmark that cannot go on without it: a server that does not start ends the
// benchmark with that message.
inline QString requireShopServer(QProcess& server, const QString& exe, const QString& db)
{
    const QString url = startShopServer(server, exe, db);
    if (url.isEmpty())
        qFatal("shop-server did not start");
    return url;
}

// Starts shop-server and points the program's local-server client (SHOP_SERVER_URL) at it.
inline QString serveShopToProgram(QProcess& server, const QString& exe, const QString& db)
{
    const QString url = requireShopServer(server, exe, db);
    qputenv("SHOP_SERVER_URL", url.toUtf8());
    return url;
}

} // namespace shop::bench

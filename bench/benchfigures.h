#pragma once

#include <QHostAddress>
#include <QList>
#include <QTcpServer>

#include <algorithm>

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

// A loopback port nothing listens on right now, for a server the benchmark starts.
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

} // namespace shop::bench

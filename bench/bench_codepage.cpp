// Cost of the Windows-1252 conversions per dataset field value.
#include "platform/codepage.h"

#include <QElapsedTimer>
#include <QStringList>
#include <cstdio>

using namespace platform;

int main()
{
    // Values range from plain ASCII to accented Italian text and the euro sign; the last has
    // letters outside Windows-1252.
    const QStringList values{QStringLiteral("ROSSI"), QStringLiteral("Mario"), QStringLiteral("RSSMRA80A01H501U"),
                             QStringLiteral("Niccolò dell'Età"), QStringLiteral("Forlì-Cesena"),
                             QStringLiteral("Vaccino antinfluenzale quadrivalente €"), QStringLiteral("Łódź")};
    constexpr int rounds = 200000;
    // Every result's size is added to sink, so each one is used; main returns 1 only if all of
    // them were empty.
    qsizetype sink = 0;

    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i)
        for (const QString &v : values)
            sink += toWindows1252(v).size();
    // Total time over rounds × values, that is 200,000 × 7 = 1,400,000 conversions, gives
    // nanoseconds per value.
    const double encodeNs = double(t.nsecsElapsed()) / (rounds * values.size());

    // Encoded before the clock restarts, so the decoding time holds no encoding.
    QList<QByteArray> bytes;
    for (const QString &v : values)
        bytes << toWindows1252(v);
    t.restart();
    for (int i = 0; i < rounds; ++i)
        for (const QByteArray &b : bytes)
            sink += fromWindows1252(b).size();
    const double decodeNs = double(t.nsecsElapsed()) / (rounds * values.size());

    t.restart();
    for (int i = 0; i < rounds; ++i)
        for (const QString &v : values)
            sink += fitWindows1252(v, 12).size();
    const double fitNs = double(t.nsecsElapsed()) / (rounds * values.size());

    // The count printed as "conversions each" is the number of rounds, one conversion per value
    // per round.
    std::printf("%d values of 5 to 38 characters, %lld conversions each\n", int(values.size()), qlonglong(rounds));
    std::printf("toWindows1252:   %.0f ns per value\n", encodeNs);
    std::printf("fromWindows1252: %.0f ns per value\n", decodeNs);
    std::printf("fitWindows1252:  %.0f ns per value\n", fitNs);
    return sink == 0;
}

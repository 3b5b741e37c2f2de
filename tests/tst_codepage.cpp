/*
 * Tests conversion between QString and Windows-1252 bytes in both directions. Encoding turns each
 * character outside the code page into one '?', and decoding maps each of the 256 bytes to one
 * character, so the bytes round-trip. Latin-1 decoding and cutting text to a byte budget are
 * checked as well.
 */
#include "platform/codepage.h"

#include <QtTest>

using namespace platform;

class TstCodepage : public QObject {
    Q_OBJECT
private slots:
    void encode_data();
    void encode();
    void decode_data();
    void decode();
    void everyByteRoundTrips();
    void latin1Bytes();
    void fit_data();
    void fit();
};

void TstCodepage::encode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("expected");
    QTest::newRow("ascii") << "ROSSI Mario" << QByteArray("ROSSI Mario");
    QTest::newRow("accented") << "Età, Forlì" << QByteArray("Et\xE0, Forl\xEC");
    QTest::newRow("euro and quotes") << "€ “x” – ™ Œ Ÿ" << QByteArray("\x80 \x93x\x94 \x96 \x99 \x8C \x9F");
    // Characters outside the code page become '?' while ó keeps its byte.
    QTest::newRow("outside the code page") << "Łódź" << QByteArray("?\xF3" "d?");
    // An emoji is two UTF-16 units but gives a single '?'.
    QTest::newRow("emoji is one ?") << "a😀b" << QByteArray("a?b");
    QTest::newRow("lone surrogate") << QString(QChar(0xD800)) + "x" << QByteArray("?x");
    // U+0080 itself gives '?', since byte 0x80 stands for another character.
    QTest::newRow("C1 control that 1252 uses for €") << QString(QChar(0x80)) << QByteArray("?");
    QTest::newRow("undefined codes kept") << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D")
                                          << QByteArray("\x81\x8D\x8F\x90\x9D");
    QTest::newRow("zero kept") << QString(QChar(0)) + "a" << QByteArray("\0a", 2);
}

void TstCodepage::encode()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, expected);
    QCOMPARE(toWindows1252(text), expected);
}

void TstCodepage::decode_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("accented") << QByteArray("Et\xE0") << "Età";
    QTest::newRow("0x80 to 0x9F") << QByteArray("\x80\x85\x8A\x9C\x9F") << "€…ŠœŸ";
    QTest::newRow("undefined codes") << QByteArray("\x81\x8D\x8F\x90\x9D")
                                     << QString::fromUtf16(u"\u0081\u008D\u008F\u0090\u009D");
    QTest::newRow("zero inside") << QByteArray("a\0b", 3) << QString::fromUtf16(u"a\u0000b", 3);
    QTest::newRow("empty") << QByteArray() << "";
}

void TstCodepage::decode()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, expected);
    QCOMPARE(fromWindows1252(bytes), expected);
}

void TstCodepage::everyByteRoundTrips()
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    const QString text = fromWindows1252(all);
    QCOMPARE(text.size(), 256);
    QCOMPARE(toWindows1252(text), all);
    // Only byte 0x3F decodes to '?', so no other byte is lost.
    QCOMPARE(text.count(QLatin1Char('?')), 1); // only 0x3F itself
}

void TstCodepage::latin1Bytes()
{
    // Each byte maps to the same code point, so 0x80 gives U+0080, not the euro sign.
    QCOMPARE(fromLatin1Bytes(QByteArray("\x80\xE0" "A")), QString::fromUtf16(u"\u0080\u00E0A"));
}

void TstCodepage::fit_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("maxBytes");
    QTest::addColumn<QString>("expected");
    QTest::newRow("cut") << "Età di Forlì" << 5 << "Età d";
    QTest::newRow("fits") << "Età" << 10 << "Età";
    // The budget counts encoded bytes: a, the emoji as one '?', then b fill three bytes.
    QTest::newRow("emoji counts one byte") << "a😀bc" << 3 << "a?b";
    QTest::newRow("unmappable becomes ?") << "łx" << 5 << "?x";
    QTest::newRow("zero") << "abc" << 0 << "";
    // A zero or negative budget gives empty text.
    QTest::newRow("negative") << "abc" << -1 << "";
}

void TstCodepage::fit()
{
    QFETCH(QString, text);
    QFETCH(int, maxBytes);
    QFETCH(QString, expected);
    QCOMPARE(fitWindows1252(text, maxBytes), expected);
}

QTEST_GUILESS_MAIN(TstCodepage)
#include "tst_codepage.moc"

// The text, number, list and date helpers of the unit `tools`, with the messages they leave in
// the unit's last-error store.
#include "bridge/tools.h"

#include <QLocale>
#include <QtTest>
#include <cmath>
#include <limits>

namespace {
// Each full message is "tools.<function>(<arguments>)" followed by one of these endings. The
// arguments appear exactly as passed, untrimmed, with the base as a number.
const QString kBase = QStringLiteral(": radice conversione non consentita ( deve essere >= 2 e <= 36 )");
// Used when a character is none of 0-9 or A-Z, in either case.
const QString kNotFound = QStringLiteral(": carattere non consentito (not found)");
// Used when a character is a digit letter but its value is not below the base.
const QString kOutOfRange = QStringLiteral(": carattere non consentito (out of range)");
} // namespace

class TstToolsText : public QObject {
    Q_OBJECT
private slots:
    // Empties the store, so each row compares only the message it caused.
    void init() { tools::take_last_error(); }

    void lastErrorStore();
    void string2int_data();
    void string2int();
    void int2string_data();
    void int2string();
    void numberRoundTrip();
    void string2hex_data();
    void string2hex();
    void string2logic_data();
    void string2logic();
    void textTests_data();
    void textTests();
    void firstCharNotIn_data();
    void firstCharNotIn();
    void endsWith_data();
    void endsWith();
    void string2array_data();
    void string2array();
    void array2string_data();
    void array2string();
    void string2date_data();
    void string2date();
    void date2string_data();
    void date2string();
    void date2stringIgnoresLocale();
};

void TstToolsText::lastErrorStore()
{
    // Taking the message empties the store, so a second take returns an empty string.
    QCOMPARE(tools::take_last_error(), QString());
    QCOMPARE(tools::string2int(QStringLiteral("?"), 10), 0);
    QCOMPARE(tools::take_last_error(), QStringLiteral("tools.string2int(?, 10)") + kNotFound);
    QCOMPARE(tools::take_last_error(), QString());

    // Only a new failure replaces a message: successes and silent results leave it alone.
    tools::set_last_error(QStringLiteral("earlier"));
    // A success, blank input and a valid `int2string` call all leave the stored message alone.
    QCOMPARE(tools::string2int(QStringLiteral("5"), 10), 5);
    QCOMPARE(tools::string2int(QStringLiteral("   "), 10), 0);
    QCOMPARE(tools::int2string(7, 2), QStringLiteral("111"));
    QCOMPARE(tools::take_last_error(), QStringLiteral("earlier"));

    tools::set_last_error(QStringLiteral("first"));
    // A new failure replaces "first" instead of being appended to it.
    tools::int2string(1, 40);
    QCOMPARE(tools::take_last_error(), QStringLiteral("tools.int2string(1, 40)") + kBase);
    // The registry calls in these tools use the machine-wide root.
    QCOMPARE(tools::registry_root(), platform::RegistryRoot::LocalMachine);
}

void TstToolsText::string2int_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("base");
    QTest::addColumn<int>("expected");
    QTest::addColumn<QString>("message"); // "" when nothing is recorded

    // Blanks are trimmed first; "-1a" in base 16 is -(1×16 + 10) = -26.
    QTest::newRow("blanks around, hex, negative") << " -1a " << 16 << -26 << "";
    QTest::newRow("tab and line end trimmed") << "\t12\r\n" << 10 << 12 << "";
    // Digit letters are read in either case.
    QTest::newRow("lower-case digit letters") << "ff" << 16 << 255 << "";
    QTest::newRow("Z in base 36") << "Z" << 36 << 35 << "";
    // Z is worth 35, which is not below 35, so it is out of range.
    QTest::newRow("Z in base 35") << "Z" << 35 << 0 << QString(QStringLiteral("tools.string2int(Z, 35)") + kOutOfRange);
    // The digit 2 is not below base 2.
    QTest::newRow("2 in base 2") << "102" << 2 << 0 << QString(QStringLiteral("tools.string2int(102, 2)") + kOutOfRange);
    // "." is not a digit character at all, so the message is "not found" rather than "out of
    // range".
    QTest::newRow("decimal point") << "12.5" << 10 << 0 << QString(QStringLiteral("tools.string2int(12.5, 10)") + kNotFound);
    // The message quotes the text untrimmed; g is worth 16, which is not below 16.
    QTest::newRow("prefix keeps the text untrimmed")
        << " 1g " << 16 << 0 << QString(QStringLiteral("tools.string2int( 1g , 16)") + kOutOfRange);
    // Empty text, blanks only and a lone minus give 0 with no message.
    QTest::newRow("empty") << "" << 10 << 0 << "";
    QTest::newRow("blanks only") << "   " << 10 << 0 << "";
    QTest::newRow("minus alone") << "-" << 10 << 0 << "";
    QTest::newRow("two minus signs") << "--5" << 10 << 0 << QString(QStringLiteral("tools.string2int(--5, 10)") + kNotFound);
    // Only a minus sign is accepted; "+" counts as an unknown character.
    QTest::newRow("plus sign") << "+5" << 10 << 0 << QString(QStringLiteral("tools.string2int(+5, 10)") + kNotFound);
    QTest::newRow("inner blank") << "1 2" << 10 << 0 << QString(QStringLiteral("tools.string2int(1 2, 10)") + kNotFound);
    // Accented letters are not digit letters, even in base 36.
    QTest::newRow("accented letter") << QStringLiteral("1\u00e9") << 36 << 0
                                     << QString(QStringLiteral("tools.string2int(1\u00e9, 36)") + kNotFound);
    // "7" is also out of range in base 1, yet the base message wins, so the base is checked before
    // any digit.
    QTest::newRow("base 1") << "7" << 1 << 0 << QString(QStringLiteral("tools.string2int(7, 1)") + kBase);
    QTest::newRow("base 37") << "7" << 37 << 0 << QString(QStringLiteral("tools.string2int(7, 37)") + kBase);
    QTest::newRow("negative base") << "7" << -10 << 0 << QString(QStringLiteral("tools.string2int(7, -10)") + kBase);
    // Values beyond 32 bits wrap around, as the unchecked 32-bit accumulation always did.
    QTest::newRow("largest") << "2147483647" << 10 << 2147483647 << "";
    QTest::newRow("smallest") << "-2147483648" << 10 << int(std::numeric_limits<qint32>::min()) << "";
    // 2147483648 is 2³¹, which wraps to the smallest 32-bit value.
    QTest::newRow("wraps to smallest") << "2147483648" << 10 << int(std::numeric_limits<qint32>::min()) << "";
    // 4294967295 is 2³²−1, and all 32 bits set read as -1.
    QTest::newRow("wraps to -1") << "4294967295" << 10 << -1 << "";
    // 2³² leaves nothing in the low 32 bits, so the result is 0.
    QTest::newRow("wraps to 0") << "4294967296" << 10 << 0 << "";
    // 1FFFFFFFF is 2³³−1; its low 32 bits are all ones, giving -1.
    QTest::newRow("hex wraps") << "1FFFFFFFF" << 16 << -1 << "";
    // 4294967297 is 2³²+1, which wraps to 1, and negating it gives -1.
    QTest::newRow("negative wraps") << "-4294967297" << 10 << -1 << "";
}

void TstToolsText::string2int()
{
    QFETCH(QString, text);
    QFETCH(int, base);
    QFETCH(int, expected);
    QFETCH(QString, message);
    QCOMPARE(tools::string2int(text, base), expected);
    QCOMPARE(tools::take_last_error(), message);
}

void TstToolsText::int2string_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<int>("base");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QString>("message");

    // Digit letters are written in upper case.
    QTest::newRow("255 hex") << 255 << 16 << "FF" << "";
    QTest::newRow("0 binary") << 0 << 2 << "0" << "";
    // Negative numbers are written as a sign followed by the magnitude, not in two's complement.
    QTest::newRow("-5 binary") << -5 << 2 << "-101" << "";
    QTest::newRow("35 base 36") << 35 << 36 << "Z" << "";
    QTest::newRow("year") << 2024 << 10 << "2024" << "";
    // The largest 32-bit value in base 36.
    QTest::newRow("largest base 36") << 2147483647 << 36 << "ZIK0ZJ" << "";
    // The smallest value's magnitude, 2³¹, is written without overflowing: 0x80000000 in hex.
    QTest::newRow("smallest decimal") << int(std::numeric_limits<qint32>::min()) << 10 << "-2147483648" << "";
    QTest::newRow("smallest hex") << int(std::numeric_limits<qint32>::min()) << 16 << "-80000000" << "";
    // A bad base gives an empty string and a message, and the sign of the number does not matter.
    QTest::newRow("base 37") << 10 << 37 << "" << QString(QStringLiteral("tools.int2string(10, 37)") + kBase);
    QTest::newRow("base 1 negative") << -3 << 1 << "" << QString(QStringLiteral("tools.int2string(-3, 1)") + kBase);
}

void TstToolsText::int2string()
{
    QFETCH(int, number);
    QFETCH(int, base);
    QFETCH(QString, expected);
    QFETCH(QString, message);
    QCOMPARE(tools::int2string(number, base), expected);
    QCOMPARE(tools::take_last_error(), message);
}

void TstToolsText::numberRoundTrip()
{
    // The list includes both 32-bit limits and values around the digit boundaries 9/10 and 35/36.
    const QList<qint32> values{0, 1, -1, 9, 10, 35, 36, 1000, -99999, std::numeric_limits<qint32>::max(),
                               std::numeric_limits<qint32>::min()};
    // Every base from 2 to 36 must read back what it wrote, both as written and in lower case, and
    // the whole loop must record no message.
    for (int base = 2; base <= 36; ++base) {
        for (const qint32 v : values) {
            const QString text = tools::int2string(v, base);
            QCOMPARE(tools::string2int(text, base), v);
            QCOMPARE(tools::string2int(text.toLower(), base), v);
        }
    }
    QCOMPARE(tools::take_last_error(), QString());
}

void TstToolsText::string2hex_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    // Each character becomes its code in two upper-case hex digits: 'A' is 41 and 'B' is 42.
    QTest::newRow("AB") << "AB" << "4142";
    QTest::newRow("09") << "09" << "3039";
    QTest::newRow("empty") << "" << "";
    // Codes below 0x10 keep their leading zero.
    QTest::newRow("control character") << QStringLiteral("\u0001") << "01";
    QTest::newRow("Latin-1 upper half") << QStringLiteral("\u00e8\u00ff") << "E8FF";
    // Above U+00FF two digits cannot hold the code: four are written.
    QTest::newRow("euro sign") << QStringLiteral("\u20ac") << "20AC";
    // Widths are mixed in one result: 'a' gives 61, U+0100 gives 0100 and 'z' gives 7A.
    QTest::newRow("mixed") << QStringLiteral("a\u0100z") << "6101007A";
}

void TstToolsText::string2hex()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(tools::string2hex(text), expected);
}

void TstToolsText::string2logic_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("expected");
    // The text is trimmed and compared regardless of case; yes, si, true, t, 1 and .t. count as
    // true.
    QTest::newRow("Yes with blanks") << "  Yes  " << true;
    QTest::newRow("si") << "si" << true;
    QTest::newRow("true") << "true" << true;
    QTest::newRow("T") << "T" << true;
    QTest::newRow("1") << "1" << true;
    QTest::newRow(".T.") << ".T." << true;
    // Tabs and line ends are trimmed like blanks.
    QTest::newRow("YES between controls") << "\tYES\r\n" << true;
    QTest::newRow("0") << "0" << false;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("no") << "no" << false;
    QTest::newRow(".f.") << ".f." << false;
    QTest::newRow("x") << "x" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blanks") << "   " << false;
    QTest::newRow("nessuno") << "nessuno" << false;
    // The whole trimmed text must match; a true word followed by more text is false.
    QTest::newRow(".t. followed by more") << ".t.x" << false;
}

void TstToolsText::string2logic()
{
    QFETCH(QString, text);
    QFETCH(bool, expected);
    QCOMPARE(tools::string2logic(text), expected);
    // `logic2string` writes "true" or "false", and those read back as the same value.
    QCOMPARE(tools::string2logic(tools::logic2string(expected)), expected);
    QCOMPARE(tools::logic2string(expected), expected ? QStringLiteral("true") : QStringLiteral("false"));
}

void TstToolsText::textTests_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("blank");
    QTest::addColumn<bool>("number");
    // Empty text counts as both blank and a number.
    QTest::newRow("empty") << "" << true << true;
    // Only the ASCII digits 0-9 make a number, so a minus sign, a point or an Arabic-Indic digit
    // does not.
    QTest::newRow("digits with leading zero") << "0123" << false << true;
    QTest::newRow("negative") << "-1" << false << false;
    QTest::newRow("blank between digits") << "1 2" << false << false;
    QTest::newRow("decimal point") << "1.5" << false << false;
    QTest::newRow("non-ASCII digit") << QStringLiteral("\u0663") << false << false;
    QTest::newRow("blanks, tabs, line ends") << " \t\r\n " << true << false;
    // A control character counts as blank, but the non-breaking space U+00A0 does not.
    QTest::newRow("control character") << QStringLiteral("\u0001") << true << false;
    QTest::newRow("non-breaking space is not blank") << QStringLiteral("\u00a0") << false << false;
    QTest::newRow("word with blanks") << " a " << false << false;
}

void TstToolsText::textTests()
{
    QFETCH(QString, text);
    QFETCH(bool, blank);
    QFETCH(bool, number);
    QCOMPARE(tools::is_blank(text), blank);
    QCOMPARE(tools::is_a_number(text), number);
    QCOMPARE(tools::take_last_error(), QString());
}

void TstToolsText::firstCharNotIn_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("set");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("expected");
    // Positions are 1-based: 'a' is the third character.
    QTest::newRow("letter among digits") << "12a4" << "0123456789" << 1 << 3;
    // 0 means every character is in the set, including the case of empty text.
    QTest::newRow("empty text") << "" << "0123456789" << 1 << 0;
    QTest::newRow("all found") << "2024" << "0123456789" << 1 << 0;
    QTest::newRow("first character") << "x1" << "0123456789" << 1 << 1;
    // The start is a position in the set, not in the text. From 6 the set is "56789", so both 5
    // and 6 are found and the result is 0.
    QTest::newRow("set searched from start") << "56" << "0123456789" << 6 << 0;
    // With the set limited to "56789", '1' is not in it, so its position, 3, is returned.
    QTest::newRow("before start is not found") << "561" << "0123456789" << 6 << 3;
}

void TstToolsText::firstCharNotIn()
{
    QFETCH(QString, text);
    QFETCH(QString, set);
    QFETCH(int, start);
    QFETCH(int, expected);
    QCOMPARE(tools::first_char_not_in(text, set, start), expected);
}

void TstToolsText::endsWith_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<bool>("expected");
    QTest::newRow("folder and slash") << "/home/t/" << "/" << true;
    QTest::newRow("folder and backslash") << "C:\\t\\" << "\\" << true;
    QTest::newRow("folder without separator") << "/home/t" << "/" << false;
    QTest::newRow("suffix longer than text") << "ab" << "abc" << false;
    // An empty suffix ends any text, even an empty one.
    QTest::newRow("empty suffix") << "abc" << "" << true;
    QTest::newRow("both empty") << "" << "" << true;
    // Case is compared exactly.
    QTest::newRow("case-sensitive") << "report.XML" << ".xml" << false;
    QTest::newRow("whole text") << "abc" << "abc" << true;
}

void TstToolsText::endsWith()
{
    QFETCH(QString, text);
    QFETCH(QString, suffix);
    QFETCH(bool, expected);
    QCOMPARE(tools::ends_with(text, suffix), expected);
}

void TstToolsText::string2array_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QStringList>("expected");
    // Empty items between, before or after separators are kept.
    QTest::newRow("empty item inside") << "a,b,,c" << "," << QStringList{"a", "b", "", "c"};
    QTest::newRow("separator at the end") << "a;b;" << ";" << QStringList{"a", "b", ""};
    QTest::newRow("separator at the start") << ";a" << ";" << QStringList{"", "a"};
    QTest::newRow("separator of two characters") << "a--b--c" << "--" << QStringList{"a", "b", "c"};
    // The text is split left to right without overlap: "aba" matches at the start, leaving "" and
    // "b".
    QTest::newRow("non-overlapping from the left") << "abab" << "aba" << QStringList{"", "b"};
    QTest::newRow("items not trimmed") << " a , b " << "," << QStringList{" a ", " b "};
    QTest::newRow("no separator in text") << "abc" << "," << QStringList{"abc"};
    QTest::newRow("version parts") << "13.39.46.128" << "." << QStringList{"13", "39", "46", "128"};
    // Blank or empty text gives an empty list, not a single blank item.
    QTest::newRow("blanks only") << "   " << "," << QStringList{};
    QTest::newRow("empty text") << "" << "," << QStringList{};
    // An empty separator leaves the whole text as one item.
    QTest::newRow("empty separator") << "x y" << "" << QStringList{"x y"};
}

void TstToolsText::string2array()
{
    QFETCH(QString, text);
    QFETCH(QString, separator);
    QFETCH(QStringList, expected);
    const StrArray items = tools::string2array(text, separator);
    QCOMPARE(items, expected);
    // Joining the items back with the same separator must reproduce the text. Blank text is
    // skipped, because its empty list joins to "".
    if (!tools::is_blank(text))
        QCOMPARE(tools::array2string(items, separator), text);
    QCOMPARE(tools::take_last_error(), QString());
}

void TstToolsText::array2string_data()
{
    QTest::addColumn<QStringList>("items");
    QTest::addColumn<QString>("separator");
    QTest::addColumn<QString>("expected");
    QTest::newRow("empty list") << QStringList{} << "," << "";
    QTest::newRow("one item") << QStringList{"a"} << "," << "a";
    // Empty items are kept, so two separators end up next to each other.
    QTest::newRow("empty item kept") << QStringList{"a", "", "b"} << "," << "a,,b";
    QTest::newRow("long separator") << QStringList{"1", "2"} << " - " << "1 - 2";
    QTest::newRow("items unchanged") << QStringList{" x ", "y "} << ";" << " x ;y ";
}

void TstToolsText::array2string()
{
    QFETCH(QStringList, items);
    QFETCH(QString, separator);
    QFETCH(QString, expected);
    QCOMPARE(tools::array2string(items, separator), expected);
}

void TstToolsText::string2date_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<double>("expected"); // automation date, 0 for no date

    // The value counts days from 1899-12-30, which is 0; 2024-02-29 is 45351.
    QTest::newRow("leap day") << "2024-02-29" << "yyyy-mm-dd" << 45351.0;
    QTest::newRow("ordinary") << "2024-02-03" << "yyyy-mm-dd" << 45325.0;
    // Only the positions of the y, m and d letters in the pattern are read, so the other
    // characters may differ.
    QTest::newRow("separators not compared") << "2024/02/03" << "yyyy-mm-dd" << 45325.0;
    // Pattern letters are accepted in either case.
    QTest::newRow("upper-case pattern") << "20240203" << "YYYYMMDD" << 45325.0;
    QTest::newRow("day first") << "03-02-2024" << "dd-mm-yyyy" << 45325.0;
    // The day after 1899-12-30 is 1.
    QTest::newRow("day after the epoch") << "1899-12-31" << "yyyy-mm-dd" << 1.0;
    QTest::newRow("leap century") << "2000-02-29" << "yyyy-mm-dd" << 36585.0;
    // Year 1 lies before 1899-12-30, so its value is negative; this row and the next are the two
    // ends of the accepted range.
    QTest::newRow("first day") << "0001-01-01" << "yyyy-mm-dd" << -693593.0;
    QTest::newRow("last day") << "9999-12-31" << "yyyy-mm-dd" << 2958465.0;
    // An impossible or ill-formed date gives 0, the same value as "no date".
    QTest::newRow("not a leap year") << "2023-02-29" << "yyyy-mm-dd" << 0.0;
    // 1900 is not a leap year, even though it is divisible by 4.
    QTest::newRow("century not leap") << "1900-02-29" << "yyyy-mm-dd" << 0.0;
    // Fields are read by position, so a shorter text moves the day out of place and is refused.
    QTest::newRow("shorter than the pattern") << "2024-2-03" << "yyyy-mm-dd" << 0.0;
    QTest::newRow("month 0") << "2024-00-10" << "yyyy-mm-dd" << 0.0;
    QTest::newRow("month 13") << "2024-13-10" << "yyyy-mm-dd" << 0.0;
    QTest::newRow("31 April") << "2024-04-31" << "yyyy-mm-dd" << 0.0;
    QTest::newRow("year 0") << "0000-01-01" << "yyyy-mm-dd" << 0.0;
    // Each field must consist of ASCII digits; a letter, a sign or a blank makes it fail.
    QTest::newRow("letter O for zero") << "2024-O1-10" << "yyyy-mm-dd" << 0.0;
    QTest::newRow("sign in the year") << "+024-01-10" << "yyyy-mm-dd" << 0.0;
    QTest::newRow("blank in the day") << "2024-01- 9" << "yyyy-mm-dd" << 0.0;
    // A pattern without a four-letter year is refused.
    QTest::newRow("no four-digit year in pattern") << "24-01-10" << "yy-mm-dd" << 0.0;
    QTest::newRow("empty") << "" << "" << 0.0;
}

void TstToolsText::string2date()
{
    QFETCH(QString, text);
    QFETCH(QString, pattern);
    QFETCH(double, expected);
    QCOMPARE(tools::string2date(text, pattern), expected);
}

void TstToolsText::date2string_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("expected");

    // 2024-02-03, the same value used in the `string2date` rows.
    const double feb3 = 45325.0;
    QTest::newRow("host form") << feb3 << "yyyy-mm-dd" << "2024-02-03";
    QTest::newRow("screen form") << feb3 << "dd-mm-yyyy" << "03-02-2024";
    QTest::newRow("date separator") << feb3 << "dd/mm/yyyy" << "03/02/2024";
    QTest::newRow("compact") << feb3 << "yyyymmdd" << "20240203";
    QTest::newRow("record key") << feb3 << "-yyyymmdd-" << "-20240203-";
    QTest::newRow("upper-case letters") << feb3 << "YYYY-MM-DD" << "2024-02-03";
    // The fraction is the time of day, which a date-only pattern drops.
    QTest::newRow("time of day ignored") << feb3 + 0.75 << "yyyy-mm-dd" << "2024-02-03";
    // 0.75 of a day is 18:00, and 90/86400 adds 90 seconds: 18:01:30, where "nn" stands for
    // minutes.
    QTest::newRow("time fields") << feb3 + 0.75 + 90.0 / 86400.0 << "dd/mm/yyyy hh:nn:ss" << "03/02/2024 18:01:30";
    // Single letters write the number without padding, and "yy" writes the last two digits of the
    // year.
    QTest::newRow("unpadded fields and short year") << feb3 << "d/m/yy" << "3/2/24";
    // 0 is 1899-12-30, and the value 1 used by `string2date` is the day after.
    QTest::newRow("value 0") << 0.0 << "yyyy-mm-dd" << "1899-12-30";
    // -1.25 falls on day -1, which is 1899-12-29, and its fraction 0.25 is read as 06:00, not
    // 18:00.
    QTest::newRow("negative day, time as its fraction") << -1.25 << "yyyy-mm-dd hh:nn" << "1899-12-29 06:00";
    QTest::newRow("first day") << -693593.0 << "dd-mm-yyyy" << "01-01-0001";
    // The fraction of the last day is still within range.
    QTest::newRow("last day") << 2958465.5 << "yyyy-mm-dd" << "9999-12-31";
    // A value outside the years 1 to 9999, NaN or infinity gives an empty string.
    QTest::newRow("after year 9999") << 2958466.0 << "yyyy-mm-dd" << "";
    QTest::newRow("before year 1") << -693594.0 << "yyyy-mm-dd" << "";
    QTest::newRow("not a number") << std::nan("") << "yyyy-mm-dd" << "";
    QTest::newRow("infinite") << std::numeric_limits<double>::infinity() << "yyyy-mm-dd" << "";
}

void TstToolsText::date2string()
{
    QFETCH(double, value);
    QFETCH(QString, pattern);
    QFETCH(QString, expected);
    // The read-back check below keeps `value >= 1`, because 0 (1899-12-30) reads back the same as
    // "no date" and earlier days are left out as well. `std::floor` drops the time of day before
    // comparing.
    QCOMPARE(tools::date2string(value, pattern), expected);
    // What is written in the host form reads back as the same day.
    if (!expected.isEmpty() && pattern == QStringLiteral("yyyy-mm-dd") && value >= 1)
        QCOMPARE(tools::string2date(expected, pattern), std::floor(value));
}

void TstToolsText::date2stringIgnoresLocale()
{
    const QLocale saved;
    // The output must be the same under each default locale; only the pattern decides the digits
    // and separators.
    for (const char *name : {"de_DE", "en_US", "fr_CH", "it_IT"}) {
        QLocale::setDefault(QLocale(QString::fromLatin1(name)));
        QCOMPARE(tools::date2string(45325.0, QStringLiteral("yyyy-mm-dd")), QStringLiteral("2024-02-03"));
        QCOMPARE(tools::date2string(45325.0, QStringLiteral("dd/mm/yyyy")), QStringLiteral("03/02/2024"));
    }
    // Puts back the default locale that was in force before the loop.
    QLocale::setDefault(saved);
}

QTEST_GUILESS_MAIN(TstToolsText)
#include "tst_tools_text.moc"

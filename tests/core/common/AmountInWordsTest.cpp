/*
 * Tests AmountInWords, which spells a money amount in Russian words from a word list. The list is
 * either a built-in one per currency or one read from a .lng file, with options for the comma, the
 * list separator and the gender of the currency. Text is recomputed only when a value or setting
 * actually changes, and it is then also written into the text property of an optional target
 * object. Parameterised suites check amounts, rounding, limits and each currency. Further tests
 * cover currency lookup, when text is recomputed, the keys of a list, reading files in several
 * encodings, and falling back to the built-in list when a file is damaged, missing or unreadable.
 */
#include "core/common/AmountInWords.h"
#include "office/Error.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <limits>

using ruvo::AmountInWords;
using ruvo::Error;

namespace {

// A fresh object with the built-in rouble list; setting a non-zero value forces the text to be
// computed.
std::string spelled(double value)
{
    AmountInWords words;
    words.setValue(value);
    return words.text().toStdString();
}

// Errors from loading end in a last line naming the component, and this picks out that line.
std::string lastLine(const Error &e)
{
    return e.message().section(QLatin1Char('\n'), -1).toStdString();
}

// ---------------------------------------------------------------------------
// Numbers across the ranges, with the built-in rouble list.

struct AmountCase
{
    double value;
    const char *text;
};

// Lets test output name a case by its value instead of dumping the struct's bytes.
void PrintTo(const AmountCase &c, std::ostream *os)
{
    *os << c.value;
}

class InWordAmounts : public testing::TestWithParam<AmountCase>
{
};

TEST_P(InWordAmounts, SpelledWithBuiltInList)
{
    EXPECT_EQ(spelled(GetParam().value), GetParam().text) << "value " << GetParam().value;
}

const double Inf = std::numeric_limits<double>::infinity();

// Endings follow the number: 1 and 21 take "рубль", 2 to 4 and 22 take "рубля", and 5 to 20,
// including 11 to 14, take "рублей". Thousands are feminine, so it is "одна тысяча" and "две
// тысячи".
INSTANTIATE_TEST_SUITE_P(
    InWordWhole, InWordAmounts,
    testing::Values(AmountCase {1, "Один рубль, 00 копеек"}, AmountCase {2, "Два рубля, 00 копеек"},
                    AmountCase {4, "Четыре рубля, 00 копеек"},
                    AmountCase {5, "Пять рублей, 00 копеек"},
                    AmountCase {10, "Десять рублей, 00 копеек"},
                    AmountCase {11, "Одиннадцать рублей, 00 копеек"},
                    AmountCase {12, "Двенадцать рублей, 00 копеек"},
                    AmountCase {14, "Четырнадцать рублей, 00 копеек"},
                    AmountCase {19, "Девятнадцать рублей, 00 копеек"},
                    AmountCase {20, "Двадцать рублей, 00 копеек"},
                    AmountCase {21, "Двадцать один рубль, 00 копеек"},
                    AmountCase {22, "Двадцать два рубля, 00 копеек"},
                    AmountCase {25, "Двадцать пять рублей, 00 копеек"},
                    AmountCase {58, "Пятьдесят восемь рублей, 00 копеек"},
                    AmountCase {67, "Шестьдесят семь рублей, 00 копеек"},
                    AmountCase {73, "Семьдесят три рубля, 00 копеек"},
                    AmountCase {86, "Восемьдесят шесть рублей, 00 копеек"},
                    AmountCase {99, "Девяносто девять рублей, 00 копеек"},
                    AmountCase {101, "Сто один рубль, 00 копеек"},
                    AmountCase {111, "Сто одиннадцать рублей, 00 копеек"},
                    AmountCase {512, "Пятьсот двенадцать рублей, 00 копеек"},
                    AmountCase {600, "Шестьсот рублей, 00 копеек"},
                    AmountCase {744, "Семьсот сорок четыре рубля, 00 копеек"},
                    AmountCase {800, "Восемьсот рублей, 00 копеек"},
                    AmountCase {999, "Девятьсот девяносто девять рублей, 00 копеек"},
                    AmountCase {1000, "Одна тысяча рублей, 00 копеек"},
                    AmountCase {1001, "Одна тысяча один рубль, 00 копеек"},
                    AmountCase {2000, "Две тысячи рублей, 00 копеек"},
                    AmountCase {4000, "Четыре тысячи рублей, 00 копеек"},
                    AmountCase {5000, "Пять тысяч рублей, 00 копеек"},
                    AmountCase {11000, "Одиннадцать тысяч рублей, 00 копеек"},
                    AmountCase {21000, "Двадцать одна тысяча рублей, 00 копеек"},
                    AmountCase {22000, "Двадцать две тысячи рублей, 00 копеек"},
                    AmountCase {1e6, "Один миллион рублей, 00 копеек"},
                    AmountCase {2e6, "Два миллиона рублей, 00 копеек"},
                    AmountCase {5e6, "Пять миллионов рублей, 00 копеек"},
                    AmountCase {21e6, "Двадцать один миллион рублей, 00 копеек"},
                    AmountCase {1e9, "Один миллиард рублей, 00 копеек"},
                    AmountCase {2e9, "Два миллиарда рублей, 00 копеек"},
                    AmountCase {12e9, "Двенадцать миллиардов рублей, 00 копеек"},
                    AmountCase {1002003004,
                                "Один миллиард два миллиона три тысячи четыре рубля, 00 копеек"}));

// Kopecks are always two digits with a leading zero, and their word takes the same endings as
// roubles, e.g. 0,21 gives "21 копейка".
INSTANTIATE_TEST_SUITE_P(
    InWordKopecks, InWordAmounts,
    testing::Values(
        AmountCase {0.01, "Ноль рублей, 01 копейка"}, AmountCase {0.02, "Ноль рублей, 02 копейки"},
        AmountCase {0.05, "Ноль рублей, 05 копеек"}, AmountCase {0.11, "Ноль рублей, 11 копеек"},
        AmountCase {0.14, "Ноль рублей, 14 копеек"}, AmountCase {0.2, "Ноль рублей, 20 копеек"},
        AmountCase {0.21, "Ноль рублей, 21 копейка"}, AmountCase {0.22, "Ноль рублей, 22 копейки"},
        AmountCase {0.25, "Ноль рублей, 25 копеек"}, AmountCase {0.99, "Ноль рублей, 99 копеек"},
        AmountCase {21.21, "Двадцать один рубль, 21 копейка"},
        AmountCase {21.5, "Двадцать один рубль, 50 копеек"},
        AmountCase {1234567.05,
                    "Один миллион двести тридцать четыре тысячи пятьсот шестьдесят "
                    "семь рублей, 05 копеек"},
        AmountCase {1234567.89,
                    "Один миллион двести тридцать четыре тысячи пятьсот шестьдесят "
                    "семь рублей, 89 копеек"}));

// Rounded to whole kopecks as the total is shown, halves away from zero.
INSTANTIATE_TEST_SUITE_P(
    InWordRounding, InWordAmounts,
    testing::Values(AmountCase {0.004, "Ноль рублей, 00 копеек"},
                    AmountCase {0.005, "Ноль рублей, 01 копейка"},
                    AmountCase {1.005, "Один рубль, 01 копейка"},
                    AmountCase {2.675, "Два рубля, 68 копеек"},
                    // 2,675 × 3 is 8,0249999... in binary; the total shows 8,03.
                    AmountCase {2.675 * 3, "Восемь рублей, 03 копейки"},
                    AmountCase {0.995, "Один рубль, 00 копеек"},
                    AmountCase {999.999, "Одна тысяча рублей, 00 копеек"}));

// A negative total (a discount larger than the works) says so; an amount
// that shows as zero is spelled as zero.
INSTANTIATE_TEST_SUITE_P(
    InWordNegative, InWordAmounts,
    testing::Values(AmountCase {-5, "Минус пять рублей, 00 копеек"},
                    AmountCase {-0.01, "Минус ноль рублей, 01 копейка"},
                    AmountCase {-1234.5,
                                "Минус одна тысяча двести тридцать четыре рубля, 50 копеек"},
                    AmountCase {-0.004, "Ноль рублей, 00 копеек"}));

// 999 999 999 999,99 is the largest amount spelled. Anything that rounds to a trillion or beyond,
// in either sign, and infinities and NaN all give the row of asterisks.
INSTANTIATE_TEST_SUITE_P(
    InWordLimits, InWordAmounts,
    testing::Values(
        AmountCase {
            999999999999.99,
            "Девятьсот девяносто девять миллиардов девятьсот девяносто девять миллионов "
            "девятьсот девяносто девять тысяч девятьсот девяносто девять рублей, 99 копеек"},
        AmountCase {1e12, "******************"},
        AmountCase {999999999999.995, "******************"},
        AmountCase {-1e12, "******************"}, AmountCase {1e300, "******************"},
        AmountCase {Inf, "******************"}, AmountCase {-Inf, "******************"},
        AmountCase {std::nan(""), "******************"}));

// ---------------------------------------------------------------------------
// Each built-in currency, from memory and through its written file.

struct CurrencyCase
{
    AmountInWords::Currency currency;
    double value;
    const char *text;
};

void PrintTo(const CurrencyCase &c, std::ostream *os)
{
    *os << AmountInWords::currencyFileName(c.currency).toStdString() << ' ' << c.value;
}

class InWordCurrencies : public testing::TestWithParam<CurrencyCase>
{
};

// Each case is spelled twice: from the built-in list, and from a file written by writeWordListFile
// and loaded by name. The loaded list must equal the built-in one.
TEST_P(InWordCurrencies, SpelledFromListAndFromFile)
{
    const CurrencyCase &c = GetParam();
    EXPECT_EQ(AmountInWords::amountInWords(c.value, c.currency).toStdString(), c.text);

    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(AmountInWords::currencyFileName(c.currency));
    AmountInWords::writeWordListFile(c.currency, path);
    AmountInWords words;
    words.setFileName(path);
    words.setValue(c.value);
    EXPECT_EQ(words.text().toStdString(), c.text);
    EXPECT_EQ(words.wordList(), AmountInWords::defaultWordList(c.currency));
}

INSTANTIATE_TEST_SUITE_P(
    InWordEach, InWordCurrencies,
    testing::Values(
        CurrencyCase {AmountInWords::Ruble, 1, "Один рубль, 00 копеек"},
        CurrencyCase {AmountInWords::Ruble, 2, "Два рубля, 00 копеек"},
        CurrencyCase {AmountInWords::Dollar, 1, "Один доллар США, 00 центов"},
        CurrencyCase {AmountInWords::Dollar, 21.01, "Двадцать один доллар США, 01 цент"},
        CurrencyCase {AmountInWords::Dollar, 3.02, "Три доллара США, 02 цента"},
        CurrencyCase {AmountInWords::Hryvnia, 1, "Одна гривна, 00 копеек"},
        CurrencyCase {AmountInWords::Hryvnia, 2.05, "Две гривны, 05 копеек"},
        CurrencyCase {AmountInWords::Hryvnia, 21, "Двадцать одна гривна, 00 копеек"},
        CurrencyCase {AmountInWords::Hryvnia, 1000, "Одна тысяча гривен, 00 копеек"},
        CurrencyCase {AmountInWords::BelRuble, 1, "Один белорусский рубль, 00 копеек"},
        CurrencyCase {AmountInWords::BelRuble, 22.22, "Двадцать два белорусских рубля, 22 копейки"},
        CurrencyCase {AmountInWords::BelRuble, 2e6, "Два миллиона белорусских рублей, 00 копеек"},
        CurrencyCase {AmountInWords::Tenge, 5.5, "Пять тенге, 50 тиынов"},
        CurrencyCase {AmountInWords::Tenge, 2.01, "Два тенге, 01 тиын"},
        CurrencyCase {AmountInWords::Tenge, 1.02, "Один тенге, 02 тиына"}));

// Positions in the currency box, short codes and file names must line up currency by currency.
TEST(InWordCurrencyNames, BoxPositionsCodesAndFiles)
{
    struct Row
    {
        AmountInWords::Currency currency;
        const char *code;
        const char *file;
    };
    const Row rows[] = {{AmountInWords::Ruble, "rub", "Ruble.lng"},
                        {AmountInWords::Dollar, "dol", "Dollar.lng"},
                        {AmountInWords::Hryvnia, "grn", "Ukraine.lng"},
                        {AmountInWords::BelRuble, "br", "Belrub.lng"},
                        {AmountInWords::Tenge, "tenge", "Tenge.lng"}};
    // rows must hold one entry per currency in box order, since the loop runs up to CurrencyCount.
    for (int i = 0; i < AmountInWords::CurrencyCount; ++i) {
        SCOPED_TRACE(rows[i].code);
        EXPECT_EQ(AmountInWords::currencyAt(i), rows[i].currency);
        EXPECT_EQ(AmountInWords::currencyFromCode(QString::fromLatin1(rows[i].code)),
                  rows[i].currency);
        EXPECT_EQ(AmountInWords::currencyFileName(rows[i].currency).toStdString(), rows[i].file);
    }
    // An empty currency box (position -1) still gives a usable list.
    EXPECT_EQ(AmountInWords::currencyAt(-1), AmountInWords::Ruble);
    // Positions past either end fall back to roubles instead of failing.
    EXPECT_EQ(AmountInWords::currencyAt(AmountInWords::CurrencyCount), AmountInWords::Ruble);
    // Code lookup ignores case and surrounding blanks; an unknown code gives an empty optional.
    EXPECT_EQ(AmountInWords::currencyFromCode(QStringLiteral(" DOL ")), AmountInWords::Dollar);
    EXPECT_FALSE(AmountInWords::currencyFromCode(QStringLiteral("eur")).has_value());
}

// ---------------------------------------------------------------------------
// Properties and when the text is recomputed.

TEST(InWordState, TextStaysEmptyUntilTheFirstChange)
{
    // The text stays empty until the value first differs from the starting zero; 0 and -0.0
    // compare equal to it, so neither starts a computation.
    AmountInWords words;
    EXPECT_TRUE(words.text().isEmpty());
    words.setValue(0);
    words.setValue(-0.0);
    EXPECT_TRUE(words.text().isEmpty());
    words.setValue(3);
    EXPECT_EQ(words.text().toStdString(), "Три рубля, 00 копеек");
    words.setValue(0);
    EXPECT_EQ(words.text().toStdString(), "Ноль рублей, 00 копеек");
    // The currency name is the singular word followed by a blank.
    EXPECT_EQ(words.currencyName().toStdString(), "рубль ");
}

TEST(InWordState, SameValueDoesNotRecompute)
{
    AmountInWords words;
    QObject label;
    // Setting a target writes the current text into its text property at once.
    words.setTarget(&label);
    words.setValue(5);
    EXPECT_EQ(label.property("text").toString().toStdString(), "Пять рублей, 00 копеек");
    label.setProperty("text", QStringLiteral("untouched"));
    // The same value again writes nothing, so the label keeps the text put there by hand.
    words.setValue(5);
    EXPECT_EQ(label.property("text").toString().toStdString(), "untouched");
    words.setValue(-5);
    EXPECT_EQ(words.value(), -5);
    EXPECT_EQ(label.property("text").toString().toStdString(), "Минус пять рублей, 00 копеек");
}

TEST(InWordState, SettersRecomputeOnChangeOnly)
{
    AmountInWords words;
    QObject label;
    words.setValue(2);
    // The gender flag alone picks the form of two, even against the rouble list: "Две рубля".
    words.setMale(false);
    EXPECT_EQ(words.text().toStdString(), "Две рубля, 00 копеек");
    // Blanks around the comma are trimmed, and the comma replaces the one after the whole part.
    words.setComma(QStringLiteral("  ;  "));
    EXPECT_EQ(words.comma().toStdString(), ";");
    EXPECT_EQ(words.text().toStdString(), "Две рубля; 00 копеек");

    words.setTarget(&label);
    EXPECT_EQ(label.property("text").toString(), words.text());
    label.setProperty("text", QStringLiteral("untouched"));
    // Each of these equals what is already in force, so none of them writes to the target.
    words.setMale(false);
    words.setComma(QStringLiteral(";"));
    words.setSeparator(QLatin1Char(';'));
    EXPECT_EQ(label.property("text").toString().toStdString(), "untouched");

    // A 300-character comma is cut to 255 characters.
    words.setComma(QString(300, QLatin1Char('-')));
    EXPECT_EQ(words.comma().size(), 255);
}

TEST(InWordState, OtherSeparator)
{
    // The list is rewritten to split fields on '|'; the separator is set before the list is
    // loaded, and the list is then read with it.
    QStringList lines = AmountInWords::defaultWordList(AmountInWords::Ruble);
    for (QString &line : lines)
        line.replace(QLatin1Char(';'), QLatin1Char('|'));
    AmountInWords words;
    words.setSeparator(QLatin1Char('|'));
    words.loadFromList(lines);
    words.setValue(22.22);
    EXPECT_EQ(words.text().toStdString(), "Двадцать два рубля, 22 копейки");
}

TEST(InWordState, DestroyedTargetIsForgotten)
{
    AmountInWords words;
    {
        QObject label;
        words.setTarget(&label);
        EXPECT_EQ(label.property("text").toString().toStdString(), "Ноль рублей, 00 копеек");
    }
    // The object notices its target being destroyed and drops the pointer, so the later setValue
    // writes nowhere.
    EXPECT_EQ(words.target(), nullptr);
    words.setValue(7);
    EXPECT_EQ(words.text().toStdString(), "Семь рублей, 00 копеек");
}

TEST(InWordState, BuiltInListBringsBackItsGender)
{
    AmountInWords words;
    words.loadFromList(AmountInWords::defaultWordList(AmountInWords::Hryvnia));
    words.setValue(1);
    EXPECT_EQ(words.text().toStdString(), "Одна гривна, 00 копеек");
    // useDefaultList restores the rouble list and its masculine gender, but the text is not
    // recomputed until the value changes.
    words.useDefaultList();
    EXPECT_EQ(words.text().toStdString(), "Одна гривна, 00 копеек");
    EXPECT_EQ(words.wordList(), AmountInWords::defaultWordList(AmountInWords::Ruble));
    words.setValue(2);
    EXPECT_EQ(words.text().toStdString(), "Два рубля, 00 копеек");
}

struct GenderCase
{
    const char *flag;
    bool male;
};

void PrintTo(const GenderCase &c, std::ostream *os)
{
    *os << '"' << c.flag << '"';
}

class InWordGender : public testing::TestWithParam<GenderCase>
{
};

TEST_P(InWordGender, CurrencyMaleFlag)
{
    // The rouble list's CurrencyMale line is given the case's flag text.
    QStringList lines = AmountInWords::defaultWordList(AmountInWords::Ruble);
    lines.replaceInStrings(QStringLiteral("CurrencyMale=1"),
                           QStringLiteral("CurrencyMale=") + QString::fromUtf8(GetParam().flag));
    AmountInWords words;
    words.loadFromList(lines);
    EXPECT_EQ(words.male(), GetParam().male);
    // 21002 shows both forms: the thousand is always feminine ("одна"), while the final two
    // follows the flag ("два" or "две").
    words.setValue(21002);
    EXPECT_EQ(words.text().toStdString(),
              GetParam().male ? "Двадцать одна тысяча два рубля, 00 копеек"
                              : "Двадцать одна тысяча две рубля, 00 копеек");
}

// Case and surrounding blanks are ignored (" true ", "M"), and the flag must match a yes word
// whole.
INSTANTIATE_TEST_SUITE_P(
    InWordFlags, InWordGender,
    testing::Values(GenderCase {"1", true}, GenderCase {"Да", true}, GenderCase {"д", true},
                    GenderCase {"м", true}, GenderCase {"M", true}, GenderCase {" true ", true},
                    GenderCase {"yes", true}, GenderCase {"t", true}, GenderCase {"0", false},
                    GenderCase {"нет", false}, GenderCase {"", false}, GenderCase {"no", false},
                    GenderCase {"false", false},
                    // fragments of the yes words are no yes
                    GenderCase {"ES", false}, GenderCase {"RUE", false}, GenderCase {",", false},
                    GenderCase {"S,Y", false}, GenderCase {"YES,Y", false}));

TEST(InWordState, MissingFractionAndCommaLines)
{
    const QStringList base = AmountInWords::defaultWordList(AmountInWords::Ruble);
    AmountInWords words;

    // Without a Cop line there is no kopeck part at all, so 2,5 is spelled as roubles only.
    QStringList noCop = base.filter(QRegularExpression(QStringLiteral("^(?!Cop=)")));
    words.loadFromList(noCop);
    words.setValue(2.5);
    EXPECT_EQ(words.text().toStdString(), "Два рубля");

    QStringList blankCop = base;
    blankCop.replaceInStrings(QRegularExpression(QStringLiteral("^Cop=.*")),
                              QStringLiteral("Cop= ;"));
    // A Cop line holding only blanks is treated like a missing one.
    words.loadFromList(blankCop);
    EXPECT_EQ(words.text().toStdString(), "Два рубля");

    words.loadFromList(base.filter(QRegularExpression(QStringLiteral("^(?!Comma=)"))));
    EXPECT_TRUE(words.comma().isEmpty());
    // Loading a list recomputes the text for the value already set. With no Comma line the comma
    // is empty and the kopecks follow after a blank.
    EXPECT_EQ(words.text().toStdString(), "Два рубля 50 копеек");
}

TEST(InWordState, MinusWordComesFromTheList)
{
    QStringList lines = AmountInWords::defaultWordList(AmountInWords::Ruble);
    lines.replaceInStrings(QStringLiteral("Minus=минус"), QStringLiteral("Minus=долг"));
    AmountInWords words;
    words.loadFromList(lines);
    words.setValue(-2);
    // The Minus word from the list starts the text, with its first letter raised.
    EXPECT_EQ(words.text().toStdString(), "Долг два рубля, 00 копеек");
    // Lists written before the line existed still spell a negative amount.
    words.loadFromList(lines.filter(QRegularExpression(QStringLiteral("^(?!Minus=)"))));
    // Without a Minus line the word "минус" is used.
    EXPECT_EQ(words.text().toStdString(), "Минус два рубля, 00 копеек");
}

TEST(InWordState, KeysIgnoreCaseAndBlanks)
{
    QStringList lines = AmountInWords::defaultWordList(AmountInWords::Ruble);
    for (QString &line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Every key is upper-cased, with a blank before it and one before the equals sign; the
        // values are untouched.
        line = QLatin1Char(' ') + line.left(equals).toUpper() + QStringLiteral(" =")
            + line.mid(equals + 1);
    }
    AmountInWords words;
    words.loadFromList(lines);
    words.setValue(345.67);
    EXPECT_EQ(words.text().toStdString(), "Триста сорок пять рублей, 67 копеек");
}

// ---------------------------------------------------------------------------
// Word-list files.

QByteArray utf16(const QString &text, bool bigEndian)
{
    // A byte order mark comes first, then each UTF-16 code unit in the chosen byte order.
    QByteArray bytes = bigEndian ? QByteArray("\xFE\xFF") : QByteArray("\xFF\xFE");
    for (const QChar c : text) {
        const char hi = char(c.unicode() >> 8);
        const char lo = char(c.unicode() & 0xFF);
        bytes.append(bigEndian ? hi : lo).append(bigEndian ? lo : hi);
    }
    return bytes;
}

// Enough of Windows-1251 for the word lists: ASCII, А-я, Ё and ё.
QByteArray cp1251(const QString &text)
{
    QByteArray bytes;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // ASCII keeps its byte. "А" to "я" are one run, so U+0410 becomes 0xC0 and U+044F becomes
        // 0xFF. Ё and ё have bytes of their own. Any other character fails the test.
        if (u < 0x80)
            bytes.append(char(u));
        else if (u >= 0x0410 && u <= 0x044F)
            bytes.append(char(0xC0 + (u - 0x0410)));
        else if (u == 0x0401)
            bytes.append('\xA8');
        else if (u == 0x0451)
            bytes.append('\xB8');
        else
            ADD_FAILURE() << "no CP1251 byte for U+" << std::hex << int(u);
    }
    return bytes;
}

class InWordFile : public testing::Test
{
protected:
    // Overwrites the file if it exists and returns its full path in the temporary folder.
    QString write(const QString &name, const QByteArray &bytes)
    {
        const QString path = dir.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    // A feminine list in force, so a failed load shows whether the built-in
    // list came back with its own gender.
    void loadHryvnia()
    {
        words.loadFromList(AmountInWords::defaultWordList(AmountInWords::Hryvnia));
        words.setValue(1);
        ASSERT_EQ(words.text().toStdString(), "Одна гривна, 00 копеек");
    }

    // After a failed load the built-in rouble list is back with no file name, but the text keeps
    // the hryvnia spelling until the value changes. Then 2 is spelled with the rouble list's
    // masculine gender.
    void expectBuiltInBack()
    {
        EXPECT_EQ(words.wordList(), AmountInWords::defaultWordList(AmountInWords::Ruble));
        EXPECT_TRUE(words.fileName().isEmpty());
        EXPECT_EQ(words.text().toStdString(), "Одна гривна, 00 копеек") << "not recomputed";
        words.setValue(2);
        EXPECT_EQ(words.text().toStdString(), "Два рубля, 00 копеек");
    }

    QTemporaryDir dir;
    AmountInWords words;
};

struct EncodingCase
{
    const char *name;
    QByteArray (*bytes)(const QString &text);
};

class InWordFileEncoding : public InWordFile, public testing::WithParamInterface<EncodingCase>
{
};

// The dollar list is written in the case's encoding and line ends, and must load equal to the
// built-in list. The file's path is remembered as its name.
TEST_P(InWordFileEncoding, Loads)
{
    const QString text
        = AmountInWords::defaultWordList(AmountInWords::Dollar).join(QLatin1Char('\n'));
    const QString path = write(QStringLiteral("Dollar.lng"), GetParam().bytes(text));
    words.loadFromFile(path);
    EXPECT_EQ(words.wordList(), AmountInWords::defaultWordList(AmountInWords::Dollar));
    EXPECT_EQ(words.fileName(), path);
    words.setValue(21.01);
    EXPECT_EQ(words.text().toStdString(), "Двадцать один доллар США, 01 цент");
}

// The last argument names each instance after its case, so failures read "Utf16BE" and not an
// index.
INSTANTIATE_TEST_SUITE_P(
    InWordEncodings, InWordFileEncoding,
    testing::Values(EncodingCase {"Utf8",
                                  [](const QString &t) {
                                      return t.toUtf8();
                                  }},
                    EncodingCase {"Utf8Bom",
                                  [](const QString &t) {
                                      return "\xEF\xBB\xBF" + t.toUtf8();
                                  }},
                    EncodingCase {"Utf16LE",
                                  [](const QString &t) {
                                      return utf16(t, false);
                                  }},
                    EncodingCase {"Utf16BE",
                                  [](const QString &t) {
                                      return utf16(t, true);
                                  }},
                    EncodingCase {"Cp1251",
                                  [](const QString &t) {
                                      return cp1251(t);
                                  }},
                    EncodingCase {"Crlf",
                                  [](const QString &t) {
                                      return QString(t)
                                          .replace(QLatin1String("\n"), QLatin1String("\r\n"))
                                          .append(QLatin1String("\r\n"))
                                          .toUtf8();
                                  }},
                    EncodingCase {"Cr",
                                  [](const QString &t) {
                                      return cp1251(
                                          QString(t).replace(QLatin1Char('\n'), QLatin1Char('\r')));
                                  }}),
    [](const testing::TestParamInfo<EncodingCase> &info) { return std::string(info.param.name); });

TEST_F(InWordFile, DamagedFilesBringBackTheBuiltInList)
{
    QStringList eightUnits = AmountInWords::defaultWordList(AmountInWords::Dollar);
    // Eight unit words where nine are needed; this makes the list invalid.
    eightUnits[0] = QStringLiteral("One=один;два;три;четыре;пять;шесть;семь;восемь");
    QByteArray oversized
        = AmountInWords::defaultWordList(AmountInWords::Dollar).join('\n').toUtf8();
    // Appends one mebibyte of filler after a valid list, so the file is too large to be taken as a
    // list.
    oversized += '\n' + QByteArray(1024 * 1024, 'x');
    const struct
    {
        const char *name;
        QByteArray bytes;
    } cases[] = {
        {"eight units", eightUnits.join('\n').toUtf8()},
        {"empty", QByteArray()},
        {"binary", QByteArray("\x00\x01\xFF\xFE\x00=\x80\x81", 8).repeated(100)},
        {"currency only", QByteArray("Currency=доллар;доллара;долларов\n")},
        {"oversized", oversized},
    };
    // Every damaged file must throw the same error text and leave the built-in rouble list in
    // force.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        loadHryvnia();
        const QString path = write(QString::fromLatin1(c.name), c.bytes);
        try {
            words.loadFromFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const Error &e) {
            EXPECT_EQ(e.message().toStdString(), "Это не файл поддержки языка!\nTInWord");
        }
        expectBuiltInBack();
    }
}

TEST_F(InWordFile, UnreadableFilesBringBackTheBuiltInList)
{
    // Both a missing file and a folder given as a file must fail with a message that names the
    // path.
    for (const QString &path : {dir.filePath(QStringLiteral("absent.lng")), dir.path()}) {
        SCOPED_TRACE(path.toStdString());
        loadHryvnia();
        try {
            words.loadFromFile(path);
            ADD_FAILURE() << "loaded";
        } catch (const Error &e) {
            EXPECT_TRUE(e.message().contains(path));
            EXPECT_EQ(lastLine(e), "TInWord");
        }
        expectBuiltInBack();
    }
}

TEST_F(InWordFile, FileNameLoadsOnlyWhatIsNotInForce)
{
    const QString dollar = dir.filePath(QStringLiteral("Dollar.lng"));
    AmountInWords::writeWordListFile(AmountInWords::Dollar, dollar);
    words.setFileName(dollar);
    words.setValue(3);
    EXPECT_EQ(words.text().toStdString(), "Три доллара США, 00 центов");

    // The same name again does not read the file again.
    write(QStringLiteral("Dollar.lng"),
          AmountInWords::defaultWordList(AmountInWords::Tenge).join('\n').toUtf8());
    words.setFileName(dollar);
    EXPECT_EQ(words.wordList(), AmountInWords::defaultWordList(AmountInWords::Dollar));

    // A missing file changes nothing.
    const QString tenge = dir.filePath(QStringLiteral("Tenge.lng"));
    try {
        // setFileName with a missing file throws "not found" and, unlike a failed loadFromFile,
        // keeps the dollar list and its file name.
        words.setFileName(tenge);
        ADD_FAILURE() << "loaded";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Файл %1 не найден!").arg(tenge));
    }
    EXPECT_EQ(words.wordList(), AmountInWords::defaultWordList(AmountInWords::Dollar));
    EXPECT_EQ(words.fileName(), dollar);
    EXPECT_EQ(words.text().toStdString(), "Три доллара США, 00 центов");

    // Once it is there, the same name loads it.
    AmountInWords::writeWordListFile(AmountInWords::Tenge, tenge);
    words.setFileName(tenge);
    EXPECT_EQ(words.text().toStdString(), "Три тенге, 00 тиынов");
    EXPECT_EQ(words.currencyName().toStdString(), "тенге ");
}

TEST_F(InWordFile, DamagedFileNameIsNotRememberedAsLoaded)
{
    // A list of one line is damaged, so setFileName throws.
    const QString path = write(QStringLiteral("Ruble.lng"), "One=один\n");
    EXPECT_THROW(words.setFileName(path), Error);
    // The failed name is not kept, so the same name loads the file once it has been repaired.
    EXPECT_TRUE(words.fileName().isEmpty());
    AmountInWords::writeWordListFile(AmountInWords::Hryvnia, path);
    words.setFileName(path);
    EXPECT_EQ(words.wordList(), AmountInWords::defaultWordList(AmountInWords::Hryvnia));
}

TEST_F(InWordFile, MissingFilesAreWrittenEditedOnesKept)
{
    const QByteArray edited = "One=один;два;три;четыре;пять;шесть;семь;восемь;девять\n"
                              "Currency=бакс;бакса;баксов\nCurrencyMale=1\n";
    const QString dollar = write(QStringLiteral("Dollar.lng"), edited);
    // Only files that are absent are written; the edited dollar file must stay byte for byte as it
    // was.
    AmountInWords::writeMissingWordListFiles(dir.path());

    QFile file(dollar);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), edited);
    // Each of the other four files is written with its currency's built-in list.
    for (const auto currency : {AmountInWords::Ruble, AmountInWords::Hryvnia,
                                AmountInWords::BelRuble, AmountInWords::Tenge}) {
        AmountInWords loaded;
        loaded.loadFromFile(dir.filePath(AmountInWords::currencyFileName(currency)));
        EXPECT_EQ(loaded.wordList(), AmountInWords::defaultWordList(currency));
    }

    // A folder that does not exist makes writing the files throw.
    EXPECT_THROW(AmountInWords::writeMissingWordListFiles(dir.filePath(QStringLiteral("no/such"))),
                 Error);
}

// The list of a currency follows its file in the working folder, so that a
// user's edit is spelled; without a usable file the currency's own built-in
// list stands in, and the note says so.
TEST_F(InWordFile, CurrencyFileIsFollowedAndFallsBackWithANote)
{
    const QString dollar = dir.filePath(QStringLiteral("Dollar.lng"));
    QStringList edited = AmountInWords::defaultWordList(AmountInWords::Dollar);
    edited.replaceInStrings(QRegularExpression(QStringLiteral("^Currency=.*")),
                            QStringLiteral("Currency=бакс;бакса;баксов"));
    write(QStringLiteral("Dollar.lng"), edited.join('\n').toUtf8());

    // An empty note means the file in the folder is in force.
    EXPECT_EQ(words.useCurrencyFile(AmountInWords::Dollar, dir.path()), QString());
    words.setValue(3);
    EXPECT_EQ(words.text().toStdString(), "Три бакса, 00 центов");
    EXPECT_EQ(words.fileName(), dollar);

    // Edited again while in force: read again. (A later time stamp, as a
    // save by an editor gives it.)
    edited.replaceInStrings(QStringLiteral("Currency=бакс;бакса;баксов"),
                            QStringLiteral("Currency=доллар;доллара;долларов"));
    write(QStringLiteral("Dollar.lng"), edited.join('\n').toUtf8());
    {
        QFile file(dollar);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        ASSERT_TRUE(file.setFileTime(QDateTime::currentDateTime().addSecs(60),
                                     QFileDevice::FileModificationTime));
    }
    EXPECT_EQ(words.useCurrencyFile(AmountInWords::Dollar, dir.path()), QString());
    EXPECT_EQ(words.text().toStdString(), "Три доллара, 00 центов");

    // Broken: the dollar's built-in list, and a note that names the file.
    write(QStringLiteral("Dollar.lng"), "Currency=бакс\n");
    const QString broken = words.useCurrencyFile(AmountInWords::Dollar, dir.path());
    // The note names the file in native separators and gives the message, without the component's
    // name line.
    EXPECT_TRUE(broken.contains(QDir::toNativeSeparators(dollar))) << broken.toStdString();
    EXPECT_TRUE(broken.contains(QStringLiteral("Это не файл поддержки языка!")));
    EXPECT_FALSE(broken.contains(QStringLiteral("TInWord")));
    EXPECT_EQ(words.wordList(), AmountInWords::defaultWordList(AmountInWords::Dollar));
    EXPECT_EQ(words.text().toStdString(), "Три доллара США, 00 центов");
    // The same broken file is not read again, and still says so.
    EXPECT_EQ(words.useCurrencyFile(AmountInWords::Dollar, dir.path()), broken);

    // Missing: the hryvnia's own list, with its gender.
    const QString missing = words.useCurrencyFile(AmountInWords::Hryvnia, dir.path());
    // A missing file gives this note, and the currency's own built-in list is used.
    EXPECT_EQ(missing.toStdString(),
              QStringLiteral("Нет файла %1: сумма прописью по встроенному списку")
                  .arg(QDir::toNativeSeparators(dir.filePath(QStringLiteral("Ukraine.lng"))))
                  .toStdString());
    words.setValue(1);
    EXPECT_EQ(words.text().toStdString(), "Одна гривна, 00 копеек");

    // Written by the program: in force, no note.
    AmountInWords::writeWordListFile(AmountInWords::Hryvnia,
                                     dir.filePath(QStringLiteral("Ukraine.lng")));
    // A file written by the program loads without a note and equals the built-in list.
    EXPECT_EQ(words.useCurrencyFile(AmountInWords::Hryvnia, dir.path()), QString());
    EXPECT_EQ(words.wordList(), AmountInWords::defaultWordList(AmountInWords::Hryvnia));
}

} // namespace

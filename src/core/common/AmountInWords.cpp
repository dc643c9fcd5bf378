/*
 * Spells a money amount in Russian words from a word list of "Key=form;form;…" lines, loaded from
 * a currency file or built in. Every setter that changes the text calls composeText. composeText
 * rounds to kopecks, splits the whole part into groups of three digits, spells each group through
 * GroupToText and GetWordForm, and writes the result into the target's "text" property.
 * useCurrencyFile remembers the path, existence, time and size of the last file, so an unchanged
 * file is not read again. A failed load goes through failLoad, which restores the built-in ruble
 * list before it throws.
 */
#include "core/common/AmountInWords.h"

#include "core/common/TextUtil.h"

#include "core/common/NumberText.h"
#include "office/Error.h"
#include "office/FileWrite.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <cmath>

namespace ruvo {

namespace {

// Word lists are a few hundred bytes; anything this large is not one, and
// reading it whole would only waste memory.
constexpr qint64 MaxWordListSize = 1024 * 1024;

const QString NotWordList = QStringLiteral("Это не файл поддержки языка!");

// Also indexes the nouns table in GroupToText; Units takes the currency noun.
enum GroupKind { Units = 0, Thousands = 1, Millions = 2, Billions = 3 };

// Strips only code points up to 0x20 (controls and space), not other Unicode blanks.
QStringView trimBlanks(QStringView s)
{
    qsizetype begin = 0;
    qsizetype end = s.size();
    while (begin < end && s[begin].unicode() <= 0x20)
        ++begin;
    while (end > begin && s[end - 1].unicode() <= 0x20)
        --end;
    return s.mid(begin, end - begin);
}

// 1 with 1, 21, 31 ...; 2 with 2-4, 22-24 ...; 3 with 0, 5-20, 25-30 ...
int pluralForm(qint64 count)
{
    // 11 stays 11 and takes form 3; 21 becomes 1 and takes form 1; 104 becomes 4 and takes form 2;
    // 112 becomes 12 and takes form 3.
    qint64 r = count % 100;
    if (r >= 20)
        r %= 10;
    if (r == 1)
        return 1;
    if (r >= 2 && r <= 4)
        return 2;
    return 3;
}

// Whole kopecks, rounded as the total is shown ("%.2n"), so the words never
// disagree with the figures and 0,995 does not become "0 рублей 100 копеек".
// Empty when the amount cannot be spelled.
std::optional<qint64> toKopecks(double value)
{
    // NaN fails both comparisons and is rejected too. With the comma removed, "12,34" parses as
    // 1234 kopecks.
    if (!(value >= 0 && value < 1e13))
        return std::nullopt;
    return formatFixed(value, 2).remove(QLatin1Char(',')).toLongLong();
}

QStringList splitLines(QString text)
{
    // "\r\n" becomes one break before a lone '\r' is converted, and empty lines are dropped.
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

const QStringList &numberLines()
{
    // The One line has twelve forms. Forms 1 to 9 are the digits, 10 and 11 are the feminine one
    // and two (used as r + 9), and 12 is zero.
    static const QStringList lines = {
        QStringLiteral("One=один;два;три;четыре;пять;шесть;семь;восемь;девять;одна;две;ноль"),
        QStringLiteral("Ten=десять;одиннадцать;двенадцать;тринадцать;четырнадцать;пятнадцать;"
                       "шестнадцать;семнадцать;восемнадцать;девятнадцать"),
        QStringLiteral("Twen=двадцать;тридцать;сорок;пятьдесят;шестьдесят;семьдесят;"
                       "восемьдесят;девяносто"),
        QStringLiteral("Hndr=сто;двести;триста;четыреста;пятьсот;шестьсот;семьсот;восемьсот;"
                       "девятьсот"),
        QStringLiteral("Thou=тысяча;тысячи;тысяч"),
        QStringLiteral("Mill=миллион;миллиона;миллионов"),
        QStringLiteral("Bill=миллиард;миллиарда;миллиардов"),
        // Optional: a list without it is spelled with "минус".
        QStringLiteral("Minus=минус"),
    };
    return lines;
}

struct CurrencyWords
{
    const char *file;
    const char *currency;
    bool male;
    const char *fraction;
};

// In the order of AmountInWords::Currency.
constexpr CurrencyWords CurrencyTable[AmountInWords::CurrencyCount] = {
    {"Ruble.lng", "рубль;рубля;рублей", true, "копейка;копейки;копеек"},
    {"Dollar.lng", "доллар США;доллара США;долларов США", true, "цент;цента;центов"},
    {"Ukraine.lng", "гривна;гривны;гривен", false, "копейка;копейки;копеек"},
    {"Belrub.lng", "белорусский рубль;белорусских рубля;белорусских рублей", true,
     "копейка;копейки;копеек"},
    {"Tenge.lng", "тенге;тенге;тенге", true, "тиын;тиына;тиынов"},
};

} // namespace

AmountInWords::AmountInWords(QObject *owner)
    : QObject(owner), m_wordList(defaultWordList(Ruble)) { }

void AmountInWords::setValue(double value)
{
    // An exactly equal value skips recomposing.
    if (value == m_value)
        return;
    m_value = value;
    composeText();
}

void AmountInWords::loadFromFile(const QString &fileName)
{
    // Clearing m_source makes the next useCurrencyFile read its file again. Reading one byte past
    // the limit detects an oversized file without reading all of it.
    m_source.reset();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        failLoad(QStringLiteral("Не удалось открыть файл %1").arg(fileName));
    const QByteArray data = file.read(MaxWordListSize + 1);
    if (file.error() != QFileDevice::NoError)
        failLoad(QStringLiteral("Не удалось прочитать файл %1").arg(fileName));
    if (data.size() > MaxWordListSize)
        failLoad(NotWordList);
    applyList(splitLines(decodeLegacyText(data)));
    // Set only after applyList accepts the lines, because every failure throws before this point.
    m_fileName = fileName;
}

void AmountInWords::loadFromList(const QStringList &lines)
{
    m_source.reset();
    applyList(lines);
    m_fileName.clear();
}

QString AmountInWords::useCurrencyFile(Currency currency, const QString &folder)
{
    // A missing file is recorded with an invalid time and size -1, so a missing file compares
    // equal to itself on the next call.
    const QString path = QDir(folder).filePath(currencyFileName(currency));
    const QFileInfo info(path);
    Source source {path, info.isFile(), info.isFile() ? info.lastModified() : QDateTime(),
                   info.isFile() ? info.size() : -1};
    if (m_source == source)
        return m_sourceNote;
    QString note;
    if (!source.exists) {
        note = QStringLiteral("Нет файла %1: сумма прописью по встроенному списку")
                   .arg(QDir::toNativeSeparators(path));
    } else {
        try {
            loadFromFile(path);
        } catch (const Error &e) {
            // The message ends with the component's name, which says nothing
            // to the user.
            note = QStringLiteral("Файл %1 не прочитан (%2): сумма прописью по встроенному списку")
                       .arg(QDir::toNativeSeparators(path),
                            e.message().section(QLatin1Char('\n'), 0, 0));
        }
    }
    // failLoad has already loaded the ruble list, and this replaces it with the requested
    // currency's own list. The source and note are stored even on failure, so a repeated call with
    // the same file returns the same note without retrying.
    if (!note.isEmpty())
        loadFromList(defaultWordList(currency));
    m_source = source;
    m_sourceNote = note;
    return note;
}

void AmountInWords::useDefaultList()
{
    m_source.reset();
    m_wordList = defaultWordList(Ruble);
    // Gender and comma belong to the list: keeping a feminine flag from an
    // earlier list would spell "одна рубль".
    m_male = true;
    m_comma = QStringLiteral(",");
    m_fileName.clear();
}

void AmountInWords::setMale(bool male)
{
    if (male == m_male)
        return;
    m_male = male;
    composeText();
}

void AmountInWords::setComma(const QString &comma)
{
    // Trimmed and capped at 255 characters, the same as a comma read from a list.
    const QString trimmed = trimBlanks(comma).left(255).toString();
    if (trimmed == m_comma)
        return;
    m_comma = trimmed;
    composeText();
}

void AmountInWords::setSeparator(QChar separator)
{
    if (separator == m_separator)
        return;
    m_separator = separator;
    composeText();
}

void AmountInWords::setTarget(QObject *target)
{
    // Recomposes so a new target shows the current text at once; composeText writes only while a
    // target is set.
    m_label = target;
    composeText();
}

void AmountInWords::setFileName(const QString &fileName)
{
    if (fileName == m_fileName)
        return;
    // A missing file throws before loading and keeps the current list; the same name as the loaded
    // file does nothing.
    if (!QFileInfo(fileName).isFile())
        throw Error(ErrorCode::WordList, QStringLiteral("Файл %1 не найден!").arg(fileName));
    loadFromFile(fileName);
}

QString AmountInWords::currencyName() const
{
    // The singular form, followed by the blank that GetWordForm adds.
    return GetWordForm(u"Currency", 1);
}

QString AmountInWords::currencyFileName(Currency currency)
{
    return QString::fromLatin1(CurrencyTable[currencyAt(currency)].file);
}

AmountInWords::Currency AmountInWords::currencyAt(int index)
{
    // Any out-of-range index falls back to Ruble, so the table is never indexed outside its rows.
    return index >= 0 && index < CurrencyCount ? static_cast<Currency>(index) : Ruble;
}

std::optional<AmountInWords::Currency> AmountInWords::currencyFromCode(const QString &code)
{
    // Compared after trimming and lowering, so " RUB " matches; an unknown code gives nullopt.
    static const char *const codes[CurrencyCount] = {"rub", "dol", "grn", "br", "tenge"};
    const QString key = trimBlanks(code).toString().toLower();
    for (int i = 0; i < CurrencyCount; ++i) {
        if (key == QLatin1String(codes[i]))
            return static_cast<Currency>(i);
    }
    return std::nullopt;
}

QStringList AmountInWords::defaultWordList(Currency currency)
{
    const CurrencyWords &words = CurrencyTable[currencyAt(currency)];
    return numberLines()
        + QStringList {QStringLiteral("Currency=") + QString::fromUtf8(words.currency),
                       QStringLiteral("CurrencyMale=") + QLatin1Char(words.male ? '1' : '0'),
                       QStringLiteral("Cop=") + QString::fromUtf8(words.fraction),
                       QStringLiteral("Comma=,")};
}

void AmountInWords::writeWordListFile(Currency currency, const QString &filePath)
{
    try {
        writeFileAtomically(
            filePath,
            (defaultWordList(currency).join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8());
    } catch (const Error &e) {
        // Keeps the message and details but reports them under the WordList code.
        throw Error(ErrorCode::WordList, e.message(), e.details());
    }
}

void AmountInWords::writeMissingWordListFiles(const QString &folder)
{
    const QDir dir(folder);
    for (int i = 0; i < CurrencyCount; ++i) {
        const auto currency = static_cast<Currency>(i);
        const QString path = dir.filePath(currencyFileName(currency));
        // An empty or unreadable list is what a full disk or a lost right
        // leaves; it spells nothing, so it is written anew.
        QFile file(path);
        char first = 0;
        // Rewritten when the file is missing, cannot be opened or has no first byte. A non-empty
        // file is kept whatever it holds.
        if (!file.exists() || !file.open(QIODevice::ReadOnly) || file.read(&first, 1) != 1)
            writeWordListFile(currency, path);
    }
}

QString AmountInWords::amountInWords(double value, Currency currency)
{
    // loadFromList already composes once, so the value is spelled even when setValue finds it
    // unchanged.
    AmountInWords words;
    words.loadFromList(defaultWordList(currency));
    words.setValue(value);
    return words.text();
}

// The n-th form (from 1) of the key's value, trimmed and followed by one
// blank; empty when there is no such word, which is how a missing word is
// expressed everywhere (the hundreds of a group below 100 are form 0).
QString AmountInWords::GetWordForm(QStringView key, int n) const
{
    // The first line whose trimmed key matches case-insensitively wins, and lines without '=' are
    // skipped. For "Thou=тысяча;тысячи;тысяч", n = 2 gives "тысячи ", and n = 4 gives empty.
    if (n < 1)
        return {};
    for (const QString &line : m_wordList) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals < 0)
            continue;
        const QStringView name = trimBlanks(QStringView(line).left(equals));
        if (name.compare(key, Qt::CaseInsensitive) != 0)
            continue;
        const QStringView items = QStringView(line).mid(equals + 1);
        qsizetype from = 0;
        for (int i = 1;; ++i) {
            const qsizetype to = items.indexOf(m_separator, from);
            if (i == n) {
                const QStringView item = trimBlanks(items.mid(from, to < 0 ? -1 : to - from));
                return item.isEmpty() ? QString() : item.toString() + QLatin1Char(' ');
            }
            if (to < 0)
                return {};
            from = to + 1;
        }
    }
    return {};
}

QString AmountInWords::GroupToText(int v, int kind) const
{
    // A zero group above the units adds nothing, so a million is not followed by "ноль тысяч". A
    // zero units group still yields the noun, so zero becomes "ноль рублей".
    if (v == 0 && kind != Units)
        return {};
    const bool feminine = kind == Thousands || (kind == Units && !m_male);
    // 21 in the thousands group: Twen form 1 gives "двадцать ", r becomes 1 and, being feminine,
    // takes One form 10 "одна ", and pluralForm(1) picks "тысяча ". The plural form is taken from
    // r after it is reduced.
    QString text = GetWordForm(u"Hndr", v / 100);
    int r = v % 100;
    if (r >= 20) {
        text += GetWordForm(u"Twen", r / 10 - 1);
        r %= 10;
    }
    if (r >= 10)
        text += GetWordForm(u"Ten", r - 9);
    else if ((r == 1 || r == 2) && feminine)
        text += GetWordForm(u"One", r + 9);
    else
        text += GetWordForm(u"One", r);
    static constexpr char16_t const *nouns[] = {u"Currency", u"Thou", u"Mill", u"Bill"};
    return text + GetWordForm(nouns[kind], pluralForm(r));
}

void AmountInWords::composeText()
{
    const std::optional<qint64> kopecks = toKopecks(std::fabs(m_value));
    // The sign is handled apart. The 10^14-kopeck bound keeps the billions group below 1000, and
    // anything out of range shows 18 asterisks.
    if (!kopecks || *kopecks >= 100'000'000'000'000) {
        m_text = QString(18, QLatin1Char('*'));
    } else {
        qint64 whole = *kopecks / 100;
        const int fraction = int(*kopecks % 100);
        QString text;
        if (whole == 0) {
            text = GetWordForm(u"One", 12);
        } else {
            text += GroupToText(int(whole / 1'000'000'000), Billions);
            text += GroupToText(int(whole % 1'000'000'000 / 1'000'000), Millions);
            text += GroupToText(int(whole % 1'000'000 / 1000), Thousands);
            whole %= 1000;
        }
        text += GroupToText(int(whole), Units);
        // Below half a kopeck the amount is shown as zero, and so spelled.
        if (m_value < 0 && *kopecks > 0) {
            const QString minus = GetWordForm(u"Minus", 1);
            text.prepend(minus.isEmpty() ? QStringLiteral("минус ") : minus);
        }
        // Added only when the list has a fraction word. 1234,05 gives "Одна тысяча двести тридцать
        // четыре рубля, 05 копеек", with the fraction padded to two digits.
        if (!trimBlanks(GetWordForm(u"Cop", 1)).isEmpty()) {
            text = trimBlanks(text).toString() + m_comma + QLatin1Char(' ')
                + QStringLiteral("%1 ").arg(fraction, 2, 10, QLatin1Char('0'))
                + GetWordForm(u"Cop", pluralForm(fraction));
        }
        text = trimBlanks(text).toString();
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        m_text = text;
    }
    if (m_label)
        m_label->setProperty("text", m_text);
}

void AmountInWords::applyList(const QStringList &lines)
{
    m_wordList = lines;
    // Lines without a ninth One form are rejected; failLoad then puts the ruble list back so the
    // rejected lines are not kept.
    if (GetWordForm(u"One", 9).isEmpty())
        failLoad(NotWordList);
    const QString male = trimBlanks(GetWordForm(u"CurrencyMale", 1)).toString().toUpper();
    // Whole words only: a fragment such as "ES" or "," is no yes.
    static const QStringList yes = QStringLiteral("YES,Y,T,TRUE,ДА,Д,М,M,1").split(u',');
    // A missing CurrencyMale gives an empty text, which is not in the list, so the currency is
    // treated as feminine.
    m_male = yes.contains(male);
    m_comma = trimBlanks(GetWordForm(u"Comma", 1)).left(255).toString();
    composeText();
}

void AmountInWords::failLoad(const QString &message)
{
    useDefaultList();
    // The error carries a second line; useCurrencyFile shows only the first.
    throw Error(ErrorCode::WordList, message + QLatin1Char('\n') + QLatin1String("TInWord"));
}

} // namespace ruvo

/*
 * Converts formulas and number formats between the Russian interface form and the form stored in
 * files. translate tokenizes in the source form and rebuilds the text token by token: function
 * names go through the functionNames table, and decimal marks, argument separators, TRUE/FALSE
 * words and separators inside table references are swapped, while every other token is copied as
 * written. toLocal adds the leading '=' the interface shows, and translate strips one when
 * present. translateFormat does the matching swap for number formats.
 */
#include "office/FormulaTranslator.h"

#include "office/FormulaLexer.h"

#include <QHash>

namespace ruvo::office {

namespace {

struct FunctionName
{
    const char16_t *local;
    const char16_t *file;
};

// Some functions have two local spellings, with Ё and with Е; the Ё spelling comes first, so
// fileToLocal, which keeps the first entry per file name, writes that one back.
const FunctionName functionNames[] = {
    {u"СУММ", u"SUM"},
    {u"ОКРУГЛ", u"ROUND"},
    {u"ОКРУГЛВВЕРХ", u"ROUNDUP"},
    {u"ОКРУГЛВНИЗ", u"ROUNDDOWN"},
    {u"ЕСЛИ", u"IF"},
    {u"МИН", u"MIN"},
    {u"МАКС", u"MAX"},
    {u"СРЗНАЧ", u"AVERAGE"},
    {u"ЦЕЛОЕ", u"INT"},
    {u"СЧЁТ", u"COUNT"},
    {u"СЧЕТ", u"COUNT"},
    {u"ПРОИЗВЕД", u"PRODUCT"},
    {u"СУММЕСЛИ", u"SUMIF"},
    {u"СУММПРОИЗВ", u"SUMPRODUCT"},
    {u"И", u"AND"},
    {u"ИЛИ", u"OR"},
    {u"НЕ", u"NOT"},
    {u"СЦЕПИТЬ", u"CONCATENATE"},
    {u"СЕГОДНЯ", u"TODAY"},
    {u"ТЕКСТ", u"TEXT"},
    {u"ВПР", u"VLOOKUP"},
    {u"ГПР", u"HLOOKUP"},
    {u"ИНДЕКС", u"INDEX"},
    {u"ПОИСКПОЗ", u"MATCH"},
    {u"ЕСЛИОШИБКА", u"IFERROR"},
    {u"СЦЕП", u"_xlfn.CONCAT"},
    {u"СЧЁТЕСЛИ", u"COUNTIF"},
    {u"СЧЕТЕСЛИ", u"COUNTIF"},
    {u"СЧЁТЗ", u"COUNTA"},
    {u"СЧЕТЗ", u"COUNTA"},
    {u"ПРОМЕЖУТОЧНЫЕ.ИТОГИ", u"SUBTOTAL"},
    {u"СЛЧИС", u"RAND"},
    {u"СЛУЧМЕЖДУ", u"RANDBETWEEN"},
    {u"ТДАТА", u"NOW"},
};

const QHash<QString, QString> &localToFile()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const auto &f : functionNames)
            m.insert(QString::fromUtf16(f.local), QString::fromUtf16(f.file));
        return m;
    }();
    return map;
}

const QHash<QString, QString> &fileToLocal()
{
    static const QHash<QString, QString> map = [] {
        QHash<QString, QString> m;
        for (const auto &f : functionNames) {
            // Keys are upper-cased to match the upper-cased lookup in translate, so "sum" in a
            // file still finds its local name.
            const QString file = QString::fromUtf16(f.file).toUpper();
            if (!m.contains(file))
                m.insert(file, QString::fromUtf16(f.local));
        }
        return m;
    }();
    return map;
}

QString translate(QStringView formula, FormulaForm from)
{
    if (formula.startsWith(u'='))
        formula = formula.mid(1);
    const bool toFile = from == FormulaForm::Local;
    const auto tokens = FormulaLexer::tokenize(formula, from);
    QString out;
    out.reserve(formula.size() + 8);
    for (const FormulaToken &t : tokens) {
        const QStringView text = formula.mid(t.pos, t.len);
        switch (t.type) {
        case FormulaToken::Function: {
            const auto &map = toFile ? localToFile() : fileToLocal();
            // A name missing from the table is kept exactly as typed.
            const auto it = map.constFind(text.toString().toUpper());
            out += it != map.constEnd() ? *it : text.toString();
            break;
        }
        case FormulaToken::Number: {
            QString s = text.toString();
            // Only the decimal mark differs: "1,5" in Local becomes "1.5" in File, and back.
            s.replace(toFile ? u',' : u'.', toFile ? u'.' : u',');
            out += s;
            break;
        }
        case FormulaToken::Separator:
            out += toFile ? u',' : u';';
            break;
        case FormulaToken::TableRef: {
            // Items of "[[#This Row],[A]]" are separated as the arguments are.
            int depth = 0;
            for (qsizetype i = 0; i < text.size(); ++i) {
                const QChar c = text[i];
                if (c == u'\'' && i + 1 < text.size()) {
                    out += c;
                    out += text[++i];
                    continue;
                }
                // Depth 1 lies between the items of the outer brackets, so "T[[#This Row];[A]]"
                // gets ',' in File form while text inside an item is left alone; a quote copies
                // the next character unchanged.
                depth += c == u'[' ? 1 : (c == u']' ? -1 : 0);
                out += depth == 1 && (c == u',' || c == u';') ? (toFile ? u',' : u';') : c;
            }
            break;
        }
        case FormulaToken::Bool: {
            const bool value = text.compare(u"TRUE", Qt::CaseInsensitive) == 0
                || text.compare(u"ИСТИНА", Qt::CaseInsensitive) == 0;
            // Any Bool token other than TRUE or ИСТИНА reads as false, and the word is written in
            // the target language.
            out += toFile ? (value ? u"TRUE" : u"FALSE") : (value ? u"ИСТИНА" : u"ЛОЖЬ");
            break;
        }
        default:
            out += text;
        }
    }
    return out;
}

// Swaps decimal and group marks outside quoted parts and escapes.
QString translateFormat(QStringView format, bool toFile)
{
    if (toFile && format.compare(u"Основной", Qt::CaseInsensitive) == 0)
        return QStringLiteral("General");
    if (!toFile && format.compare(u"General", Qt::CaseInsensitive) == 0)
        return QStringLiteral("Основной");
    QString out;
    out.reserve(format.size());
    bool quoted = false;
    for (qsizetype i = 0; i < format.size(); ++i) {
        const QChar c = format[i];
        if (c == u'"') {
            quoted = !quoted;
            out += c;
            continue;
        }
        if (quoted) {
            out += c;
            continue;
        }
        if (c == u'\\' && i + 1 < format.size()) {
            out += c;
            out += format[++i];
            continue;
        }
        auto isPlaceholder = [](QChar ch) {
            return ch == u'0' || ch == u'#' || ch == u'?';
        };
        if (toFile) {
            // Local to file: the decimal ',' becomes '.', and a blank or no-break space between
            // two digit placeholders becomes ',', so "# ##0,00" gives "#,##0.00".
            if (c == u',') {
                out += u'.';
            } else if ((c == u' ' || c == QChar(0xA0)) && i > 0 && i + 1 < format.size()
                       && isPlaceholder(format[i - 1]) && isPlaceholder(format[i + 1])) {
                out += u',';
            } else {
                out += c;
            }
        } else {
            // File to local reverses it: "#,##0.00" gives "# ##0,00", and a ',' not between two
            // placeholders stays.
            if (c == u'.')
                out += u',';
            else if (c == u',' && i > 0 && i + 1 < format.size() && isPlaceholder(format[i - 1])
                     && isPlaceholder(format[i + 1]))
                out += u' ';
            else
                out += c;
        }
    }
    return out;
}

} // namespace

QString FormulaTranslator::toFile(QStringView localFormula)
{
    return translate(localFormula, FormulaForm::Local);
}

QString FormulaTranslator::toLocal(QStringView fileFormula)
{
    return u'=' + translate(fileFormula, FormulaForm::File);
}

QString FormulaTranslator::numberFormatToFile(QStringView localFormat)
{
    return translateFormat(localFormat, true);
}

QString FormulaTranslator::numberFormatToLocal(QStringView fileFormat)
{
    return translateFormat(fileFormat, false);
}

} // namespace ruvo::office

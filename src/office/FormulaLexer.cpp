/*
 * Splits formula text into tokens that record their start and length in that text, so callers can
 * copy untouched parts verbatim and rewrite single tokens. The File and Local forms differ only in
 * the decimal mark and the argument separator. References, with or without a sheet prefix, are
 * parsed by lexRef through parseCellPart, parseColumnPart and parseRowPart into rows, columns and
 * absolute flags on the token. refText and quoteSheet go the other way, writing a Ref token back
 * as file-form text. Each token consumes at least one character and unclaimed characters become
 * Other tokens, so every character lands in exactly one token.
 */
#include "office/FormulaLexer.h"

#include "office/CellRef.h"

namespace ruvo::office {

namespace {

// '$' lets "$A$1" be read as one word, while ':' and '!' end a word so ranges and sheet prefixes
// can be recognised.
bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'.' || c == u'$' || c == u'\\' || c == u'?';
}

// "$AB$12" -> column/row and absolute flags; columnsOnly/rowsOnly for "A" and "12".
struct RefPart
{
    int row = 0, col = 0;
    bool absRow = false, absCol = false;
};

// Reads [$]letters[$]digits with nothing left over: the letters must be ASCII and name a column (a
// zero from columnFromName means no), and the row must be 1..MaxRow; "$AB$12" gives column AB, row
// 12, both absolute, while "A0", "AB" and "A1x" fail.
bool parseCellPart(QStringView s, RefPart &out)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    out = {};
    if (i < n && s[i] == u'$') {
        out.absCol = true;
        ++i;
    }
    const qsizetype ls = i;
    while (i < n && s[i].unicode() < 128 && s[i].isLetter())
        ++i;
    out.col = CellRef::columnFromName(s.mid(ls, i - ls));
    if (!out.col)
        return false;
    if (i < n && s[i] == u'$') {
        out.absRow = true;
        ++i;
    }
    if (i >= n)
        return false;
    qint64 row = 0;
    for (; i < n; ++i) {
        if (s[i] < u'0' || s[i] > u'9')
            return false;
        row = row * 10 + (s[i].unicode() - u'0');
        // Checked on each digit, so a long digit run stops before row can overflow.
        if (row > CellRef::MaxRow)
            return false;
    }
    out.row = int(row);
    return row >= 1;
}

bool parseColumnPart(QStringView s, RefPart &out)
{
    out = {};
    if (s.startsWith(u'$')) {
        out.absCol = true;
        s = s.mid(1);
    }
    out.col = CellRef::columnFromName(s);
    return out.col != 0;
}

bool parseRowPart(QStringView s, RefPart &out)
{
    out = {};
    if (s.startsWith(u'$')) {
        out.absRow = true;
        s = s.mid(1);
    }
    if (s.isEmpty() || s.size() > 7)
        return false;
    bool ok = false;
    out.row = s.toInt(&ok);
    return ok && out.row >= 1 && out.row <= CellRef::MaxRow;
}

// Matched case-insensitively at a '#'; none is a prefix of another, so their order does not change
// which one matches.
const char16_t *const errorLiterals[]
    = {u"#NULL!", u"#DIV/0!", u"#VALUE!", u"#REF!", u"#NAME?", u"#NUM!", u"#N/A"};

} // namespace

QList<FormulaToken> FormulaLexer::tokenize(QStringView f, FormulaForm form)
{
    QList<FormulaToken> out;
    const QChar decimal = form == FormulaForm::Local ? u',' : u'.';
    const QChar separator = form == FormulaForm::Local ? u';' : u',';
    const qsizetype n = f.size();
    qsizetype i = 0;

    auto identEnd = [&](qsizetype from) {
        while (from < n && isIdentChar(f[from]))
            ++from;
        return from;
    };

    // Tries a reference starting at `at` (after any sheet prefix); fills t.
    auto lexRef = [&](qsizetype at, FormulaToken &t) -> qsizetype {
        // Returns the end of the reference or -1. A cell is tried first, so "A1:B2" is an Area,
        // "A1" a Cell, and a cell followed by ':' and a non-cell stays a Cell ending before the
        // ':'. Only when the first word is no cell are whole-column ("A:C") and whole-row ("3:5")
        // ranges tried, both halves needing the same kind.
        const qsizetype e1 = identEnd(at);
        if (e1 == at)
            return -1;
        const QStringView first = f.mid(at, e1 - at);
        RefPart a, b;
        if (parseCellPart(first, a)) {
            t.kind = FormulaToken::Cell;
            t.row1 = t.row2 = a.row;
            t.col1 = t.col2 = a.col;
            t.absRow1 = t.absRow2 = a.absRow;
            t.absCol1 = t.absCol2 = a.absCol;
            if (e1 < n && f[e1] == u':') {
                const qsizetype e2 = identEnd(e1 + 1);
                if (parseCellPart(f.mid(e1 + 1, e2 - e1 - 1), b)) {
                    t.kind = FormulaToken::Area;
                    t.row2 = b.row;
                    t.col2 = b.col;
                    t.absRow2 = b.absRow;
                    t.absCol2 = b.absCol;
                    return e2;
                }
            }
            return e1;
        }
        if (e1 < n && f[e1] == u':') {
            const qsizetype e2 = identEnd(e1 + 1);
            const QStringView second = f.mid(e1 + 1, e2 - e1 - 1);
            if (parseColumnPart(first, a) && parseColumnPart(second, b)) {
                t.kind = FormulaToken::Columns;
                t.col1 = a.col;
                t.col2 = b.col;
                t.absCol1 = a.absCol;
                t.absCol2 = b.absCol;
                return e2;
            }
            if (parseRowPart(first, a) && parseRowPart(second, b)) {
                t.kind = FormulaToken::Rows;
                t.row1 = a.row;
                t.row2 = b.row;
                t.absRow1 = a.absRow;
                t.absRow2 = b.absRow;
                return e2;
            }
        }
        return -1;
    };

    while (i < n) {
        FormulaToken t;
        t.pos = i;
        const QChar c = f[i];
        qsizetype end = i + 1;

        if (c.isSpace()) {
            while (end < n && f[end].isSpace())
                ++end;
            t.type = FormulaToken::Space;
        } else if (c == u'"') {
            end = i + 1;
            // A doubled quote stays inside the string; an unclosed string runs to the end of the
            // formula.
            while (end < n) {
                if (f[end] == u'"') {
                    if (end + 1 < n && f[end + 1] == u'"') {
                        end += 2;
                        continue;
                    }
                    ++end;
                    break;
                }
                ++end;
            }
            t.type = FormulaToken::String;
        } else if (c == u'#') {
            t.type = FormulaToken::Other;
            for (const char16_t *lit : errorLiterals) {
                const QStringView l(lit);
                if (f.mid(i).startsWith(l, Qt::CaseInsensitive)) {
                    t.type = FormulaToken::Error;
                    end = i + l.size();
                    break;
                }
            }
        } else if (c == u'\'') {
            // Quoted sheet name, then "!" and a reference.
            qsizetype j = i + 1;
            QString sheet;
            // Collects the sheet name with doubled quotes turned into one; j stops on the closing
            // quote, or at n when there is none.
            while (j < n) {
                if (f[j] == u'\'') {
                    if (j + 1 < n && f[j + 1] == u'\'') {
                        sheet += u'\'';
                        j += 2;
                        continue;
                    }
                    break;
                }
                sheet += f[j++];
            }
            // The '!' must follow the closing quote directly; otherwise the quoted part, or the
            // rest of an unclosed formula, becomes one Other token.
            if (j + 1 < n && f[j + 1] == u'!') {
                const qsizetype e = lexRef(j + 2, t);
                if (e > 0) {
                    t.type = FormulaToken::Ref;
                    t.hasSheet = true;
                    t.sheet = sheet;
                    end = e;
                } else if (j + 2 < n && f.mid(j + 2).startsWith(u"#REF!")) {
                    t.type = FormulaToken::Ref;
                    t.hasSheet = true;
                    t.sheet = sheet;
                    t.refError = true;
                    // j + 2 starts "#REF!", five characters long, so the token ends at j + 7.
                    end = j + 7;
                } else {
                    t.type = FormulaToken::Other;
                    end = j + 1;
                }
            } else {
                t.type = FormulaToken::Other;
                end = qMin(j + 1, n);
            }
        } else if (c.isDigit() || (c == decimal && i + 1 < n && f[i + 1].isDigit())) {
            // A number, or a row range such as 3:5.
            const qsizetype e = lexRef(i, t);
            if (e > 0 && t.kind == FormulaToken::Rows) {
                t.type = FormulaToken::Ref;
                end = e;
            } else {
                // lexRef may have written fields into t, so it is reset and pos restored before
                // the number is read.
                t = FormulaToken();
                t.pos = i;
                qsizetype j = i;
                QString digits;
                while (j < n && f[j].isDigit())
                    digits += f[j++];
                if (j < n && f[j] == decimal) {
                    digits += u'.';
                    ++j;
                    while (j < n && f[j].isDigit())
                        digits += f[j++];
                }
                // An E counts as exponent only when a digit, or a sign and then a digit, follows;
                // otherwise "2E" ends the number at 2 and the E starts a new token.
                if (j + 1 < n && (f[j] == u'E' || f[j] == u'e')
                    && (f[j + 1].isDigit()
                        || ((f[j + 1] == u'+' || f[j + 1] == u'-') && j + 2 < n
                            && f[j + 2].isDigit()))) {
                    digits += u'E';
                    ++j;
                    if (f[j] == u'+' || f[j] == u'-')
                        digits += f[j++];
                    while (j < n && f[j].isDigit())
                        digits += f[j++];
                }
                t.type = FormulaToken::Number;
                t.number = digits.toDouble();
                end = j;
            }
        } else if (c == u'[') {
            // A column of the formula's own table; "[1]Sheet!A1" (another
            // workbook) lexes alike and is refused where it is computed.
            const qsizetype close = bracketEnd(f, i);
            // An unclosed bracket swallows the rest of the formula into one Other token.
            t.type = close < 0 ? FormulaToken::Other : FormulaToken::TableRef;
            end = close < 0 ? n : close + 1;
        } else if (isIdentChar(c)) {
            const qsizetype e = identEnd(i);
            const qsizetype close = e < n && f[e] == u'[' ? bracketEnd(f, e) : -1;
            // Checked in this order: a word right before '(' is a function, before a closed '[' a
            // table reference, before '!' a sheet prefix, then a plain reference, then TRUE/FALSE
            // in either language, else a name.
            if (e < n && f[e] == u'(') {
                t.type = FormulaToken::Function;
                end = e;
            } else if (close > 0) {
                t.type = FormulaToken::TableRef;
                t.table = f.mid(i, e - i).toString();
                end = close + 1;
            } else if (e < n && f[e] == u'!') {
                const qsizetype r = lexRef(e + 1, t);
                if (r > 0) {
                    t.type = FormulaToken::Ref;
                    t.hasSheet = true;
                    t.sheet = f.mid(i, e - i).toString();
                    end = r;
                } else {
                    t.type = FormulaToken::Name;
                    end = e;
                }
            } else {
                const qsizetype r = lexRef(i, t);
                if (r > 0) {
                    t.type = FormulaToken::Ref;
                    end = r;
                } else {
                    const QStringView word = f.mid(i, e - i);
                    const bool isBool = word.compare(u"TRUE", Qt::CaseInsensitive) == 0
                        || word.compare(u"FALSE", Qt::CaseInsensitive) == 0
                        || word.compare(u"ИСТИНА", Qt::CaseInsensitive) == 0
                        || word.compare(u"ЛОЖЬ", Qt::CaseInsensitive) == 0;
                    t.type = isBool ? FormulaToken::Bool : FormulaToken::Name;
                    end = e;
                }
            }
        } else if (c == u'(') {
            t.type = FormulaToken::Open;
        } else if (c == u')') {
            t.type = FormulaToken::Close;
        } else if (c == separator) {
            t.type = FormulaToken::Separator;
        } else if (c == u'%') {
            t.type = FormulaToken::Percent;
        } else if (c == u'<' || c == u'>') {
            t.type = FormulaToken::Operator;
            // "<=", ">=" and "<>" take two characters; every other operator takes one.
            if (i + 1 < n && (f[i + 1] == u'=' || (c == u'<' && f[i + 1] == u'>')))
                end = i + 2;
        } else if (c == u'+' || c == u'-' || c == u'*' || c == u'/' || c == u'^' || c == u'&'
                   || c == u'=') {
            t.type = FormulaToken::Operator;
        } else {
            t.type = FormulaToken::Other;
        }
        t.len = end - i;
        out.append(std::move(t));
        i = end;
    }
    return out;
}

// The scan starts on the '[' at open, so that '[' makes depth 1 and the ']' that brings it back to
// 0 is returned: "[[#This Row],[A]]" from 0 ends on its last character.
qsizetype FormulaLexer::bracketEnd(QStringView f, qsizetype open)
{
    int depth = 0;
    for (qsizetype i = open; i < f.size(); ++i) {
        if (f[i] == u'\'') {
            ++i;
        } else if (f[i] == u'[') {
            ++depth;
        } else if (f[i] == u']' && --depth == 0) {
            return i;
        }
    }
    return -1;
}

QString FormulaLexer::quoteSheet(const QString &sheet)
{
    // Unquoted only when non-empty, not starting with a digit and made of letters, digits, '_' and
    // '.'; otherwise quotes are added with inner quotes doubled, so "Q1 plan" gives "'Q1 plan'"
    // and "It's" gives "'It''s'".
    bool plain = !sheet.isEmpty() && !sheet[0].isDigit();
    for (QChar c : sheet) {
        if (!(c.isLetterOrNumber() || c == u'_' || c == u'.')) {
            plain = false;
            break;
        }
    }
    // A name that reads like a cell ("A1", "R1C1") must be quoted as well.
    if (plain && CellRef::fromName(sheet).isValid())
        plain = false;
    if (plain)
        return sheet;
    QString q = sheet;
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

QString FormulaLexer::refText(const FormulaToken &t)
{
    QString s;
    if (t.hasSheet)
        s = quoteSheet(t.sheet) + u'!';
    // An errored reference keeps its sheet prefix, as in "Sheet2!#REF!", which tokenize reads back
    // as a refError token.
    if (t.refError)
        return s + QStringLiteral("#REF!");
    auto col = [&](int c, bool abs) {
        if (abs)
            s += u'$';
        s += CellRef::columnName(c);
    };
    auto row = [&](int r, bool abs) {
        if (abs)
            s += u'$';
        s += QString::number(r);
    };
    // Whole-column and whole-row ranges write only their own dimension, so "A:C" and "3:5"
    // round-trip; absolute flags come back as '$'.
    switch (t.kind) {
    case FormulaToken::Cell:
        col(t.col1, t.absCol1);
        row(t.row1, t.absRow1);
        break;
    case FormulaToken::Area:
        col(t.col1, t.absCol1);
        row(t.row1, t.absRow1);
        s += u':';
        col(t.col2, t.absCol2);
        row(t.row2, t.absRow2);
        break;
    case FormulaToken::Columns:
        col(t.col1, t.absCol1);
        s += u':';
        col(t.col2, t.absCol2);
        break;
    case FormulaToken::Rows:
        row(t.row1, t.absRow1);
        s += u':';
        row(t.row2, t.absRow2);
        break;
    }
    return s;
}

} // namespace ruvo::office

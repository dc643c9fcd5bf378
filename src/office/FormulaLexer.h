#pragma once

#include <QList>
#include <QString>

namespace ruvo::office {

// Formula text as spreadsheet files store it ("SUM(A1,B2)*1.2") or as the
// Russian user interface shows it ("СУММ(A1;B2)*1,2").
enum class FormulaForm : quint8 { File, Local };

struct FormulaToken
{
    enum Type : quint8 {
        Space,
        Number,
        String,
        Bool,
        Error,
        Ref,
        Function, // name only; the "(" is the next token
        Name,
        Operator,
        Open,
        Close,
        Separator,
        Percent,
        TableRef, // "Table1[Column]", "[@Column]": a table's area, kept whole
        Other
    };
    enum RefKind : quint8 { Cell, Area, Columns, Rows };

    Type type = Other;
    qsizetype pos = 0;
    qsizetype len = 0;

    // Ref
    RefKind kind = Cell;
    bool hasSheet = false;
    QString sheet; // unquoted
    int row1 = 0, col1 = 0, row2 = 0, col2 = 0;
    bool absRow1 = false, absCol1 = false, absRow2 = false, absCol2 = false;
    bool refError = false; // rewritten into #REF!

    // Number
    double number = 0;

    // TableRef: the table's name, empty for the table the formula stands in
    QString table;
};

class FormulaLexer
{
public:
    // Without the leading "=".
    static QList<FormulaToken> tokenize(QStringView formula, FormulaForm form);

    // Ref token written back in file form (sheet quoted when needed).
    static QString refText(const FormulaToken &t);
    static QString quoteSheet(const QString &sheet);

    // End of the bracketed part that starts at `open` ("[" ... "]", nested, with
    // "'" taking the next character literally), or -1 when it is not closed.
    static qsizetype bracketEnd(QStringView formula, qsizetype open);
};

} // namespace ruvo::office

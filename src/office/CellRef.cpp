/*
 * Converts between 1-based column numbers and letter names in bijective base 26. It also parses
 * cell names, with optional "$" marks, into a row and a column bounded by MaxRow and MaxColumn.
 */
#include "office/CellRef.h"

namespace ruvo::office {

QString CellRef::columnName(int column)
{
    QChar buf[4];
    int n = 0;
    while (column > 0 && n < 4) {
        // Subtracting 1 first makes the digits run 1 to 26 instead of 0 to 25. For 28 the
        // remainder is 1 ("B") and the column becomes 1; then the remainder is 0 ("A"). Reversed,
        // that gives "AB".
        const int rem = (column - 1) % 26;
        buf[n++] = QChar(u'A' + rem);
        column = (column - 1) / 26;
    }
    QString s;
    s.reserve(n);
    while (n > 0)
        s.append(buf[--n]);
    return s;
}

int CellRef::columnFromName(QStringView letters)
{
    // More than three letters is refused before the loop, so the value stays at most "ZZZ"
    // (18278), and the MaxColumn check refuses the rest.
    if (letters.isEmpty() || letters.size() > 3)
        return 0;
    int col = 0;
    for (QChar ch : letters) {
        const char16_t c = ch.unicode();
        if (c >= u'a' && c <= u'z')
            col = col * 26 + (c - u'a' + 1);
        else if (c >= u'A' && c <= u'Z')
            col = col * 26 + (c - u'A' + 1);
        else
            return 0;
    }
    return col <= MaxColumn ? col : 0;
}

CellRef CellRef::fromName(QStringView name)
{
    qsizetype i = 0;
    const qsizetype n = name.size();
    if (i < n && name[i] == u'$')
        ++i;
    const qsizetype letterStart = i;
    // Only ASCII letters are taken as the column; the scan stops at the first digit or other
    // character.
    while (i < n && name[i].isLetter() && name[i].unicode() < 128)
        ++i;
    const int col = columnFromName(name.mid(letterStart, i - letterStart));
    if (i < n && name[i] == u'$')
        ++i;
    // A name with no valid column letters, or with nothing after them, is not a cell.
    if (col == 0 || i >= n)
        return {};
    qint64 row = 0;
    for (; i < n; ++i) {
        const char16_t c = name[i].unicode();
        if (c < u'0' || c > u'9')
            return {};
        row = row * 10 + (c - u'0');
        // Checking after each digit stops a long run of digits from overflowing. Row 0 passes here
        // but is refused by isValid below.
        if (row > MaxRow)
            return {};
    }
    CellRef ref {int(row), col};
    return ref.isValid() ? ref : CellRef {};
}

QString CellRef::name() const
{
    return columnName(column) + QString::number(row);
}

} // namespace ruvo::office

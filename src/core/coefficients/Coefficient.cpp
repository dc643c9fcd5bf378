/*
 * Converts one row of the Koef table between its stored text columns and the typed Coefficient
 * struct. columnNames lists the column names in the same order as the Column enum. fromStored
 * reads a list of texts indexed by that enum, and storedTexts writes a list in the same order. The
 * kind columns pass through paired converters (targetOf and text(Target), directionOf and
 * text(Direction), and the others), so a row that is written and then read again keeps its kinds.
 * namesVat matches the VAT word in a title, and serial parses N out of the check box name.
 */
#include "core/coefficients/Coefficient.h"

namespace ruvo {

namespace {

// Each index must match the position of the same name in columnNames; ColumnCount sizes the list
// built in storedTexts.
enum Column {
    Rows,
    Checked,
    Title,
    Value,
    Type,
    Actionn,
    Radio,
    CheckBox,
    SpinBox,
    ComboBox,
    EditComment,
    CornerButton,
    Comment,
    NumOrProc,
    ColumnCount
};

} // namespace

const QStringList &Coefficient::columnNames()
{
    static const QStringList names {
        QStringLiteral("rows"),     QStringLiteral("checked"),     QStringLiteral("title"),
        QStringLiteral("value"),    QStringLiteral("type"),        QStringLiteral("actionn"),
        QStringLiteral("radio"),    QStringLiteral("CheckBox"),    QStringLiteral("SpinBox"),
        QStringLiteral("ComboBox"), QStringLiteral("EditComment"), QStringLiteral("CornerButton"),
        QStringLiteral("comment"),  QStringLiteral("NumOrProc")};
    return names;
}

Coefficient Coefficient::fromStored(const QStringList &texts)
{
    const auto at = [&texts](Column c) {
        // QStringList::value gives an empty string past the end, so a short row reads as position
        // 0, unchecked, Target::Nothing, Direction::Neither, Factor and Included.
        return texts.value(c);
    };
    Coefficient k;
    k.position = at(Rows).toInt();
    // Only the exact text "-1" counts as checked; "1" or "true" read as unchecked.
    k.checked = at(Checked) == checkedText(true);
    k.title = at(Title);
    k.value = at(Value);
    k.target = targetOf(at(Type));
    k.direction = directionOf(at(Actionn));
    k.form = at(NumOrProc) == text(Form::Percent) ? Form::Percent : Form::Factor;
    // text(AddedOnTop) is "0", so the empty radio column that non-VAT rows are written with reads
    // back as Included.
    k.vatMode = at(Radio) == text(VatMode::AddedOnTop) ? VatMode::AddedOnTop : VatMode::Included;
    k.checkBox = at(CheckBox);
    k.spinBox = at(SpinBox);
    k.comboBox = at(ComboBox);
    k.editComment = at(EditComment);
    k.cornerButton = at(CornerButton);
    k.comment = at(Comment);
    return k;
}

QStringList Coefficient::storedTexts() const
{
    // Starts with ColumnCount empty strings, and every index is then assigned once.
    QStringList t(ColumnCount);
    t[Rows] = QString::number(position);
    t[Checked] = checkedText(checked);
    t[Title] = title;
    t[Value] = value;
    t[Type] = text(target);
    t[Actionn] = text(direction);
    // Only the VAT row carries a mode; the other rows keep the column empty.
    t[Radio] = isVatRow() ? text(vatMode) : QString();
    t[CheckBox] = checkBox;
    t[SpinBox] = spinBox;
    t[ComboBox] = comboBox;
    t[EditComment] = editComment;
    t[CornerButton] = cornerButton;
    t[Comment] = comment;
    t[NumOrProc] = text(form);
    return t;
}

bool Coefficient::namesVat(const QString &title)
{
    static const QString word = QStringLiteral("ндс");
    const auto letterAt = [&title](qsizetype i) {
        return i >= 0 && i < title.size() && title.at(i).isLetter();
    };
    // Visits every case-insensitive occurrence and starts the next search at i + 1. For "ндс 20"
    // the first hit is i = 0: index -1 fails the bounds test and index 3 is a blank, so the title
    // names VAT.
    for (qsizetype i = title.indexOf(word, 0, Qt::CaseInsensitive); i >= 0;
         i = title.indexOf(word, i + 1, Qt::CaseInsensitive)) {
        if (!letterAt(i - 1) && !letterAt(i + word.size()))
            return true;
    }
    return false;
}

int Coefficient::serial() const
{
    static const QString word = QStringLiteral("CheckBox");
    // For "CheckBox12" mid(8) is "12", giving 12. A bare "CheckBox", a non-number suffix or
    // "CheckBox-3" all give 0.
    if (!checkBox.startsWith(word))
        return 0;
    bool ok = false;
    const int n = checkBox.mid(word.size()).toInt(&ok);
    return ok && n > 0 ? n : 0;
}

Coefficient::Target Coefficient::targetOf(const QString &text)
{
    // The inverse of text(Target). Nothing is written as an empty string, which reads back as
    // Nothing.
    if (text == u"0")
        return Target::Works;
    if (text == u"1")
        return Target::Total;
    if (text == u"2")
        return Target::Materials;
    return Target::Nothing;
}

QString Coefficient::text(Target target)
{
    switch (target) {
    case Target::Works:
        return QStringLiteral("0");
    case Target::Total:
        return QStringLiteral("1");
    case Target::Materials:
        return QStringLiteral("2");
    case Target::Nothing:
        break;
    }
    return {};
}

Coefficient::Direction Coefficient::directionOf(const QString &text)
{
    if (text == u"inc")
        return Direction::Increase;
    if (text == u"dec")
        return Direction::Discount;
    return Direction::Neither;
}

QString Coefficient::text(Direction direction)
{
    switch (direction) {
    case Direction::Increase:
        return QStringLiteral("inc");
    case Direction::Discount:
        return QStringLiteral("dec");
    case Direction::Neither:
        break;
    }
    return {};
}

QString Coefficient::text(Form form)
{
    return form == Form::Percent ? QStringLiteral("proc") : QStringLiteral("num");
}

QString Coefficient::checkedText(bool checked)
{
    // Must stay the same text that fromStored compares against, or checked rows would read back as
    // unchecked.
    return checked ? QStringLiteral("-1") : QStringLiteral("0");
}

QString Coefficient::text(VatMode mode)
{
    // Only "0" reads back as AddedOnTop, so Included may be written as any other text.
    return mode == VatMode::AddedOnTop ? QStringLiteral("0") : QStringLiteral("1");
}

} // namespace ruvo

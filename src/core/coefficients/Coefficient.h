#pragma once

#include <QString>
#include <QStringList>

namespace ruvo {

// One row of a coefficient set (table "Koef"). The table keeps every column as
// text; the texts that mean a kind become enums here, once, where a row is
// read, and texts again only where a row is written.
struct Coefficient
{
    // What the coefficient acts on: "type" "0", "1", "2". Any other text
    // (a set edited by hand) acts on nothing.
    enum class Target { Works, Total, Materials, Nothing };
    // "actionn" "inc" or "dec"; any other text acts nowhere.
    enum class Direction { Increase, Discount, Neither };
    // "NumOrProc" "proc" is a percentage; anything else a factor.
    enum class Form { Factor, Percent };
    // "radio" of the VAT row: "0" added on top; anything else included.
    enum class VatMode { AddedOnTop, Included };

    int position = 0; // "rows": the place in the panel, 0 first
    bool checked = false; // "checked" "-1"
    QString title;
    QString value; // decimal text, as typed; read by whoever computes with it
    Target target = Target::Works;
    Direction direction = Direction::Increase;
    Form form = Form::Factor;
    VatMode vatMode = VatMode::Included;
    // Control names: the word and the serial number N.
    QString checkBox;
    QString spinBox;
    QString comboBox;
    QString editComment; // "Edit"N, or "RadioButton" for the VAT row
    QString cornerButton;
    QString comment;

    bool operator==(const Coefficient &other) const = default;

    bool isPercent() const { return form == Form::Percent; }
    // Switched on and acting on `t` in direction `d`.
    bool applies(Target t, Direction d) const { return checked && target == t && direction == d; }
    // The row the VAT mode switch acts on.
    bool isVatRow() const { return editComment == vatEditComment(); }
    // The totals know VAT and overheads by their titles.
    bool isVat() const { return namesVat(title); }
    bool isOverheads() const { return title.contains(u"накладные расходы", Qt::CaseInsensitive); }
    int serial() const; // N, from the check box name; 0 when it has none

    static QString vatEditComment() { return QStringLiteral("RadioButton"); }
    // "НДС" as a word of its own, in any case: "НДС, %" and "ндс 20" are VAT,
    // "Голландская кладка" is not.
    static bool namesVat(const QString &title);

    // The stored columns, in table order, and a row's texts in that order.
    static const QStringList &columnNames();
    static Coefficient fromStored(const QStringList &texts);
    QStringList storedTexts() const;

    // The stored texts of the kind columns, both ways.
    static Target targetOf(const QString &text);
    static QString text(Target target);
    static Direction directionOf(const QString &text);
    static QString text(Direction direction);
    static QString text(Form form);
    static QString checkedText(bool checked);
    static QString text(VatMode mode);
};

} // namespace ruvo

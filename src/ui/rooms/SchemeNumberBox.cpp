/*
 * Shows and reads the scheme editor's numbers in the text form the rows use. textFromValue writes
 * through SchemeText::number, valueFromText parses with parseNumber and clamps to the box's range,
 * and validate lets typing pass through unfinished states.
 */
#include "ui/rooms/SchemeNumberBox.h"

#include "core/common/NumberText.h"
#include "core/rooms/SchemeRows.h"

namespace ruvo {

SchemeNumberBox::SchemeNumberBox(const QString &name, double max, QWidget *parent)
    : QDoubleSpinBox(parent)
{
    setObjectName(name);
    setRange(0, max);
    setDecimals(2);
    setSingleStep(0.1);
    // With keyboard tracking off, valueChanged fires only when editing ends, so each typed number
    // reaches the model once and not once per keystroke.
    setKeyboardTracking(false);
    setButtonSymbols(QAbstractSpinBox::NoButtons);
}

QString SchemeNumberBox::textFromValue(double value) const
{
    return SchemeText::number(value);
}

double SchemeNumberBox::valueFromText(const QString &text) const
{
    // A parsed value outside the range comes back at the nearest bound: 30 in a box with max 20
    // gives 20.
    return std::clamp(parseNumber(text), minimum(), maximum());
}

QValidator::State SchemeNumberBox::validate(QString &text, int &) const
{
    if (text.isEmpty())
        return QValidator::Intermediate;
    double v = 0;
    if (!tryParseNumber(text, &v))
        return text == QLatin1String(",") || text == QLatin1String(".") ? QValidator::Intermediate
                                                                        : QValidator::Invalid;
    // A number out of range is Intermediate, not Invalid, so it is not refused while it is still
    // being typed.
    return v >= minimum() && v <= maximum() ? QValidator::Acceptable : QValidator::Intermediate;
}

} // namespace ruvo

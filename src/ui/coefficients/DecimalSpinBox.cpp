/*
 * A QDoubleSpinBox in the Russian locale that turns each typed point into a comma before the base
 * validation.
 */
#include "ui/coefficients/DecimalSpinBox.h"

#include "core/common/NumberText.h"

namespace ruvo {

DecimalSpinBox::DecimalSpinBox(QWidget *parent) : QDoubleSpinBox(parent)
{
    setLocale(russianLocale());
}

QValidator::State DecimalSpinBox::validate(QString &input, int &pos) const
{
    input.replace(QLatin1Char('.'), QLatin1Char(','));
    return QDoubleSpinBox::validate(input, pos);
}

} // namespace ruvo

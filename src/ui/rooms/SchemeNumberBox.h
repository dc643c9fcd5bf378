#pragma once

#include <QDoubleSpinBox>

namespace ruvo {

// A size, correction or result box of the scheme editor: shows its value as
// the rows store it (4, 2,50), takes "." or "," and holds it within bounds.
class SchemeNumberBox : public QDoubleSpinBox
{
    Q_OBJECT
public:
    SchemeNumberBox(const QString &name, double max, QWidget *parent = nullptr);

    QString textFromValue(double value) const override;
    double valueFromText(const QString &text) const override;
    QValidator::State validate(QString &text, int &pos) const override;
};

} // namespace ruvo

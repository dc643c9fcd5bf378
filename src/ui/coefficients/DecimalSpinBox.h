#pragma once

#include <QDoubleSpinBox>

namespace ruvo {

// A number box for coefficient values. Its numbers have the decimal comma,
// and a typed point is taken for one, as the estimate grid takes it; the
// plain box would drop it and read "12.5" as 125.
class DecimalSpinBox : public QDoubleSpinBox
{
public:
    explicit DecimalSpinBox(QWidget *parent = nullptr);

    QValidator::State validate(QString &input, int &pos) const override;
};

} // namespace ruvo

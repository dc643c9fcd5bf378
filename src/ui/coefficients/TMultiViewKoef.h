#pragma once

#include "core/coefficients/KoefDetail.h"

#include <QWidget>

class QTableWidget;

namespace ruvo {

// "Детализация расходов/коэффициентов": the read-only grid StringGridKoef.
class TMultiViewKoef : public QWidget
{
    Q_OBJECT
public:
    explicit TMultiViewKoef(QWidget *parent = nullptr);

    // MultiViewKoefShown: the lines computed when the panel slides in.
    void setLines(const QList<KoefDetailLine> &lines);
    QTableWidget *grid() const { return StringGridKoef; }

private:
    QTableWidget *StringGridKoef = nullptr;
};

} // namespace ruvo

/*
 * One scheme's tab: a wall-count box, the scheme name with a rename button, seven quantity rows
 * and a scrolled strip of `WallFrame`s. Each quantity row has a read-only result, a sign button
 * and a correction. User input leaves only as signals (`wallCountChanged`, `correctionChanged`,
 * `signFlipped`) or through the wall editor callback. `showScheme` and `showResults` push stored
 * values back in, blocking the signals of the boxes they set so the pushed values do not come back
 * as new edits.
 */
#include "ui/rooms/SchemeFrame.h"

#include "ui/rooms/SchemeNumberBox.h"

#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>

namespace ruvo {

namespace {

struct QuantityRow
{
    const char *label;
    // For example, the key "SPola" names the boxes "edSPola", "btnSPola" and "edPopSPola".
    const char *key; // the boxes are "ed" + key, "btn" + key and "edPop" + key
};

// Row q belongs to `SchemeQuantity(q)`, in the same order as the signals emit it.
const QuantityRow kRows[SchemeQuantityCount] = {
    {"S пола", "SPola"}, {"S стен", "SSten"}, {"P потолка", "PmPotolok"}, {"P пола", "PmPola"},
    {"Откосы", "Otkos"}, {"S окон", "SOkon"}, {"S стен ГКЛ", "SGKL"},
};

// `max` is the largest value the box takes: `maxResult` for results and `maxCorrection` for
// corrections.
QDoubleSpinBox *numberBox(QWidget *parent, const QString &name, double max)
{
    auto *b = new SchemeNumberBox(name, max, parent);
    b->setMinimumWidth(70);
    return b;
}

} // namespace

SchemeFrame::SchemeFrame(int position, WallFrame::Editor editor, QWidget *parent)
    : QWidget(parent), m_editor(std::move(editor))
{
    setObjectName(QStringLiteral("ShemaFrame") + QString::number(position));
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(4, 4, 4, 4);
    auto *top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Количество стен"), this));
    m_wallCount = new QSpinBox(this);
    m_wallCount->setObjectName(QStringLiteral("CountSten"));
    m_wallCount->setRange(1, SchemeText::maxWalls);
    // Four walls is only the start value. `showScheme` sets the real count without emitting
    // anything.
    m_wallCount->setValue(4);
    // With keyboard tracking off, typing a count emits `valueChanged` once on commit instead of
    // after each digit.
    m_wallCount->setKeyboardTracking(false);
    top->addWidget(m_wallCount);
    top->addSpacing(16);
    m_name = new QLabel(this);
    m_name->setObjectName(QStringLiteral("labNameShem"));
    QFont bold = m_name->font();
    bold.setBold(true);
    m_name->setFont(bold);
    top->addWidget(m_name);
    m_rename = new QToolButton(this);
    m_rename->setObjectName(QStringLiteral("spdNameShem"));
    m_rename->setText(QStringLiteral("✎"));
    m_rename->setToolTip(QStringLiteral("Имя схемы"));
    top->addWidget(m_rename);
    top->addStretch();
    v->addLayout(top);

    auto *body = new QHBoxLayout;
    auto *side = new QWidget(this);
    side->setObjectName(QStringLiteral("PanelResults"));
    auto *g = new QGridLayout(side);
    g->setContentsMargins(0, 0, 0, 0);
    g->addWidget(new QLabel(QStringLiteral("Кол-во"), side), 0, 1, Qt::AlignCenter);
    // The corrections header spans both the sign column and the amount column.
    g->addWidget(new QLabel(QStringLiteral("Поправки"), side), 0, 2, 1, 2, Qt::AlignCenter);
    for (int q = 0; q < SchemeQuantityCount; ++q) {
        const QString key = QString::fromLatin1(kRows[q].key);
        auto *label = new QLabel(QString::fromUtf8(kRows[q].label), side);
        QDoubleSpinBox *result = numberBox(side, QStringLiteral("ed") + key, SchemeText::maxResult);
        result->setReadOnly(true);
        auto *sign = new QToolButton(side);
        sign->setObjectName(QStringLiteral("btn") + key);
        sign->setText(QStringLiteral("+"));
        sign->setToolTip(QStringLiteral("Плюс/Минус"));
        sign->setFixedWidth(24);
        QDoubleSpinBox *correction
            = numberBox(side, QStringLiteral("edPop") + key, SchemeText::maxCorrection);
        g->addWidget(label, q + 1, 0);
        g->addWidget(result, q + 1, 1);
        g->addWidget(sign, q + 1, 2);
        g->addWidget(correction, q + 1, 3);
        m_results << result;
        m_signs << sign;
        m_corrections << correction;
        const auto quantity = SchemeQuantity(q);
        connect(sign, &QToolButton::clicked, this,
                [this, quantity] { emit signFlipped(quantity); });
        // Every change to a correction is emitted at once, together with its quantity.
        connect(correction, &QDoubleSpinBox::valueChanged, this,
                [this, quantity](double x) { emit correctionChanged(quantity, x); });
        if (quantity == SchemeQuantity::PlasterboardArea) {
            const QString hint
                = QStringLiteral("Площадь стен из ГКЛ пока не рассчитывается: всегда 0");
            label->setToolTip(hint);
            result->setToolTip(hint);
        }
    }
    // The stretch row below the last quantity keeps the rows packed at the top.
    g->setRowStretch(SchemeQuantityCount + 1, 1);
    body->addWidget(side, 0, Qt::AlignTop);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("ScrollBoxWalls"));
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    auto *strip = new QWidget(m_scroll);
    m_wallRow = new QHBoxLayout(strip);
    m_wallRow->setContentsMargins(0, 0, 0, 0);
    m_wallRow->setSpacing(4);
    // The stretch stays last in the strip, and walls are inserted before it.
    m_wallRow->addStretch();
    m_scroll->setWidget(strip);
    body->addWidget(m_scroll, 1);
    v->addLayout(body, 1);

    connect(m_wallCount, &QSpinBox::valueChanged, this, &SchemeFrame::wallCountChanged);
}

void SchemeFrame::showScheme(const RoomScheme &scheme)
{
    m_name->setText(scheme.name);
    {
        const QSignalBlocker block(m_wallCount);
        // The signals are blocked, so setting the stored count does not emit `wallCountChanged`
        // back to the model.
        m_wallCount->setValue(int(scheme.walls.size()));
    }
    // Surplus walls are deleted from the end, and the remaining walls keep their numbers.
    while (m_walls.size() > scheme.walls.size())
        delete m_walls.takeLast();
    while (m_walls.size() < scheme.walls.size()) {
        auto *w = new WallFrame(int(m_walls.size()) + 1, m_editor, m_scroll->widget());
        // For example, with 4 walls shown and 6 stored, walls 5 and 6 go in at positions 4 and 5,
        // ahead of the stretch.
        m_wallRow->insertWidget(int(m_walls.size()), w);
        m_walls << w;
    }
    for (int k = 0; k < m_walls.size(); ++k)
        m_walls.at(k)->showWall(scheme.walls.at(k), scheme.walls.first().height);
    for (int q = 0; q < SchemeQuantityCount; ++q) {
        const SchemeCorrection &c = scheme.corrections[size_t(q)];
        // The block stops `setValue` from emitting `correctionChanged` for a value that is already
        // stored.
        const QSignalBlocker block(m_corrections.at(q));
        m_corrections.at(q)->setValue(c.amount);
        m_signs.at(q)->setText(c.minus ? QStringLiteral("-") : QStringLiteral("+"));
    }
}

void SchemeFrame::showResults(const SchemeResults &results)
{
    // The result boxes are read-only and not connected, so they are set without blocking.
    for (int q = 0; q < SchemeQuantityCount; ++q)
        m_results.at(q)->setValue(results.values[size_t(q)]);
}

} // namespace ruvo

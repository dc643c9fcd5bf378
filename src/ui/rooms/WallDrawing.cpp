#include "ui/rooms/WallDrawing.h"

#include "ui/rooms/SchemeNumberBox.h"

#include <QPainter>
#include <algorithm>

namespace ruvo {

namespace {

constexpr double kMargin = 8;
// What a size of 0 is drawn as, so that a new wall still shows its parts.
constexpr double kWallLength = 3, kWallHeight = 2.7;
constexpr double kDoorWidth = 0.8, kDoorHeight = 2;
constexpr double kWindowWidth = 1.2, kWindowHeight = 1.4;
constexpr double kSillLevel = 0.9;

double orDefault(double v, double fallback)
{
    return v > 0 ? v : fallback;
}

QDoubleSpinBox *sizeBox(QWidget *parent, const char *name, const QString &hint)
{
    auto *b = new SchemeNumberBox(QString::fromLatin1(name), SchemeText::maxSize, parent);
    b->setAlignment(Qt::AlignCenter);
    b->setToolTip(hint);
    b->setFixedSize(48, 20);
    return b;
}

} // namespace

WallDrawing::WallDrawing(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImageWall"));
    setMinimumHeight(230);
    m_doorWidth = sizeBox(this, "DW", QStringLiteral("Ширина двери"));
    m_doorHeight = sizeBox(this, "DH", QStringLiteral("Высота двери"));
    m_windowWidth = sizeBox(this, "WW", QStringLiteral("Ширина окна"));
    m_windowHeight = sizeBox(this, "WH", QStringLiteral("Высота окна"));
}

void WallDrawing::showWall(const SchemeWall &wall)
{
    m_wall = wall;
    const SchemeOpening &d = wall.doors.first();
    const SchemeOpening &w = wall.windows.first();
    const std::pair<QDoubleSpinBox *, double> boxes[]
        = {{m_doorWidth, d.width}, {m_doorHeight, d.height}, {m_windowWidth, w.width}, {m_windowHeight, w.height}};
    for (const auto &[box, v] : boxes) {
        const QSignalBlocker block(box);
        box->setValue(v);
    }
    for (QDoubleSpinBox *b : {m_doorWidth, m_doorHeight})
        b->setVisible(wall.hasDoor());
    for (QDoubleSpinBox *b : {m_windowWidth, m_windowHeight})
        b->setVisible(wall.hasWindow());
    placeBoxes();
    update();
}

QSizeF WallDrawing::wallSize() const
{
    const SchemeOpening &d = m_wall.doors.first();
    const SchemeOpening &w = m_wall.windows.first();
    double length = orDefault(m_wall.length, kWallLength);
    double height = orDefault(m_wall.height, kWallHeight);
    // Openings larger than their wall still fit in the picture.
    length = std::max(length, orDefault(d.width, kDoorWidth) + orDefault(w.width, kWindowWidth) + 0.6);
    height = std::max({height, orDefault(d.height, kDoorHeight) + 0.1,
                       orDefault(w.height, kWindowHeight) + kSillLevel + 0.1});
    return {length, height};
}

double WallDrawing::scale() const
{
    const QSizeF s = wallSize();
    return std::max(1.0, std::min((width() - 2 * kMargin) / s.width(), (height() - 2 * kMargin) / s.height()));
}

QRectF WallDrawing::wallRect() const
{
    const QSizeF s = wallSize() * scale();
    return {(width() - s.width()) / 2, (height() - s.height()) / 2, s.width(), s.height()};
}

QRectF WallDrawing::doorRect() const
{
    if (!m_wall.hasDoor())
        return {};
    const SchemeOpening &d = m_wall.doors.first();
    const QRectF wall = wallRect();
    const double k = scale();
    const double w = orDefault(d.width, kDoorWidth) * k, h = orDefault(d.height, kDoorHeight) * k;
    return {wall.left() + 0.3 * k, wall.bottom() - h, w, h};
}

QRectF WallDrawing::windowRect() const
{
    if (!m_wall.hasWindow())
        return {};
    const SchemeOpening &o = m_wall.windows.first();
    const QRectF wall = wallRect();
    const double k = scale();
    const double w = orDefault(o.width, kWindowWidth) * k, h = orDefault(o.height, kWindowHeight) * k;
    const QRectF door = doorRect();
    if (m_wall.hasBalconyBlock() && !door.isEmpty()) // beside the door, tops level
        return {door.right(), door.top(), w, h};
    const double left = door.isEmpty() ? wall.center().x() - w / 2
                                       : std::max(door.right() + 0.3 * k,
                                                  (door.right() + wall.right()) / 2 - w / 2);
    return {left, wall.bottom() - kSillLevel * k - h, w, h};
}

QRectF WallDrawing::sillRect() const
{
    const QRectF window = windowRect();
    if (window.isEmpty() || !m_wall.hasSill())
        return {};
    const double k = scale();
    return {window.left() - 0.08 * k, window.bottom(), window.width() + 0.16 * k, std::max(3.0, 0.05 * k)};
}

void WallDrawing::placeBoxes()
{
    const auto place = [](QDoubleSpinBox *top, QDoubleSpinBox *bottom, const QRectF &r) {
        if (r.isEmpty())
            return;
        const QPointF c = r.center();
        top->move(int(c.x() - top->width() / 2.0), int(c.y() - top->height() - 1));
        bottom->move(int(c.x() - bottom->width() / 2.0), int(c.y() + 1));
    };
    place(m_doorWidth, m_doorHeight, doorRect());
    place(m_windowWidth, m_windowHeight, windowRect());
}

void WallDrawing::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    placeBoxes();
}

void WallDrawing::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0x55, 0x55, 0x55), 1));
    p.setBrush(QColor(0xEE, 0xEB, 0xE3));
    p.drawRect(wallRect());
    if (const QRectF door = doorRect(); !door.isEmpty()) {
        p.setBrush(m_wall.hasBalconyBlock() ? QColor(0xFF, 0xFA, 0xF0) : QColor(0x8B, 0x45, 0x13));
        p.drawRect(door);
    }
    if (const QRectF window = windowRect(); !window.isEmpty()) {
        p.setBrush(QColor(0xB0, 0xD8, 0xF0));
        p.drawRect(window);
        p.drawLine(QPointF(window.center().x(), window.top()), QPointF(window.center().x(), window.bottom()));
    }
    if (const QRectF sill = sillRect(); !sill.isEmpty()) {
        p.setBrush(QColor(0xF5, 0xF5, 0xF5));
        p.drawRect(sill);
    }
}

} // namespace ruvo

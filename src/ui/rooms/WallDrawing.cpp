/*
 * Draws one wall to scale. showWall stores the wall and wall 1's height, and fills the four size
 * boxes without emitting. metres lays out the wall, its first door and its first window in metres,
 * using default sizes for zeros. scale and toWidget then fit that layout, centred, into the widget
 * inside a margin. The rect getters, placeBoxes and paintEvent all work this out again from metres
 * on each call, so the only state kept is the stored wall and height. The size boxes sit on the
 * door and window centres and move again on each resize.
 */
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

// Any size of 0 or below falls back: orDefault(0, 3) gives 3, while orDefault(2.5, 3) keeps 2.5.
double orDefault(double v, double fallback)
{
    return v > 0 ? v : fallback;
}

// The boxes are children of the drawing and not of a layout, so placeBoxes positions them by hand.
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

void WallDrawing::showWall(const SchemeWall &wall, double wallOneHeight)
{
    m_wall = wall;
    m_wallOneHeight = wallOneHeight;
    // first() is read even when the wall has no door or window, so each list must hold at least
    // one entry.
    const SchemeOpening &d = wall.doors.first();
    const SchemeOpening &w = wall.windows.first();
    const std::pair<QDoubleSpinBox *, double> boxes[] = {{m_doorWidth, d.width},
                                                         {m_doorHeight, d.height},
                                                         {m_windowWidth, w.width},
                                                         {m_windowHeight, w.height}};
    for (const auto &[box, v] : boxes) {
        // Blocked so that showing a wall does not emit valueChanged and send the shown values back
        // as an edit.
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

WallDrawing::Metres WallDrawing::metres() const
{
    // x from the wall's left edge, y up from the floor.
    Metres m;
    const double length = orDefault(m_wall.length, kWallLength);
    // A height of 0 takes wall 1's height, and only if that is also 0 does it take 2.7.
    const double height = orDefault(m_wall.height, orDefault(m_wallOneHeight, kWallHeight));
    m.wall = {0, 0, length, height};
    if (m_wall.hasDoor()) {
        const SchemeOpening &d = m_wall.doors.first();
        const double w = orDefault(d.width, kDoorWidth), h = orDefault(d.height, kDoorHeight);
        // Drawn as wide as it is: a door wider than its wall sticks out.
        m.door = {std::min(0.3, std::max(0.0, (length - w) / 2)), 0, w, h};
    }
    // Without a door, the window is centred. Beside a plain door, it is centred in the space right
    // of the door but kept 0.3 m clear of it. For length 3, a door spanning 0.3 to 1.1 and a
    // window width of 1.2, x is max(1.4, 2.05 − 0.6) = 1.45.
    if (m_wall.hasWindow()) {
        const SchemeOpening &o = m_wall.windows.first();
        const double w = orDefault(o.width, kWindowWidth), h = orDefault(o.height, kWindowHeight);
        // A balcony block puts the window against the door's right edge with their tops level.
        // Here y grows upward, so door.bottom() is the door's top: a door height of 2 and a window
        // height of 1.4 give a window y of 0.6.
        if (m_wall.hasBalconyBlock() && !m.door.isNull()) // beside the door, tops level
            m.window = {m.door.right(), m.door.bottom() - h, w, h};
        else if (m.door.isNull())
            m.window = {(length - w) / 2, kSillLevel, w, h};
        else
            m.window = {std::max(m.door.right() + 0.3, (m.door.right() + length) / 2 - w / 2),
                        kSillLevel, w, h};
    }
    // The extent also covers a door or window that sticks out past the wall, so scaling keeps it
    // in view.
    m.extent = m.wall.united(m.door.isNull() ? m.wall : m.door)
                   .united(m.window.isNull() ? m.wall : m.window);
    return m;
}

double WallDrawing::scale() const
{
    const QRectF e = metres().extent;
    // The tighter of the two fits wins. A 330×230 widget and a 3×2.7 extent give min(104.7, 79.3)
    // = 79.3 pixels per metre. The scale never drops below 1, so a tiny widget gets no zero or
    // negative scale.
    return std::max(
        1.0, std::min((width() - 2 * kMargin) / e.width(), (height() - 2 * kMargin) / e.height()));
}

QRectF WallDrawing::toWidget(const QRectF &r) const
{
    if (r.isNull())
        return {};
    const QRectF e = metres().extent;
    const double k = scale();
    // The extent is centred both ways. floor is the pixel row of the extent's lowest metre y, and
    // y is flipped because metres go up while pixels go down.
    const double left = (width() - e.width() * k) / 2 - e.left() * k;
    const double floor = (height() + e.height() * k) / 2 + e.top() * k;
    return {left + r.left() * k, floor - r.bottom() * k, r.width() * k, r.height() * k};
}

QRectF WallDrawing::wallRect() const
{
    return toWidget(metres().wall);
}

QRectF WallDrawing::doorRect() const
{
    return toWidget(metres().door);
}

QRectF WallDrawing::windowRect() const
{
    return toWidget(metres().window);
}

QRectF WallDrawing::sillRect() const
{
    const QRectF window = windowRect();
    // There is no sill without a drawn window and the sill flag. The sill overhangs by 0.08 m on
    // each side and is at least 3 px thick below the window.
    if (window.isEmpty() || !m_wall.hasSill())
        return {};
    const double k = scale();
    return {window.left() - 0.08 * k, window.bottom(), window.width() + 0.16 * k,
            std::max(3.0, 0.05 * k)};
}

void WallDrawing::placeBoxes()
{
    // The width box goes just above the part's centre and the height box just below it. A hidden
    // part leaves its boxes where they are, since showWall has hidden them.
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
    // The scale depends on the widget size, so the boxes must follow each resize.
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
        // A balcony block's door is drawn light, like glazing, and a plain door is drawn brown.
        p.setBrush(m_wall.hasBalconyBlock() ? QColor(0xFF, 0xFA, 0xF0) : QColor(0x8B, 0x45, 0x13));
        p.drawRect(door);
    }
    if (const QRectF window = windowRect(); !window.isEmpty()) {
        p.setBrush(QColor(0xB0, 0xD8, 0xF0));
        p.drawRect(window);
        p.drawLine(QPointF(window.center().x(), window.top()),
                   QPointF(window.center().x(), window.bottom()));
    }
    if (const QRectF sill = sillRect(); !sill.isEmpty()) {
        p.setBrush(QColor(0xF5, 0xF5, 0xF5));
        p.drawRect(sill);
    }
}

} // namespace ruvo

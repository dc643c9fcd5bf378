#pragma once

#include "core/rooms/RoomSchemes.h"

#include <QWidget>

class QDoubleSpinBox;

namespace ruvo {

// The picture of one wall, to scale: the door, the window with its sill and
// the balcony block, with the size boxes of door 1 and window 1 on them.
class WallDrawing : public QWidget
{
    Q_OBJECT
public:
    explicit WallDrawing(QWidget *parent = nullptr);

    // Drawn to scale; a wall of height 0 has wall 1's height.
    void showWall(const SchemeWall &wall, double wallOneHeight = 0);

    QDoubleSpinBox *doorWidth() const { return m_doorWidth; }
    QDoubleSpinBox *doorHeight() const { return m_doorHeight; }
    QDoubleSpinBox *windowWidth() const { return m_windowWidth; }
    QDoubleSpinBox *windowHeight() const { return m_windowHeight; }

    // Where the parts are drawn, in widget coordinates; empty when hidden.
    QRectF wallRect() const;
    QRectF doorRect() const;
    QRectF windowRect() const;
    QRectF sillRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // The parts in metres, x from the wall's left edge and y up from the
    // floor; a hidden part is a null rectangle. The extent holds them all.
    struct Metres
    {
        QRectF wall, door, window, extent;
    };
    Metres metres() const;
    void placeBoxes();
    // Metres to pixels.
    double scale() const;
    QRectF toWidget(const QRectF &metres) const;

    SchemeWall m_wall;
    double m_wallOneHeight = 0;
    QDoubleSpinBox *m_doorWidth = nullptr;
    QDoubleSpinBox *m_doorHeight = nullptr;
    QDoubleSpinBox *m_windowWidth = nullptr;
    QDoubleSpinBox *m_windowHeight = nullptr;
};

} // namespace ruvo

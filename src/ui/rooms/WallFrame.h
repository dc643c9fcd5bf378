#pragma once

#include "core/rooms/RoomSchemes.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QGroupBox;
class QDoubleSpinBox;
class QGridLayout;
class QLabel;
class QSpinBox;

namespace ruvo {

class WallDrawing;

// One wall of a scheme ("FrameL" + k): its drawing, its sizes and check
// boxes, and the lists of its doors and windows. It shows a wall of the
// model and hands every change to `edit`, which runs it on the model and
// shows the wall again.
class WallFrame : public QWidget
{
    Q_OBJECT
public:
    using Edit = std::function<Outcome(RoomSchemes &, int scheme, int wall)>;
    // Runs a change of wall `wall` of the scheme on show.
    using Editor = std::function<void(int wall, const Edit &change)>;

    WallFrame(int wall, Editor editor, QWidget *parent = nullptr);

    int wall() const { return m_wall; }
    // `wallOneHeight` is the height a wall of height 0 has.
    void showWall(const SchemeWall &wall, double wallOneHeight);
    WallDrawing *drawing() const { return m_drawing; }
    // Why the openings do not fit the wall; hidden while they do.
    QLabel *warning() const { return m_warning; }

private:
    struct Line
    {
        QLabel *label = nullptr;
        QDoubleSpinBox *width = nullptr;
        QDoubleSpinBox *height = nullptr;
        QCheckBox *slopes = nullptr;
        QCheckBox *sill = nullptr; // windows only
    };

    void run(const Edit &change);
    QDoubleSpinBox *sizeBox(const QString &name);
    void setLines(OpeningKind kind, const QList<SchemeOpening> &openings);
    Line makeLine(OpeningKind kind, int line);

    int m_wall;
    Editor m_editor;
    WallDrawing *m_drawing = nullptr;
    QGroupBox *m_group = nullptr;
    QLabel *m_warning = nullptr;
    QDoubleSpinBox *m_length = nullptr;
    QDoubleSpinBox *m_height = nullptr;
    QCheckBox *m_door = nullptr;
    QCheckBox *m_window = nullptr;
    QCheckBox *m_sill = nullptr;
    QCheckBox *m_balcony = nullptr;
    QCheckBox *m_balconySlopes = nullptr;
    QSpinBox *m_doorCount = nullptr;
    QSpinBox *m_windowCount = nullptr;
    QGridLayout *m_doorGrid = nullptr;
    QGridLayout *m_windowGrid = nullptr;
    QList<Line> m_doors;
    QList<Line> m_windows;
};

} // namespace ruvo

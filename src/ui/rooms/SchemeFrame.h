#pragma once

#include "ui/rooms/WallFrame.h"

#include <QWidget>

class QDoubleSpinBox;
class QHBoxLayout;
class QLabel;
class QScrollArea;
class QSpinBox;
class QToolButton;

namespace ruvo {

// The page of one scheme on the editor's tab ("ShemaFrame" + position): the
// wall count, the name, the seven results with their corrections, and the
// walls side by side.
class SchemeFrame : public QWidget
{
    Q_OBJECT
public:
    SchemeFrame(int position, WallFrame::Editor editor, QWidget *parent = nullptr);

    // Shows the scheme; walls are added or removed to match.
    void showScheme(const RoomScheme &scheme);
    void showResults(const SchemeResults &results);

    QList<WallFrame *> walls() const { return m_walls; }
    QDoubleSpinBox *resultBox(SchemeQuantity q) const { return m_results.at(int(q)); }
    QDoubleSpinBox *correctionBox(SchemeQuantity q) const { return m_corrections.at(int(q)); }
    QToolButton *signButton(SchemeQuantity q) const { return m_signs.at(int(q)); }
    QSpinBox *wallCount() const { return m_wallCount; }
    QToolButton *renameButton() const { return m_rename; }

signals:
    void wallCountChanged(int walls);
    void correctionChanged(SchemeQuantity q, double amount);
    void signFlipped(SchemeQuantity q);

private:
    WallFrame::Editor m_editor;
    QSpinBox *m_wallCount = nullptr;
    QLabel *m_name = nullptr;
    QToolButton *m_rename = nullptr;
    QList<QDoubleSpinBox *> m_results;
    QList<QDoubleSpinBox *> m_corrections;
    QList<QToolButton *> m_signs;
    QScrollArea *m_scroll = nullptr;
    QHBoxLayout *m_wallRow = nullptr;
    QList<WallFrame *> m_walls;
};

} // namespace ruvo

#pragma once

#include "core/rooms/SchemeCalculation.h"

#include <QGroupBox>

class QComboBox;
class QLineEdit;
class QToolButton;

namespace ruvo {

class EstimateTab;
class RoomSchemeEditor;

// "Площади" at the right of the estimate tab: the seven figures of the
// chosen scheme, or their sums over all schemes, each with a button that
// puts it into the current estimate row, and a heading named after the
// scheme. It computes nothing: the figures come from the scheme editor.
class RoomPanel : public QGroupBox
{
    Q_OBJECT
public:
    // Without an editor (no databases) the list stays empty.
    RoomPanel(RoomSchemeEditor *editor, EstimateTab &estimate, QWidget *parent = nullptr);

    QComboBox *schemeList() const { return m_list; }
    QLineEdit *valueBox(SchemeQuantity q) const { return m_values.at(int(q)); }
    QToolButton *valueButton(SchemeQuantity q) const { return m_buttons.at(int(q)); }
    QToolButton *headingButton() const { return m_heading; }
    QToolButton *closeButton() const { return m_close; }

    // "ComboBoxGiperClosePopup": the chosen item's figures, its tab current.
    void selectScheme();
    // Puts the figure of `q` into the current estimate row.
    void putValue(SchemeQuantity q);
    // "Создать раздел с именем схемы".
    void addHeading();

private:
    void rebuildList();
    void showValues(const SchemeResults &results);

    RoomSchemeEditor *m_editor;
    EstimateTab &m_estimate;
    QComboBox *m_list = nullptr;
    QList<QLineEdit *> m_values;
    QList<QToolButton *> m_buttons;
    SchemeResults m_shown;
    QToolButton *m_heading = nullptr;
    QToolButton *m_close = nullptr;
};

} // namespace ruvo

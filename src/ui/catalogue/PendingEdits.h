#pragma once

#include <QString>

#include <functional>

class QAbstractItemView;
class QWidget;

namespace ruvo {

// Moves the focus off a cell editor open in `grid`, which hands its text to
// the model before the edits are looked at.
void commitOpenEditor(QAbstractItemView *grid);

// Edits waiting in a grid's edit mode when the program is about to close:
// asks `question`; "Да" runs `leaveEditMode`, which writes them and returns
// false when the edit mode stays (the write failed), "Нет" clears `changed`
// and leaves the edit mode without writing. True when the close may go on.
bool settleEditMode(QWidget *parent, const QString &question, bool &changed,
                    const std::function<bool()> &leaveEditMode);

} // namespace ruvo

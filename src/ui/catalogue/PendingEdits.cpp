/*
 * Helpers for a grid's edit mode: one moves the focus off an open cell editor, the other settles
 * unwritten edits before the program closes.
 */
#include "ui/catalogue/PendingEdits.h"

#include "ui/common/Prompts.h"

#include <QAbstractItemView>
#include <QApplication>

namespace ruvo {

void commitOpenEditor(QAbstractItemView *grid)
{
    if (QWidget *editor = QApplication::focusWidget(); editor && grid->isAncestorOf(editor))
        grid->setFocus();
}

bool settleEditMode(QWidget *parent, const QString &question, bool &changed,
                    const std::function<bool()> &leaveEditMode)
{
    // Clearing `changed` before the call is what lets the same leaveEditMode leave without
    // writing.
    return settlePendingEdits(parent, question, leaveEditMode, [&] {
        changed = false;
        leaveEditMode();
    });
}

} // namespace ruvo

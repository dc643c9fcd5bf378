#pragma once

#include <QString>

class QPushButton;
class QTableWidget;
class QWidget;

namespace ruvo::cashwidgets {

QPushButton *button(QWidget *parent, const char *name, const QString &text);
QTableWidget *grid(QWidget *parent, const char *name, const QStringList &heads);
// Enter moves on to the next shown column, up to `last`; an editable cell
// there opens for typing.
void enterMovesOn(QTableWidget *g, int last);
QString cellText(const QTableWidget *g, int row, int column);
void setCell(QTableWidget *g, int row, int column, const QString &text, bool editable = true);

} // namespace ruvo::cashwidgets

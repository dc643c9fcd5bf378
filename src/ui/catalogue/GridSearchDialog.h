#pragma once

#include <QDialog>
#include <functional>

class QLineEdit;
class QPushButton;
class QTableView;

namespace ruvo {

// The grid a search window walks: the searched text of each row and how to
// select one.
struct GridSearchTarget
{
    QTableView *grid = nullptr; // placement and focus
    std::function<int()> rowCount;
    std::function<QString(int row)> text;
    std::function<int()> currentRow;
    std::function<void(int row)> selectRow;
    // Asked at the end of the rows ("Просмотр ... закончен. Продолжать поиск?").
    QString endQuestion;

    // The rows of the model `grid` shows: the grid's current row (the first
    // when there is none), a found row made current in its first column.
    static GridSearchTarget modelRows(QTableView *grid, std::function<QString(int row)> text,
                                      const QString &endQuestion);
};

// "Поиск": finds rows by a word of their text (letter case ignored), from
// the current row downwards. One window class for the rate catalogue and the
// materials lists; a tool window that does not block the main window.
class GridSearchDialog : public QDialog
{
    Q_OBJECT
public:
    GridSearchDialog(GridSearchTarget target, const QString &objectName, QWidget *parent);

    // Shows the window; `startRow` is where "Отмена" goes back to.
    void showFrom(int startRow);

    // "Найти": from the top.
    void findFirst();
    // "Найти далее": on from the last match, or from a row picked since.
    void findNext();
    // "OK" keeps the row found; "Отмена" goes back to the starting row.
    void finish();
    void cancel();

    QLineEdit *field() const { return m_edit; }
    QPushButton *findNextButton() const { return m_findNextButton; }

private:
    void search();
    // At the end of the rows: closes unless the user goes on.
    void askToContinue();

    GridSearchTarget m_target;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_findButton = nullptr;
    QPushButton *m_findNextButton = nullptr;
    int m_storedRow = 0;
    int m_searchFrom = 0;
    int m_lastFound = -1;
};

} // namespace ruvo

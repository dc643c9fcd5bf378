#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace ruvo {

class CataloguePanel;

// "Поиск": finds catalogue rows by a word of their name, from the current
// row downwards. A tool window that does not block the main window.
class RateSearchDialog : public QDialog
{
    Q_OBJECT
public:
    explicit RateSearchDialog(CataloguePanel *panel);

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
    // At the end of the catalogue: closes unless the user goes on.
    void askToContinue();

    CataloguePanel *m_panel;
    QLineEdit *m_edit = nullptr;
    QPushButton *m_findButton = nullptr;
    QPushButton *m_findNextButton = nullptr;
    int m_storedRow = 0;
    int m_searchFrom = 0;
    int m_lastFound = -1;
};

} // namespace ruvo

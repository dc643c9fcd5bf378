#pragma once

#include <QDialog>
#include <functional>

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
    void open(int startRow);

    void Button2Click(); // "Найти"
    void Button3Click(); // "Найти далее"
    void spdOKClick();
    void spdCancelClick();

    QLineEdit *field() const { return m_edit; }
    QPushButton *findNextButton() const { return Button3; }
    // "Просмотр сборника закончен. Продолжать поиск?"; tests replace it.
    std::function<bool(const QString &)> askContinue;

private:
    void search();

    CataloguePanel *m_panel;
    QLineEdit *m_edit = nullptr;
    QPushButton *Button2 = nullptr;
    QPushButton *Button3 = nullptr;
    int m_storedRow = 0;
    int m_searchFrom = 0;
    int m_lastFound = -1;
};

} // namespace ruvo

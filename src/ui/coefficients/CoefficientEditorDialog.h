#pragma once

#include <QDialog>

class QScrollArea;

namespace ruvo {

class DocumentCoefficients;
class AddCoefficientDialog;
class CoefficientPanel;

// "Редактор коэффициентов": the coefficient panel in a scroll box and the
// commands that change the whole set.
class CoefficientEditorDialog : public QDialog
{
    Q_OBJECT
public:
    explicit CoefficientEditorDialog(DocumentCoefficients &binding, QWidget *parent = nullptr);

    void addUserCoefficient(); // "Добавить коэффициент"
    void restoreDefaultSet(); // "Восстановить набор готовых коэффициентов"
    void deleteAllCoefficients(); // "Удалить все коэффициенты"

    CoefficientPanel *panel() const { return m_panel; }
    AddCoefficientDialog *addDialog() const { return m_addDialog; }

signals:
    // The set changed; `recalc` when the totals depend on the change.
    void changed(bool recalc);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void changeWholeSet(const QString &question, bool restore);

    DocumentCoefficients &m_binding;
    CoefficientPanel *m_panel = nullptr;
    AddCoefficientDialog *m_addDialog = nullptr;
};

} // namespace ruvo

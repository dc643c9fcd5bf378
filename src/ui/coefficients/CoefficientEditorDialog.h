#pragma once

#include <QDialog>
#include <functional>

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

    void btnAddUserKoefClick();
    void btnAddRuvoKoefClick(); // "Восстановить набор готовых коэффициентов"
    void btnDelKoefClick(); // "Удалить все коэффициенты"

    CoefficientPanel *frame() const { return m_frame; }
    AddCoefficientDialog *addNew() const { return m_addNew; }

    // The Yes/No question; tests replace it.
    std::function<bool(const QString &)> confirm;
    std::function<void(const QString &)> showError;

signals:
    // The set changed; `recalc` when the totals depend on the change.
    void changed(bool recalc);

protected:
    void showEvent(QShowEvent *event) override;

private:
    void wholeSet(const QString &question, bool restore);

    DocumentCoefficients &m_binding;
    CoefficientPanel *m_frame = nullptr;
    AddCoefficientDialog *m_addNew = nullptr;
};

} // namespace ruvo

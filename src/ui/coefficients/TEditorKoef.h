#pragma once

#include <QDialog>
#include <functional>

class QScrollArea;

namespace ruvo {

class KoefBinding;
class TKoefAddNew;
class TKoefFrame;

// "Редактор коэффициентов": the coefficient panel in a scroll box and the
// commands that change the whole set.
class TEditorKoef : public QDialog
{
    Q_OBJECT
public:
    explicit TEditorKoef(KoefBinding &binding, QWidget *parent = nullptr);

    void btnAddUserKoefClick();
    void btnAddRuvoKoefClick(); // "Восстановить набор готовых коэффициентов"
    void btnDelKoefClick(); // "Удалить все коэффициенты"

    TKoefFrame *frame() const { return m_frame; }
    TKoefAddNew *addNew() const { return m_addNew; }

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

    KoefBinding &m_binding;
    TKoefFrame *m_frame = nullptr;
    TKoefAddNew *m_addNew = nullptr;
};

} // namespace ruvo

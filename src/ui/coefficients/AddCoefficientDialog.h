#pragma once

#include "core/coefficients/CoefficientSet.h"

#include <QDialog>

class QComboBox;
class QDoubleSpinBox;
class QLineEdit;
class QListWidget;
class QPushButton;
class QRadioButton;
class QTabWidget;

namespace ruvo {

class DocumentCoefficients;

// "Добавить коэффициент": a user's coefficient or one of the ready ones.
class AddCoefficientDialog : public QDialog
{
    Q_OBJECT
public:
    explicit AddCoefficientDialog(DocumentCoefficients &binding, QWidget *parent = nullptr);

    // The form as the controls hold it, and back.
    UserCoefficient form() const;
    void setForm(const UserCoefficient &k);

    void addUserCoefficient(); // "Добавить коэффициент пользователя"
    void addReadyCoefficient(); // "Добавить готовый коэффициент"

    QTabWidget *tabs() const { return m_tabs; }
    QLineEdit *nameEdit() const { return m_name; }
    QListWidget *readyList() const { return m_ready; }

signals:
    void added();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void report(const QString &warning);

    DocumentCoefficients &m_binding;
    QTabWidget *m_tabs = nullptr;
    QLineEdit *m_name = nullptr;
    QRadioButton *m_factor = nullptr; // "Число"
    QRadioButton *m_percent = nullptr; // "Процент"
    QDoubleSpinBox *m_value = nullptr;
    QRadioButton *m_discount = nullptr;
    QRadioButton *m_increase = nullptr;
    QComboBox *m_target = nullptr;
    QListWidget *m_ready = nullptr;
    bool m_setting = false;
};

} // namespace ruvo

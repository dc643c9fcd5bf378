#pragma once

#include "core/coefficients/CoefficientSet.h"

#include <QDialog>
#include <functional>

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

    void Button2Click(); // "Добавить коэффициент пользователя"
    void Button1Click(); // "Добавить готовый коэффициент"

    // Message boxes; tests replace them.
    std::function<void(const QString &)> warn;
    std::function<void(const QString &)> inform;

    QTabWidget *tabs() const { return m_tabs; }
    QLineEdit *nameEdit() const { return Edit1; }
    QListWidget *readyList() const { return m_ready; }

signals:
    void added();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void report(const QString &warning);

    DocumentCoefficients &m_binding;
    QTabWidget *m_tabs = nullptr;
    QLineEdit *Edit1 = nullptr;
    QRadioButton *RadioButton1 = nullptr; // "Число"
    QRadioButton *RadioButton2 = nullptr; // "Процент"
    QDoubleSpinBox *NumberBox1 = nullptr;
    QRadioButton *m_discount = nullptr;
    QRadioButton *m_increase = nullptr;
    QComboBox *m_type = nullptr;
    QListWidget *m_ready = nullptr;
    bool m_setting = false;
};

} // namespace ruvo

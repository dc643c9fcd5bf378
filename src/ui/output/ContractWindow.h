#pragma once

#include "core/output/Contract.h"

#include <QDialog>
#include <functional>
#include <memory>

class QDoubleSpinBox;
class QLabel;
class QLineEdit;
class QSpinBox;

namespace ruvo::ui {
class BackgroundTask;
}

namespace ruvo {

class OutputRegisters;

// What the main window hands the contract window.
struct ContractContext
{
    ContractInput input; // advance and e-mail are the window's
    QString templatePath; // "Path"/"Contract"
    QString folder; // where the contract is written
    int advancePercent = 35;
};

// "Договор": fills the user's contract template with the document's data
// and opens the result, or saves it and makes a PDF.
class ContractWindow : public QDialog
{
    Q_OBJECT
public:
    explicit ContractWindow(std::unique_ptr<OutputRegisters> registers, QWidget *parent = nullptr);
    ~ContractWindow() override;

    void prepare(const ContractContext &context);
    QString templatePath() const;
    QString outputPath() const; // Label2
    int advancePercent() const;
    QString advanceText() const;

    enum class Output { Open, Pdf };
    // Pdf returns while the converter works.
    void produce(Output output);
    bool isBusy() const;
    // What the last fill left unfilled, and where it went.
    const ContractResult &lastResult() const { return m_result; }
    void chooseTemplate();

    // Opens a file with the desktop's program (replaced in tests).
    std::function<bool(const QString &)> openFile;
    // The number the act takes once the window is closed: the one typed in
    // the window, or for an act without one that of the contract made;
    // empty when the act keeps its own.
    QString contractNumber() const;

private:
    void updateAdvance();
    void storeEmail();
    ContractInput input() const;

    std::unique_ptr<OutputRegisters> m_registers;
    ContractContext m_context;
    ContractResult m_result;
    QString m_filled; // the contract the last fill wrote
    ui::BackgroundTask *m_task = nullptr;
    QLabel *m_template = nullptr;
    QLabel *m_output = nullptr;
    QDoubleSpinBox *m_sum = nullptr;
    QSpinBox *m_percent = nullptr;
    QLineEdit *m_advance = nullptr;
    QLineEdit *m_email = nullptr;
    QLineEdit *m_number = nullptr;
};

} // namespace ruvo

/*
 * A dialog that fills the user's contract template with the estimate's data. It then either opens
 * the filled document or converts it to PDF in the background. prepare loads a ContractContext and
 * the stored e-mail, and it must run before produce, because produce and contractNumber read the
 * stored context. produce looks up the parties in the registers and writes the contract next to
 * the shown output path under a free name. It records the result in m_result and the written file
 * in m_filled. The settings file keeps the chosen template and the e-mail.
 */
#include "ui/output/ContractWindow.h"

#include "core/common/NumberText.h"
#include "core/output/OutputRegisters.h"
#include "core/parties/Ks2Parties.h"
#include "core/settings/IniFile.h"
#include "office/DocumentConverter.h"
#include "office/Error.h"
#include "ui/common/Prompts.h"
#include "ui/office/BackgroundTask.h"

#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>
#include <QVBoxLayout>
#include <memory>

namespace ruvo {

namespace {

// Sets the Qt object name and returns the same pointer, so a widget can be created and named in
// one expression.
template<typename T>
T *named(T *w, const char *name)
{
    w->setObjectName(QString::fromLatin1(name));
    return w;
}

// The legend as the window shows it: the three date placeholders on one line.
QString legend()
{
    QStringList lines;
    for (const ContractPlaceholder &p : Contract::placeholders()) {
        // The [месяц] and [год] entries are dropped here and reappear together with [день] on its
        // single line. Every other placeholder gets its own "key - legend" line.
        if (p.key == u"[месяц]" || p.key == u"[год]")
            continue;
        if (p.key == u"[день]")
            lines << QStringLiteral("[день] [месяц] [год] - ") + p.legend;
        else
            lines << p.key + QStringLiteral(" - ") + p.legend;
    }
    return lines.join(u'\n');
}

} // namespace

ContractWindow::ContractWindow(std::unique_ptr<OutputRegisters> registers, QWidget *parent)
    : QDialog(parent), m_registers(std::move(registers)), m_task(new ui::BackgroundTask(this))
{
    setObjectName(QStringLiteral("TContract"));
    setWindowTitle(QStringLiteral("Договор"));
    // The default opener hands the file to the desktop. It is a public member, so it can be
    // replaced, and when it is empty nothing is opened.
    openFile = [](const QString &path) {
        return office::DocumentConverter::openInSystemViewer(path);
    };
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(
        new QLabel(QStringLiteral("Файл шаблона договора с условными обозначениями:"), this));
    auto *templateRow = new QHBoxLayout;
    m_template = named(new QLabel(QStringLiteral("Шаблон"), this), "Label1");
    m_template->setWordWrap(true);
    m_template->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto *choose = named(new QToolButton(this), "SpeedButton1");
    choose->setText(QStringLiteral("…"));
    choose->setToolTip(QStringLiteral("Привязать файл с договором"));
    templateRow->addWidget(m_template, 1);
    templateRow->addWidget(choose);
    layout->addLayout(templateRow);
    m_output = named(new QLabel(QStringLiteral("Договор"), this), "Label2");
    // Hidden, it only holds the computed output path that outputPath() returns.
    m_output->hide();
    layout->addWidget(m_output);

    auto *form = new QFormLayout;
    m_sum = named(new QDoubleSpinBox(this), "EditSumSmeta");
    // The sum may be 0 to 1 000 000 000 with kopecks and has no arrow buttons.
    m_sum->setRange(0, 1000000000);
    m_sum->setDecimals(2);
    m_sum->setGroupSeparatorShown(true);
    m_sum->setButtonSymbols(QAbstractSpinBox::NoButtons);
    m_percent = named(new QSpinBox(this), "SpinBoxAvans");
    m_percent->setRange(0, 100);
    m_percent->setSuffix(QStringLiteral(" %"));
    m_advance = named(new QLineEdit(this), "EditAvans");
    // The advance is never typed. updateAdvance writes it from the sum and the percent.
    m_advance->setReadOnly(true);
    m_number = named(new QLineEdit(this), "EditNumDog");
    m_email = named(new QLineEdit(this), "EditEmail");
    m_email->setPlaceholderText(QStringLiteral("для [email]"));
    form->addRow(QStringLiteral("Номер договора"), m_number);
    form->addRow(QStringLiteral("Сметная стоимость"), m_sum);
    form->addRow(QStringLiteral("Процент аванса"), m_percent);
    form->addRow(QStringLiteral("Аванс ="), m_advance);
    form->addRow(QStringLiteral("Мой e-mail"), m_email);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    auto *open
        = named(new QPushButton(QStringLiteral("Открыть договор в Word"), this), "spdOpenDoc");
    auto *pdf = named(new QPushButton(QStringLiteral("Экспорт договора в PDF"), this), "spdPDF");
    buttons->addWidget(open);
    buttons->addWidget(pdf);
    buttons->addStretch();
    layout->addLayout(buttons);

    layout->addWidget(new QLabel(QStringLiteral("УСЛОВНЫЕ ОБОЗНАЧЕНИЯ В ШАБЛОНЕ ДОГОВОРА:"), this));
    auto *memo = named(new QPlainTextEdit(legend(), this), "Memo1");
    memo->setReadOnly(true);
    memo->setMinimumSize(560, 300);
    layout->addWidget(memo, 1);

    connect(choose, &QToolButton::clicked, this, &ContractWindow::chooseTemplate);
    // A change to either the sum or the percent recomputes the advance.
    connect(m_sum, &QDoubleSpinBox::valueChanged, this, &ContractWindow::updateAdvance);
    connect(m_percent, &QSpinBox::valueChanged, this, &ContractWindow::updateAdvance);
    // The e-mail is written to the settings when editing ends, not on each keystroke.
    connect(m_email, &QLineEdit::editingFinished, this, &ContractWindow::storeEmail);
    connect(open, &QPushButton::clicked, this, [this] { produce(Output::Open); });
    connect(pdf, &QPushButton::clicked, this, [this] { produce(Output::Pdf); });
}

ContractWindow::~ContractWindow() = default;

void ContractWindow::prepare(const ContractContext &context)
{
    // The whole context is kept, because chooseTemplate recomputes the output path from its
    // folder, customer and date, and input() starts from its input.
    m_context = context;
    m_template->setText(context.templatePath);
    m_output->setText(Contract::outputPath(context.folder, context.input.customer,
                                           context.input.date, context.templatePath));
    m_number->setText(context.input.number);
    m_sum->setValue(context.input.total);
    m_percent->setValue(context.advancePercent);
    // The e-mail lives in the settings file rather than in the context. runShown wraps the read.
    runShown(this, [this] {
        IniFile ini(m_registers->settingsFile());
        m_email->setText(settings::userEmail.read(ini));
    });
    // Called directly because setValue emits nothing when the sum and percent already hold these
    // values, and the advance field would then keep old text.
    updateAdvance();
}

QString ContractWindow::templatePath() const
{
    return m_template->text();
}

QString ContractWindow::outputPath() const
{
    return m_output->text();
}

int ContractWindow::advancePercent() const
{
    return m_percent->value();
}

QString ContractWindow::advanceText() const
{
    return m_advance->text();
}

void ContractWindow::updateAdvance()
{
    m_advance->setText(format2n(Contract::advance(m_sum->value(), m_percent->value())));
}

void ContractWindow::storeEmail()
{
    runShown(this, [this] {
        IniFile ini(m_registers->settingsFile());
        settings::userEmail.write(ini, m_email->text().trimmed());
    });
}

void ContractWindow::chooseTemplate()
{
    // The file dialog opens in the folder of the current template.
    const QString chosen = Prompts::instance().openFileName(
        this, QStringLiteral("Шаблон договора"), QFileInfo(templatePath()).absolutePath(),
        QStringLiteral("Файлы Word (*.doc *.docx *.rtf *.txt)"));
    // A cancelled file dialog leaves the template, the output path and the settings unchanged.
    if (chosen.isEmpty())
        return;
    m_template->setText(chosen);
    // The output path depends on the template, so it is recomputed for the new choice.
    m_output->setText(Contract::outputPath(m_context.folder, m_context.input.customer,
                                           m_context.input.date, chosen));
    runShown(this, [&] {
        IniFile ini(m_registers->settingsFile());
        settings::contractTemplate.write(ini, chosen);
    });
    // The user may want to edit the template first.
    if (openFile)
        openFile(chosen);
}

ContractInput ContractWindow::input() const
{
    // The context's input supplies the rest. The advance text, the e-mail and the number come from
    // the window, the last two trimmed.
    ContractInput in = m_context.input;
    in.advanceText = advanceText();
    in.userEmail = m_email->text().trimmed();
    in.number = m_number->text().trimmed();
    return in;
}

bool ContractWindow::isBusy() const
{
    return m_task->isRunning();
}

void ContractWindow::produce(Output output)
{
    // While a PDF conversion runs, further clicks are ignored.
    if (isBusy())
        return;
    const ContractInput in = input();
    const QString source = templatePath();
    // A missing template is reported and nothing is written.
    if (!QFileInfo::exists(source)) {
        Prompts::instance().error(
            this, QStringLiteral("Отсутствует файл ") + QDir::toNativeSeparators(source));
        return;
    }
    const bool written = runShown(this, [&] {
        // The registers are read afresh on each fill, so edits made in other windows are seen.
        ContractorRegistry contractors = m_registers->contractors();
        CustomerRegistry customers = m_registers->customers();
        const std::unique_ptr<Ks2Parties> sites = m_registers->ks2Parties();
        const ContractParties parties = Contract::lookUp(
            in, contractors, customers, Contract::namesContractor(source), sites.get());
        // The output folder is created if it does not exist yet.
        QDir().mkpath(QFileInfo(outputPath()).absolutePath());
        // A second contract of the day goes beside the first, which the
        // user may have edited.
        const QString target = Contract::freePath(Contract::writtenPath(source, outputPath()));
        // m_result is what lastResult() reports. m_filled keeps the written document even after a
        // PDF later replaces m_result.output.
        m_result = Contract::fill(source, target, Contract::values(in, parties), in.number);
        m_filled = m_result.output;
    });
    // When the fill step fails, nothing is opened or converted.
    if (!written)
        return;
    if (output == Output::Open) {
        // With no opener set, nothing is opened and no warning is given.
        if (openFile && !openFile(m_result.output))
            Prompts::instance().warn(this,
                                     QStringLiteral("Не удалось открыть файл ")
                                         + QDir::toNativeSeparators(m_result.output));
        return;
    }
    // The result lives in a shared_ptr and the path is copied, because the worker finishes after
    // produce has returned.
    auto pdf = std::make_shared<office::ConversionResult>();
    const QString filled = m_result.output;
    m_task->start(
        windowTitle(),
        [pdf, filled](const std::atomic_bool &cancelled) {
            *pdf = office::DocumentConverter::toPdf(filled, 120000, &cancelled);
        },
        [this, pdf] {
            // Without LibreOffice the filled contract is kept and only the PDF is skipped.
            if (pdf->status == office::ConversionResult::Status::NotInstalled) {
                Prompts::instance().warn(this,
                                         QStringLiteral("Программа LibreOffice не установлена. "
                                                        "Договор сохранён, PDF не создан."));
                return;
            }
            if (pdf->status != office::ConversionResult::Status::Ok) {
                Prompts::instance().error(
                    this, QStringLiteral("Не удалось создать PDF: %1").arg(pdf->errorText));
                return;
            }
            // From here lastResult() points at the PDF, while m_filled still names the filled
            // document.
            m_result.output = pdf->outputPath;
            if (openFile)
                openFile(pdf->outputPath);
        });
}

QString ContractWindow::contractNumber() const
{
    // The file actually written is preferred to the planned path. The contract's own number is
    // read only when a customer is set and the file exists. Otherwise numberForAct gets an empty
    // string for it.
    const QString made = m_filled.isEmpty() ? outputPath() : m_filled;
    const bool readable = !m_context.input.customer.isEmpty() && QFileInfo::exists(made);
    return Contract::numberForAct(m_context.input.number, m_number->text(),
                                  readable ? Contract::readNumber(made) : QString());
}

} // namespace ruvo

/*
 * A dialog that shows the release notes and, when the user asks, downloads the installer through
 * UpdateService, showing its progress on the bar. Each showing of the dialog resets the status
 * line and the bar and enables the download button. A successful download stores the installer
 * path and enables "Установить". That button emits installRequested with the stored path and
 * closes the dialog as accepted. Closing or cancelling the dialog asks the service to stop any
 * download first. setVersion must be called before the download starts, because the version is
 * passed to downloadInstaller as it stands when the button is clicked.
 */
#include "ui/online/UpdateWindow.h"

#include "core/online/UpdateService.h"
#include "ui/common/Prompts.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QVBoxLayout>

namespace ruvo {

UpdateWindow::UpdateWindow(UpdateService &updates, QWidget *parent)
    : QDialog(parent), m_updates(updates)
{
    setObjectName(QStringLiteral("TFormUpdate"));
    setWindowTitle(QStringLiteral("Обновление"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(520, 380);
    m_news = new QPlainTextEdit(this);
    m_news->setObjectName(QStringLiteral("Memo1"));
    m_news->setReadOnly(true);
    m_progress = new QProgressBar(this);
    m_progress->setObjectName(QStringLiteral("ProgressBar1"));
    m_progress->setTextVisible(false);
    // The label is a child of the bar and sits in a zero-margin layout on the bar, so the byte
    // count is drawn centred over the bar. The bar's own percentage text is hidden on the line
    // above.
    m_progressText = new QLabel(m_progress);
    m_progressText->setObjectName(QStringLiteral("Label1"));
    m_progressText->setAlignment(Qt::AlignCenter);
    auto *onBar = new QHBoxLayout(m_progress);
    onBar->setContentsMargins(0, 0, 0, 0);
    onBar->addWidget(m_progressText);
    m_status = new QLabel(this);
    m_status->setObjectName(QStringLiteral("LabelStatus"));
    QFont bold = m_status->font();
    bold.setBold(true);
    m_status->setFont(bold);
    m_downloadButton = new QPushButton(QStringLiteral("Загрузить"), this);
    m_downloadButton->setObjectName(QStringLiteral("ButtonOK"));
    m_cancelButton = new QPushButton(QStringLiteral("Отмена"), this);
    m_cancelButton->setObjectName(QStringLiteral("ButtonNO"));
    m_installButton = new QPushButton(QStringLiteral("Установить"), this);
    m_installButton->setObjectName(QStringLiteral("ButtonInstall"));
    // Stays disabled until a download succeeds, so installRequested is only emitted with a path
    // set by the download callback.
    m_installButton->setEnabled(false);

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(m_status, 1);
    buttons->addWidget(m_downloadButton);
    buttons->addWidget(m_installButton);
    buttons->addWidget(m_cancelButton);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_news, 1);
    layout->addWidget(m_progress);
    layout->addLayout(buttons);

    connect(m_downloadButton, &QPushButton::clicked, this, &UpdateWindow::download);
    connect(m_cancelButton, &QPushButton::clicked, this, &UpdateWindow::reject);
    connect(m_installButton, &QPushButton::clicked, this, [this] {
        // m_installer is written only by the success branch of download's callback.
        emit installRequested(m_installer);
        accept();
    });
}

void UpdateWindow::setNews(const QString &text)
{
    m_news->setPlainText(text);
}

void UpdateWindow::showEvent(QShowEvent *event)
{
    // The base handler runs first, then the transient state is reset, so a reopened dialog does
    // not show the previous run's status or bar. m_installer and the install button are not
    // touched here.
    QDialog::showEvent(event);
    m_status->clear();
    m_progress->setValue(0);
    m_downloadButton->setEnabled(true);
    m_downloadButton->setFocus();
}

void UpdateWindow::reject()
{
    // The cancel button, Esc and the window's close all go through reject, so a running download
    // is stopped before the dialog closes.
    m_updates.cancelDownload();
    QDialog::reject();
}

void UpdateWindow::download()
{
    m_progress->setValue(0);
    // Both buttons are disabled while the download runs, so a second download cannot start and
    // nothing half-written can be installed.
    m_downloadButton->setEnabled(false);
    m_installButton->setEnabled(false);
    m_status->setStyleSheet(QStringLiteral("color: red"));
    m_status->setText(QStringLiteral("Ждите ..."));
    // Both callbacks capture this and update the window's widgets.
    m_updates.downloadInstaller(
        m_version,
        [this](Expected<QString> installer) {
            // A cancelled download is checked before the general failure test. It is reported
            // against the parent widget and leaves the dialog's widgets as they are.
            if (installer.outcome().isCancelled()) {
                Prompts::instance().warn(parentWidget(), QStringLiteral("Загрузка отменена"));
                return;
            }
            // For any other failure, download is enabled again so the user can retry. The error
            // shows the outcome's message and its details.
            if (!installer) {
                m_status->clear();
                m_downloadButton->setEnabled(true);
                m_downloadButton->setFocus();
                Prompts::instance().error(this,
                                          QStringLiteral("Ошибка ") + installer.outcome().message()
                                              + QStringLiteral(". Обновление не загружено"),
                                          QString(), installer.outcome().details());
                return;
            }
            // The path is kept for the install button's handler and for installerPath().
            m_installer = *installer;
            m_status->setStyleSheet(QStringLiteral("color: #006400"));
            m_status->setText(QStringLiteral("Загружено. Нажмите кнопку \"Установить\""));
            m_installButton->setEnabled(true);
            m_installButton->setFocus();
            Prompts::instance().inform(this, QStringLiteral("Обновление загружено"));
        },
        [this](qint64 received, qint64 total) { progress(received, total); });
}

void UpdateWindow::progress(qint64 received, qint64 total)
{
    // When the total is zero or negative the size is unknown, so the bar's maximum is left as it
    // was. QProgressBar works in int, so both values are clamped. For example, a total of 3 000
    // 000 000 becomes INT_MAX (2 147 483 647).
    if (total > 0)
        m_progress->setMaximum(int(qMin<qint64>(total, INT_MAX)));
    m_progress->setValue(int(qMin<qint64>(received, INT_MAX)));
    // The label shows the received byte count grouped by thousands in the Russian locale.
    m_progressText->setText(QLocale(QLocale::Russian, QLocale::Russia).toString(received));
}

} // namespace ruvo

#pragma once

#include <QDialog>

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

namespace ruvo {

class UpdateService;

// "Обновление": what the new version brings, and its download.
class UpdateWindow : public QDialog
{
    Q_OBJECT

public:
    UpdateWindow(UpdateService &updates, QWidget *parent = nullptr);

    void setNews(const QString &text);
    // The published version: the downloaded package is named after it.
    void setVersion(const QString &version) { m_version = version; }
    QString installerPath() const { return m_installer; }

signals:
    // "Установить" after a verified download: the package to install.
    void installRequested(const QString &installer);

protected:
    void showEvent(QShowEvent *event) override;
    void reject() override;

private:
    void download();
    void progress(qint64 received, qint64 total);

    UpdateService &m_updates;
    QPlainTextEdit *m_news;
    QProgressBar *m_progress;
    QLabel *m_progressText;
    QLabel *m_status;
    QPushButton *m_downloadButton;
    QPushButton *m_cancelButton;
    QPushButton *m_installButton;
    QString m_installer;
    QString m_version;
};

} // namespace ruvo

/*
 * A dialog that shows a text file read-only, with a check box whose state the caller reads back
 * through receive() after the dialog closes.
 */
#include "ui/online/InfoWindow.h"

#include <QCheckBox>
#include <QFile>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ruvo {

InfoWindow::InfoWindow(QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("TNews"));
    setWindowTitle(QStringLiteral("Информация"));
    setWindowFlag(Qt::WindowStaysOnTopHint);
    resize(520, 380);
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("Memo1"));
    m_text->setReadOnly(true);
    m_receive = new QCheckBox(QStringLiteral("Получать информацию"), this);
    m_receive->setObjectName(QStringLiteral("CheckBox1"));
    auto *close = new QPushButton(QStringLiteral("Закрыть"), this);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(m_receive, 1);
    bottom->addWidget(close);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_text, 1);
    layout->addLayout(bottom);
    close->setDefault(true);
    // Close is the default button and has the focus, so Enter closes the dialog through accept.
    close->setFocus();
}

void InfoWindow::showText(const QString &infoFile, const QString &date, bool receive)
{
    setWindowTitle(date);
    m_receive->setChecked(receive);
    // If the file cannot be opened, the earlier text stays. The caption and the check box are set
    // either way.
    QFile f(infoFile);
    if (f.open(QIODevice::ReadOnly))
        m_text->setPlainText(QString::fromUtf8(f.readAll()));
}

bool InfoWindow::receive() const
{
    return m_receive->isChecked();
}

} // namespace ruvo

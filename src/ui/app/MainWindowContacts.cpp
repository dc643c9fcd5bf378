// The main window's "Контакты" and "Справка": mail, phone and web page of
// the maker, and the guide at the topic of the control in use.
#include "ui/app/MainWindow.h"

#include "core/app/ContactLinks.h"
#include "core/app/HelpGuide.h"
#include "ui/common/Prompts.h"
#include "ui/help/HelpKey.h"
#include "ui/help/HelpWindow.h"

#include <QApplication>
#include <QDesktopServices>
#include <QUrl>

namespace ruvo {

// The guide at the topic of the window or panel `from` belongs to. It is
// owned by the window it is asked from: a modal window leaves its own
// children usable, and nothing else.
void MainWindow::showHelpFrom(QWidget *from)
{
    QPointer<HelpWindow> &help = m_helpWindow;
    QWidget *owner = from->window();
    if (help && owner == help)
        return;
    if (!help) {
        help = new HelpWindow(owner);
    } else if (help->parentWidget() != owner) {
        help->setParent(owner, Qt::Window);
    }
    const QString topic = HelpGuide::topicForWidgets(HelpKey::names(from));
    help->show();
    help->raise();
    help->activateWindow();
    if (!topic.isEmpty())
        help->showChapter(topic);
}

void MainWindow::mailSupport()
{
    if (!QDesktopServices::openUrl(ContactLinks::mailUrl(m_online.supportEmail)))
        showError(QStringLiteral("Не удалось открыть почтовую программу"));
}

void MainWindow::callSupport()
{
    const QString number = Prompts::instance().askText(
        this, QStringLiteral("Номер телефона"), QStringLiteral("Мой номер"), m_online.supportPhone);
    if (number.trimmed().isEmpty())
        return;
    const QUrl url = ContactLinks::phoneUrl(number);
    if (!url.isValid()) {
        Prompts::instance().warn(this,
                                 QStringLiteral("Номер телефона может содержать только цифры, "
                                                "знаки «+», «-» и пробелы"),
                                 QStringLiteral("Номер телефона"));
        return;
    }
    if (!QDesktopServices::openUrl(url))
        showError(QStringLiteral("Нет программы для звонков по номеру %1").arg(number));
}

void MainWindow::openWebPage()
{
    const QUrl url = ContactLinks::webUrl(m_online.webPage);
    if (!url.isValid() || !QDesktopServices::openUrl(url))
        showError(QStringLiteral("Не удалось открыть страницу %1").arg(m_online.webPage));
}

void MainWindow::openHelp()
{
    QWidget *focus = QApplication::focusWidget();
    showHelpFrom(focus && focus->window() == this ? focus : this);
}

} // namespace ruvo

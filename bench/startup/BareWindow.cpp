// The reference of the start-up bench: a bare Qt window of the main window's
// size with a menu bar, a toolbar and a 100-row table, closed as soon as it
// is shown, as `ruvo-smeta --quit-after-show` closes.
#include <QApplication>
#include <QHeaderView>
#include <QMainWindow>
#include <QMenuBar>
#include <QScreen>
#include <QStatusBar>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>

// The window is built in the order the main window is: menus, toolbar, a central table and a
// status message. Only then is it sized and shown.
int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QMainWindow window;
    // There are six menus of eight actions each, 48 actions in all.
    for (const char *menu : {"Файл", "Правка", "Документ", "Справочники", "Сервис", "Справка"}) {
        QMenu *m = window.menuBar()->addMenu(QString::fromUtf8(menu));
        for (int i = 0; i < 8; ++i)
            m->addAction(QStringLiteral("Пункт %1").arg(i + 1));
    }
    QToolBar *tools = window.addToolBar(QStringLiteral("Панель"));
    for (int i = 0; i < 20; ++i)
        tools->addAction(QStringLiteral("К%1").arg(i + 1));
    // The window is the table's parent, and setCentralWidget below places the table in the window.
    auto *table = new QTableWidget(100, 7, &window);
    table->setHorizontalHeaderLabels({QStringLiteral("№"), QStringLiteral("№ рас."),
                                      QStringLiteral("Наименование работ"),
                                      QStringLiteral("Ед. изм."), QStringLiteral("Кол-во"),
                                      QStringLiteral("Цена"), QStringLiteral("Сумма")});
    for (int r = 0; r < 100; ++r) {
        // For example, row r = 12 gives №13, "1-13", room 2 (12/10+1), quantity 4 (12%9+1), price
        // 112,00 and sum 448,00 (112×4).
        const QStringList cells
            = {QString::number(r + 1),
               QStringLiteral("1-%1").arg(r + 1),
               QStringLiteral("Штукатурка стен по маякам, помещение %1").arg(r / 10 + 1),
               QStringLiteral("м2"),
               QString::number(r % 9 + 1),
               QStringLiteral("%1,00").arg(100 + r),
               QStringLiteral("%1,00").arg((100 + r) * (r % 9 + 1))};
        for (int c = 0; c < cells.size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(cells.at(c)));
    }
    // Column 2, the work name, takes whatever width the other six columns leave.
    table->horizontalHeader()->setSectionResizeMode(2, QHeaderView::Stretch);
    window.setCentralWidget(table);
    window.statusBar()->showMessage(QStringLiteral("Готово"));
    // The window fills the screen's available area rather than a fixed size.
    window.resize(window.screen()->availableGeometry().size());
    window.show();
    // A zero timer fires only once exec has started the event loop. The window is shown first and
    // then closed, and exec returns when the last window closes.
    QTimer::singleShot(0, &window, &QWidget::close);
    return app.exec();
}

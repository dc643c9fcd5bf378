#pragma once

// What the journeys share: the program as a user starts it (and starts it
// again over the same folder), the desktop's viewer stood in for, the
// windows' controls by name, and the reading of the written sheets.

#include "core/common/NumberText.h"
#include "core/estimate/EstimateRow.h"
#include "office/CellRef.h"
#include "office/Workbook.h"
#include "office/Worksheet.h"
#include "ui/UiTestSupport.h"
#include "ui/parties/CustomersWindow.h"

#include <QAction>
#include <QComboBox>
#include <QDesktopServices>
#include <QLabel>
#include <QLineEdit>
#include <QObject>
#include <QRegularExpression>
#include <QUrl>
#include <cmath>

namespace ruvo::test {

// Stands in for the desktop's viewer: what the program hands it is noted,
// nothing starts.
class DesktopViewer : public QObject
{
    Q_OBJECT
public:
    DesktopViewer() { QDesktopServices::setUrlHandler(QStringLiteral("file"), this, "open"); }
    ~DesktopViewer() override { QDesktopServices::unsetUrlHandler(QStringLiteral("file")); }
    QStringList paths;
    QString last() const { return paths.isEmpty() ? QString() : paths.last(); }

public slots:
    void open(const QUrl &url) { paths << url.toLocalFile(); }
};

template<typename T>
T *child(QObject *parent, const char *name)
{
    T *c = parent->findChild<T *>(QString::fromLatin1(name));
    EXPECT_NE(c, nullptr) << name;
    return c;
}

// The main window over a working folder that outlives it: closing it and
// starting again is a restart of the program.
struct Program : MainWindowFixture
{
    explicit Program(QSize size = QSize(1366, 768)) : MainWindowFixture(size) { }

    // Closes the window as the user does (questions go through the
    // prompts), then starts the program again over the same folder.
    void restart()
    {
        window->close();
        ASSERT_FALSE(window->isVisible()) << "the window refused to close";
        window.reset();
        session.reset();
        databases.reset();
        databases = std::make_unique<Databases>(paths);
        session = std::make_unique<EstimateSession>(databases.get());
        window = std::make_unique<MainWindow>(paths, *session);
        window->resize(1366, 768);
        window->show();
        QApplication::processEvents();
    }

    // A command of the menus or tool bars, as a click on it.
    void trigger(const char *action)
    {
        QAction *a = child<QAction>(window.get(), action);
        ASSERT_TRUE(a);
        ASSERT_TRUE(a->isEnabled()) << action << " is disabled";
        a->trigger();
        QApplication::processEvents();
    }
    // A control of the main window's own area, not of one of its dialogs.
    template<typename T>
    T *control(const char *name) const
    {
        return child<T>(window->centralWidget(), name);
    }
    // A field of the main window itself: its dialogs hold fields of the same
    // names, and they are no part of the central area.
    QString text(const char *name) const
    {
        QWidget *area = window->centralWidget();
        if (auto *e = area->findChild<QLineEdit *>(QString::fromLatin1(name)))
            return e->text();
        if (auto *l = area->findChild<QLabel *>(QString::fromLatin1(name)))
            return l->text();
        ADD_FAILURE() << "no field " << name;
        return {};
    }
    QString messages() const { return prompts.messages().join(u'\n'); }

    // A customer with one object typed into «Заказчики и объекты», then
    // picked for the document.
    void registerCustomer(const QString &name, const QString &object)
    {
        prompts.answerDialog([this, name, object](QDialog &d) {
            child<QLineEdit>(&d, "EditFIO")->setText(name);
            auto &w = static_cast<CustomersWindow &>(d);
            w.saveCustomer();
            prompts.answerText(object);
            w.addObject();
            d.accept();
            return int(QDialog::Accepted);
        });
        trigger("spdZakazAndObject");
        QComboBox *customers = control<QComboBox>("ComboBoxZakaz");
        const int i = customers->findText(name);
        ASSERT_GE(i, 0);
        customers->setCurrentIndex(i);
        emit customers->activated(i);
    }
};

inline qint64 kopecks(double v)
{
    return std::llround(v * 100);
}

// The kopecks a money cell of a written sheet carries.
inline qint64 shownKopecks(const office::Worksheet &s, const QString &a1)
{
    return kopecks(s.value(a1).toDouble());
}

inline qint64 kopecksOfText(const QString &shown)
{
    return kopecks(parseNumber(shown));
}

// The first row whose cell in `column` reads `text`; 0 when none.
inline int rowOf(const office::Worksheet &s, int column, const QString &text)
{
    for (int r = 1; r <= s.lastRow(); ++r)
        if (s.text(r, column).trimmed() == text)
            return r;
    return 0;
}

inline bool sheetHasText(const office::Worksheet &s, const QString &text)
{
    for (int r = 1; r <= s.lastRow(); ++r)
        for (int c = 1; c <= s.lastColumn(); ++c)
            if (s.text(r, c).contains(text))
                return true;
    return false;
}

// Every line of a sheet's money chain adds up to the kopeck: each line is
// written as its base and its amount ("base ± amount", "base * v%"), so
// what the sheet shows can be checked without knowing its layout. Returns
// the number of lines checked.
inline int expectEveryLineAddsUp(const office::Worksheet &s)
{
    static const QRegularExpression sum(
        QStringLiteral("^=(?:ОКРУГЛ\\()?([A-Z]+[0-9]+)([-+])([A-Z]+[0-9]+)(?:;2\\))?$"));
    static const QRegularExpression share(
        QStringLiteral("^=(?:ОКРУГЛ\\()?([A-Z]+[0-9]+)\\*([0-9]+(?:,[0-9]+)?)%(?:;2\\))?$"));
    int checked = 0;
    for (int r = 1; r <= s.lastRow(); ++r) {
        for (int c = 1; c <= s.lastColumn(); ++c) {
            const QString f = s.formula(r, c);
            if (f.isEmpty())
                continue;
            const QString cell = office::CellRef {r, c}.name();
            if (const auto m = sum.match(f); m.hasMatch()) {
                const qint64 base = shownKopecks(s, m.captured(1));
                const qint64 amount = shownKopecks(s, m.captured(3));
                EXPECT_EQ(m.captured(2) == u"+" ? base + amount : base - amount,
                          shownKopecks(s, cell))
                    << cell.toStdString() << " " << f.toStdString();
                ++checked;
            } else if (const auto m = share.match(f); m.hasMatch()) {
                const double base = double(shownKopecks(s, m.captured(1))) / 100;
                EXPECT_EQ(kopecks(base * parseNumber(m.captured(2)) / 100), shownKopecks(s, cell))
                    << cell.toStdString() << " " << f.toStdString();
                ++checked;
            }
        }
    }
    return checked;
}

// The kopecks of the grand total each sheet layout prints: the estimate
// (template 0), the offer (1), the local estimate (2), the KS-2 act.
inline qint64 grandTotalKopecks(const office::Worksheet &s, bool ks2, int templateIndex)
{
    QString cell;
    if (ks2)
        cell = QStringLiteral("AD%1").arg(rowOf(s, 6, QStringLiteral("ВСЕГО")));
    else if (templateIndex == 1)
        cell = QStringLiteral("G%1").arg(rowOf(s, 1, QStringLiteral("ВСЕГО:")));
    else if (templateIndex == 2)
        cell = QStringLiteral("F%1").arg(rowOf(s, 1, QStringLiteral("ВСЕГО ПО СМЕТЕ")));
    else
        cell = QStringLiteral("I%1").arg(rowOf(s, 2, QStringLiteral("ВСЕГО")));
    return shownKopecks(s, cell);
}

} // namespace ruvo::test

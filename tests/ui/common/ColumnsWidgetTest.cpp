// Columns in a scroll area that is too low for them one under another stand
// side by side instead of scrolling out of sight.
#include "ui/common/ColumnsWidget.h"
#include "ui/common/VerticalScrollArea.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace ruvo;

namespace {

// Two columns of eight check boxes each in a scroll area, as narrow as one
// column, on the side of a splitter, the way a side panel sits in a window.
struct Panel
{
    QWidget window;
    VerticalScrollArea *scroll = new VerticalScrollArea;
    ColumnsWidget *columns = new ColumnsWidget;
    QCheckBox *last = nullptr;

    Panel()
    {
        for (int c = 0; c < 2; ++c) {
            auto *column = new QVBoxLayout;
            for (int i = 0; i < 8; ++i) {
                last = new QCheckBox(QStringLiteral("Коэффициент %1-%2").arg(c).arg(i), columns);
                column->addWidget(last);
            }
            columns->addColumn(column);
        }
        scroll->setContents(columns);
        auto *splitter = new QSplitter(&window);
        splitter->addWidget(scroll);
        splitter->addWidget(new QWidget);
        (new QHBoxLayout(&window))->addWidget(splitter);
        window.resize(900, 800);
        window.show();
        QApplication::processEvents();
        splitter->setSizes({scroll->minimumSizeHint().width(), 900});
        QApplication::processEvents();
    }

    bool sideBySide() const
    {
        return columns->layout()->itemAt(1)->geometry().top()
            == columns->layout()->itemAt(0)->geometry().top();
    }
    // The last box lies wholly in the visible part of the scroll area.
    bool lastInSight() const
    {
        const QRect box(last->mapTo(scroll->viewport(), QPoint(0, 0)), last->size());
        return scroll->viewport()->rect().contains(box);
    }
};

TEST(ColumnsWidget, StandSideBySideWhenTheHeightDoesNotHoldThemOneUnderAnother)
{
    Panel p;
    const int stacked = p.columns->layout()->minimumSize().height();
    struct Case
    {
        const char *name;
        int height;
        bool sideBySide;
    };
    const Case cases[] = {
        {"tall", stacked + 100, false},
        {"low", stacked / 2 + 60, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        p.window.resize(900, c.height);
        QApplication::processEvents();
        QApplication::processEvents();
        EXPECT_EQ(p.sideBySide(), c.sideBySide);
        EXPECT_TRUE(p.lastInSight());
        EXPECT_EQ(p.columns->width(), p.scroll->viewport()->width());
    }
}

} // namespace

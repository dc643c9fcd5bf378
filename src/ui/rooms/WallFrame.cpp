#include "ui/rooms/WallFrame.h"

#include "ui/rooms/SchemeNumberBox.h"
#include "ui/rooms/WallDrawing.h"

#include <QCheckBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QVBoxLayout>

namespace ruvo {

namespace {

// Every list line is fixed at this height, so door and window rows match.
constexpr int kLineHeight = 22;

QCheckBox *checkBox(QWidget *parent, const char *name, const QString &text)
{
    auto *c = new QCheckBox(text, parent);
    c->setObjectName(QString::fromLatin1(name));
    return c;
}

QSpinBox *countBox(QWidget *parent, const char *name)
{
    auto *b = new QSpinBox(parent);
    b->setObjectName(QString::fromLatin1(name));
    // Counts run from 0 to SchemeText::maxOpenings. Without keyboard tracking, typing 12 is one
    // edit and not 1 followed by 12.
    b->setRange(0, SchemeText::maxOpenings);
    b->setKeyboardTracking(false);
    b->setFixedWidth(48);
    return b;
}

// These helpers set a widget without emitting, so showing the model never triggers an edit.
void setChecked(QCheckBox *box, bool on)
{
    const QSignalBlocker block(box);
    box->setChecked(on);
}

void setValue(QDoubleSpinBox *box, double v)
{
    const QSignalBlocker block(box);
    box->setValue(v);
}

} // namespace

WallFrame::WallFrame(int wall, Editor editor, QWidget *parent)
    : QWidget(parent), m_wall(wall), m_editor(std::move(editor))
{
    setObjectName(QStringLiteral("FrameL") + QString::number(wall));
    setFixedWidth(330);
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(2, 2, 2, 2);
    v->setSpacing(4);
    m_drawing = new WallDrawing(this);
    v->addWidget(m_drawing);

    m_group = new QGroupBox(QStringLiteral("Стена L") + QString::number(wall), this);
    m_group->setObjectName(QStringLiteral("GroupWall"));
    auto *g = new QGridLayout(m_group);
    g->setContentsMargins(4, 4, 4, 4);
    m_length = sizeBox(QStringLiteral("LW"));
    m_height = sizeBox(QStringLiteral("LH"));
    // Wall 1's height is starred, bold and explained in a tooltip, because every other wall of
    // height 0 takes it.
    auto *heightLabel
        = new QLabel(wall == 1 ? QStringLiteral("*Высота") : QStringLiteral("Высота"), m_group);
    if (wall == 1) {
        QFont bold = heightLabel->font();
        bold.setBold(true);
        heightLabel->setFont(bold);
        heightLabel->setToolTip(QStringLiteral("Стена высотой 0 берёт высоту стены L1"));
    }
    auto *sizes = new QHBoxLayout;
    sizes->addWidget(new QLabel(QStringLiteral("Длина"), m_group));
    sizes->addWidget(m_length);
    sizes->addSpacing(12);
    sizes->addWidget(heightLabel);
    sizes->addWidget(m_height);
    sizes->addStretch();
    g->addLayout(sizes, 0, 0, 1, 4);
    m_door = checkBox(m_group, "CheckDoor", QStringLiteral("Дверь"));
    m_window = checkBox(m_group, "CheckWindow", QStringLiteral("Окно"));
    m_sill = checkBox(m_group, "CheckWindowSill", QStringLiteral("Подоконник"));
    m_balcony = checkBox(m_group, "CheckBalconBlock", QStringLiteral("Балконный блок"));
    m_balconySlopes = checkBox(m_group, "CheckOtkosBBlock", QStringLiteral("Откосы б. блок"));
    m_doorCount = countBox(m_group, "CountDoor");
    m_windowCount = countBox(m_group, "CountWin");
    g->addWidget(m_door, 1, 0);
    g->addWidget(new QLabel(QStringLiteral("Кол-во"), m_group), 1, 1, Qt::AlignRight);
    g->addWidget(m_doorCount, 1, 2);
    g->addWidget(m_balcony, 1, 3);
    g->setColumnStretch(3, 1);
    g->addWidget(m_window, 2, 0);
    g->addWidget(new QLabel(QStringLiteral("Кол-во"), m_group), 2, 1, Qt::AlignRight);
    g->addWidget(m_windowCount, 2, 2);
    g->addWidget(m_balconySlopes, 2, 3);
    g->addWidget(m_sill, 3, 0, 1, 2);
    v->addWidget(m_group);
    m_warning = new QLabel(this);
    m_warning->setObjectName(QStringLiteral("labWarning"));
    m_warning->setWordWrap(true);
    m_warning->setStyleSheet(QStringLiteral("color: #B00000;"));
    m_warning->hide();
    v->addWidget(m_warning);

    // Makes a titled group whose grid row 0 holds the column headers. makeLine puts line n in row
    // n, so the lines sit under their headers.
    const auto list = [this, v](const QString &title, const QStringList &columns) {
        auto *box = new QGroupBox(title, this);
        auto *grid = new QGridLayout(box);
        grid->setContentsMargins(4, 2, 4, 2);
        grid->setVerticalSpacing(0);
        for (int c = 0; c < columns.size(); ++c)
            grid->addWidget(new QLabel(columns.at(c), box), 0, c, Qt::AlignCenter);
        v->addWidget(box);
        return grid;
    };
    m_doorGrid = list(QStringLiteral("Двери"),
                      {QStringLiteral("Имя"), QStringLiteral("Ширина"), QStringLiteral("Высота"),
                       QStringLiteral("Откос")});
    m_windowGrid = list(QStringLiteral("Окна"),
                        {QStringLiteral("Имя"), QStringLiteral("Ширина"), QStringLiteral("Высота"),
                         QStringLiteral("Откос"), QStringLiteral("Под.")});
    v->addStretch();

    using K = OpeningKind;
    using D = Dimension;
    // Each connection captures the new value into an Edit. The scheme and wall indices arrive as
    // arguments only when the editor runs it, and the frame never touches the model itself.
    connect(m_length, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        run([x](RoomSchemes &m, int s, int k) { return m.setWallLength(s, k, x); });
    });
    connect(m_height, &QDoubleSpinBox::valueChanged, this, [this](double x) {
        run([x](RoomSchemes &m, int s, int k) { return m.setWallHeight(s, k, x); });
    });
    const std::tuple<QDoubleSpinBox *, K, D> mirrors[]
        = {{m_drawing->doorWidth(), K::Door, D::Width},
           {m_drawing->doorHeight(), K::Door, D::Height},
           {m_drawing->windowWidth(), K::Window, D::Width},
           {m_drawing->windowHeight(), K::Window, D::Height}};
    // kind and dim are copied into the lambda, so each box keeps its own kind and dimension after
    // the loop.
    for (const auto &[box, kind, dim] : mirrors) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, kind, dim](double x) {
            run([=](RoomSchemes &m, int s, int k) {
                return m.setOpeningSize(s, k, kind, 1, dim, x);
            });
        });
    }
    // Each check box sends its state straight to the matching model setter. The enabled state of
    // dependent boxes is updated only when showWall runs again.
    connect(m_door, &QCheckBox::toggled, this, [this](bool on) {
        run([on](RoomSchemes &m, int s, int k) { return m.setDoor(s, k, on); });
    });
    connect(m_window, &QCheckBox::toggled, this, [this](bool on) {
        run([on](RoomSchemes &m, int s, int k) { return m.setWindow(s, k, on); });
    });
    connect(m_sill, &QCheckBox::toggled, this, [this](bool on) {
        run([on](RoomSchemes &m, int s, int k) { return m.setSill(s, k, on); });
    });
    connect(m_balcony, &QCheckBox::toggled, this, [this](bool on) {
        run([on](RoomSchemes &m, int s, int k) { return m.setBalconyBlock(s, k, on); });
    });
    connect(m_balconySlopes, &QCheckBox::toggled, this, [this](bool on) {
        run([on](RoomSchemes &m, int s, int k) { return m.setBalconySlopes(s, k, on); });
    });
    // Changing a count asks the model for that many openings. The lines follow when the wall is
    // shown again, through setLines.
    connect(m_doorCount, &QSpinBox::valueChanged, this, [this](int n) {
        run([n](RoomSchemes &m, int s, int k) { return m.setOpeningCount(s, k, K::Door, n); });
    });
    connect(m_windowCount, &QSpinBox::valueChanged, this, [this](int n) {
        run([n](RoomSchemes &m, int s, int k) { return m.setOpeningCount(s, k, K::Window, n); });
    });
}

// The box is parented to the frame. makeLine then places it in a grid, which moves it into the
// list's group box.
QDoubleSpinBox *WallFrame::sizeBox(const QString &name)
{
    auto *b = new SchemeNumberBox(name, SchemeText::maxSize, this);
    b->setFixedWidth(60);
    return b;
}

// The editor's first argument is always this frame's fixed wall number, so one callback can serve
// every wall of a scheme.
void WallFrame::run(const Edit &change)
{
    m_editor(m_wall, change);
}

// Line numbers start at 1 and serve as the label suffix (Д1, О2), the object-name suffix and the
// grid row. They are captured by value in the connections, so a line edits the same opening for as
// long as it lives.
WallFrame::Line WallFrame::makeLine(OpeningKind kind, int line)
{
    const bool door = kind == OpeningKind::Door;
    QGridLayout *grid = door ? m_doorGrid : m_windowGrid;
    QWidget *box = grid->parentWidget();
    const QString n = QString::number(line);
    Line l;
    l.label = new QLabel((door ? QStringLiteral("Д") : QStringLiteral("О")) + n, box);
    if (door) {
        QFont f = l.label->font();
        f.setBold(true);
        f.setPointSize(9);
        l.label->setFont(f);
    }
    // Object names such as DW2 or WH1 carry the kind, the dimension and the line number.
    l.width = sizeBox((door ? QStringLiteral("DW") : QStringLiteral("WW")) + n);
    l.height = sizeBox((door ? QStringLiteral("DH") : QStringLiteral("WH")) + n);
    l.slopes = new QCheckBox(box);
    l.slopes->setObjectName((door ? QStringLiteral("DT") : QStringLiteral("WT")) + n);
    for (QWidget *w : {static_cast<QWidget *>(l.label), static_cast<QWidget *>(l.width),
                       static_cast<QWidget *>(l.height), static_cast<QWidget *>(l.slopes)})
        w->setFixedHeight(kLineHeight);
    grid->addWidget(l.label, line, 0, Qt::AlignCenter);
    grid->addWidget(l.width, line, 1);
    grid->addWidget(l.height, line, 2);
    grid->addWidget(l.slopes, line, 3, Qt::AlignCenter);
    // Only window lines get the sill box in column 4, so sill stays null for door lines.
    if (!door) {
        l.sill = new QCheckBox(box);
        l.sill->setObjectName(QStringLiteral("WS") + n);
        l.sill->setToolTip(QStringLiteral("Подоконник"));
        l.sill->setFixedHeight(kLineHeight);
        grid->addWidget(l.sill, line, 4, Qt::AlignCenter);
        // The sill edit names the line, so each window keeps its own sill flag.
        connect(l.sill, &QCheckBox::toggled, this, [this, line](bool on) {
            run([=](RoomSchemes &m, int s, int k) { return m.setLineSill(s, k, line, on); });
        });
    }
    connect(l.width, &QDoubleSpinBox::valueChanged, this, [this, kind, line](double x) {
        run([=](RoomSchemes &m, int s, int k) {
            return m.setOpeningSize(s, k, kind, line, Dimension::Width, x);
        });
    });
    connect(l.height, &QDoubleSpinBox::valueChanged, this, [this, kind, line](double x) {
        run([=](RoomSchemes &m, int s, int k) {
            return m.setOpeningSize(s, k, kind, line, Dimension::Height, x);
        });
    });
    connect(l.slopes, &QCheckBox::toggled, this, [this, kind, line](bool on) {
        run([=](RoomSchemes &m, int s, int k) { return m.setLineSlopes(s, k, kind, line, on); });
    });
    return l;
}

void WallFrame::setLines(OpeningKind kind, const QList<SchemeOpening> &openings)
{
    QList<Line> &lines = kind == OpeningKind::Door ? m_doors : m_windows;
    while (lines.size() > std::max<qsizetype>(1, openings.size())) {
        const Line l = lines.takeLast();
        // A door line's sill is null, and delete on a null pointer does nothing, so one loop
        // serves both kinds.
        for (QWidget *w : {static_cast<QWidget *>(l.label), static_cast<QWidget *>(l.width),
                           static_cast<QWidget *>(l.height), static_cast<QWidget *>(l.slopes),
                           static_cast<QWidget *>(l.sill)})
            delete w;
    }
    while (lines.size() < openings.size())
        lines << makeLine(kind, int(lines.size()) + 1);
    for (int j = 0; j < lines.size(); ++j) {
        const Line &l = lines.at(j);
        const SchemeOpening &o = openings.at(j);
        setValue(l.width, o.width);
        setValue(l.height, o.height);
        setChecked(l.slopes, o.slopes);
        // Only window lines have a sill box to fill.
        if (l.sill)
            setChecked(l.sill, o.sill);
    }
}

void WallFrame::showWall(const SchemeWall &wall, double wallOneHeight)
{
    setValue(m_length, wall.length);
    setValue(m_height, wall.height);
    setChecked(m_door, wall.hasDoor());
    setChecked(m_window, wall.hasWindow());
    setChecked(m_sill, wall.hasSill());
    setChecked(m_balcony, wall.hasBalconyBlock());
    setChecked(m_balconySlopes, wall.hasBalconySlopes());
    // The counts are set under a blocker too, so showing a count does not ask the model to change
    // it.
    for (const auto &[box, n] :
         {std::pair {m_doorCount, wall.doorCount}, std::pair {m_windowCount, wall.windowCount}}) {
        const QSignalBlocker block(box);
        box->setValue(n);
    }
    // The sill box needs a window, and the block-slopes box needs a balcony block.
    m_sill->setEnabled(wall.hasWindow());
    m_balconySlopes->setEnabled(wall.hasBalconyBlock());
    setLines(OpeningKind::Door, wall.doors);
    setLines(OpeningKind::Window, wall.windows);
    // Line 1 stays when the count is 0, disabled; the block's slopes are set
    // with "Откосы б. блок".
    const Line &d = m_doors.first();
    d.width->setEnabled(wall.hasDoor());
    d.height->setEnabled(wall.hasDoor());
    d.slopes->setEnabled(wall.hasDoor() && !wall.hasBalconyBlock());
    // A window line always has a sill box, so w.sill is not null here.
    const Line &w = m_windows.first();
    w.width->setEnabled(wall.hasWindow());
    w.height->setEnabled(wall.hasWindow());
    w.slopes->setEnabled(wall.hasWindow() && !wall.hasBalconyBlock());
    w.sill->setEnabled(wall.hasWindow());
    // Kept as typed, but not silently: the figures count what was typed.
    const QStringList warnings = openingWarnings(wall, wallOneHeight);
    // Each warning takes its own line, and with no warnings the label is emptied and hidden.
    m_warning->setText(warnings.join(u'\n'));
    m_warning->setVisible(!warnings.isEmpty());
    // Any warning tints the length box pink and copies the text into its tooltip; an empty list
    // clears both.
    m_length->setStyleSheet(
        warnings.isEmpty() ? QString() : QStringLiteral("QDoubleSpinBox { background: #FFC0CB; }"));
    m_length->setToolTip(m_warning->text());
    // The drawing gets the same wall and wall 1's height, so its defaults for zero sizes agree
    // with the warnings.
    m_drawing->showWall(wall, wallOneHeight);
}

} // namespace ruvo

/*
 * Edits the room schemes that `EstimateSession` supplies as a `RoomSchemes` model, showing each
 * scheme as a `SchemeFrame` tab. Frame signals and wall edits go through `apply`, which runs the
 * model change, reports the outcome, shows the stored scheme again and, on success, recalculates
 * and emits `modified`. Adding, deleting, renaming, opening and reloading rebuild or retitle the
 * tabs and emit `schemesChanged` for the room panel. `resultsChanged` and `currentChanged` pass
 * the current scheme's figures and tab to the panel.
 */
#include "ui/rooms/RoomSchemeEditor.h"

#include "core/app/EstimateSession.h"
#include "core/rooms/RoomSchemes.h"
#include "core/settings/OutputCheck.h"
#include "ui/common/OutputFileDialog.h"
#include "ui/common/Prompts.h"
#include "ui/common/WindowFit.h"
#include "ui/rooms/SchemeFrame.h"

#include <QCloseEvent>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QSpinBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace ruvo {

namespace {

QToolButton *barButton(QWidget *parent, const char *name, const QString &text)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setText(text);
    b->setToolTip(text);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setAutoRaise(true);
    return b;
}

QString filter()
{
    return QStringLiteral("Файлы схем (*.schm)");
}

} // namespace

RoomSchemeEditor::RoomSchemeEditor(EstimateSession &session, QWidget *parent)
    : QWidget(parent, Qt::Window), m_session(session)
{
    setObjectName(QStringLiteral("TFormShem"));
    setWindowTitle(QStringLiteral("Схемы помещений - развёртка стен"));
    // Without databases no scheme model exists, so the editor refuses to be built.
    if (!session.databases())
        throw Error(ErrorCode::Programming, QStringLiteral("Схемам нужна база схем"));
    m_model = session.roomSchemes();
    // The proposed file is the first name the save dialog offers, and its folder is where the open
    // dialog starts.
    m_openName = m_model->proposedFile();
    m_saveFolder = QFileInfo(m_openName).absolutePath();
    fillAvailableArea(this);

    auto *v = new QVBoxLayout(this);
    auto *bar = new QHBoxLayout;
    QToolButton *add = barButton(this, "spdNewShem", QStringLiteral("Добавить схему"));
    QToolButton *del = barButton(this, "spdDelShem", QStringLiteral("Удалить схему"));
    QToolButton *open = barButton(this, "spdOpenShem", QStringLiteral("Открыть схему"));
    m_save = barButton(this, "spdSaveShem", QStringLiteral("Сохранить схему"));
    // Save stays off until `rebuildTabs` finds at least one scheme.
    m_save->setEnabled(false);
    for (QToolButton *b : {add, del, open, m_save})
        bar->addWidget(b);
    bar->addSpacing(24);
    auto *unit = new QLabel(QStringLiteral("Все размеры задаются в метрах"), this);
    unit->setObjectName(QStringLiteral("LabelUnit"));
    bar->addWidget(unit);
    bar->addStretch();
    v->addLayout(bar);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("TabControl1"));
    v->addWidget(m_tabs, 1);

    connect(add, &QToolButton::clicked, this, &RoomSchemeEditor::addScheme);
    connect(del, &QToolButton::clicked, this, &RoomSchemeEditor::deleteScheme);
    connect(open, &QToolButton::clicked, this, &RoomSchemeEditor::openSchemes);
    connect(m_save, &QToolButton::clicked, this, &RoomSchemeEditor::saveSchemes);
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        // Tab changes reach the panel only while the window is shown. After a close, `closed` lets
        // the panel catch up with the current tab.
        if (index >= 0 && isVisible())
            emit currentChanged(index);
    });
    // When a document is replaced, its schemes are read in again through `reload`.
    connect(&m_session, &EstimateSession::documentReplaced, this, &RoomSchemeEditor::reload);
}

RoomSchemeEditor::~RoomSchemeEditor() = default;

int RoomSchemeEditor::currentScheme() const
{
    return m_tabs->currentIndex();
}

void RoomSchemeEditor::setCurrentScheme(int index)
{
    if (index >= 0 && index < m_tabs->count())
        m_tabs->setCurrentIndex(index);
}

SchemeFrame *RoomSchemeEditor::frame(int index) const
{
    return qobject_cast<SchemeFrame *>(m_tabs->widget(index));
}

bool RoomSchemeEditor::report(const Outcome &outcome)
{
    showOutcome(this, outcome);
    // The outcome is always shown, and its success is returned so callers can branch on it.
    return outcome.succeeded();
}

SchemeResults RoomSchemeEditor::results(int index)
{
    const Expected<SchemeResults> r = m_model->results(index);
    if (!r) {
        report(r.outcome());
        // On a failed read, the caller receives a default `SchemeResults`, which is the zeros the
        // header promises.
        return {};
    }
    return *r;
}

SchemeResults RoomSchemeEditor::totals()
{
    const Expected<SchemeResults> r = m_model->totals();
    if (!r) {
        report(r.outcome());
        return {};
    }
    return *r;
}

void RoomSchemeEditor::rebuildTabs()
{
    // Blocking the signals keeps removal and re-adding of tabs from emitting `currentChanged` to
    // the panel.
    const QSignalBlocker block(m_tabs);
    while (m_tabs->count() > 0) {
        QWidget *w = m_tabs->widget(0);
        m_tabs->removeTab(0);
        // `removeTab` only detaches the frame, so it is deleted here.
        delete w;
    }
    for (int i = 0; i < m_model->count(); ++i) {
        auto *f = new SchemeFrame(
            i + 1, [this](int wall, const WallFrame::Edit &change) { editWall(wall, change); });
        connect(f, &SchemeFrame::wallCountChanged, this, [this](int walls) {
            // The scheme index is taken from `currentScheme()` when the signal arrives, not from
            // the loop's i. The change therefore goes to whichever tab is current at that moment.
            apply([this, walls] { return m_model->setWallCount(currentScheme(), walls); });
        });
        connect(f, &SchemeFrame::correctionChanged, this, [this](SchemeQuantity q, double amount) {
            apply([this, q, amount] { return m_model->setCorrection(currentScheme(), q, amount); });
        });
        connect(f, &SchemeFrame::signFlipped, this, [this](SchemeQuantity q) {
            apply([this, q] { return m_model->flipSign(currentScheme(), q); });
        });
        connect(f->renameButton(), &QToolButton::clicked, this, &RoomSchemeEditor::renameScheme);
        f->showScheme(m_model->scheme(i));
        f->showResults(results(i));
        m_tabs->addTab(f, m_model->scheme(i).name);
    }
    // Save is enabled only while at least one scheme exists.
    m_save->setEnabled(m_model->count() > 0);
}

void RoomSchemeEditor::recalculate()
{
    const int i = currentScheme();
    if (i < 0)
        return;
    const SchemeResults r = results(i);
    // The same figures go both to the tab and, through `resultsChanged`, to the panel.
    frame(i)->showResults(r);
    emit resultsChanged(r);
}

void RoomSchemeEditor::showCurrent()
{
    const int i = currentScheme();
    if (i >= 0)
        frame(i)->showScheme(m_model->scheme(i));
}

void RoomSchemeEditor::apply(const std::function<Outcome()> &change)
{
    if (currentScheme() < 0)
        return;
    const Outcome o = change();
    report(o);
    // The rows decide: what was stored is shown, whatever the outcome.
    showCurrent();
    if (o.succeeded()) {
        recalculate();
        emit modified();
    }
}

void RoomSchemeEditor::editWall(int wall,
                                const std::function<Outcome(RoomSchemes &, int, int)> &change)
{
    // `change` is captured by reference, which holds because `apply` calls the lambda before
    // returning.
    apply([this, wall, &change] { return change(*m_model, currentScheme(), wall); });
}

void RoomSchemeEditor::addScheme()
{
    const int before = m_model->count();
    const Outcome o = m_model->add();
    // A refused add is not an error, so it is shown as plain information and nothing else happens.
    if (o.status() == Outcome::Status::Refused) {
        Prompts::instance().inform(this, o.message());
        return;
    }
    // If the add failed, or the count stayed the same, there is no new tab to show.
    if (!report(o) || m_model->count() == before)
        return;
    rebuildTabs();
    // The new scheme is the last tab and becomes current before its figures are computed.
    m_tabs->setCurrentIndex(m_tabs->count() - 1);
    recalculate();
    emit modified();
    emit schemesChanged();
}

void RoomSchemeEditor::deleteScheme()
{
    const int i = currentScheme();
    if (i < 0)
        return;
    if (!Prompts::instance().confirm(
            this, QStringLiteral("Удалить схему ") + m_model->scheme(i).name + QStringLiteral("?")))
        return;
    const Outcome o = m_model->remove(i);
    report(o);
    // The tabs are rebuilt whatever the outcome, so they match what the model still holds.
    rebuildTabs();
    // The tab before the deleted one becomes current. For example, deleting index 2 selects 1, and
    // deleting index 0 selects 0.
    m_tabs->setCurrentIndex(std::max(0, i - 1));
    emit modified();
    emit schemesChanged();
}

void RoomSchemeEditor::renameScheme()
{
    const int i = currentScheme();
    if (i < 0)
        return;
    const QString text
        = Prompts::instance().askText(this, QStringLiteral("Редактировать имя"),
                                      QStringLiteral("Имя схемы"), m_model->scheme(i).name);
    const Outcome o = m_model->rename(i, text);
    if (!o.succeeded()) {
        report(o);
        return;
    }
    // The tab shows the name the model stored, which may differ from the typed text.
    m_tabs->setTabText(i, m_model->scheme(i).name);
    showCurrent();
    emit modified();
    emit schemesChanged();
}

void RoomSchemeEditor::saveSchemes()
{
    const QString file
        = askOutputFileName(this, QStringLiteral("Сохранить схему"), m_openName, filter(),
                            outputCheckFor(*m_session.databases()), QStringLiteral("schm"));
    if (file.isEmpty())
        return;
    if (report(m_model->saveTo(file)))
        m_saveFolder = QFileInfo(file).absolutePath();
}

void RoomSchemeEditor::openSchemes()
{
    const QString path = Prompts::instance().openFileName(this, QStringLiteral("Открыть схему"),
                                                          m_saveFolder, filter());
    if (path.isEmpty())
        return;
    // Save being enabled means schemes exist, and only then is the user asked before they are
    // replaced.
    if (m_save->isEnabled()
        && !Prompts::instance().confirm(
            this, QStringLiteral("Данные всех схем будут заменены. Продолжить?")))
        return;
    const Outcome o = m_model->openFrom(path);
    report(o);
    if (!o.succeeded())
        return;
    m_openName = path;
    rebuildTabs();
    if (m_tabs->count() > 0)
        m_tabs->setCurrentIndex(m_tabs->count() - 1);
    // Loading does not make the document modified.
    emit schemesChanged();
}

void RoomSchemeEditor::reload()
{
    // A stored document reads its schemes back, and one not yet stored starts with none.
    if (m_model->isStored())
        report(m_model->load());
    else
        m_model->clear();
    rebuildTabs();
    if (m_tabs->count() > 0)
        m_tabs->setCurrentIndex(m_tabs->count() - 1);
    emit schemesChanged();
}

void RoomSchemeEditor::closeEvent(QCloseEvent *event)
{
    QWidget::closeEvent(event);
    // The base handler runs first, and `closed` then lets the panel resync its list.
    emit closed();
}

} // namespace ruvo

/*
 * Shows and edits the resource rows of one rate (materials with unit, norm and price) that a
 * CatalogueStore keeps. showRate stores the rate and calls reload, which refills the seven-column
 * model from the store. User edits come back through itemChanged to writeRow, while m_filling
 * holds off that write-back whenever the code itself fills or rewrites cells. addEmpty and
 * addMaterial first pass ensureKey, which may ask the store for a key and then emits
 * rateKeyAssigned. setStore must come before any store work: with no store, every action returns
 * without change.
 */
#include "ui/catalogue/ResourcesPanel.h"

#include "core/app/CatalogueStore.h"
#include "core/catalogue/MaterialLists.h"
#include "office/Error.h"
#include "ui/common/GridFont.h"
#include "ui/common/Prompts.h"

#include <QAbstractItemDelegate>
#include <QAction>
#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QStyle>
#include <QTableView>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

namespace ruvo {

ResourcesPanel::ResourcesPanel(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TResurseFrame"));
    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);
    auto *title = new QHBoxLayout;
    auto *caption = new QLabel(QStringLiteral("Ресурсы"), this);
    QFont bold = caption->font();
    bold.setBold(true);
    caption->setFont(bold);
    title->addWidget(caption);
    title->addStretch();
    auto *close = new QToolButton(this);
    close->setObjectName(QStringLiteral("SpeedButton1"));
    close->setText(QStringLiteral("Закрыть"));
    close->setToolTip(QStringLiteral("Закрыть"));
    close->setAutoRaise(true);
    title->addWidget(close);
    // The button only emits closeRequested; the panel does not hide itself here.
    connect(close, &QToolButton::clicked, this, &ResourcesPanel::closeRequested);
    outer->addLayout(title);

    auto *bar = new QToolBar(this);
    bar->setIconSize(QSize(18, 18));
    // Makes one toolbar action with a standard style icon, using the hint as both text and
    // tooltip, and returns it so the caller can connect triggered.
    auto tool = [&](const char *name, const QString &hint, QStyle::StandardPixmap icon) {
        QAction *a = bar->addAction(QApplication::style()->standardIcon(icon), hint);
        a->setObjectName(QString::fromLatin1(name));
        a->setToolTip(hint);
        return a;
    };
    connect(tool("ToolClearMat", QStringLiteral("Очистить базу ресурсов"),
                 QStyle::SP_DialogDiscardButton),
            &QAction::triggered, this, &ResourcesPanel::clearAll);
    connect(tool("ToolDelRow", QStringLiteral("Удалить выделенные строки"), QStyle::SP_TrashIcon),
            &QAction::triggered, this, &ResourcesPanel::deleteCurrent);
    connect(tool("ToolAddRow", QStringLiteral("Добавить строку"), QStyle::SP_FileDialogNewFolder),
            &QAction::triggered, this, &ResourcesPanel::addEmpty);
    outer->addWidget(bar);

    m_label = new QLabel(QStringLiteral("Расценка"), this);
    m_label->setObjectName(QStringLiteral("LabelRes"));
    m_label->setWordWrap(true);
    outer->addWidget(m_label);

    // The column order must match the Column enum. KeyColumn, IdColumn and ListIdColumn are hidden
    // below but still hold the ids that writeRow and deleteCurrent read back.
    m_model = new QStandardItemModel(0, 7, this);
    m_model->setHorizontalHeaderLabels(
        {QStringLiteral("IdRas"), QStringLiteral("Наименование материала"),
         QStringLiteral("Ед. изм."), QStringLiteral("Кол-во"), QStringLiteral("Цена"),
         QStringLiteral("ID"), QStringLiteral("IdMat")});
    m_grid = new QTableView(this);
    m_grid->setObjectName(QStringLiteral("StringGridListMat"));
    m_grid->setModel(m_model);
    m_grid->setFont(gridFont());
    m_grid->verticalHeader()->setVisible(false);
    m_grid->verticalHeader()->setDefaultSectionSize(22);
    m_grid->setStyleSheet(QStringLiteral(
        "QTableView { selection-background-color: #FFE4C4; selection-color: black; }"));
    for (int c : {int(KeyColumn), int(IdColumn), int(ListIdColumn)})
        m_grid->setColumnHidden(c, true);
    m_grid->horizontalHeader()->setSectionResizeMode(NameColumn, QHeaderView::Stretch);
    m_grid->setColumnWidth(UnitColumn, 55);
    m_grid->setColumnWidth(NormColumn, 60);
    m_grid->setColumnWidth(PriceColumn, 65);
    outer->addWidget(m_grid, 1);
    // itemChanged also fires for setText calls made by the code, so m_filling tells user edits
    // apart; without it, reload would write every row it appends back to the store.
    connect(m_model, &QStandardItemModel::itemChanged, this, [this](QStandardItem *item) {
        if (!m_filling)
            writeRow(item->row());
    });
    // Enter goes between the norm and the price.
    connect(m_grid->itemDelegate(), &QAbstractItemDelegate::closeEditor, this,
            [this](QWidget *, QAbstractItemDelegate::EndEditHint hint) {
                // Only an edit committed with SubmitModelCache, which the delegate sends on Enter,
                // moves on; Escape or Tab give other hints and are left alone.
                if (hint != QAbstractItemDelegate::SubmitModelCache)
                    return;
                const QModelIndex cur = m_grid->currentIndex();
                if (cur.column() == NormColumn || cur.column() == PriceColumn) {
                    // Enter in the norm of row 3 opens the price of row 3, and Enter there opens
                    // the norm of row 3 again, so the pair alternates until the user leaves it
                    // another way.
                    const QModelIndex next = cur.siblingAtColumn(
                        cur.column() == NormColumn ? PriceColumn : NormColumn);
                    m_grid->setCurrentIndex(next);
                    m_grid->edit(next);
                }
            });
}

void ResourcesPanel::showRate(const ResourceRate &rate)
{
    m_rate = rate;
    // An empty rate name shows the placeholder "Расценка"; a struck-out rate is drawn red and
    // crossed out, any other dark green.
    m_label->setText(rate.name.isEmpty() ? QStringLiteral("Расценка") : rate.name);
    QFont f = m_label->font();
    f.setStrikeOut(rate.struckOut);
    m_label->setFont(f);
    m_label->setStyleSheet(rate.struckOut ? QStringLiteral("color: #FF0000;")
                                          : QStringLiteral("color: #006400;"));
    reload();
}

void ResourcesPanel::reload()
{
    // The rows are cleared even when nothing is loaded, so a refused or unkeyed rate shows an
    // empty grid.
    m_filling = true;
    m_model->removeRows(0, m_model->rowCount());
    // Rows load only with a store, no refusal and a table that isResourceTable accepts.
    if (m_store && m_rate.refusal.isEmpty() && Resources::isResourceTable(m_rate.resourceTable)) {
        runShown(this, [&] {
            for (const ResourceRow &r : m_store->resources(m_rate.resourceTable, m_rate.key))
                appendRow(r);
        });
    }
    m_filling = false;
}

int ResourcesPanel::appendRow(const ResourceRow &r)
{
    // std::exchange keeps the earlier flag, so inside reload it stays true, and a lone call sets
    // it back to false. The value returned is the new row's index, which is always the last row.
    const bool filling = std::exchange(m_filling, true);
    QList<QStandardItem *> items;
    // Texts in Column enum order, so each item lands in its column.
    for (const QString &text : {r.rateKey, r.name, r.unit, r.norm, r.price, r.id, r.listId})
        items << new QStandardItem(text);
    items[UnitColumn]->setTextAlignment(Qt::AlignCenter);
    items[NormColumn]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    items[PriceColumn]->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    m_model->appendRow(items);
    m_filling = filling;
    return m_model->rowCount() - 1;
}

bool ResourcesPanel::ensureKey()
{
    // Checks run in order: a refusal is shown as a warning, a missing store or wrong table fails
    // silently, and a non-blank key passes at once. Without a catalogue table or row id the user
    // is asked to save and reselect; otherwise the store creates the key.
    if (!m_rate.refusal.isEmpty()) {
        Prompts::instance().warn(this, m_rate.refusal);
        return false;
    }
    if (!m_store || !Resources::isResourceTable(m_rate.resourceTable))
        return false;
    if (!m_rate.key.trimmed().isEmpty())
        return true;
    if (m_rate.catalogueTable.isEmpty() || m_rate.rowId.isEmpty()) {
        Prompts::instance().warn(this,
                                 QStringLiteral("У расценки нет ключа: сохраните расценки и "
                                                "выберите её снова"));
        return false;
    }
    // The key is written into m_rate before the signal, so listeners and later adds see it;
    // nothing is emitted when runShown returns false.
    if (!runShown(this, [&] {
            m_rate.key = m_store->ensureRateKey(m_rate.catalogueTable, m_rate.rowId);
        }))
        return false;
    emit rateKeyAssigned(m_rate.rowId, m_rate.key);
    return true;
}

void ResourcesPanel::addEmpty()
{
    if (!ensureKey())
        return;
    ResourceRow r;
    r.rateKey = m_rate.key;
    // The store creates the row first. The grid gets it only afterwards, with just the rate key
    // and id filled, and the cursor goes to its name for typing.
    if (!runShown(this,
                  [&] { r.id = m_store->addEmptyResource(m_rate.resourceTable, m_rate.key); }))
        return;
    const int row = appendRow(r);
    m_grid->setCurrentIndex(m_model->index(row, NameColumn));
    m_grid->setFocus();
}

void ResourcesPanel::addMaterial(const MaterialListRow &material)
{
    if (!ensureKey())
        return;
    // The current row, when "Добавить строку" left it without a name, takes the material.
    QString emptyRowId;
    // Only an empty name makes the current row count as unused; its hidden id goes to the store as
    // emptyRowId, otherwise an empty string goes.
    const QModelIndex cur = m_grid->currentIndex();
    if (cur.isValid() && m_model->item(cur.row(), NameColumn)->text().trimmed().isEmpty())
        emptyRowId = m_model->item(cur.row(), IdColumn)->text();
    Resources::AddedResource added;
    if (!runShown(this, [&] {
            added = m_store->addResourceFromMaterial(m_rate.resourceTable, m_rate.key, material,
                                                     emptyRowId);
        }))
        return;
    // The grid is searched by id because a reused empty row, or a material already present, may
    // already be shown.
    int row = -1;
    for (int r = 0; r < m_model->rowCount() && row < 0; ++r)
        if (m_model->item(r, IdColumn)->text() == added.row.id)
            row = r;
    // Three cases: a material already present only warns; a row found in the grid has its cells
    // rewritten from the store's row under m_filling; otherwise the row is appended.
    if (added.existed) {
        Prompts::instance().warn(
            this,
            QStringLiteral("Материал уже имеется в ресурсах расценки. Измените его количество."));
    } else if (row >= 0) {
        m_filling = true;
        const ResourceRow &r = added.row;
        const QString texts[] = {r.rateKey, r.name, r.unit, r.norm, r.price, r.id, r.listId};
        for (int c = 0; c < m_model->columnCount(); ++c)
            m_model->item(row, c)->setText(texts[c]);
        m_filling = false;
    } else {
        row = appendRow(added.row);
    }
    // row stays -1 only when the material existed but is not in the grid.
    if (row < 0)
        return;
    // The norm is what the user types next.
    const QModelIndex norm = m_model->index(row, NormColumn);
    m_grid->setCurrentIndex(norm);
    m_grid->setFocus();
    // An existing material is focused but not opened for editing.
    if (!added.existed)
        m_grid->edit(norm);
}

void ResourcesPanel::writeRow(int row)
{
    // Rows out of range, or calls with no store, are ignored.
    if (!m_store || row < 0 || row >= m_model->rowCount())
        return;
    auto text = [&](int c) {
        return m_model->item(row, c)->text();
    };
    ResourceRow r {text(IdColumn),   text(KeyColumn),   text(NameColumn),  text(UnitColumn),
                   text(NormColumn), text(PriceColumn), text(ListIdColumn)};
    // A norm and price are read with either separator; blanks go.
    for (QString *n : {&r.norm, &r.price}) {
        // "1 234.5" becomes "1234,5". The cleaned texts go back into the cells only after the
        // store update returns true, and under m_filling so they trigger no second write.
        n->replace(QLatin1Char('.'), QLatin1Char(','));
        n->remove(QLatin1Char(' '));
    }
    if (!runShown(this, [&] { m_store->updateResource(m_rate.resourceTable, r); }))
        return;
    m_filling = true;
    m_model->item(row, NormColumn)->setText(r.norm);
    m_model->item(row, PriceColumn)->setText(r.price);
    m_filling = false;
}

void ResourcesPanel::deleteCurrent()
{
    const QModelIndex cur = m_grid->currentIndex();
    if (!cur.isValid() || !m_store)
        return;
    const int row = cur.row();
    // The question names the material; the store removes the row by its hidden id.
    if (!confirmRemoval(this,
                        QStringLiteral("Удалить материал ") + m_model->item(row, NameColumn)->text()
                            + QLatin1Char('?')))
        return;
    if (!runShown(this, [&] {
            m_store->removeResource(m_rate.resourceTable, m_model->item(row, IdColumn)->text());
        }))
        return;
    m_model->removeRow(row);
    // The cursor keeps its index or moves to the new last row: deleting row 4 of 5 moves it to row
    // 3.
    if (m_model->rowCount() > 0)
        m_grid->setCurrentIndex(m_model->index(std::min(row, m_model->rowCount() - 1), NameColumn));
}

void ResourcesPanel::clearAll()
{
    if (!m_store || !Resources::isResourceTable(m_rate.resourceTable))
        return;
    // The question names the pressed catalogue tab from m_caption.
    if (!confirmRemoval(this,
                        QStringLiteral("Удалить ресурсы для ") + m_caption + QLatin1Char('?')))
        return;
    if (!runShown(this, [&] { m_store->clearResources(m_rate.resourceTable); }))
        return;
    // The grid is refilled from the store, not emptied directly.
    reload();
}

} // namespace ruvo

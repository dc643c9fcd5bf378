#pragma once

#include "core/catalogue/Resources.h"

#include <QWidget>

class QAction;
class QLabel;
class QStandardItemModel;
class QTableView;

namespace ruvo {

class CatalogueStore;
struct MaterialListRow;

// The rate whose resources the panel shows.
struct ResourceRate
{
    QString resourceTable; // "resurs1", "resurs2" or "resurs_s"
    QString catalogueTable; // "price1" or "price2"; empty when keys cannot be given
    QString rowId; // the catalogue row's id
    QString key; // "rec"
    QString name;
    // Why no resource can be added to it ("Выбран вид работ", ...); empty when one can.
    QString refusal;
    bool struckOut = false; // a work kind or sub-kind: red and struck through
};

// "Ресурсы": the materials one unit of the selected rate consumes, with
// their norms and prices.
class ResourcesPanel : public QWidget
{
    Q_OBJECT
public:
    enum Column {
        KeyColumn,
        NameColumn,
        UnitColumn,
        NormColumn,
        PriceColumn,
        IdColumn,
        ListIdColumn
    };

    explicit ResourcesPanel(QWidget *parent = nullptr);

    void setStore(CatalogueStore *store) { m_store = store; }
    void showRate(const ResourceRate &rate);
    const ResourceRate &rate() const { return m_rate; }
    // The caption of the pressed catalogue tab, for the clear question.
    void setCatalogueCaption(const QString &caption) { m_caption = caption; }

    QTableView *grid() const { return m_grid; }
    QStandardItemModel *model() const { return m_model; }
    QLabel *rateLabel() const { return m_label; }

    void addEmpty();
    // A material of a list double-clicked while the panel is open.
    void addMaterial(const MaterialListRow &material);
    void deleteCurrent();
    void clearAll();

signals:
    void closeRequested();
    // A rate typed in by hand was given a key for its resources.
    void rateKeyAssigned(const QString &rowId, const QString &key);

private:
    void reload();
    bool ensureKey();
    void writeRow(int row);
    int appendRow(const ResourceRow &r);

    CatalogueStore *m_store = nullptr;
    ResourceRate m_rate;
    QString m_caption;
    QLabel *m_label = nullptr;
    QTableView *m_grid = nullptr;
    QStandardItemModel *m_model = nullptr;
    bool m_filling = false;
};

} // namespace ruvo

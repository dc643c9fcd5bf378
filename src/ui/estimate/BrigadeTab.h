#pragma once

#include "core/estimate/BrigadeView.h"

#include <QWidget>

class QLabel;
class QLineEdit;
class QRadioButton;
class QTableView;
class QToolButton;

namespace ruvo {

class BrigadeModel;
class EstimateSession;

// The tab "Для бригады": the estimate's positions priced for the crew, the
// brigade coefficient, the brigade sum and the contractor's income.
class BrigadeTab : public QWidget
{
    Q_OBJECT
public:
    explicit BrigadeTab(EstimateSession &session, QWidget *parent = nullptr);

    // The mode and default coefficient as the settings keep them.
    void setSettings(bool byFactor, const QString &defaultFactor);
    bool byFactor() const;
    QString defaultFactor() const;

    // Builds the view from the estimate (the tab was chosen, the mode or the
    // catalogue's brigade prices changed); `estimateRow` is selected.
    void rebuild(int estimateRow = -1);
    // The catalogue switched its brigade mode: "Расценки" follows it on,
    // "Коэффициент" off, and the view is built again.
    void followCatalogueMode(bool catalogueBrigade);

    QTableView *view() const { return m_view; }
    // Shows or hides the panel under the grid; the window puts it beside the tabs.
    QToolButton *panelButton() const { return m_panelButton; }
    BrigadeModel *model() const { return m_model; }

signals:
    void statusText(const QString &text);
    // The user chose a mode: the catalogue's brigade mode follows it.
    void catalogueModeRequested(bool on);
    // The mode or the default coefficient changed (the settings keep them).
    void settingsChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void showState();
    void chooseMode(bool byFactor);
    void applyFactorToAll();

    EstimateSession &m_session;
    BrigadeModel *m_model = nullptr;
    QTableView *m_view = nullptr;
    QLineEdit *m_factorEdit = nullptr;
    QToolButton *m_applyFactorButton = nullptr;
    QLineEdit *m_sumEdit = nullptr;
    QLabel *m_incomeLabel = nullptr;
    QRadioButton *m_byRatesRadio = nullptr;
    QRadioButton *m_byFactorRadio = nullptr;
    QWidget *m_panel = nullptr;
    QToolButton *m_panelButton = nullptr;
};

} // namespace ruvo

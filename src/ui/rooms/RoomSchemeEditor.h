#pragma once

#include "core/rooms/RoomSchemes.h"

#include <QWidget>
#include <memory>

class QTabWidget;
class QToolButton;

namespace ruvo {

class EstimateSession;
class SchemeFrame;

// "Схемы помещений - развёртка стен": the room schemes of the open document,
// one tab per scheme. Made hidden at start and shown without being modal;
// the room panel reads its names and figures.
class RoomSchemeEditor : public QWidget
{
    Q_OBJECT
public:
    RoomSchemeEditor(EstimateSession &session, QWidget *parent = nullptr);
    ~RoomSchemeEditor() override;

    RoomSchemes &model() { return *m_model; }
    QStringList names() const { return m_model->names(); }
    int currentScheme() const;
    void setCurrentScheme(int index);
    SchemeFrame *frame(int index) const;
    QTabWidget *tabs() const { return m_tabs; }
    QToolButton *saveButton() const { return m_save; }

    // The figures of scheme `index`, or of all schemes; zeros when they
    // cannot be read (the failure was shown).
    SchemeResults results(int index);
    SchemeResults totals();

    // The toolbar.
    void addScheme();
    void deleteScheme();
    void renameScheme();
    void saveSchemes();
    void openSchemes();

    // Builds the tabs from the scheme database, as an opened document left
    // it (none for a new document). Marks nothing modified.
    void reload();

signals:
    // Tabs were added, removed, renamed or loaded: the panel lists them again.
    void schemesChanged();
    // The freshly computed figures of the scheme being edited.
    void resultsChanged(const SchemeResults &results);
    void currentChanged(int index);
    void closed();
    void modified();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    void editWall(int wall, const std::function<Outcome(RoomSchemes &, int, int)> &change);
    // Runs a change of the current scheme; on success shows it again,
    // recalculates and marks the document modified.
    void apply(const std::function<Outcome()> &change);
    void rebuildTabs();
    void showCurrent();
    void recalculate();
    bool report(const Outcome &outcome);

    EstimateSession &m_session;
    std::unique_ptr<RoomSchemes> m_model;
    QTabWidget *m_tabs = nullptr;
    QToolButton *m_save = nullptr;
    QString m_openName; // the open dialog's file
    QString m_saveFolder;
};

} // namespace ruvo

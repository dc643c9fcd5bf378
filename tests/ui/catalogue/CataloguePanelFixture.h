#pragma once

// The working folder and catalogue panel the catalogue window tests start
// from.

#include "core/app/CatalogueStore.h"
#include "core/app/Startup.h"
#include "core/data/Databases.h"
#include "ui/catalogue/CatalogueModel.h"
#include "ui/catalogue/CataloguePanel.h"

#include "ui/UiTestSupport.h"
#include <QAction>
#include <QTemporaryDir>
#include <functional>
#include <memory>

namespace ruvo::test {

// A started working folder (the starter catalogue, resources and materials
// lists) and, unless `openPanel` is false, a shown catalogue panel on it.
struct CataloguePanelFixture
{
    RecordingPrompts prompts;
    QTemporaryDir dir;
    WorkPaths paths {dir.path()};
    std::unique_ptr<Databases> module;
    std::unique_ptr<CataloguePanel> panel;
    int width = 1000;

    explicit CataloguePanelFixture(bool openPanel = true, int panelWidth = 1000) : width(panelWidth)
    {
        module = std::make_unique<Databases>(paths);
        Startup::run(*module);
        if (openPanel)
            reopen();
    }

    // A new panel on the same folder, started as the program starts it;
    // `beforeStart` sets it up first.
    void reopen(const std::function<void(CataloguePanel &)> &beforeStart = {})
    {
        panel = std::make_unique<CataloguePanel>(paths);
        panel->setStore(std::make_unique<CatalogueStore>(*module));
        if (beforeStart)
            beforeStart(*panel);
        panel->resize(width, 500);
        panel->show();
        panel->start(0, false);
    }

    SqliteDatabase &catalogueDb() { return module->catalogue().db(); }
    CatalogueStore &store() const { return *panel->store(); }
    QAction *action(const char *name) const
    {
        return panel->findChild<QAction *>(QString::fromLatin1(name));
    }
    const QList<CatalogueRow> &rows() const { return panel->model()->rows(); }
    // One field of every row shown.
    QStringList shown(QString CatalogueRow::*field) const
    {
        QStringList out;
        for (const CatalogueRow &r : rows())
            out << r.*field;
        return out;
    }
};

} // namespace ruvo::test

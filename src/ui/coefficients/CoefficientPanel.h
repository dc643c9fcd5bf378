#pragma once

#include "core/coefficients/CoefficientSet.h"

#include <QList>
#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGridLayout;
class QLineEdit;
class QRadioButton;
class QToolButton;

namespace ruvo {

class DocumentCoefficients;

// The coefficient panel: one row of controls per coefficient of the current
// set, each change written through at once. The rows are made once and
// updated in place when the set changes.
class CoefficientPanel : public QWidget
{
    Q_OBJECT
public:
    enum class Host {
        Editor, // every column
        Parameters, // the type combo disabled
        MainPanel, // type and comment columns collapsed
    };

    CoefficientPanel(DocumentCoefficients &binding, Host host, QWidget *parent = nullptr);

    // Reads the set and shows it.
    void refresh();
    int rowCount() const { return int(m_rows.size()); }
    bool hasVatRow() const;

signals:
    // A user's change reached the set; `recalc` when the totals depend on it.
    void changed(bool recalc);
    void vatRowRemoved();
    void failed(const QString &message);

private:
    struct Row
    {
        QCheckBox *check = nullptr;
        QDoubleSpinBox *spin = nullptr;
        QComboBox *combo = nullptr;
        QLineEdit *comment = nullptr;
        QWidget *radios = nullptr;
        QRadioButton *radio1 = nullptr;
        QRadioButton *radio2 = nullptr;
        QToolButton *remove = nullptr;
    };

    Row makeRow(int index);
    void showCoefficient(Row &row, const Coefficient &k);
    void apply(const std::function<void(SqliteDatabase &)> &change, bool recalc);
    void removeRowWidgets(Row &row);

    DocumentCoefficients &m_binding;
    Host m_host;
    QGridLayout *m_grid = nullptr;
    QList<Row> m_rows;
    QList<Coefficient> m_coefficients;
    bool m_loading = false;
};

} // namespace ruvo

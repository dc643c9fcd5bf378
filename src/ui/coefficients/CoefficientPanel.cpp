/*
 * Builds a grid with one row of controls per coefficient of the document's set and writes each
 * user edit straight back through the binding. refresh reads the set, removes or adds rows to
 * match its size, and fills each row with showCoefficient while m_loading keeps those fills from
 * being written back. makeRow makes a row's widgets once and connects them to handlers that go
 * through apply, which reports a failure with failed and a success with changed. Each control
 * carries its coefficient's name as its object name, and the handlers pass that name to
 * CoefficientSet. Host decides which columns are shown or enabled.
 */
#include "ui/coefficients/CoefficientPanel.h"

#include "core/coefficients/DocumentCoefficients.h"
#include "core/common/NumberText.h"
#include "office/Error.h"
#include "ui/coefficients/DecimalSpinBox.h"
#include "ui/common/GridFont.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QRadioButton>
#include <QStyle>
#include <QToolButton>
#include <algorithm>
#include <utility>

namespace ruvo {

CoefficientPanel::CoefficientPanel(DocumentCoefficients &binding, Host host, QWidget *parent)
    : QWidget(parent), m_binding(binding), m_host(host)
{
    setObjectName(QStringLiteral("KoefFrame"));
    setFont(gridFont());
    m_grid = new QGridLayout(this);
    m_grid->setContentsMargins(0, 0, 0, 5);
    m_grid->setHorizontalSpacing(2);
    m_grid->setVerticalSpacing(0);
    m_grid->setColumnMinimumWidth(0, 190);
    m_grid->setColumnMinimumWidth(1, 75);
    // Columns 2 and 3 (target and comment or VAT buttons) get room only outside the main panel,
    // where makeRow hides their widgets; column 3 takes the spare width.
    if (m_host != Host::MainPanel) {
        m_grid->setColumnMinimumWidth(2, 95);
        m_grid->setColumnStretch(3, 1);
    }
    m_grid->setColumnMinimumWidth(4, 22);
    m_grid->setAlignment(Qt::AlignTop);
}

bool CoefficientPanel::hasVatRow() const
{
    return std::any_of(m_coefficients.cbegin(), m_coefficients.cend(),
                       [](const Coefficient &k) { return k.isVatRow(); });
}

void CoefficientPanel::apply(const std::function<void(SqliteDatabase &)> &change, bool recalc)
{
    // While refresh fills the rows, setValue on a spin box emits valueChanged; returning here
    // keeps that from being written back as an edit.
    if (m_loading)
        return;
    // On a failure only failed is emitted, so listeners get no changed and do not recalculate.
    try {
        m_binding.apply(change);
    } catch (const Error &e) {
        emit failed(e.message());
        return;
    }
    emit changed(recalc);
}

CoefficientPanel::Row CoefficientPanel::makeRow(int index)
{
    Row r;
    r.check = new QCheckBox(this);
    r.check->setContentsMargins(5, 0, 0, 0);
    r.spin = new DecimalSpinBox(this);
    r.spin->setDecimals(3);
    r.spin->setRange(-1000000000, 1000000000);
    r.spin->setAlignment(Qt::AlignCenter);
    r.spin->setButtonSymbols(QAbstractSpinBox::NoButtons);
    // Sized for the values people type, not for the widest the range allows.
    r.spin->setMinimumWidth(75);
    r.spin->setMaximumWidth(100);
    r.combo = new QComboBox(this);
    r.combo->addItems(
        {QStringLiteral("Работа"), QStringLiteral("Всего"), QStringLiteral("Материалы")});
    // In the parameters host the target is shown but cannot be changed.
    r.combo->setEnabled(m_host != Host::Parameters);
    r.comment = new QLineEdit(this);
    r.comment->setPlaceholderText(QStringLiteral("Комментарий"));
    r.radios = new QWidget(this);
    auto *radioLayout = new QHBoxLayout(r.radios);
    radioLayout->setContentsMargins(0, 0, 0, 0);
    r.radio1 = new QRadioButton(QStringLiteral("Сумма + НДС"), r.radios);
    r.radio1->setObjectName(QStringLiteral("RadioButton1"));
    r.radio2 = new QRadioButton(QStringLiteral("НДС в том числе"), r.radios);
    r.radio2->setObjectName(QStringLiteral("RadioButton2"));
    radioLayout->addWidget(r.radio1);
    radioLayout->addWidget(r.radio2);
    r.remove = new QToolButton(this);
    r.remove->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    r.remove->setToolTip(QStringLiteral("Удалить коэффициент"));
    r.remove->setFixedSize(22, 22);

    m_grid->addWidget(r.check, index, 0);
    m_grid->addWidget(r.spin, index, 1);
    m_grid->addWidget(r.combo, index, 2);
    m_grid->addWidget(r.comment, index, 3);
    // The comment box and the VAT buttons share column 3; showCoefficient shows one of the two per
    // row.
    m_grid->addWidget(r.radios, index, 3);
    m_grid->addWidget(r.remove, index, 4);
    // refresh sets this minimum back to 0 when it removes the row.
    m_grid->setRowMinimumHeight(index, 22);
    if (m_host == Host::MainPanel) {
        r.combo->hide();
        r.comment->hide();
        r.radios->hide();
    }

    // Each handler finds its row by the control's current name, so a row
    // reused for another coefficient writes to the right one. Only user
    // actions reach these signals (or the spin box while not loading).
    connect(r.check, &QCheckBox::clicked, this, [this, c = r.check](bool on) {
        apply([&](SqliteDatabase &db) { CoefficientSet::setChecked(db, c->objectName(), on); },
              true);
    });
    connect(r.spin, &QDoubleSpinBox::valueChanged, this, [this, s = r.spin](double v) {
        apply(
            [&](SqliteDatabase &db) {
                // The value is stored as text; showCoefficient reads it back with parseNumber.
                CoefficientSet::setValue(db, s->objectName(), formatGeneral(v));
            },
            true);
    });
    connect(r.combo, &QComboBox::activated, this, [this, c = r.combo](int i) {
        apply(
            [&](SqliteDatabase &db) {
                // The combo index is taken directly as the target, the same mapping
                // showCoefficient uses the other way.
                CoefficientSet::setTarget(db, c->objectName(), Coefficient::Target(i));
            },
            true);
    });
    connect(r.comment, &QLineEdit::textEdited, this, [this, e = r.comment](const QString &text) {
        // A comment does not change the totals, so no recalculation is asked for.
        apply([&](SqliteDatabase &db) { CoefficientSet::setComment(db, e->objectName(), text); },
              false);
    });
    // setVatMode gets no row name: the mode belongs to the set, and both buttons only choose the
    // value.
    for (const auto &[radio, mode] : {std::pair {r.radio1, Coefficient::VatMode::AddedOnTop},
                                      std::pair {r.radio2, Coefficient::VatMode::Included}}) {
        connect(radio, &QRadioButton::clicked, this, [this, mode] {
            apply([mode](SqliteDatabase &db) { CoefficientSet::setVatMode(db, mode); }, true);
        });
    }
    // This handler does not go through apply. It refreshes the rows before it emits vatRowRemoved
    // and changed.
    connect(r.remove, &QToolButton::clicked, this, [this, b = r.remove] {
        const QString name = b->objectName();
        bool vat = false;
        // Checked before the deletion, because afterwards the row is no longer in m_coefficients.
        for (const Coefficient &k : std::as_const(m_coefficients))
            vat = vat || (k.cornerButton == name && k.isVatRow());
        try {
            m_binding.apply([&](SqliteDatabase &db) { CoefficientSet::deleteRow(db, name); });
        } catch (const Error &e) {
            emit failed(e.message());
            return;
        }
        // Re-reads the set, so the coefficients that remain move up into the rows that are kept.
        refresh();
        if (vat)
            emit vatRowRemoved();
        emit changed(true);
    });
    return r;
}

void CoefficientPanel::showCoefficient(Row &r, const Coefficient &k)
{
    // The handlers in makeRow read these names back when the user edits the row.
    r.check->setObjectName(k.checkBox);
    r.check->setText(k.title);
    r.check->setChecked(k.checked);
    r.spin->setObjectName(k.spinBox);
    r.spin->setValue(parseNumber(k.value));
    r.combo->setObjectName(k.comboBox);
    // The combo lists the targets in their order; a row that acts on nothing
    // shows the first.
    r.combo->setCurrentIndex(k.target == Coefficient::Target::Nothing ? 0 : int(k.target));
    r.comment->setObjectName(k.editComment);
    r.comment->setText(k.comment);
    r.remove->setObjectName(k.cornerButton);
    // The radio buttons sit on the row the VAT mode acts on.
    r.radio1->setChecked(k.vatMode == Coefficient::VatMode::AddedOnTop);
    r.radio2->setChecked(k.vatMode == Coefficient::VatMode::Included);
    // In the main panel these widgets stay hidden, as makeRow left them.
    if (m_host != Host::MainPanel) {
        r.radios->setVisible(k.isVatRow());
        r.comment->setVisible(!k.isVatRow());
    }
}

void CoefficientPanel::removeRowWidgets(Row &r)
{
    // radio1 and radio2 are children of radios and are deleted with it.
    for (QWidget *w : {static_cast<QWidget *>(r.check), static_cast<QWidget *>(r.spin),
                       static_cast<QWidget *>(r.combo), static_cast<QWidget *>(r.comment), r.radios,
                       static_cast<QWidget *>(r.remove)})
        delete w;
}

void CoefficientPanel::refresh()
{
    try {
        m_coefficients = CoefficientSet::readAll(m_binding.db());
    } catch (const Error &e) {
        // When the read fails the panel ends with no rows, and failed carries the message.
        m_coefficients.clear();
        emit failed(e.message());
    }
    m_loading = true;
    // Rows are removed from the end. Example: 5 rows and 3 coefficients remove rows 4 and then 3,
    // and each of those grid rows gets its minimum height reset.
    while (m_rows.size() > m_coefficients.size()) {
        removeRowWidgets(m_rows.last());
        m_grid->setRowMinimumHeight(int(m_rows.size()) - 1, 0);
        m_rows.removeLast();
    }
    // Existing rows are reused in order; only the missing ones are made, at grid row i.
    for (int i = 0; i < m_coefficients.size(); ++i) {
        if (i >= m_rows.size())
            m_rows.append(makeRow(i));
        showCoefficient(m_rows[i], m_coefficients.at(i));
    }
    m_loading = false;
}

} // namespace ruvo

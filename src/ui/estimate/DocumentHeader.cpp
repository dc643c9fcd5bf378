/*
 * A header row that shows a document's kind, number prefix, number, date and name of works, and
 * passes the user's edits of them to the session. showParams fills the fields and fillParams reads
 * them back. The number, date and name-of-works handlers skip the session while it reports
 * isLoading, so a document being loaded is not echoed back into it. When the "Дата" button is
 * checked, the prefix field is rewritten from the date each time the date or the button changes.
 */
#include "ui/estimate/DocumentHeader.h"

#include "core/app/EstimateSession.h"
#include "core/output/HeadingTexts.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace ruvo {

namespace {

// Makes the auto-raised, text-only tool buttons of the row; the object name is kept as given so
// the button can be found by name.
QToolButton *toolButton(QWidget *parent, const char *name, const QString &text, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QString::fromLatin1(name));
    b->setToolTip(hint);
    b->setText(text);
    b->setAutoRaise(true);
    return b;
}

} // namespace

DocumentHeader::DocumentHeader(EstimateSession &session, QWidget *parent)
    : QWidget(parent), m_session(session)
{
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    m_kindBox = new QComboBox(this);
    m_kindBox->setObjectName(QStringLiteral("ComboBox3"));
    m_kindBox->addItems(
        {QStringLiteral("СМЕТА"), QStringLiteral("АКТ"), QStringLiteral("АКТ КС-2")});
    m_kindBox->setStyleSheet(QStringLiteral("QComboBox { background: #FFF8DC; }"));
    m_numberPrefixEdit = new QLineEdit(this);
    m_numberPrefixEdit->setObjectName(QStringLiteral("NumericSmetaWord"));
    m_numberPrefixEdit->setMaximumWidth(90);
    m_numberPrefixEdit->setPlaceholderText(QStringLiteral("Префикс"));
    m_numberPrefixEdit->setToolTip(QStringLiteral("Префикс номера документа"));
    m_numberEdit = new QLineEdit(this);
    m_numberEdit->setObjectName(QStringLiteral("NumericSmeta"));
    m_numberEdit->setMaximumWidth(60);
    m_numberEdit->setPlaceholderText(QStringLiteral("Номер"));
    m_numberEdit->setToolTip(QStringLiteral("Номер документа"));
    m_datePrefixButton = toolButton(this, "spdDateNumericSmetaWord", QStringLiteral("Дата"),
                                    QStringLiteral("Использовать дату для номера документа"));
    m_datePrefixButton->setCheckable(true);
    // Starts at today; showParams replaces it with the document's date.
    m_dateEdit = new QDateEdit(QDate::currentDate(), this);
    m_dateEdit->setObjectName(QStringLiteral("DateEdit"));
    m_dateEdit->setCalendarPopup(true);
    m_dateEdit->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    QToolButton *editTexts = toolButton(this, "spdEditAktSmeta", QStringLiteral("Т"),
                                        QStringLiteral("Редактировать текст в шаблонах"));
    QToolButton *params = toolButton(this, "spdParametry", QStringLiteral("Параметры"),
                                     QStringLiteral("Параметры документа"));
    m_nameOfWorksEdit = new QLineEdit(this);
    m_nameOfWorksEdit->setObjectName(QStringLiteral("EditNameWork"));
    m_nameOfWorksEdit->setPlaceholderText(QStringLiteral("Наименование работ"));
    row->addWidget(m_kindBox);
    row->addWidget(new QLabel(QStringLiteral("№"), this));
    row->addWidget(m_numberPrefixEdit);
    row->addWidget(m_numberEdit);
    row->addWidget(m_datePrefixButton);
    row->addWidget(new QLabel(QStringLiteral("от"), this));
    row->addWidget(m_dateEdit);
    row->addWidget(editTexts);
    row->addWidget(params);
    row->addWidget(m_nameOfWorksEdit, 1);

    // activated fires only on the user's choice, not on setCurrentIndex, so setKind and showParams
    // announce nothing; the index is clamped to the three items added above.
    connect(m_kindBox, &QComboBox::activated, this,
            [this](int index) { emit kindChosen(DocumentKind(std::clamp(index, 0, 2))); });
    // textEdited fires only for typing, not for setText, so the handlers below call numberEdited
    // themselves after rewriting the prefix.
    for (QLineEdit *e : {m_numberPrefixEdit, m_numberEdit})
        connect(e, &QLineEdit::textEdited, this, &DocumentHeader::numberEdited);
    connect(m_nameOfWorksEdit, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!m_session.isLoading())
            m_session.setNameOfWorks(text);
    });
    // Unlike textEdited, dateChanged also fires for setDate, so a date set while loading is kept
    // out of the session by this check; with the dated prefix on, the prefix follows the new date
    // and the combined number is sent.
    connect(m_dateEdit, &QDateEdit::dateChanged, this, [this](const QDate &d) {
        if (m_session.isLoading())
            return;
        m_session.setDate(d);
        if (m_datePrefixButton->isChecked()) {
            m_numberPrefixEdit->setText(datePrefix(d));
            numberEdited();
        }
    });
    // toggled also fires for setChecked from setDatedPrefix; outside loading that rewrites the
    // prefix too, clearing it when the switch goes off.
    connect(m_datePrefixButton, &QToolButton::toggled, this, [this](bool on) {
        if (m_session.isLoading())
            return;
        m_numberPrefixEdit->setText(on ? datePrefix(m_dateEdit->date()) : QString());
        numberEdited();
        emit datedPrefixSwitched(on);
    });
    connect(editTexts, &QToolButton::clicked, this, &DocumentHeader::headingTextsRequested);
    connect(params, &QToolButton::clicked, this, &DocumentHeader::parametersRequested);
}

void DocumentHeader::showParams(const DocumentParams &p)
{
    m_kindBox->setCurrentIndex(std::clamp(int(p.kind), 0, 2));
    // An invalid date in the parameters shows as today rather than an empty date.
    m_dateEdit->setDate(p.date.isValid() ? p.date : QDate::currentDate());
    m_numberPrefixEdit->setText(p.numberPrefix);
    m_numberEdit->setText(p.number);
    m_nameOfWorksEdit->setText(p.nameOfWorks);
}

void DocumentHeader::fillParams(DocumentParams &p) const
{
    p.kind = kind();
    p.date = m_dateEdit->date();
    p.setDocumentNumber(number());
    p.nameOfWorks = m_nameOfWorksEdit->text();
}

DocumentKind DocumentHeader::kind() const
{
    return DocumentKind(m_kindBox->currentIndex());
}

void DocumentHeader::setKind(DocumentKind kind)
{
    m_kindBox->setCurrentIndex(int(kind));
}

QDate DocumentHeader::date() const
{
    return m_dateEdit->date();
}

DocumentNumber DocumentHeader::number() const
{
    return {m_numberPrefixEdit->text(), m_numberEdit->text()};
}

void DocumentHeader::numberEdited()
{
    if (!m_session.isLoading())
        m_session.setNumber(number());
}

// The text is replaced only when it differs, so equal text keeps the cursor; setText emits no
// textEdited, so the session is not told.
void DocumentHeader::showNumber(const QString &number)
{
    if (m_numberEdit->text() != number)
        m_numberEdit->setText(number);
}

QString DocumentHeader::nameOfWorks() const
{
    return m_nameOfWorksEdit->text();
}

void DocumentHeader::showNameOfWorks(const QString &text)
{
    m_nameOfWorksEdit->setText(text);
}

bool DocumentHeader::datedPrefix() const
{
    return m_datePrefixButton->isChecked();
}

void DocumentHeader::setDatedPrefix(bool on)
{
    m_datePrefixButton->setChecked(on);
}

// Rewrites the prefix only; numberEdited is not called here, so the session's number is not
// updated by this call.
void DocumentHeader::renewDatedPrefix()
{
    if (m_datePrefixButton->isChecked())
        m_numberPrefixEdit->setText(datePrefix(m_dateEdit->date()));
}

} // namespace ruvo

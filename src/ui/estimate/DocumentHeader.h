#pragma once

#include "core/estimate/DocumentParams.h"

#include <QWidget>

class QComboBox;
class QDateEdit;
class QLineEdit;
class QToolButton;

namespace ruvo {

class EstimateSession;

// The header row of the document above the grid: kind, number with its
// prefix, date, the name of works and the buttons of the heading texts and
// the parameters. It shows the session's parameters; what the user types
// into the number, the date and the name of works goes to the session, never
// what the program puts in while a document loads.
class DocumentHeader : public QWidget
{
    Q_OBJECT
public:
    explicit DocumentHeader(EstimateSession &session, QWidget *parent = nullptr);

    // Shows the header fields of `p`.
    void showParams(const DocumentParams &p);
    // Writes the header's fields into `p`.
    void fillParams(DocumentParams &p) const;

    DocumentKind kind() const;
    void setKind(DocumentKind kind);
    QDate date() const;
    DocumentNumber number() const;
    // A number the program proposes: shown, not announced.
    void showNumber(const QString &number);
    QString nameOfWorks() const;
    // The parameters window's name of works: shown, not announced.
    void showNameOfWorks(const QString &text);
    // The date as the prefix of the number; set quietly from the settings.
    bool datedPrefix() const;
    void setDatedPrefix(bool on);
    // A new document's prefix follows its date when the switch is on.
    void renewDatedPrefix();

signals:
    void kindChosen(DocumentKind kind);
    // The user switched the dated prefix (the prefix already follows).
    void datedPrefixSwitched(bool on);
    void headingTextsRequested();
    void parametersRequested();

private:
    void numberEdited();

    EstimateSession &m_session;
    QComboBox *m_kindBox = nullptr;
    QLineEdit *m_numberPrefixEdit = nullptr;
    QLineEdit *m_numberEdit = nullptr;
    QToolButton *m_datePrefixButton = nullptr;
    QDateEdit *m_dateEdit = nullptr;
    QLineEdit *m_nameOfWorksEdit = nullptr;
};

} // namespace ruvo

#pragma once

#include "core/output/HeadingTexts.h"

#include <QDialog>

class QLineEdit;

namespace ruvo {

// "Редактирование. Замена нименований в шаблонах": the seven words of the
// templates a user may change.
class HeadingTextsDialog : public QDialog
{
    Q_OBJECT
public:
    explicit HeadingTextsDialog(QWidget *parent = nullptr);

    void setTexts(const HeadingTexts &texts);
    // The texts as the fields hold them now (also after Cancel: they stay in
    // use until the program ends, unstored).
    HeadingTexts texts() const;

private:
    QLineEdit *m_estimateTitleEdit = nullptr;
    QLineEdit *m_estimateSubtitleEdit = nullptr;
    QLineEdit *m_actTitleEdit = nullptr;
    QLineEdit *m_actSubtitleEdit = nullptr;
    QLineEdit *m_localTitleEdit = nullptr;
    QLineEdit *m_localSubtitleEdit = nullptr;
    QLineEdit *m_contractorWordEdit = nullptr;
};

} // namespace ruvo

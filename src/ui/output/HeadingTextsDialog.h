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

    // "Ок": the caller stores the texts and the window closes accepted.
    void Button1Click();

private:
    QLineEdit *EditSmetaName = nullptr;
    QLineEdit *EditSmeta = nullptr;
    QLineEdit *EditAktName = nullptr;
    QLineEdit *EditAkt = nullptr;
    QLineEdit *EditLocal = nullptr;
    QLineEdit *EditAfterLocal = nullptr;
    QLineEdit *EditPodryad = nullptr;
};

} // namespace ruvo

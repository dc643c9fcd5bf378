#pragma once

#include <QDialog>

class QCheckBox;
class QPlainTextEdit;

namespace ruvo {

// "Информация": the maker's latest information text.
class InfoWindow : public QDialog
{
    Q_OBJECT

public:
    explicit InfoWindow(QWidget *parent = nullptr);

    // Loads the text from infoFile when it exists; the date becomes the caption.
    void showText(const QString &infoFile, const QString &date, bool receive);
    bool receive() const;

private:
    QPlainTextEdit *m_text;
    QCheckBox *m_receive;
};

} // namespace ruvo

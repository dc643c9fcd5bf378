#pragma once

#include <QDialog>

class QPlainTextEdit;

namespace ruvo {

// "Примечание к расценкам": the note printed under an exported rate list.
class RateNoteDialog : public QDialog
{
    Q_OBJECT
public:
    // Shows Sh/prim.txt of `shFolder`, or the default note when there is none.
    explicit RateNoteDialog(const QString &shFolder, QWidget *parent = nullptr);

    QPlainTextEdit *memo() const { return m_memo; }

    // "ОК": writes the lines and closes; a failed write keeps the window
    // open and the old file as it was.
    void save();

private:
    QString m_shFolder;
    QPlainTextEdit *m_memo = nullptr;
};

} // namespace ruvo

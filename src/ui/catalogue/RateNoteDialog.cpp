/*
 * A dialog that edits the rate-list note as plain text. It loads the saved lines, or the default
 * ones, and on OK writes them back one per line before accepting.
 */
#include "ui/catalogue/RateNoteDialog.h"

#include "core/catalogue/RateNote.h"
#include "ui/common/Prompts.h"

#include <QDialogButtonBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ruvo {

RateNoteDialog::RateNoteDialog(const QString &shFolder, QWidget *parent)
    : QDialog(parent), m_shFolder(shFolder)
{
    setObjectName(QStringLiteral("TRedPrimRas"));
    setWindowTitle(QStringLiteral("Примечание к расценкам"));
    auto *layout = new QVBoxLayout(this);
    m_memo = new QPlainTextEdit(this);
    m_memo->setObjectName(QStringLiteral("Memo1"));
    // No wrapping, so each line in the editor is one line of the note.
    m_memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The lines are joined with newlines for the editor, and save splits on the same character.
    m_memo->setPlainText(
        RateNote::read(shFolder, RateNote::defaultLines()).join(QLatin1Char('\n')));
    layout->addWidget(m_memo);

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("ОК"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("Button1"));
    buttons->addButton(QStringLiteral("Отмена"), QDialogButtonBox::RejectRole);
    layout->addWidget(buttons);
    connect(ok, &QPushButton::clicked, this, &RateNoteDialog::save);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    resize(720, 260);
}

void RateNoteDialog::save()
{
    const QString text = m_memo->toPlainText();
    if (!runShown(this, [&] {
            // An empty editor writes an empty list rather than a single empty line, which
            // splitting an empty text would give.
            RateNote::write(m_shFolder, text.isEmpty() ? QStringList() : text.split(u'\n'));
        }))
        return;
    accept();
}

} // namespace ruvo

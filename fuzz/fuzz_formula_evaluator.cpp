// The formula evaluator on any text: alone, and standing in a cell among cells
// that refer to it and to each other, so cycles, chains and texts are reached.
#include "office/FormulaEvaluator.h"
#include "office/FormulaTranslator.h"
#include "office/Workbook.h"

#include <QString>
#include <cstdint>

using namespace ruvo::office;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    Workbook book;
    Worksheet *ws = book.sheet(0);
    ws->setNumber(1, 1, 12.5);
    ws->setText(2, 1, QStringLiteral("текст"));
    ws->setFormula(3, 1, u"=A1*2");
    Worksheet *other = book.addSheet(QStringLiteral("Лист 2"));
    other->setNumber(1, 1, 3);

    FormulaEvaluator eval(book);
    Cell out;
    QString reason;
    eval.evaluate(ws, text, out, &reason);

    // As typed in the local form, in a cell others depend on.
    ws->setFormula(4, 1, u'=' + text);
    ws->setFormula(5, 1, u"=A4&A4");
    ws->setFormula(6, 1, u"=СУММ(A1:A5)");
    book.recalculate();
    return 0;
}

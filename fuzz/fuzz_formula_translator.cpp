// The formula translator on any text, both ways, formulas and number formats.
#include "office/FormulaTranslator.h"

#include <QString>
#include <cstdint>

using ruvo::office::FormulaTranslator;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // Invalid UTF-8 still decodes to a string, so every input reaches the translator.
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString file = FormulaTranslator::toFile(text);
    // The file form is fed back to toLocal, so round trips are reached as well as raw text in each
    // direction.
    FormulaTranslator::toLocal(file);
    FormulaTranslator::toLocal(text);
    // Number formats go through both orders of the two conversions.
    FormulaTranslator::numberFormatToLocal(FormulaTranslator::numberFormatToFile(text));
    FormulaTranslator::numberFormatToFile(FormulaTranslator::numberFormatToLocal(text));
    return 0;
}

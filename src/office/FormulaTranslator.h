#pragma once

#include <QString>

namespace ruvo::office {

// Between the Russian interface form of formulas and number formats ("=СУММ(J5:J9)-J7",
// "=I12*1,2", "0,00") and the form stored in files ("SUM(J5:J9)-J7", "I12*1.2", "0.00").
class FormulaTranslator
{
public:
    // Accepts a leading "="; returns the stored text without it.
    static QString toFile(QStringView localFormula);
    // Stored text (with or without "=") to "=..." in the local form.
    static QString toLocal(QStringView fileFormula);

    static QString numberFormatToFile(QStringView localFormat);
    static QString numberFormatToLocal(QStringView fileFormat);
};

} // namespace ruvo::office

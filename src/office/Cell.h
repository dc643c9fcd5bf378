#pragma once

#include <QString>
#include <QtGlobal>

namespace ruvo::office {

// One stored cell. For a formula, type/number/text hold the cached result.
struct Cell
{
    enum class Type : quint8 { Empty, Number, Text, Boolean, Error };

    int column = 0;
    quint32 style = 0;
    quint32 metadata = 0; // cell metadata index ("cm"): marks a dynamic array
    Type type = Type::Empty;
    bool hasCachedValue = false; // formulas only
    quint8 evalState = 0; // scratch of the evaluator
    double number = 0; // Number, Boolean (0/1)
    QString text; // Text, Error
    QString formula; // stored form without "="; empty when none
    QString arrayRange; // area an array formula fills ("C1:C3"); empty when not one

    bool hasFormula() const { return !formula.isEmpty(); }
    bool isBlank() const { return type == Type::Empty && formula.isEmpty(); }
};

} // namespace ruvo::office

#pragma once

#include <QList>
#include <QString>
#include <QtGlobal>
#include <memory>

namespace ruvo::office {

// A piece of a cell's text in a font of its own. The font is kept as the file
// gave it (the run's <rPr> element); empty: the cell's font.
struct TextRun
{
    QString text;
    QString properties;
    friend bool operator==(const TextRun &, const TextRun &) = default;
};
using TextRuns = std::shared_ptr<const QList<TextRun>>;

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
    TextRuns runs; // Text in several fonts: its pieces, whose texts make up `text`
    QString formula; // stored form without "="; empty when none
    QString arrayRange; // area an array formula fills ("C1:C3"); empty when not one

    bool hasFormula() const { return !formula.isEmpty(); }
    bool isBlank() const { return type == Type::Empty && formula.isEmpty(); }
};

} // namespace ruvo::office

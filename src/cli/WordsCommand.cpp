/*
 * Spells an amount in words in a chosen currency, rub unless --currency says otherwise, using that
 * currency's word list from the working folder, and prints the amount, the code and the words as
 * one JSON line.
 */
#include "cli/CliContext.h"

#include "core/common/AmountInWords.h"
#include "core/common/NumberText.h"
#include "core/common/WorkPaths.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace ruvo::cli {

// The amount in words, with the word list of a currency in the working
// folder ("Sh"), as the window spells it.
int runWords(CliContext &ctx)
{
    QString amount;
    // Used when --currency is not given.
    QString code = QStringLiteral("rub");
    for (int i = 0; i < ctx.args.size(); ++i) {
        const QString &a = ctx.args.at(i);
        if (a == QLatin1String("--currency")) {
            if (i + 1 >= ctx.args.size()) {
                ctx.err << "words: --currency needs rub, dol, grn, br or tenge\n";
                return Usage;
            }
            code = ctx.args.at(++i);
        } else if (amount.isNull()) {
            amount = a;
        } else {
            ctx.err << "words: unexpected argument " << a << "\n";
            return Usage;
        }
    }
    if (amount.isNull()) {
        ctx.err << "words: an amount is needed, for example 1234,56\n";
        return Usage;
    }
    // The currency is checked before the number, so an unknown code returns Usage even when the
    // amount is not a number either.
    const std::optional<AmountInWords::Currency> currency = AmountInWords::currencyFromCode(code);
    if (!currency) {
        ctx.err << "Неизвестная валюта: " << code << " (rub, dol, grn, br, tenge)\n";
        return Usage;
    }
    double value = 0;
    if (!tryParseNumber(amount, &value)) {
        ctx.err << "Это не число: " << amount << "\n";
        return BadInput;
    }
    AmountInWords words;
    // A non-empty note goes to the error stream, but the spelling still goes ahead.
    const QString note = words.useCurrencyFile(*currency, WorkPaths(ctx.workdir).sh());
    if (!note.isEmpty())
        ctx.err << note << "\n";
    words.setValue(value);
    // The amount is echoed with two decimals, so the input 1234,5 comes back as the formatted
    // value of 1234.50.
    const QJsonObject o {{QStringLiteral("amount"), formatFixed(value, 2)},
                         {QStringLiteral("currency"), code},
                         {QStringLiteral("words"), words.text()}};
    ctx.out << QJsonDocument(o).toJson(QJsonDocument::Compact) << "\n";
    return Ok;
}

} // namespace ruvo::cli

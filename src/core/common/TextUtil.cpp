#include "core/common/TextUtil.h"

namespace ruvo {

QString trimLow(const QString &text)
{
    qsizetype b = 0, e = text.size();
    while (b < e && text.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && text.at(e - 1).unicode() <= 0x20)
        --e;
    return text.mid(b, e - b);
}

QString trimLowRight(const QString &text)
{
    qsizetype e = text.size();
    while (e > 0 && text.at(e - 1).unicode() <= 0x20)
        --e;
    return text.left(e);
}

QString upperText(const QString &text)
{
    return text.toUpper();
}

QString lowerText(const QString &text)
{
    return text.toLower();
}

QString sentenceCase(const QString &text)
{
    if (text.isEmpty())
        return text;
    return text.left(1).toUpper() + text.mid(1).toLower();
}

QString storedName(const QString &shown)
{
    QString s = shown;
    s.replace(QLatin1Char('"'), QLatin1Char('`'));
    return s;
}

QString shownName(const QString &stored)
{
    QString s = stored;
    s.replace(QLatin1Char('`'), QLatin1Char('"'));
    return s;
}

QString upToFirstComma(const QString &text)
{
    const qsizetype i = text.indexOf(QLatin1Char(','));
    return i < 0 ? text : text.left(i);
}

} // namespace ruvo

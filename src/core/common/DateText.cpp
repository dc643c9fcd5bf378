/*
 * Turns dates into the day-first text of documents and back, and into a sortable key; an invalid
 * date formats as empty text.
 */
#include "core/common/DateText.h"

namespace ruvo {

QString shortDate(const QDate &date)
{
    return date.isValid() ? date.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

QDate parseShortDate(const QString &text)
{
    const QString t = text.trimmed();
    QDate d = QDate::fromString(t, QStringLiteral("dd.MM.yyyy"));
    // The strict two-digit form is tried first; the looser form also takes "5.3.2018" but still
    // needs a four-digit year.
    if (!d.isValid())
        d = QDate::fromString(t, QStringLiteral("d.M.yyyy"));
    return d;
}

QString dateKey(const QDate &date)
{
    // Zero padding makes string order match date order, e.g. "20180305" sorts before "20181201".
    return date.isValid() ? date.toString(QStringLiteral("yyyyMMdd")) : QString();
}

QString monthGenitive(int month)
{
    static const char16_t *const names[]
        = {u"января", u"февраля", u"марта",    u"апреля",  u"мая",    u"июня",
           u"июля",   u"августа", u"сентября", u"октября", u"ноября", u"декабря"};
    if (month < 1 || month > 12)
        return QString();
    return QString::fromUtf16(names[month - 1]);
}

QString longDateGenitive(const QDate &date)
{
    if (!date.isValid())
        return QString();
    return QString::number(date.day()) + QLatin1Char(' ') + monthGenitive(date.month())
        + QLatin1Char(' ') + QString::number(date.year());
}

} // namespace ruvo

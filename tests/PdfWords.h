#pragma once

// The words of a PDF's pages with their places, as pdftotext reads them, and
// the comparisons of two PDFs of one sheet by them.

#include "RequiredTools.h"

#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QXmlStreamReader>
#include <algorithm>
#include <cmath>

namespace ruvo::test {

struct PdfWord
{
    QString text;
    double x = 0, y = 0; // left and baseline, points from the page's top left
};
using PdfPage = QList<PdfWord>;

inline QList<PdfPage> pdfWords(const QString &pdf)
{
    QProcess p;
    p.start(toolPath(Tool::Pdftotext), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    p.waitForFinished(120000);
    QList<PdfPage> pages;
    QXmlStreamReader xml(p.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (!xml.readNextStartElement())
            continue;
        if (xml.name() == u"page") {
            pages.append(PdfPage());
        } else if (xml.name() == u"word" && !pages.isEmpty()) {
            const auto a = xml.attributes();
            PdfWord w;
            w.x = a.value(QLatin1String("xMin")).toDouble();
            w.y = a.value(QLatin1String("yMax")).toDouble();
            w.text = xml.readElementText();
            pages.last().append(w);
        }
    }
    return pages;
}

inline QStringList sortedWords(const PdfPage &page)
{
    QStringList out;
    for (const PdfWord &w : page)
        out << w.text;
    out.sort();
    return out;
}

// Words of `theirs` with no word of the same text within `limit` points on `ours`.
inline QStringList misplacedWords(const PdfPage &ours, const PdfPage &theirs, double limit)
{
    QStringList out;
    for (const PdfWord &t : theirs) {
        double best = 1e9;
        for (const PdfWord &o : ours) {
            if (o.text == t.text)
                best = std::min(best, std::max(std::abs(o.x - t.x), std::abs(o.y - t.y)));
        }
        if (best > limit)
            out << QStringLiteral("%1 (%2,%3: %4)").arg(t.text).arg(t.x).arg(t.y).arg(best);
    }
    return out;
}

// Each page of `ours` against the same page of `theirs`: the same words, each
// within `limit` points of its place there.
inline void expectSamePages(const QString &ours, const QString &theirs, double limit)
{
    const QList<PdfPage> a = pdfWords(ours), b = pdfWords(theirs);
    ASSERT_EQ(a.size(), b.size()) << "pages";
    for (int i = 0; i < a.size(); ++i) {
        SCOPED_TRACE("page " + std::to_string(i + 1));
        EXPECT_EQ(sortedWords(a[i]), sortedWords(b[i]));
        const QStringList off = misplacedWords(a[i], b[i], limit);
        EXPECT_TRUE(off.isEmpty()) << off.mid(0, 8).join(u"; ").toStdString();
    }
}

} // namespace ruvo::test

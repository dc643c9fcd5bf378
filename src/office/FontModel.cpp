/*
 * Estimates how text lays out in spreadsheet cells for row fitting. metrics() measures each font
 * once on an enlarged, unhinted QFont, shares the result across threads, or guesses from the point
 * size without a QGuiApplication. advance() and wrappedLines() lay words out greedily on top of
 * it. The public methods turn the pixel results into column widths, line counts and row heights in
 * points.
 */
#include "office/FontModel.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHash>
#include <QMutex>
#include <cmath>
#include <memory>
#include <optional>

namespace ruvo::office {

namespace {

// 96 pixels per inch over 72 points per inch; the 0.75 factors below undo it.
constexpr double pixelsPerPoint = 96.0 / 72.0;
// The spreadsheet keeps a few pixels of the cell for its grid line and margins.
constexpr double cellPaddingPx = 3;
constexpr double rowPaddingPx = 2;
constexpr double measureScale = 8;

struct Metrics
{
    std::unique_ptr<QFontMetricsF> fm;
    double lineSpacingPx = 0;
    double maxDigitPx = 0;
    double pixelSize = 0;
};

// What the measures depend on.
struct FontKey
{
    QString name;
    double size = 0;
    bool bold = false;
    bool italic = false;

    explicit FontKey(const CellStyle::Font &f)
        : name(f.name), size(f.size), bold(f.bold), italic(f.italic)
    { }
    bool operator==(const FontKey &) const = default;
};

size_t qHash(const FontKey &k, size_t seed = 0)
{
    return qHashMulti(seed, k.name, k.size, k.bold, k.italic);
}

const Metrics &metrics(const CellStyle::Font &f)
{
    // Fitting a sheet asks for one font after another thousands of times:
    // the last answer of this thread is kept beside the shared table.
    thread_local std::optional<FontKey> lastKey;
    // Pointing into the shared table holds because entries are stored as shared_ptr and only ever
    // inserted, so a growing hash never moves a Metrics.
    thread_local const Metrics *last = nullptr;
    if (last && lastKey->size == f.size && lastKey->bold == f.bold && lastKey->italic == f.italic
        && lastKey->name == f.name)
        return *last;
    static QHash<FontKey, std::shared_ptr<Metrics>> cache;
    static QMutex mutex;
    // Held while looking up and inserting, so each new font is measured by one thread and stored
    // once.
    QMutexLocker lock(&mutex);
    const FontKey k(f);
    auto it = cache.find(k);
    if (it != cache.end()) {
        lastKey = k;
        last = it->get();
        return *last;
    }
    auto m = std::make_shared<Metrics>();
    // A missing size counts as 10 points. Example: 11 pt is 14.67 px, measured at lround(117.3) =
    // 117 px.
    m->pixelSize = (f.size > 0 ? f.size : 10) * pixelsPerPoint;
    if (FontModel::available()) {
        QFont font(FontModel::substitute(f.name));
        // Measured large and scaled down: independent of the screen's dpi and hinting.
        font.setPixelSize(std::max(1, int(std::lround(m->pixelSize * measureScale))));
        font.setHintingPreference(QFont::PreferNoHinting);
        font.setBold(f.bold);
        font.setItalic(f.italic);
        font.setKerning(false);
        m->fm = std::make_unique<QFontMetricsF>(font);
        m->lineSpacingPx = (m->fm->ascent() + m->fm->descent()) / measureScale;
        double digit = 0;
        for (char16_t d = u'0'; d <= u'9'; ++d)
            digit = std::max(digit, m->fm->horizontalAdvance(QChar(d)));
        m->maxDigitPx = digit / measureScale;
    } else {
        m->lineSpacingPx = m->pixelSize * 1.15;
        m->maxDigitPx = m->pixelSize * 0.556;
    }
    cache.insert(k, m);
    lastKey = k;
    last = m.get();
    return *m;
}

double advance(const Metrics &m, QStringView s)
{
    if (!m.fm)
        return s.size() * m.pixelSize * 0.55;
    // The words of an estimate repeat from row to row, and shaping them is
    // most of the time fitting takes. Per thread: no lock on the way.
    thread_local QHash<std::pair<const Metrics *, QString>, double> known;
    std::pair<const Metrics *, QString> key(&m, s.toString());
    const auto it = known.constFind(key);
    if (it != known.cend())
        return *it;
    if (known.size() > 200000)
        known.clear();
    const double width = m.fm->horizontalAdvance(key.second) / measureScale;
    known.insert(std::move(key), width);
    return width;
}

// Greedy layout: words separated by single spaces fill a line until the next word does not fit.
int wrappedLines(const Metrics &m, QStringView paragraph, double width)
{
    if (paragraph.isEmpty())
        return 1;
    const double space = advance(m, u" ");
    int lines = 1;
    double used = 0;
    qsizetype i = 0;
    const qsizetype n = paragraph.size();
    while (i < n) {
        qsizetype j = i;
        while (j < n && paragraph[j] != u' ')
            ++j;
        const QStringView word = paragraph.mid(i, j - i);
        double w = advance(m, word);
        const double lead = used > 0 ? space : 0;
        // Example with width 100 and a space of 4: words of 40 and 50 share a line (94); a
        // following word of 30 starts the second line.
        if (used + lead + w <= width) {
            used += lead + w;
        } else if (used > 0 && w <= width) {
            ++lines;
            used = w;
        } else {
            // A word wider than the cell is broken between characters.
            if (used > 0)
                ++lines;
            used = 0;
            for (QChar ch : word) {
                const double cw = advance(m, QStringView(&ch, 1));
                if (used + cw > width && used > 0) {
                    ++lines;
                    used = 0;
                }
                used += cw;
            }
        }
        // Skips the space; consecutive spaces give empty words of width 0 that still add a space's
        // width.
        i = j + 1;
    }
    return lines;
}

} // namespace

bool FontModel::available()
{
    return qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr;
}

QString FontModel::substitute(const QString &family)
{
    // Matching is on the trimmed lower-case name; an unknown family is returned as written.
    const QString f = family.trimmed().toLower();
    if (f.startsWith(u"arial") || f.startsWith(u"helvetica") || f == u"calibri"
        || f.startsWith(u"microsoft sans"))
        return QStringLiteral("Liberation Sans");
    if (f.startsWith(u"times"))
        return QStringLiteral("Liberation Serif");
    if (f.startsWith(u"courier"))
        return QStringLiteral("Liberation Mono");
    if (f.startsWith(u"tahoma") || f.startsWith(u"verdana") || f.isEmpty())
        return QStringLiteral("DejaVu Sans");
    return family;
}

double FontModel::maxDigitWidth(const CellStyle::Font &font)
{
    // Rounded to whole pixels and at least 1, which also keeps columnPixels from dividing by zero.
    return std::max(1.0, std::round(metrics(font).maxDigitPx));
}

double FontModel::columnPixels(double widthChars, double mdw)
{
    // Width 8.43 with a digit of 7 px: (2158.08 + 18) / 256 * 7 = 59.5, truncated to 59 px.
    return std::trunc((256 * widthChars + std::trunc(128 / mdw)) / 256 * mdw);
}

int FontModel::lineCount(const QString &text, const CellStyle::Font &font, bool wrap,
                         double widthPx)
{
    const Metrics &m = metrics(font);
    const double width = std::max(1.0, widthPx - cellPaddingPx);
    int lines = 0;
    for (QStringView paragraph : QStringView(text).split(u'\n'))
        lines += wrap ? wrappedLines(m, paragraph, width) : 1;
    // Each paragraph counts at least once, so empty text still takes one line.
    return std::max(lines, 1);
}

double FontModel::lineHeight(const CellStyle::Font &font)
{
    // Spacing is rounded to whole pixels, padded by 2 px and converted to points: 18.4 px gives
    // (18 + 2) * 0.75 = 15 pt.
    return (std::round(metrics(font).lineSpacingPx) + rowPaddingPx) * 0.75;
}

double FontModel::textHeight(const QString &text, const CellStyle::Font &font, bool wrap,
                             double widthPx)
{
    const Metrics &m = metrics(font);
    const int lines = lineCount(text, font, wrap, widthPx);
    // The spacing is multiplied before rounding up: three lines of 18.4 px give ceil(57.2) = 58
    // px, or 43.5 pt.
    return std::ceil(lines * m.lineSpacingPx + rowPaddingPx) * 0.75;
}

} // namespace ruvo::office

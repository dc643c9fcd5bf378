/*
 * Checks the KS-2 template that DocumentTemplates writes. SetUp writes any missing templates into
 * a temporary folder and loads the KS-2 one. The first test checks the form's fixed labels, code
 * boxes, numbered table, signature markers and page setup against the Row and Col places the
 * layout fills. The second checks that an existing file is left alone and that the generated bytes
 * repeat exactly.
 */
#include "core/output/Ks2Template.h"
#include "core/TestSupport.h"
#include "core/output/DocumentTemplates.h"
#include "office/Workbook.h"

#include <QFile>

using namespace ruvo;
using namespace ruvo::test;
using namespace ruvo::Ks2Template::Col;
namespace Row = ruvo::Ks2Template::Row;

namespace {

// Exact match without trimming; the first matching row wins, and 0 means none.
int rowOf(const office::Worksheet &s, int column, const QString &text)
{
    for (int r = 1; r <= s.lastRow(); ++r) {
        if (s.text(r, column) == text)
            return r;
    }
    return 0;
}

class Ks2TemplateTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        sh = dir.file(QStringLiteral("Sh"));
        DocumentTemplates::writeMissingTemplates(sh);
        book.load(sh + u'/' + DocumentTemplates::ks2FileName());
    }

    TempFolder dir;
    QString sh;
    office::Workbook book;
};

} // namespace

// The unified form as a customer expects it, with the places the layout fills.
TEST_F(Ks2TemplateTest, TheFormHasItsBoxesLinesAndTable)
{
    const office::Worksheet &s = *book.sheet(0);
    EXPECT_EQ(s.text(1, U), QStringLiteral("Унифицированная форма № КС-2"));
    EXPECT_EQ(s.text(5, AD), QStringLiteral("0322005"));
    EXPECT_EQ(s.text(5, T), QStringLiteral("Форма по ОКУД"));
    struct Line
    {
        int row;
        int column;
        const char16_t *text;
    };
    // Each label is checked at the place named by Row and Col. Captions of the document number and
    // period sit two rows above the document row.
    for (const Line &l : {Line {Row::investor, B, u"Инвестор"},
                          {Row::customer, B, u"Заказчик"},
                          {Row::contractor, B, u"Подрядчик"},
                          {Row::construction, B, u"Стройка"},
                          {Row::object, A, u"Объект"},
                          {Row::contractNumber, Y, u"номер"},
                          {Row::contractDate, Y, u"дата"},
                          {Row::document - 2, N, u"Номер документа"},
                          {Row::document - 2, W, u"Отчетный период"},
                          {Row::document, F, u"АКТ"}}) {
        EXPECT_EQ(s.text(l.row, l.column), QString::fromUtf16(l.text)) << l.row;
    }
    // Every party line has its ОКПО box.
    for (int r : {Row::investor, Row::customer, Row::contractor, Row::object})
        EXPECT_EQ(s.text(r, AA), QStringLiteral("по ОКПО")) << r;
    // Eight numbered columns, the spare row, then the total line.
    const int numbers = rowOf(s, A, QStringLiteral("1"));
    ASSERT_GT(numbers, Row::costInWords);
    const QList<int> firsts = {A, C, F, O, Q, U, Y, AD};
    for (int i = 0; i < firsts.size(); ++i)
        EXPECT_EQ(s.text(numbers, firsts.at(i)), QString::number(i + 1));
    EXPECT_EQ(s.text(numbers + 2, X), Ks2Template::totalMarker);
    const int handed = rowOf(s, C, Ks2Template::handedMarker);
    const int accepted = rowOf(s, C, Ks2Template::acceptedMarker);
    EXPECT_GT(handed, numbers + 2);
    EXPECT_GT(accepted, handed);
    EXPECT_EQ(s.text(accepted + 1, U), QStringLiteral("(расшифровка подписи)"));

    EXPECT_EQ(s.lastColumn(), AG);
    const office::PageSetup &p = s.pageSetup();
    // Paper size 9, landscape, fitted one page wide with no height limit (fitToHeight 0).
    EXPECT_EQ(p.paperSize, 9);
    EXPECT_EQ(p.orientation, office::PageSetup::Orientation::Landscape);
    EXPECT_TRUE(p.fitToPage);
    EXPECT_EQ(p.fitToWidth, 1);
    EXPECT_EQ(p.fitToHeight, 0);
    ASSERT_TRUE(s.printArea().has_value());
    EXPECT_EQ(s.printArea()->last.column, AG);
    EXPECT_GE(s.printArea()->last.row, accepted + 2);
}

TEST_F(Ks2TemplateTest, AnEditedTemplateIsKept)
{
    const QString path = sh + u'/' + DocumentTemplates::ks2FileName();
    // Overwrites the template with other bytes. writeMissingTemplates must then report nothing
    // written and leave those bytes as they are.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("edited by the user");
    f.close();
    EXPECT_EQ(DocumentTemplates::writeMissingTemplates(sh), QStringList());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("edited by the user"));
    f.close();
    // The same bytes every time: the file is made from the source alone.
    EXPECT_EQ(Ks2Template::xlsx(), Ks2Template::xlsx());
}

#include "office/ZipPackage.h"

#include <gtest/gtest.h>

using namespace ruvo::office;

// Every entry carries 1 January 1980, 00:00, whenever it is written: the
// templates made from the source are the same bytes on every start, and a
// test comparing two of them never straddles a second.
TEST(ZipPackage, EntriesCarryTheEarliestDateSoTheBytesAreReproducible)
{
    const QList<QPair<QString, QByteArray>> entries
        = {{QStringLiteral("a.xml"), QByteArrayLiteral("<a/>")},
           {QStringLiteral("b/c.xml"), QByteArrayLiteral("<c/>")}};
    const QByteArray zip = ZipPackage::write(entries);
    ASSERT_GT(zip.size(), 30);
    // The first local file header: DOS time at offset 10, DOS date at 12.
    ASSERT_EQ(zip.left(4), QByteArray("PK\x03\x04", 4));
    const auto word = [&](int at) {
        return quint16(uchar(zip[at]) | uchar(zip[at + 1]) << 8);
    };
    EXPECT_EQ(word(10), 0); // 00:00:00
    EXPECT_EQ(word(12), (0 << 9) | (1 << 5) | 1); // 1980-01-01
    const QMap<QString, QByteArray> back = ZipPackage::read(zip, 1 << 20, 1 << 20);
    ASSERT_EQ(back.size(), 2);
    EXPECT_EQ(back.value(QStringLiteral("b/c.xml")), QByteArrayLiteral("<c/>"));
}

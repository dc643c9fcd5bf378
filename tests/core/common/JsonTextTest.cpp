#include "core/common/JsonText.h"
#include "core/TestSupport.h"

#include <QJsonArray>
#include <QJsonDocument>

using namespace ruvo;

namespace {

// What QJsonDocument writes for the same text read from UTF-8.
QByteArray qtWrites(const QByteArray &utf8)
{
    QByteArray line
        = QJsonDocument(QJsonArray {QString::fromUtf8(utf8)}).toJson(QJsonDocument::Compact);
    return line.mid(1, line.size() - 2);
}

TEST(JsonText, WritesWhatQtJsonWrites)
{
    const QByteArray cases[] = {
        "",
        "Демонтаж линолеума",
        "м2",
        "1 200,50",
        R"(Окно "ПВХ" 1\2)",
        QByteArray("\x01\x08\x09\x0A\x0C\x0D\x1F\x7F end", 13),
        QByteArray("nul\0inside", 10),
        "/ slash and U+2028 \xE2\x80\xA8 and 😀",
        "\xEF\xBB\xBF"
        "BOM first",
        "\xEF\xBF\xBE noncharacter",
        // Invalid UTF-8: a lone continuation, a cut sequence, an overlong
        // slash, a surrogate, past U+10FFFF, a byte never used.
        "\x80 lone",
        "cut \xD0",
        "over \xC0\xAF long",
        "surrogate \xED\xA0\x80",
        "too big \xF4\x90\x80\x80",
        "\xFF",
        "mixed \xD0\xBF\xD0 \xD0\xB2",
    };
    for (const QByteArray &text : cases) {
        QByteArray ours;
        appendJsonString(ours, text.constData(), text.size());
        EXPECT_EQ(ours, qtWrites(text)) << text.toHex().toStdString();
        QString asText;
        appendJsonString(asText, QString::fromUtf8(text));
        EXPECT_EQ(asText.toUtf8(), qtWrites(text)) << "as text: " << text.toHex().toStdString();
    }
}

} // namespace

#pragma once

#include <QByteArray>
#include <QString>

namespace ruvo::office {
class Workbook;
}

namespace ruvo {

// The invoice template "Шаблон Счет на оплату.xlsx", made here so that it is
// reproducible. Its grid is the one Russian invoices use: 38 narrow columns,
// so the bank block and the table line up whatever the texts.
namespace InvoiceTemplate {

QString fileName();
void build(office::Workbook &book);
QByteArray xlsx();

// Where the filler writes; 1-based rows and columns of the sheet as built.
namespace Cell {
inline constexpr int FirstColumn = 2; // B
inline constexpr int LastColumn = 38; // AL
inline constexpr int LabelColumn = 20; // T: "БИК", "Сч. №"
inline constexpr int ValueColumn = 23; // W
inline constexpr int BankRow = 3;
inline constexpr int BikRow = 3;
inline constexpr int CorrAccountRow = 4;
inline constexpr int InnRow = 6;
inline constexpr int InnColumn = 4; // D
inline constexpr int KppColumn = 13; // M
inline constexpr int AccountRow = 6;
inline constexpr int RecipientRow = 7;
inline constexpr int HeadingRow = 11;
inline constexpr int PartyColumn = 8; // H
inline constexpr int SellerRow = 13;
inline constexpr int BuyerRow = 15;
inline constexpr int TableHeadRow = 17;
inline constexpr int FirstServiceRow = 18;
inline constexpr int ServiceRows = 3;
inline constexpr int NameColumn = 4; // D
inline constexpr int QuantityColumn = 23; // W
inline constexpr int UnitColumn = 26; // Z
inline constexpr int PriceColumn = 29; // AC
inline constexpr int SumColumn = 34; // AH
inline constexpr int SubtotalRow = 22; // "Итого"
inline constexpr int VatRow = 23;
inline constexpr int TotalRow = 24; // "Всего к оплате"
inline constexpr int CountRow = 26; // "Всего наименований ..."
inline constexpr int WordsRow = 27;
inline constexpr int HeadRow = 30;
inline constexpr int AccountantRow = 33;
inline constexpr int SignatureNameColumn = 29; // AC
inline constexpr int LastRow = 35;
} // namespace Cell

} // namespace InvoiceTemplate
} // namespace ruvo

#pragma once

#include <QByteArray>
#include <QString>

namespace ruvo::office {
class Workbook;
}

// The printed form of the act of completed works ("Шаблон КС-2.xlsx"): the
// unified form's header with its code boxes, the parties, the contract, the
// document box, the positions table and the signatures, on A4 landscape.
namespace ruvo::Ks2Template {

QString fileName();
void build(office::Workbook &book);
QByteArray xlsx();

// Columns of the form: A to AG.
namespace Col {
constexpr int A = 1, B = 2, C = 3, D = 4, E = 5, F = 6, G = 7, H = 8, I = 9, J = 10, K = 11, L = 12,
              M = 13, N = 14, O = 15, P = 16, Q = 17, R = 18, S = 19, T = 20, U = 21, V = 22,
              W = 23, X = 24, Y = 25, Z = 26, AA = 27, AB = 28, AC = 29, AD = 30, AE = 31, AF = 32,
              AG = 33;
}

// The cells above the table; the rows inserted into the table never move them.
namespace Row {
constexpr int investor = 7; // E7: the customer text
constexpr int customer = 9; // E9
constexpr int contractor = 11; // E11
constexpr int construction = 13; // B13 the ground caption, E13 the construction
constexpr int constructionCaption = 14; // J14 "(наименование, адрес)"
constexpr int object = 15; // C15
constexpr int contractNumber = 18; // AD18
constexpr int contractDate = 19; // AD19
constexpr int document = 24; // N24 number, Q24 date, W24 and AA24 the period
constexpr int cost = 27; // O27: the act's total
constexpr int costInWords = 28; // B28: the total in words
} // namespace Row

// What the sheet layout looks for below the header: the row of column numbers
// (A reads "1"), the total line after the table (a cell reading "Итого") and
// the signature rows (column C).
inline const QString totalMarker = QStringLiteral("Итого");
inline const QString handedMarker = QStringLiteral("Сдал");
inline const QString acceptedMarker = QStringLiteral("Принял");

} // namespace ruvo::Ks2Template

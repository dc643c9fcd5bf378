#pragma once

#include <QByteArrayView>
#include <QString>
#include <functional>
#include <initializer_list>

namespace ruvo {

class SqliteDatabase;

namespace EstimateFile {

// A query of the given columns of the file's grid rows; a column the file
// lacks reads as NULL, that is as empty.
QString rowSelect(SqliteDatabase &smeta, std::initializer_list<const char *> fields);

// The shown cells of each grid row as the file holds them (UTF-8, valid for
// the call), for output that needs no text of its own.
struct RowBytes
{
    QByteArrayView number; // rate number
    QByteArrayView name;
    QByteArrayView unit;
    QByteArrayView quantity;
    QByteArrayView price;
    QByteArrayView sum;
};
void eachRowBytes(SqliteDatabase &smeta, const std::function<void(const RowBytes &)> &visit);

} // namespace EstimateFile
} // namespace ruvo

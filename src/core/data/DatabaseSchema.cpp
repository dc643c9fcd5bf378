/*
 * Builds the CREATE statements for each of the program's databases as lists of SQL text, which
 * callers run in order. Every table statement uses IF NOT EXISTS, so running a list on an existing
 * file adds only the missing tables and never changes the columns of tables already there. Shared
 * builders keep the tables several databases hold, such as Customer, Object, the requisites and
 * the room scheme, identical wherever they appear. Data columns are TEXT except a few INTEGER and
 * DATE ones.
 */
#include "core/data/DatabaseSchema.h"

namespace ruvo::DatabaseSchema {

namespace {

// One layout serves price1, price2 and brigade. %1 is the table name as given, unquoted, so it
// must be a plain identifier.
QString priceTable(const QString &name)
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "edras TEXT, nameras TEXT, edizm TEXT, rub TEXT, dol TEXT, grn TEXT, br "
                          "TEXT, tenge TEXT, rec TEXT, link TEXT, mat TEXT, koef TEXT);")
        .arg(name);
}

// The layout of resurs1, resurs2 and resurs_s; catalogue indexes their ras column.
QString resursTable(const QString &name)
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "name TEXT, edizm TEXT, cena TEXT, ras TEXT, val TEXT, koef TEXT, norma "
                          "TEXT);")
        .arg(name);
}

// The layout of list1 to list3; numpos is INTEGER here, unlike the TEXT columns around it.
QString listTable(const QString &name)
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "namemat TEXT, edizm TEXT, price TEXT, nummat TEXT, idmat TEXT, numpos "
                          "INTEGER)")
        .arg(name);
}

// The desktop and phone cash books share every table but the two requisite tables. For the phone
// (mobail true), those have no note column and carry the extra blank after koraccount. This cash
// table keys on _id with English column names, unlike the cash table in estimate.
QStringList cashCommon(bool mobail)
{
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS cash (_id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "date TEXT, incoming TEXT, my_salary TEXT, material TEXT, transport TEXT, "
                       "salary_workers TEXT, other TEXT, note TEXT, customer TEXT, object TEXT, "
                       "month TEXT, year TEXT, date_compare TEXT, cheki TEXT );"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS Object (_id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "object TEXT, fio TEXT, namebuild TEXT, addressbuild TEXT, note TEXT);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS customer (_id INTEGER PRIMARY KEY "
                       "AUTOINCREMENT, fio TEXT, email TEXT, phone TEXT, object TEXT, note TEXT, "
                       "address TEXT, fax TEXT, okpo TEXT, function TEXT, numroom TEXT, Region "
                       "TEXT, City TEXT, Area TEXT, Street TEXT, House TEXT);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS checks (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "date TEXT, name TEXT, edizm TEXT, kolvo TEXT, price TEXT, sum TEXT, val "
                       "TEXT )"),
        requisite(QStringLiteral("Requisite"), !mobail, mobail),
        requisite(QStringLiteral("RequisiteZak"), !mobail, mobail),
        QStringLiteral("CREATE TABLE IF NOT EXISTS storage (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "data DATE, namemat TEXT, edizm TEXT, kolvo TEXT, price TEXT, summa TEXT, "
                       "minlimit TEXT, client TEXT, note TEXT, dataoffs DATE, customer TEXT, "
                       "object TEXT, month TEXT, year TEXT, date_compare TEXT);"),
    };
}

} // namespace

// Shared by estimate and parties. The doubled blanks after email and phone are part of the text
// only, not of the column names.
QString estimateCustomerTable()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS Customer (_id INTEGER PRIMARY KEY "
                          "AUTOINCREMENT, fio TEXT, email  TEXT, phone  TEXT, Object TEXT, note "
                          "TEXT, address TEXT, fax TEXT, okpo TEXT, function TEXT, numroom TEXT, "
                          "Region TEXT, City TEXT, Area TEXT, Street TEXT, House TEXT)");
}

// The same columns as the cash book's Object table; used by estimate and parties.
QString estimateObjectTable()
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS Object (_id INTEGER PRIMARY KEY "
                          "AUTOINCREMENT, object TEXT, fio TEXT, namebuild TEXT, addressbuild "
                          "TEXT, note TEXT)");
}

// Example: requisite("RequisiteZak", false, true) ends "koraccount  TEXT, fax TEXT, okpo TEXT)".
// The blank only widens the text, since SQL still reads the column as koraccount; withNote alone
// decides whether note is added. All three arguments are filled in one pass.
QString requisite(const QString &table, bool withNote, bool doubleBlank)
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS %1 (ik INTEGER PRIMARY KEY AUTOINCREMENT, "
                          "id TEXT, name TEXT, certificate TEXT, pasport TEXT, adres TEXT, inn "
                          "TEXT, kpp TEXT, boss TEXT, glavbuh TEXT, account TEXT, bank TEXT, bik "
                          "TEXT, koraccount%2 TEXT, fax TEXT, okpo TEXT%3)")
        .arg(table, doubleBlank ? QStringLiteral(" ") : QString(),
             withNote ? QStringLiteral(", note TEXT") : QString());
}

// Has no id column; the same statement serves estimate and roomSchemes.
QString roomSchemeTable()
{
    return QStringLiteral(
        "CREATE TABLE IF NOT EXISTS shema (number TEXT, name TEXT, stena TEXT, "
        "type TEXT, width TEXT, height TEXT, otkos TEXT, sill TEXT, bblock TEXT);");
}

// Koef here has no id column, unlike the Koef of parties. The cash table uses the older column set
// (data, prihod, myzp and so on) rather than the cash book's.
QStringList estimate()
{
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS Afiles (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "name TEXT, type TEXT, actionn TEXT, shablon TEXT, note TEXT);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS parametrs (_id INTEGER PRIMARY KEY "
                       "AUTOINCREMENT, name TEXT, value TEXT, note TEXT);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS Koef (rows TEXT, checked TEXT, title TEXT, "
                       "value TEXT, type TEXT, actionn TEXT, radio TEXT, CheckBox TEXT, SpinBox "
                       "TEXT, ComboBox TEXT, EditComment TEXT, CornerButton TEXT, comment TEXT, "
                       "NumOrProc TEXT);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS materials (_id INTEGER PRIMARY KEY "
                       "AUTOINCREMENT, edras TEXT, namemat TEXT, edizm TEXT, kolvo TEXT, price "
                       "TEXT, summa TEXT, note TEXT, reserve TEXT);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS smeta (_id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "numpos TEXT, edras TEXT, nameras TEXT, edizm TEXT, kolvo TEXT, price TEXT, "
                       "summa TEXT, idRas TEXT, NamePrice TEXT, KoefBrig TEXT);"),
        roomSchemeTable(),
        estimateObjectTable(),
        estimateCustomerTable(),
        requisite(QStringLiteral("Requisite"), true, true),
        requisite(QStringLiteral("RequisiteZak"), true, true),
        QStringLiteral("CREATE TABLE IF NOT EXISTS ks2 (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "name TEXT, value TEXT);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS Account (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "name TEXT, value TEXT, note TEXT);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS cash (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "data TEXT, prihod TEXT, myzp TEXT, material TEXT, transport TEXT, workzp "
                       "TEXT, prochee TEXT, note TEXT);"),
    };
}

QStringList catalogue()
{
    // The indexes follow their tables in the list because CREATE INDEX needs the table to exist
    // first.
    return {priceTable(QStringLiteral("price1")), priceTable(QStringLiteral("price2")),
            priceTable(QStringLiteral("brigade")), resursTable(QStringLiteral("resurs1")),
            resursTable(QStringLiteral("resurs2")), resursTable(QStringLiteral("resurs_s")),
            // The recount after a quantity edit and the brigade lookups go by
            // key; the indexes come back with their tables after any rebuild.
            QStringLiteral("CREATE INDEX IF NOT EXISTS resurs1_ras ON resurs1 (ras);"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS resurs2_ras ON resurs2 (ras);"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS resurs_s_ras ON resurs_s (ras);"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS price1_rec ON price1 (rec);"),
            QStringLiteral("CREATE INDEX IF NOT EXISTS price2_rec ON price2 (rec);")};
}

QStringList parties()
{
    // Customer and Object come from the same builders as in estimate, so both databases hold the
    // same layouts.
    return {
        QStringLiteral("CREATE TABLE IF NOT EXISTS Contractor (id INTEGER PRIMARY KEY "
                       "AUTOINCREMENT, shotname TEXT, longname TEXT, phone TEXT)"),
        estimateCustomerTable(),
        QStringLiteral("CREATE TABLE IF NOT EXISTS NumDoc (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "Client TEXT, Object TEXT, Smeta INTEGER, Act INTEGER)"),
        estimateObjectTable(),
        QStringLiteral("CREATE TABLE IF NOT EXISTS People (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "NAME TEXT, SITUATION TEXT)"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS PeopleMAT (ID INTEGER PRIMARY KEY "
                       "AUTOINCREMENT, FIO TEXT, NAME TEXT, EDIZM TEXT, KOLVO TEXT, PRICE TEXT, "
                       "SUMMA TEXT, BEGIN TEXT, END TEXT, SMETA TEXT);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS PeopleOS (ID INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "FIO TEXT, NAME TEXT, NumberIN TEXT, PRICE TEXT, BEGIN TEXT, END TEXT);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS LastDoc (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "value TEXT);"),
        QStringLiteral("CREATE TABLE IF NOT EXISTS Koef (id INTEGER PRIMARY KEY AUTOINCREMENT, "
                       "rows TEXT, checked TEXT, title TEXT, value TEXT, type TEXT, actionn TEXT, "
                       "radio TEXT, CheckBox TEXT, SpinBox TEXT, ComboBox TEXT, EditComment TEXT, "
                       "CornerButton TEXT, comment TEXT, NumOrProc TEXT);"),
    };
}

QStringList cashBook()
{
    // The desktop cash book, whose requisite tables have a note column.
    return cashCommon(false);
}

QStringList mobileCashBook()
{
    // The phone's cash book, whose requisites lack note. checkDatabaseFile allows for that by
    // listing note among the added requisite columns.
    return cashCommon(true);
}

QStringList materialLists()
{
    // This storage table lacks the dataoffs, customer, object, month, year and date_compare
    // columns of the cash book's storage.
    return {listTable(QStringLiteral("list1")), listTable(QStringLiteral("list2")),
            listTable(QStringLiteral("list3")),
            QStringLiteral("CREATE TABLE IF NOT EXISTS storage (id INTEGER PRIMARY KEY "
                           "AUTOINCREMENT, data DATE, namemat TEXT, edizm TEXT, kolvo TEXT, price "
                           "TEXT, summa TEXT, minlimit TEXT, client TEXT, note TEXT);")};
}

QStringList roomSchemes()
{
    // A single table, the same room scheme that estimate holds.
    return {roomSchemeTable()};
}

} // namespace ruvo::DatabaseSchema

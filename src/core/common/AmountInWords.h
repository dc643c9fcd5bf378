#pragma once

#include <QChar>
#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <optional>

namespace ruvo {

// Amount of money in words ("Сто двадцать три рубля, 45 копеек"). How numbers
// and the currency are spelled comes from a word list of "Key=form;form;..."
// lines, so each currency is data. Each user keeps its own instance and loads
// its own currency: nothing is shared between documents or windows.
// Errors are thrown as Error.
class AmountInWords : public QObject
{
    Q_OBJECT

public:
    // In the order of the currency boxes; the position picks the word list.
    enum Currency { Ruble, Dollar, Hryvnia, BelRuble, Tenge };
    static constexpr int CurrencyCount = 5;

    explicit AmountInWords(QObject *owner = nullptr);

    // A change recomputes the text; a negative amount is spelled with the
    // word for minus in front.
    double value() const { return m_value; }
    void setValue(double value);

    QString text() const { return m_text; }

    // Replaces the word list by the file's lines, takes the gender and the
    // comma text from it and recomputes. On any failure the built-in list is
    // put back and Error is thrown.
    virtual void loadFromFile(const QString &fileName);
    // The same for lines already in memory.
    void loadFromList(const QStringList &lines);
    // Puts the list of `currency` from its file in `folder` in force, reading
    // the file again only when it has changed since. A missing or broken
    // file leaves the currency's built-in list in force; the result then
    // says so for the user. Empty when the file's list is in force.
    QString useCurrencyFile(Currency currency, const QString &folder);
    // Puts the built-in rouble list back with its gender and comma text,
    // without recomputing.
    void useDefaultList();
    QStringList wordList() const { return m_wordList; }

    bool male() const { return m_male; }
    void setMale(bool male);

    QString comma() const { return m_comma; }
    void setComma(const QString &comma);

    QChar separator() const { return m_separator; }
    void setSeparator(QChar separator);

    // Receives the text (through its "text" property) on every recomputation.
    // Not owned; a destroyed target is simply forgotten.
    QObject *target() const { return m_label; }
    void setTarget(QObject *target);

    // The file whose list is in force (empty while another list is).
    // Writing another name loads it; a missing file throws and changes nothing.
    QString fileName() const { return m_fileName; }
    void setFileName(const QString &fileName);

    // Form 1 of the currency noun followed by one blank.
    QString currencyName() const;

    static QString currencyFileName(Currency currency);
    // Position in a currency box; anything outside it is the rouble.
    static Currency currencyAt(int index);
    // The codes of the catalogue price columns: "rub", "dol", "grn", "br", "tenge".
    static std::optional<Currency> currencyFromCode(const QString &code);
    static QStringList defaultWordList(Currency currency);
    // Written as UTF-8, all or nothing.
    static void writeWordListFile(Currency currency, const QString &filePath);
    // Writes the file of each currency that the folder lacks or that is
    // empty or unreadable; files that are there (maybe edited by the user)
    // are kept.
    static void writeMissingWordListFiles(const QString &folder);
    // The amount spelled with the built-in list of the currency.
    static QString amountInWords(double value, Currency currency);

private:
    QString GetWordForm(QStringView key, int n) const;
    QString GroupToText(int v, int kind) const;
    void composeText();
    void applyList(const QStringList &lines);
    [[noreturn]] void failLoad(const QString &message);

    // The state of the currency file whose list (or its built-in stand-in)
    // is in force, so that an unchanged file is not read again.
    struct Source
    {
        QString path;
        bool exists = false;
        QDateTime modified;
        qint64 size = -1;
        bool operator==(const Source &) const = default;
    };

    QStringList m_wordList;
    QString m_text;
    double m_value = 0;
    bool m_male = true;
    QString m_comma = QStringLiteral(",");
    QPointer<QObject> m_label;
    QString m_fileName;
    QChar m_separator = QLatin1Char(';');
    std::optional<Source> m_source;
    QString m_sourceNote;
};

} // namespace ruvo

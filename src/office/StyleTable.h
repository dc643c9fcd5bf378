#pragma once

#include "office/CellStyle.h"

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

namespace ruvo::office {

// The workbook's distinct cell formats; cells refer to them by index.
class StyleTable
{
public:
    StyleTable();

    const CellStyle &style(quint32 index) const
    {
        return index < m_styles.size() ? m_styles[index] : m_styles[0];
    }
    quint32 intern(const CellStyle &style);
    quint32 count() const { return quint32(m_styles.size()); }

    // The workbook's default font (its column width unit is measured with it).
    const CellStyle::Font &defaultFont() const { return m_styles[0].font; }

    void read(const QByteArray &stylesXml); // throws Error
    QByteArray write() const;

    static QString builtinNumberFormat(int id);

private:
    std::vector<CellStyle> m_styles;
    QHash<CellStyle, quint32> m_index;
    std::vector<CellStyle> m_namedStyles; // cellStyleXfs
    QString m_cellStylesXml;
    QString m_dxfsXml;
    QString m_tableStylesXml;
    QString m_colorsXml;
    QString m_extLstXml;
    QString m_rootAttributes;
};

} // namespace ruvo::office

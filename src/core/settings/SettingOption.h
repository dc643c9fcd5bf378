#pragma once

#include "core/settings/IniFile.h"

#include <QLatin1StringView>
#include <QString>
#include <QStringView>
#include <type_traits>

namespace ruvo {

// One key of the settings store: its section, its name and what it reads as
// while missing. Each key is declared once (SettingsKeys.h) and read and
// written only through its declaration, so that a key, its type and its
// default cannot drift apart between a reader and a writer.
template<typename T>
struct SettingOption
{
    static_assert(
        std::is_same_v<
            T,
            QString> || std::is_same_v<T, int> || std::is_same_v<T, bool> || std::is_same_v<T, double>,
        "the settings store keeps text, whole numbers, switches and numbers");
    // A view keeps text declarations constant expressions.
    using Default = std::conditional_t<std::is_same_v<T, QString>, QStringView, T>;

    const char *section;
    const char *key;
    Default defaultValue {};

    T fallback() const
    {
        if constexpr (std::is_same_v<T, QString>)
            return defaultValue.toString();
        else
            return defaultValue;
    }

    T read(IniFile &ini) const { return readOr(ini, fallback()); }

    // For keys whose default is known only at run time, such as a path below
    // the working folder.
    T readOr(IniFile &ini, const T &def) const
    {
        if constexpr (std::is_same_v<T, QString>)
            return ini.readString(sectionName(), keyName(), def);
        else if constexpr (std::is_same_v<T, int>)
            return ini.readInteger(sectionName(), keyName(), def);
        else if constexpr (std::is_same_v<T, bool>)
            return ini.readBool(sectionName(), keyName(), def);
        else
            return ini.readFloat(sectionName(), keyName(), def);
    }

    void write(IniFile &ini, const T &value) const
    {
        if constexpr (std::is_same_v<T, QString>)
            ini.writeString(sectionName(), keyName(), value);
        else if constexpr (std::is_same_v<T, int>)
            ini.writeInteger(sectionName(), keyName(), value);
        else if constexpr (std::is_same_v<T, bool>)
            ini.writeBool(sectionName(), keyName(), value);
        else
            ini.writeFloat(sectionName(), keyName(), value);
    }

    bool isStored(IniFile &ini) const { return ini.valueExists(sectionName(), keyName()); }

    QString sectionName() const { return QString(QLatin1StringView(section)); }
    QString keyName() const { return QString(QLatin1StringView(key)); }
};

} // namespace ruvo

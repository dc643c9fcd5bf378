/*
 * Gives icons whose pictures are made by a given function only when the icon is first painted or
 * asked about. LazyIconEngine forwards each QIconEngine call to an inner QIcon that it builds on
 * first use and keeps. LazyIconStyle wraps a base style and answers standard icon requests that
 * come without an option or widget with such lazy icons. It caches them by icon kind, so each kind
 * is made at most once per style object.
 */
#include "ui/common/LazyIcon.h"

#include <QIconEngine>
#include <QPainter>
#include <QPointer>
#include <optional>

namespace ruvo {

namespace {

const QString kLazyKey = QStringLiteral("ruvo-lazy");

class LazyIconEngine final : public QIconEngine
{
public:
    explicit LazyIconEngine(std::function<QIcon()> make) : m_make(std::move(make)) { }

    void paint(QPainter *painter, const QRect &rect, QIcon::Mode mode, QIcon::State state) override
    {
        icon().paint(painter, rect, Qt::AlignCenter, mode, state);
    }
    QSize actualSize(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().actualSize(size, mode, state);
    }
    QPixmap pixmap(const QSize &size, QIcon::Mode mode, QIcon::State state) override
    {
        return icon().pixmap(size, mode, state);
    }
    void addPixmap(const QPixmap &pixmap, QIcon::Mode mode, QIcon::State state) override
    {
        icon().addPixmap(pixmap, mode, state);
    }
    void addFile(const QString &fileName, const QSize &size, QIcon::Mode mode,
                 QIcon::State state) override
    {
        icon().addFile(fileName, size, mode, state);
    }
    QList<QSize> availableSizes(QIcon::Mode mode, QIcon::State state) override
    {
        return icon().availableSizes(mode, state);
    }
    QString iconName() override { return icon().name(); }
    // Answers without building the icon, so a null check does not draw it; a lazy icon counts as
    // non-null even if make returns a null icon.
    bool isNull() override { return false; }
    QString key() const override { return kLazyKey; }
    // The copy keeps the same maker and shares any icon already built.
    QIconEngine *clone() const override
    {
        // A copy about to be changed: it takes the pictures made so far.
        auto *copy = new LazyIconEngine(m_make);
        copy->m_icon = m_icon;
        return copy;
    }

private:
    QIcon &icon()
    {
        // The maker runs at most once per engine; its result is kept for every later call.
        if (!m_icon)
            m_icon = m_make();
        return *m_icon;
    }

    std::function<QIcon()> m_make;
    std::optional<QIcon> m_icon;
};

} // namespace

QIcon lazyIcon(std::function<QIcon()> make)
{
    return QIcon(new LazyIconEngine(std::move(make)));
}

LazyIconStyle::LazyIconStyle(QStyle *base) : QProxyStyle(base) { }

QIcon LazyIconStyle::standardIcon(StandardPixmap icon, const QStyleOption *option,
                                  const QWidget *widget) const
{
    // An icon asked for a given widget or option may depend on them.
    if (option || widget)
        return QProxyStyle::standardIcon(icon, option, widget);
    // Icons already made for this style are handed out again.
    auto found = m_icons.constFind(int(icon));
    if (found != m_icons.constEnd())
        return *found;
    // The icon may outlive the style, when the application's style changes.
    const QIcon made = lazyIcon([base = QPointer<QStyle>(baseStyle()), icon] {
        // If the base style is gone, an empty icon.
        return base ? base->standardIcon(icon) : QIcon();
    });
    m_icons.insert(int(icon), made);
    return made;
}

} // namespace ruvo

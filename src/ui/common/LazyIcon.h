#pragma once

#include <QHash>
#include <QIcon>
#include <QProxyStyle>
#include <functional>

namespace ruvo {

// An icon whose pictures are made the first time one is painted or asked
// for: decoding and drawing the pictures of every command at start-up would
// cost more than the first screen, which shows few of them. The icon counts
// as present (not null) without being made.
QIcon lazyIcon(std::function<QIcon()> make);

// The application's style with its standard icons made lazily and once for
// each kind; everything else is the style it wraps.
class LazyIconStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit LazyIconStyle(QStyle *base);

    QIcon standardIcon(StandardPixmap icon, const QStyleOption *option = nullptr,
                       const QWidget *widget = nullptr) const override;

private:
    mutable QHash<int, QIcon> m_icons;
};

} // namespace ruvo

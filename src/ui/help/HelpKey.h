#pragma once

#include <QObject>
#include <functional>

class QWidget;

namespace ruvo {

// F1 anywhere in the program, modal windows included: hands the widget that
// has the key to `open`, which shows the guide at that window's topic. It
// watches the whole application, since a modal window blocks the main
// window's own shortcuts.
class HelpKey : public QObject
{
    Q_OBJECT
public:
    using Open = std::function<void(QWidget *)>;
    HelpKey(Open open, QObject *parent);

    // The objectNames of `w` and its parents, innermost first.
    static QStringList names(const QWidget *w);

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Open m_open;
};

} // namespace ruvo

#pragma once

#include <QApplication>

namespace ruvo {

// The program's application object. A failure that escapes a window's
// handler is shown as a message here, once for every window, and the program
// goes on with the document open: an exception must never cross Qt's event
// loop, which would end the program and lose unsaved work.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int &argc, char **argv);

    bool notify(QObject *receiver, QEvent *event) override;
};

} // namespace ruvo

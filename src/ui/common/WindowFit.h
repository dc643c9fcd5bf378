#pragma once

class QWidget;

namespace ruvo {

// Grows a window to show its contents whole, as far as the screen it is on
// holds it, and moves it back onto that screen when it sticks out.
void fitWindowToContents(QWidget *window);

} // namespace ruvo

#pragma once

class QWidget;

namespace ruvo {

// Grows a window to show its contents whole, as far as the screen it is on
// holds it, and moves it back onto that screen when it sticks out.
void fitWindowToContents(QWidget *window);

// Shrinks a window that, frame included, is larger than the available area
// of its screen, and moves it back onto that area when it sticks out. Every
// window passes through here when it is shown.
void keepWindowOnScreen(QWidget *window);

// Gives a window, frame included, the whole available area of its screen.
void fillAvailableArea(QWidget *window);

} // namespace ruvo

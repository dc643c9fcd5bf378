#pragma once

#include <QString>

namespace ruvo {

// The text commands the companion manager sends to the local listener.
enum class ListenerCommand { None, ImportPriceEnd, ImportMatEnd, BeforeExport, Contract };

// The whole received text, trimmed, compared with the four commands; anything
// else is None and is ignored.
ListenerCommand parseListenerCommand(const QByteArray &received);

} // namespace ruvo

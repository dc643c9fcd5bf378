/*
 * Maps one message from the local listener to a command. The received bytes are decoded as UTF-8
 * and passed through trimLow, and the result must equal one of four command names exactly.
 */
#include "core/app/ListenerCommand.h"

#include "core/common/TextUtil.h"

namespace ruvo {

ListenerCommand parseListenerCommand(const QByteArray &received)
{
    const QString text = trimLow(QString::fromUtf8(received));
    if (text == QLatin1String("ImportPriceEnd"))
        return ListenerCommand::ImportPriceEnd;
    if (text == QLatin1String("ImportMatEnd"))
        return ListenerCommand::ImportMatEnd;
    if (text == QLatin1String("BeforeExport"))
        return ListenerCommand::BeforeExport;
    if (text == QLatin1String("Contract"))
        return ListenerCommand::Contract;
    return ListenerCommand::None;
}

} // namespace ruvo

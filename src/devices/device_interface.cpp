#include "devices/device_interface.h"

void TQ8DevIntf::DoStateChange()
{
    emit OnStateChange(this);
}

void TQ8DevIntf::DoError(int code, const QString &message)
{
    LastMessage = message;
    emit OnError(this, code, message);
}

void TQ8DevIntf::DoReadData(const QString &podText, const QString &dataText)
{
    emit OnReadData(this, podText, dataText);
}

void TQ8DevIntf::replaceHandler(const QMetaMethod &signal, const QMetaObject::Connection &handler)
{
    const auto previous = m_handlers.constFind(signal.methodIndex());
    if (previous != m_handlers.cend())
        disconnect(*previous);
    if (handler)
        m_handlers.insert(signal.methodIndex(), handler);
    else
        m_handlers.remove(signal.methodIndex());
}

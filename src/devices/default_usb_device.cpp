#include "devices/default_usb_device.h"

#include "core/lectern_error.h"
#include "devices/device_interface.h"

using namespace Qt::Literals::StringLiterals;

DefaultUsbDevice::DefaultUsbDevice() = default;
DefaultUsbDevice::~DefaultUsbDevice() = default;

void DefaultUsbDevice::RegisterDefUsbDevClass(Factory factory)
{
    m_factory = std::move(factory);
}

TQ8DevIntf *DefaultUsbDevice::Get()
{
    if (!m_device) {
        if (!m_factory)
            throw LecternError(u"Q8C_DefUsbDevClass is null"_s);
        m_device = m_factory();
    }
    return m_device.get();
}

void DefaultUsbDevice::Free()
{
    m_device.reset();
}

#include "devices/default_usb_device.h"

#include "devices/device_interface.h"
#include "platform/lectern_error.h"

using namespace Qt::Literals::StringLiterals;

namespace {

TQ8DevIntfFactory g_factory = nullptr;
std::unique_ptr<TQ8DevIntf> g_device;

} // namespace

void RegisterDefUsbDevClass(TQ8DevIntfFactory factory)
{
    g_factory = factory;
}

TQ8DevIntf *DefaultUsbDevice()
{
    if (!g_device) {
        if (!g_factory)
            throw LecternError(u"Q8C_DefUsbDevClass is null"_s);
        g_device = g_factory();
    }
    return g_device.get();
}

void FreeDefaultUsbDevice()
{
    g_device.reset();
}

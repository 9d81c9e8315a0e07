#pragma once

#include <functional>
#include <memory>

class TQ8DevIntf;

// The program's receiver (DefaultUsbDevice): made on the first Get through the registered
// receiver class (Q8C_DefUsbDevClass) by whichever window asks first, freed at program
// end. main.cpp owns the one of the process and hands it to the windows.
// User-interface thread only.
class DefaultUsbDevice
{
public:
    using Factory = std::function<std::unique_ptr<TQ8DevIntf>()>;

    DefaultUsbDevice();
    ~DefaultUsbDevice();
    DefaultUsbDevice(const DefaultUsbDevice &) = delete;
    DefaultUsbDevice &operator=(const DefaultUsbDevice &) = delete;

    // The receiver's unit registers its own at program start; an empty factory unregisters.
    void RegisterDefUsbDevClass(Factory factory);

    // The receiver, made on the first call. Throws LecternError "Q8C_DefUsbDevClass is null"
    // when no factory is registered.
    TQ8DevIntf *Get();

    // Frees the receiver; a later Get makes a new one.
    void Free();

private:
    Factory m_factory;
    std::unique_ptr<TQ8DevIntf> m_device;
};

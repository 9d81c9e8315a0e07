#pragma once

#include <memory>

class TQ8DevIntf;

// Makes the receiver. The receiver's unit registers its own at program start
// (Q8C_DefUsbDevClass).
using TQ8DevIntfFactory = std::unique_ptr<TQ8DevIntf> (*)();

// nullptr unregisters.
void RegisterDefUsbDevClass(TQ8DevIntfFactory factory);

// The receiver singleton, made by the registered factory on the first call. Throws
// LecternError "Q8C_DefUsbDevClass is null" when no factory is registered.
// User-interface thread only.
TQ8DevIntf *DefaultUsbDevice();

// Frees the singleton at program end; a later DefaultUsbDevice makes a new one.
void FreeDefaultUsbDevice();

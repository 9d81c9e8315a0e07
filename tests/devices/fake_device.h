#pragma once

#include "devices/device_interface.h"

// A device with nothing behind it, for the behaviour the base class gives.
class FakeDevice final : public TQ8DevIntf
{
public:
    bool Open(const QString &) override { return Active = true; }
    bool Close(const QString &) override { Active = false; return true; }
    qint64 Write(const QByteArray &data) override { return data.size(); }
    void Pause(const QString &) override {}
    void RefreshState() override {}
};

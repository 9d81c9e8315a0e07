/*
 * Turns the backend choice string into a backend. An empty string or "hidapi" gives hidapi, "fake"
 * gives the fake, "socket:" plus a name gives a socket backend for that server, and anything else
 * gives nullptr.
 */
#include "platform/hid/hid_backend_factory.h"

#include "platform/hid/fake_hid_backend.h"
#include "platform/hid/hidapi_backend.h"
#include "platform/hid/socket_hid_backend.h"

using namespace Qt::Literals::StringLiterals;

std::unique_ptr<HidBackend> MakeHidBackend(const QString &choice)
{
    const QString socketPrefix = u"socket:"_s;
    if (choice.isEmpty() || choice == u"hidapi")
        return std::make_unique<HidapiBackend>();
    if (choice == u"fake")
        return std::make_unique<FakeHidBackend>();
    // The size check turns away a bare "socket:" with no server name, which then falls through to
    // nullptr.
    if (choice.startsWith(socketPrefix) && choice.size() > socketPrefix.size())
        return std::make_unique<SocketHidBackend>(choice.mid(socketPrefix.size()));
    return nullptr;
}

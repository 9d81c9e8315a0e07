#pragma once

#include "dbclient/name_server_fetcher.h"

// Reads the list by HTTP GET, always from the server: no cache and no cookies. Waits in a
// local event loop of the calling thread.
class HttpNameServerFetcher final : public NameServerFetcher
{
public:
    static constexpr int kTimeoutMs = 18'000;

    QByteArray fetch(const QUrl &url) override;
};

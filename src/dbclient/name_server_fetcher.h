#pragma once

#include <QByteArray>

class QUrl;

// Reads a name server's list of middleware addresses. Throws LecternError when the list
// cannot be read.
class NameServerFetcher
{
public:
    virtual ~NameServerFetcher() = default;
    virtual QByteArray fetch(const QUrl &url) = 0;
};

#pragma once

#include <QByteArray>
#include <QString>

// One item of the UDP send queue: a message text, a picture stream, or both.
struct TQ8UdpDataCmd
{
    int Kind = 0;         // frame kind: 0 message text, 1 and 2 picture streams
    bool Replace = false; // supersedes queued items of the same kind; a broadcast one is remembered
    QString Host;         // one terminal's address; empty broadcasts
    int Port = 0;         // one terminal's port
    QString Text;         // a terminal message's wire text
    QByteArray Stream;    // picture stream, cut into packets when sent
};

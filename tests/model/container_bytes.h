/*
 * Builds expected record bytes by appending little-endian integers and doubles, one-byte flags and
 * length-prefixed GBK strings, with each method returning itself so calls chain.
 */
#pragma once

#include "core/gbk.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

// The binary container's encoding, written independently of it: what a record's bytes must be.
struct ContainerBytes
{
    QByteArray data;

    ContainerBytes &i32(qint32 v)
    {
        char raw[4];
        qToLittleEndian(v, raw);
        data.append(raw, 4);
        return *this;
    }
    ContainerBytes &f64(double v)
    {
        char raw[8];
        qToLittleEndian(v, raw);
        data.append(raw, 8);
        return *this;
    }
    ContainerBytes &flag(bool v)
    {
        data.append(v ? '\x01' : '\x00');
        return *this;
    }
    ContainerBytes &str(const QString &text)
    {
        const QByteArray gbk = Gbk::encode(text);
        // The prefix counts GBK bytes, not characters.
        i32(qint32(gbk.size()));
        data.append(gbk);
        return *this;
    }
};

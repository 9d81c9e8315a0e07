#pragma once

#include <QHashFunctions>
#include <QtGlobal>

#include <compare>
#include <cstddef>
#include <functional>

// A TCP connection of the network terminal service as the rest of the program knows it: a
// number the service's TCP server hands out, never given to a second connection. The
// default value is no connection, which is how terminals talking over UDP are known.
class TerminalConnection
{
public:
    constexpr TerminalConnection() = default;
    constexpr explicit TerminalConnection(quint64 id) : m_id(id) {}

    constexpr quint64 Id() const { return m_id; }
    constexpr bool IsNone() const { return m_id == 0; }

    friend constexpr auto operator<=>(TerminalConnection, TerminalConnection) = default;

private:
    quint64 m_id = 0;
};

inline size_t qHash(TerminalConnection connection, size_t seed = 0) noexcept
{
    return qHash(connection.Id(), seed);
}

template <>
struct std::hash<TerminalConnection>
{
    size_t operator()(TerminalConnection connection) const noexcept { return std::hash<quint64>()(connection.Id()); }
};

#pragma once

#include <QByteArray>

// The fixed texts mixed into every radio address derivation. They are settings with built-in
// defaults so that an installation can replace them once at start-up.
struct RadioAddressKeys
{
    QByteArray prefix = QByteArrayLiteral("Lectern-RadioAddr"); // 17 characters before the number
    QByteArray middle = QByteArrayLiteral(":PodPairing");       // 11 characters after the first digest
};

// The keys in force: the defaults until setRadioAddressKeys replaces them.
const RadioAddressKeys &radioAddressKeys();
// Called once at start-up, before other threads derive addresses.
void setRadioAddressKeys(const RadioAddressKeys &keys);

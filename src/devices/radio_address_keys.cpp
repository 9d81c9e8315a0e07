/*
 * Keeps one process-wide RadioAddressKeys, built with its defaults on first use. radioAddressKeys
 * reads it, and setRadioAddressKeys overwrites it whole.
 */
#include "devices/radio_address_keys.h"

namespace {

RadioAddressKeys &currentKeys()
{
    static RadioAddressKeys keys;
    return keys;
}

} // namespace

const RadioAddressKeys &radioAddressKeys()
{
    return currentKeys();
}

void setRadioAddressKeys(const RadioAddressKeys &keys)
{
    currentKeys() = keys;
}

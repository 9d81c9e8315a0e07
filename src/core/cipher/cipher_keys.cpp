#include "core/cipher/cipher_keys.h"

#include <atomic>
#include <forward_list>
#include <mutex>

namespace {

const CipherKeys &defaultKeys()
{
    static const CipherKeys keys;
    return keys;
}

std::atomic<const CipherKeys *> g_current{nullptr};
std::mutex g_replaceMutex;
// Every set of keys ever installed is kept: a reader may still hold a reference to an older one.
std::forward_list<CipherKeys> g_installed;

} // namespace

const CipherKeys &cipherKeys()
{
    const CipherKeys *current = g_current.load(std::memory_order_acquire);
    return current ? *current : defaultKeys();
}

void setCipherKeys(const CipherKeys &keys)
{
    const std::lock_guard lock(g_replaceMutex);
    g_current.store(&g_installed.emplace_front(keys), std::memory_order_release);
}

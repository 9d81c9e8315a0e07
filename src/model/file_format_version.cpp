/*
 * A per-thread version that each Scope sets and restores on destruction, so nested loads unwind in
 * order.
 */
#include "model/file_format_version.h"

namespace {

thread_local int t_version = FileFormatVersion::kCurrent;

} // namespace

namespace FileFormatVersion {

int current()
{
    return t_version;
}

Scope::Scope(int version) : m_previous(t_version)
{
    t_version = version;
}

Scope::~Scope()
{
    t_version = m_previous;
}

} // namespace FileFormatVersion

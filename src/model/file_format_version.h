#pragma once

// The format version of the offline data file being read. Record readers skip the keys
// that older files lack; when no file is being read the version is the current one.
namespace FileFormatVersion {

inline constexpr int kCurrent = 25;

int current();

// Sets the version for the load running on this thread, for the scope of the object.
class Scope
{
public:
    explicit Scope(int version);
    ~Scope();
    Scope(const Scope &) = delete;
    Scope &operator=(const Scope &) = delete;

private:
    int m_previous;
};

} // namespace FileFormatVersion

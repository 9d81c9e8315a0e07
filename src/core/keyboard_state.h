#pragma once

#include <atomic>

// Which modifier keys the teacher holds at this moment. The program asks through this
// interface so that behaviour tied to a held key runs in tests without a keyboard.
class KeyboardState
{
public:
    virtual ~KeyboardState() = default;
    virtual bool controlHeld() const = 0;
    virtual bool shiftHeld() const { return false; }
    virtual bool altHeld() const { return false; }

    // The process's keyboard state (read from any thread); nothing is held until a front
    // end or a test installs one.
    static const KeyboardState &current() { return *installedState().load(); }
    // nullptr restores the default. The installed object must outlive its use.
    static void install(const KeyboardState *state) { installedState() = state ? state : &nothingHeld(); }

private:
    class NothingHeld;
    static const KeyboardState &nothingHeld();
    static std::atomic<const KeyboardState *> &installedState()
    {
        static std::atomic<const KeyboardState *> state = &nothingHeld();
        return state;
    }
};

class KeyboardState::NothingHeld final : public KeyboardState
{
public:
    bool controlHeld() const override { return false; }
};

inline const KeyboardState &KeyboardState::nothingHeld()
{
    static const NothingHeld state;
    return state;
}

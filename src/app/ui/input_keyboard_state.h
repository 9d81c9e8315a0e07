#pragma once

#include "core/keyboard_state.h"

#include <QObject>

#include <atomic>

// The modifier keys as the last input event to the application showed them, readable
// from any thread.
class InputKeyboardState final : public QObject, public KeyboardState
{
public:
    // Watches the application's input events for its lifetime.
    InputKeyboardState();

    bool controlHeld() const override { return held(Qt::ControlModifier); }
    bool shiftHeld() const override { return held(Qt::ShiftModifier); }
    bool altHeld() const override { return held(Qt::AltModifier); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    bool held(Qt::KeyboardModifier key) const { return (m_modifiers.load() & key) != 0; }

    std::atomic<int> m_modifiers = 0;
};

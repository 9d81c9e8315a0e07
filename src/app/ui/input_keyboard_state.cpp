/*
 * Tracks Shift, Control and Alt by watching every event the application delivers. It stores the
 * modifier bits in an atomic, which the held() checks read. Key events are corrected for the key
 * that changed. Mouse events are taken as they come.
 */
#include "app/ui/input_keyboard_state.h"

#include <QCoreApplication>
#include <QInputEvent>

InputKeyboardState::InputKeyboardState()
{
    QCoreApplication::instance()->installEventFilter(this);
}

namespace {

// A key event of a modifier key carries the state before the key changed it.
Qt::KeyboardModifier modifierOfKey(int key)
{
    switch (key) {
    case Qt::Key_Shift:
        return Qt::ShiftModifier;
    case Qt::Key_Control:
        return Qt::ControlModifier;
    case Qt::Key_Alt:
        return Qt::AltModifier;
    default:
        return Qt::NoModifier;
    }
}

} // namespace

bool InputKeyboardState::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        const auto *key = static_cast<QKeyEvent *>(event);
        int modifiers = int(key->modifiers());
        const int changed = int(modifierOfKey(key->key()));
        // For example, a Shift press arrives without the Shift bit, so the bit is added. A Shift
        // release still has it, so it is cleared. Any other key maps to 0 and changes nothing.
        modifiers = event->type() == QEvent::KeyPress ? modifiers | changed : modifiers & ~changed;
        m_modifiers = modifiers;
        break;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseMove:
        m_modifiers = int(static_cast<QInputEvent *>(event)->modifiers());
        break;
    default:
        break;
    }
    // Events are only watched and are passed on unchanged.
    return QObject::eventFilter(watched, event);
}

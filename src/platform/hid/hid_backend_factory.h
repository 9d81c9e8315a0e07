#pragma once

#include <QString>

#include <memory>

class HidBackend;

// The environment variable that chooses where the receiver is looked for:
// "hidapi" (the default), "socket:<name>" (the pod simulator serving <name>) or "fake"
// (no devices).
inline constexpr char kReceiverBackendVariable[] = "LECTERN_RECEIVER";

// The backend for choice; an empty choice is "hidapi". nullptr for an unknown choice.
std::unique_ptr<HidBackend> MakeHidBackend(const QString &choice);

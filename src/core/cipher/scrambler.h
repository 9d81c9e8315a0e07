#pragma once

#include "core/cipher/cipher_keys.h"

#include <QByteArray>

// The scrambler hides short texts (passwords, keys in stored files) as upper-case hex text.
// Each byte is masked with the high byte of a 16-bit key, which then moves on with the
// scrambled byte. A wrong key is not detected: unscrambling yields garbage of the right length.

// The key derived from a text: the sum of its byte values, wrapping at 16 bits.
quint16 TextKey(const QByteArray &text);

// Every byte as two upper-case hex digits, no separators.
QByteArray ToHex(const QByteArray &bytes);

// Without a pair these use cipherKeys().textPair.
QByteArray Scramble(const QByteArray &text, quint16 key);
QByteArray Scramble(const QByteArray &text, quint16 key, ScramblerPair pair);

// A trailing odd digit is ignored; a digit pair that is not hex counts as 0.
QByteArray Unscramble(const QByteArray &hex, quint16 key);
QByteArray Unscramble(const QByteArray &hex, quint16 key, ScramblerPair pair);

// useAes false: Scramble/Unscramble with TextKey(keyText); true: the AES envelope with keyText.
QByteArray ScrambleWith(const QByteArray &text, const QByteArray &keyText, bool useAes);
QByteArray UnscrambleWith(const QByteArray &scrambled, const QByteArray &keyText, bool useAes);

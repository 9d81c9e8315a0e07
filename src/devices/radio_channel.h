#pragma once

#include <QString>

// A class's radio channel number: a single channel, or three channel bytes packed as
// ch1 * 65536 + ch2 * 256 + ch3.

constexpr qint32 kMinSingleChannel = 1;
constexpr qint32 kMaxSingleChannel = 62;
// The receiver reads every value from here up as a compound channel.
constexpr qint32 kFirstCompoundChannel = 0x010101;

struct CompoundChannel
{
    quint8 ch1 = 0; // bits 16-23, 1-40
    quint8 ch2 = 0; // bits 8-15, 41-80
    quint8 ch3 = 0; // bits 0-7, 81-125

    friend bool operator==(const CompoundChannel &, const CompoundChannel &) = default;
};

bool IsCompoundChannel(qint32 channel);
CompoundChannel SplitChannel(qint32 channel);

// Every complaint about the channel, separated by blanks; empty when it is valid. With
// raiseOnError a complaint is thrown as LecternError instead.
QString CheckChannel(qint32 channel, bool raiseOnError);

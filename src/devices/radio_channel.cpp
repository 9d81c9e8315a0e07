/*
 * Splits packed compound channel numbers and validates channels. SplitChannel takes bits 16-23,
 * 8-15 and 0-7 as the three bytes, using the shifts in kCompoundParts. CheckChannel tests a single
 * channel against 1-62, or each byte of a compound channel against its own range, and collects
 * every complaint.
 */
#include "devices/radio_channel.h"

#include "core/lectern_error.h"

#include <array>

using namespace Qt::Literals::StringLiterals;

namespace {

struct ChannelPart
{
    int shift;
    qint32 lowest;
    qint32 highest;
};

constexpr std::array<ChannelPart, 3> kCompoundParts = {{{16, 1, 40}, {8, 41, 80}, {0, 81, 125}}};
constexpr qint32 kByteMask = 0xFF;

} // namespace

bool IsCompoundChannel(qint32 channel)
{
    return channel >= kFirstCompoundChannel;
}

CompoundChannel SplitChannel(qint32 channel)
{
    const auto part = [channel](const ChannelPart &p) { return quint8(channel >> p.shift & kByteMask); };
    return {part(kCompoundParts[0]), part(kCompoundParts[1]), part(kCompoundParts[2])};
}

QString CheckChannel(qint32 channel, bool raiseOnError)
{
    QString message;
    // Anything below 0x010101 is a single channel. For example, 100 and 0x010100 are both single
    // channels and both fail the 1-62 range.
    if (!IsCompoundChannel(channel)) {
        if (channel < kMinSingleChannel || channel > kMaxSingleChannel)
            message = u"频道号必须在%1到%2之间"_s.arg(kMinSingleChannel).arg(kMaxSingleChannel);
    } else {
        for (int index = 0; index < int(kCompoundParts.size()); ++index) {
            const ChannelPart &part = kCompoundParts[index];
            // The first part is not masked: bits above 23 make it too large.
            const qint32 value = index == 0 ? channel >> part.shift : channel >> part.shift & kByteMask;
            if (value < part.lowest || value > part.highest)
                message += u"组合频道号的第%1位必须在%2到%3之间 "_s.arg(index + 1).arg(part.lowest).arg(part.highest);
        }
        // This drops the trailing blank that each complaint ends with.
        message = message.trimmed();
    }
    if (raiseOnError && !message.isEmpty())
        throw LecternError(message);
    return message;
}

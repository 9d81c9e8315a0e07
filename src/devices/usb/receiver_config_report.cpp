/*
 * Builds the nine-byte configuration report for the radio receiver. BuildConfigReport writes the
 * tail byte, then either the model's default configuration or a channel layout chosen by model
 * followed by the address bytes derived from the class address. The compound-capable model takes a
 * single channel up to 61 in byte 3 between the single-channel marker and trailer, or a compound
 * channel split into parts in bytes 1, 3 and 7; the older model takes only a single channel. Every
 * channel check throws LecternError before an address is written.
 */
#include "devices/usb/receiver_config_report.h"

#include "core/lectern_error.h"
#include "devices/radio_address.h"
#include "devices/radio_channel.h"

using namespace Qt::Literals::StringLiterals;

namespace {

// Data byte positions, counted with the report ID at 0.
enum Byte { kChannel1 = 1, kCommand = 2, kChannel2 = 3, kAddress1 = 4, kAddress2 = 5, kAddress3 = 6,
            kChannel3 = 7, kTail = 8 };

constexpr quint8 kSingleChannelMarker = 0xB1; // byte 1 of a single-channel configuration
constexpr quint8 kSingleChannelTrailer = 0x02; // byte 7 of a single-channel configuration
constexpr quint8 kOlderCommand = 0x03;
constexpr quint8 kAnsweringCommand = 0x33; // compound-capable receiver while answers are taken
constexpr quint8 kIdleCommand = 0x34;
// The address both models use until a class is configured.
constexpr quint8 kDefaultAddress[3] = {0x10, 0x24, 0x75};
// The compound-capable receiver reserves 62 in single-channel use.
constexpr qint32 kCompoundReceiverLastSingleChannel = 61;

struct PartRange
{
    int lowest;
    int highest;
};
constexpr PartRange kChannel1Range{1, 40};
constexpr PartRange kChannel2Range{41, 80};
constexpr PartRange kChannel3Range{81, 125};

void put(QByteArray &report, int at, int value)
{
    // Keeps only the low byte of value.
    report[at] = char(quint8(value));
}

void putAddress(QByteArray &report, const RadioAddressBytes &address)
{
    put(report, kAddress1, address.a1);
    put(report, kAddress2, address.a2);
    put(report, kAddress3, address.a3);
}

bool within(int value, PartRange range)
{
    return value >= range.lowest && value <= range.highest;
}

void putDefault(QByteArray &report, ReceiverModel model)
{
    const bool compound = model == ReceiverModel::CompoundCapable;
    // The compound model zeros bytes 1 and 7 and sends the idle command; the older one sends
    // marker, command 0x03 and trailer. Byte 3 stays 0 for both and both get the fixed default
    // address.
    put(report, kChannel1, compound ? 0x00 : kSingleChannelMarker);
    put(report, kCommand, compound ? kIdleCommand : kOlderCommand);
    putAddress(report, {kDefaultAddress[0], kDefaultAddress[1], kDefaultAddress[2]});
    put(report, kChannel3, compound ? 0x00 : kSingleChannelTrailer);
}

void putCompoundCapable(QByteArray &report, qint32 channel, qint32 answerMode)
{
    // Checks run in order: below the minimum, then single channel up to 61, then compound; a value
    // above 61 that is not compound throws.
    if (channel < kMinSingleChannel)
        throw LecternError(u"接收器的频道号错误，请与管理员联系解决此问题"_s);
    if (channel <= kCompoundReceiverLastSingleChannel) {
        put(report, kChannel1, kSingleChannelMarker);
        put(report, kChannel2, channel);
        put(report, kChannel3, kSingleChannelTrailer);
    } else if (!IsCompoundChannel(channel)) {
        throw LecternError(u"接收器的频道号位数错误，请与管理员联系解决此问题"_s);
    } else {
        const CompoundChannel parts = SplitChannel(channel);
        // Each part must fall in its own band, inclusive at both ends.
        if (!within(parts.ch1, kChannel1Range))
            throw LecternError(u"接收器的频道号1设置错误，请与管理员联系解决此问题"_s);
        if (!within(parts.ch2, kChannel2Range))
            throw LecternError(u"接收器的频道号2设置错误，请与管理员联系解决此问题"_s);
        if (!within(parts.ch3, kChannel3Range))
            throw LecternError(u"接收器的频道号3设置错误，请与管理员联系解决此问题"_s);
        put(report, kChannel1, parts.ch1);
        put(report, kChannel2, parts.ch2);
        put(report, kChannel3, parts.ch3);
    }
    // Any non-zero answerMode selects the answering command; only this model uses it.
    put(report, kCommand, answerMode != 0 ? kAnsweringCommand : kIdleCommand);
}

void putOlder(QByteArray &report, qint32 channel)
{
    // A compound channel given to the older model falls back to its first part.
    if (IsCompoundChannel(channel))
        channel = SplitChannel(channel).ch1;
    if (channel < kMinSingleChannel || channel > kMaxSingleChannel)
        throw LecternError(u"接收器的频道超出范围(1-62)，请与管理员联系解决此问题"_s);
    put(report, kChannel1, kSingleChannelMarker);
    put(report, kCommand, kOlderCommand);
    put(report, kChannel2, channel);
    put(report, kChannel3, kSingleChannelTrailer);
}

} // namespace

QByteArray BuildConfigReport(ReceiverModel model, const QString &channel, const QString &address, qint32 answerMode,
                             quint32 configTail)
{
    QByteArray report(kReceiverReportBytes, '\0');
    // Written before the branch, so default and configured reports both carry the tail's low byte
    // in byte 8.
    put(report, kTail, int(configTail & 0xFF));
    // Tested before the channel is parsed: without a usable address the channel is never validated
    // and nothing throws.
    if (channel.isEmpty() || channel == u"0" || ParseAddress(address) == 0) {
        putDefault(report, model);
        return report;
    }
    bool parsed = false;
    qint32 number = channel.toInt(&parsed);
    // A channel that is not an integer, e.g. "abc", becomes channel 1 rather than the default
    // configuration.
    if (!parsed)
        number = 1;
    if (model == ReceiverModel::CompoundCapable)
        putCompoundCapable(report, number, answerMode);
    else
        putOlder(report, number);
    putAddress(report, DeriveAddressBytes(address));
    return report;
}

/*
 * Walks a HID report descriptor one item at a time, keeping the current global report size, count
 * and ID. For every Output main item it adds size times count bits to the total of the current
 * report ID. The largest total, rounded up to bytes plus one report ID byte, is the result. Push
 * and Pop save and restore the global state, and long items are stepped over whole.
 */
#include "platform/hid/hid_report_descriptor.h"

#include <algorithm>
#include <limits>
#include <map>
#include <vector>

namespace {

// Short item prefix: tag in bits 4-7, type in bits 2-3, data size code in bits 0-1.
constexpr quint8 kLongItemPrefix = 0xFE;
constexpr int kTypeMain = 0;
constexpr int kTypeGlobal = 1;
constexpr int kMainOutput = 0x9;
constexpr int kGlobalReportSize = 0x7;
constexpr int kGlobalReportId = 0x8;
constexpr int kGlobalReportCount = 0x9;
constexpr int kGlobalPush = 0xA;
constexpr int kGlobalPop = 0xB;
constexpr int kBitsPerByte = 8;

struct GlobalState
{
    quint32 reportSize = 0; // bits per field
    quint32 reportCount = 0;
    quint32 reportId = 0;
};

} // namespace

int OutputReportLength(const QByteArray &descriptor)
{
    GlobalState state;
    std::vector<GlobalState> stack;
    std::map<quint32, quint64> outputBits; // by report ID
    qsizetype at = 0;
    while (at < descriptor.size()) {
        const auto prefix = quint8(descriptor[at]);
        if (prefix == kLongItemPrefix) {
            if (at + 1 >= descriptor.size())
                return 0;
            // A long item is its prefix, a data size byte, a long tag byte and then that many data
            // bytes.
            at += 3 + quint8(descriptor[at + 1]);
            continue;
        }
        const int sizeCode = prefix & 0x3;
        // Size code 3 stands for four data bytes, not three.
        const int size = sizeCode == 3 ? 4 : sizeCode;
        // A short item whose data runs past the end makes the whole descriptor count as cut short.
        if (at + 1 + size > descriptor.size())
            return 0;
        quint32 value = 0;
        for (int i = 0; i < size; ++i)
            value |= quint32(quint8(descriptor[at + 1 + i])) << (kBitsPerByte * i);
        const int type = prefix >> 2 & 0x3;
        const int tag = prefix >> 4;
        if (type == kTypeMain && tag == kMainOutput) {
            // Output items seen before any Report ID go under ID 0. For example, size 8 and count
            // 8 add 64 bits.
            outputBits[state.reportId] += quint64(state.reportSize) * state.reportCount;
        } else if (type == kTypeGlobal) {
            switch (tag) {
            case kGlobalReportSize: state.reportSize = value; break;
            case kGlobalReportCount: state.reportCount = value; break;
            case kGlobalReportId: state.reportId = value; break;
            case kGlobalPush: stack.push_back(state); break;
            case kGlobalPop:
                // A Pop with nothing pushed is ignored, and the current state is kept.
                if (!stack.empty()) {
                    state = stack.back();
                    stack.pop_back();
                }
                break;
            default: break;
            }
        }
        at += 1 + size;
    }
    quint64 longest = 0;
    for (const auto &[id, bits] : outputBits)
        longest = std::max(longest, bits);
    if (longest == 0)
        return 0;
    // Rounds bits up to whole bytes and adds the report ID byte: 64 bits gives 8 + 1 = 9, and 65
    // bits gives 9 + 1 = 10.
    const quint64 bytes = (longest + kBitsPerByte - 1) / kBitsPerByte + 1;
    // A length too large for int is treated as if no output report were declared.
    return bytes > quint64(std::numeric_limits<int>::max()) ? 0 : int(bytes);
}

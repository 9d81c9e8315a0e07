/*
 * Draws channels and addresses from one generator made on first use; draw builds a seed from the
 * identity plus a random salt, and Generate repeats draw until CheckAddress accepts the result.
 */
#include "model/exam_class_radio_address.h"

#include "core/cipher/md5.h"
#include "core/gbk.h"
#include "devices/radio_address.h"
#include "devices/text_crc32.h"

#include <QDateTime>

using namespace Qt::Literals::StringLiterals;

namespace {

const QString kSeedPrefix = u"Q8CPodAddress"_s;
constexpr int kAddressHexDigits = 8;
constexpr int kHighChannelFirst = 1;
constexpr int kMiddleChannelFirst = 41;
constexpr int kLowChannelFirst = 81;
constexpr int kHighChannelCount = 40;
constexpr int kMiddleChannelCount = 40;
constexpr int kLowChannelCount = 45;

} // namespace

QRandomGenerator &ClassRadioAddress::random()
{
    // Seeded from the clock once, on first use only.
    if (!m_random)
        m_random.emplace(quint32(QDateTime::currentMSecsSinceEpoch()));
    return *m_random;
}

QString ClassRadioAddress::Generate(const Identity &identity, int attempt)
{
    QString address;
    while (address.isEmpty()) {
        address = draw(identity, attempt);
        // A non-empty answer from CheckAddress rejects the draw, and the loop draws again.
        if (!CheckAddress(address, false).isEmpty())
            address.clear();
    }
    return address;
}

QString ClassRadioAddress::draw(const Identity &identity, int attempt)
{
    QString seed = kSeedPrefix + QString::number(identity.schoolId) + QString::number(identity.gradeId) +
                   QString::number(identity.classId) + identity.className;
    // Attempt 0 adds nothing, so a first draw and a retry differ by the attempt digits as well as
    // the salt.
    if (attempt > 0)
        seed += QString::number(attempt);
    const QByteArray text = Md5Hex(Gbk::encode(seed)) + '_' +
                            QByteArray::number(random().bounded(kMinSalt, kMaxSalt + 1));
    // Upper-case hex padded to 8 digits, e.g. a CRC of 0xABC gives "$00000ABC".
    return u"$"_s + QString::number(TextCrc32(text), 16).toUpper().rightJustified(kAddressHexDigits, u'0');
}

int ClassRadioAddress::GenerateChannel()
{
    const int high = kHighChannelFirst + random().bounded(kHighChannelCount);
    const int middle = kMiddleChannelFirst + random().bounded(kMiddleChannelCount);
    const int low = kLowChannelFirst + random().bounded(kLowChannelCount);
    // One byte per part, e.g. 1, 41 and 81 give 65536 + 10496 + 81 = 76113.
    return (high << 16) | (middle << 8) | low;
}

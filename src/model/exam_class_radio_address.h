#pragma once

#include <QRandomGenerator>
#include <QString>

#include <optional>

// Draws fresh radio addresses for a class: "$" and the 8 hex digits of TextCrc32 over the
// MD5 of the class's identity, with a random number so that each draw differs. Only
// addresses that pass CheckAddress are handed out.
class ClassRadioAddress
{
public:
    static constexpr int kMinSalt = 11;
    static constexpr int kMaxSalt = 65547;

    struct Identity
    {
        int schoolId = 0;
        int gradeId = 0;
        int classId = 0;
        QString className;
    };
    // attempt 0 for the first address; the store loop passes 1, 2, ... after a taken key.
    QString Generate(const Identity &identity, int attempt = 0);
    // Three channel bytes: 1-40, 41-80 and 81-125.
    int GenerateChannel();

private:
    QString draw(const Identity &identity, int attempt);
    // Seeded from the clock on the first draw: every activity of a data file loads a class,
    // and seeding costs more than the class's whole load.
    QRandomGenerator &random();

    std::optional<QRandomGenerator> m_random;
};

#pragma once

#include <QString>

class TQ8C_Class;
class TQ8DevIntf;

// The program's pairing settings for a session's class: a modal window on its pairing page
// (for one student, or the whole class) or on its group page, over the session's roster and
// receiver. It returns when the teacher closes it.
class PodPairing
{
public:
    enum class Page { Pairing = 1, Groups = 2 };

    virtual ~PodPairing() = default;
    // studentId 0: no student picked. Answers the session window's background picture chosen
    // there, or nothing when none was chosen.
    virtual QString OpenPairing(Page page, int studentId, TQ8C_Class &schoolClass, TQ8DevIntf *receiver) = 0;
};

#pragma once

#include <QString>
#include <QtGlobal>

class Clock;
class QDateTime;

// The three ids of a terminal message's sender or receiver; an id that does not apply is empty.
struct TerminalAddress
{
    QString classId;
    QString teacherId;
    QString studentId;
};

// The record tablets and phones exchange with the program. On the wire it is a flat JSON
// object of text members wrapped in "[Q8CMSG]" … "[/Q8CMSG]" and sent as UTF-8; an empty
// field is absent from the object.
class TQ8CMsg
{
public:
    // Longest received text, in UTF-8 bytes, taken as a message; also a sane cap on one
    // line of a terminal connection.
    static constexpr qsizetype kMaxTextBytes = 64 * 1024;
    static inline const QString kOpenTag = QStringLiteral("[Q8CMSG]");
    static inline const QString kCloseTag = QStringLiteral("[/Q8CMSG]");

    // Every field empty; createTime is the clock's now (the system clock's without one).
    TQ8CMsg();
    explicit TQ8CMsg(const Clock &clock);
    // Every field empty; createTime as given (FormatTime of a reading taken before).
    explicit TQ8CMsg(QString createTime);

    // Empties every field except createTime.
    void Clear();
    // Copies every field except createTime; no source clears.
    void Assign(const TQ8CMsg *source);

    // The wire text: both tags around the compact JSON object of the non-empty fields.
    QString ToText() const;
    // Clears, then fills the fields the text carries. A text without both tags, or longer
    // than kMaxTextBytes, is no message and leaves the fields empty; malformed JSON between
    // the tags throws LecternError with the reader's error text.
    void FromText(const QString &text);

    // "class:" C, then "/teacher:" T and "/student:" S where they are not empty.
    static QString FormatAddress(const QString &classId, const QString &teacherId, const QString &studentId);
    static TerminalAddress ParseAddress(const QString &text);
    // "YYYY-MM-DD hh:mm:ss.zzz", the form of createTime.
    static QString FormatTime(const QDateTime &time);

    QString msgid;
    QString msgfrom;
    QString msgto;
    QString cmd;
    QString data;
    QString qid;
    QString qno;
    QString sheetno;
    QString qcount;
    QString runmode;
    QString qtype;
    QString pageno;
    QString pagecount;
    QString pageinfo;
    QString fileserver;
    QString answer_content;
    QString time_limit;
    QString custom_param1;
    QString custom_param2;
    QString custom_param3;
    QString custom_param4;
    QString content_type;
    QString content_size;
    QString content_part;
    QString content_body;
    QString lock_pwd;
    QString createTime;
};

/*
 * Turns an error message that reached the error handler into the teacher's text. forTeacher first
 * drops connection noise, then maps exact middleware texts, the not-logged-on case and any text
 * containing "ORA-" (through rewordDatabaseError), then exact record-lock texts, and otherwise
 * returns the message unchanged. rewordDatabaseError explains three codes in full and, for the
 * rest, strips the codes around the application's own message; isCodeAt and nextCode find the
 * codes it cuts at.
 */
#include "app/app_error_text.h"

#include <QStringList>

#include <algorithm>
#include <array>

using namespace Qt::Literals::StringLiterals;

namespace AppErrorText {

namespace {

// "ORA-", five digits, a colon and a blank.
constexpr qsizetype kCodeLength = 10;

// An exact message and the text shown in its place.
struct Rewording
{
    QString message;
    QString text;
};

bool isCodeAt(const QString &text, qsizetype at)
{
    return text.mid(at, 4) == u"ORA-"_s || text.mid(at, 4) == u"PLS-"_s;
}

// Position of the first "ORA-" or "PLS-" in text, or -1 when neither occurs; when one is missing
// (-1), max picks the other, e.g. ora 12 and pls -1 give 12.
qsizetype nextCode(const QString &text)
{
    const qsizetype ora = text.indexOf(u"ORA-"_s);
    const qsizetype pls = text.indexOf(u"PLS-"_s);
    if (ora < 0 || pls < 0)
        return std::max(ora, pls);
    return std::min(ora, pls);
}

} // namespace

std::optional<QString> forTeacher(const QString &message)
{
    static const QStringList noise = {u"Connection Closed Gracefully"_s, u"Connection reset by peer"_s,
                                      u"TLOBLocator: Invalid handle"_s};
    for (const QString &text : noise)
        if (message.contains(text))
            return std::nullopt;

    static const std::array<Rewording, 4> connection = {{
        {u"Transport disconnected."_s, u"对不起, 与服务器的连接已断开, 无法执行指定的操作，请重新登录系统操作."_s},
        {u"Session disconnected"_s, u"对不起, 与服务器的连接已断开, 无法执行指定的操作，请重新登录系统操作."_s},
        {u"Connection lost."_s, u"与服务器的连接中断(Connection lost)."_s},
        {u"State lost."_s, u"与服务器的连接中断(State lost)."_s},
    }};
    for (const Rewording &rewording : connection)
        if (message == rewording.message)
            return rewording.text;

    // Checked before the general "ORA-" branch, so ORA-01012 gets the sign-in hint and not the
    // stripped database text.
    if (message.contains(u"not logged on"_s, Qt::CaseInsensitive) || message.startsWith(u"ORA-01012"_s))
        return u"没有登录到服务器或已从服务器断开连接，请重新登录"_s;
    if (message.contains(u"ORA-"_s))
        return rewordDatabaseError(message);
    static const std::array<Rewording, 3> recordLocks = {{
        {u"Record is locked by another user"_s, u"当前记录已被别的用户锁定，可能别的用户正在修改，请稍后再重试"_s},
        {u"Record has been deleted by another user"_s, u"您正在修改的记录已被别的用户删除，请取消当前操作"_s},
        {u"Record has been changed by another user"_s, u"您正在修改的记录已被别的用户更改，请取消当前操作"_s},
    }};
    for (const Rewording &rewording : recordLocks)
        if (message == rewording.message)
            return rewording.text;
    return message;
}

bool losesSessionState(const QString &message)
{
    return message == u"State lost."_s;
}

QString rewordDatabaseError(const QString &text)
{
    // The cause follows in a second code; searching from 4 skips the leading one, and the text
    // after the second code's ten characters is shown, or nothing when there is no second code.
    if (text.startsWith(u"ORA-02091"_s)) {
        const qsizetype second = text.indexOf(u"ORA-"_s, 4);
        return u"由于发生以下错误，刚刚所做的操作已全部取消，请重新启动当前业务。详细信息如下：\r\n"_s
               + (second < 0 ? QString() : text.mid(second + kCodeLength).trimmed());
    }
    if (text.startsWith(u"ORA-00600"_s))
        return u"执行指定操作时发生数据库内部错误，可能是系统管理员对数据库作了升级/维护操作，请重新登录系统后再重试\r\n"_s
               + text.mid(kCodeLength).trimmed();
    if (text.startsWith(u"ORA-04061"_s))
        return u"执行指定操作时发生如下错误，可能是系统管理员对数据库作了升级/维护操作，请重新登录系统后再重试\r\n"_s
               + text.mid(kCodeLength).trimmed();

    QString message = text;
    // When this wrapping code encloses a later "ORA-2099" code, that code becomes the start of the
    // text so its message is kept; position 0 cannot match because the text begins with ORA-00604.
    if (message.startsWith(u"ORA-00604"_s)) {
        const qsizetype application = message.indexOf(u"ORA-2099"_s);
        if (application > 0)
            message = message.mid(application);
    }
    message = message.mid(kCodeLength).trimmed();
    if (isCodeAt(message, 0))
        message = message.mid(kCodeLength).trimmed();
    const qsizetype further = nextCode(message);
    if (further >= 0)
        message.truncate(further);
    return message.trimmed();
}

} // namespace AppErrorText

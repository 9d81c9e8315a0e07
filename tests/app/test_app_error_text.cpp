// What the teacher reads of an error that reached the program's error handler.
#include "app/app_error_text.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(AppErrorTextTest, ErrorsAreSwallowedOrRewordedForTheTeacher)
{
    struct Case
    {
        QString message;
        // nullopt: the message is swallowed; otherwise the exact text the teacher sees.
        std::optional<QString> shown;
    };
    const Case cases[] = {
        {u"Socket Error # 10054 Connection reset by peer"_s, std::nullopt},
        {u"Connection Closed Gracefully."_s, std::nullopt},
        {u"TLOBLocator: Invalid handle"_s, std::nullopt},
        {u"Transport disconnected."_s, u"对不起, 与服务器的连接已断开, 无法执行指定的操作，请重新登录系统操作."_s},
        {u"Session disconnected"_s, u"对不起, 与服务器的连接已断开, 无法执行指定的操作，请重新登录系统操作."_s},
        {u"Connection lost."_s, u"与服务器的连接中断(Connection lost)."_s},
        {u"State lost."_s, u"与服务器的连接中断(State lost)."_s},
        {u"Session NOT LOGGED ON"_s, u"没有登录到服务器或已从服务器断开连接，请重新登录"_s},
        {u"ORA-01012: not logged on"_s, u"没有登录到服务器或已从服务器断开连接，请重新登录"_s},
        {u"Record is locked by another user"_s, u"当前记录已被别的用户锁定，可能别的用户正在修改，请稍后再重试"_s},
        {u"Record has been deleted by another user"_s, u"您正在修改的记录已被别的用户删除，请取消当前操作"_s},
        {u"Record has been changed by another user"_s, u"您正在修改的记录已被别的用户更改，请取消当前操作"_s},
        {u"试卷名称不能为空"_s, u"试卷名称不能为空"_s},
        {u"ORA-20001: 要修改的活动不存在\nORA-06512: at line 12"_s, u"要修改的活动不存在"_s},
    };
    // The raw message is streamed on failure so that the failing case is named.
    for (const Case &c : cases)
        EXPECT_EQ(AppErrorText::forTeacher(c.message), c.shown) << c.message.toStdString();
    // Both connection-loss messages are reworded alike, but only "State lost." counts as losing
    // the session's state.
    EXPECT_TRUE(AppErrorText::losesSessionState(u"State lost."_s));
    EXPECT_FALSE(AppErrorText::losesSessionState(u"Connection lost."_s));
}

TEST(AppErrorTextTest, DatabaseErrorsShowTheApplicationsOwnMessage)
{
    // An application error (ORA-20xxx) wins even behind other lines, and a PLS error shows its own
    // text. A rolled-back transaction, an internal error (ORA-00600) and an invalidated package
    // get a leading explanation, joined to the detail by CRLF.
    const std::pair<QString, QString> cases[] = {
        {u"ORA-20005: 题目已被锁定"_s, u"题目已被锁定"_s},
        {u"ORA-00604: error occurred at recursive SQL level 1\nORA-20991: 试卷已被删除\nORA-06512: at line 3"_s,
         u"试卷已被删除"_s},
        {u"ORA-06550: PLS-00201: identifier 'X' must be declared ORA-06550: line 1"_s,
         u"identifier 'X' must be declared"_s},
        {u"ORA-02091: transaction rolled back\nORA-02291: integrity constraint violated"_s,
         u"由于发生以下错误，刚刚所做的操作已全部取消，请重新启动当前业务。详细信息如下：\r\nintegrity constraint violated"_s},
        {u"ORA-00600: internal error code"_s,
         u"执行指定操作时发生数据库内部错误，可能是系统管理员对数据库作了升级/维护操作，请重新登录系统后再重试\r\ninternal error code"_s},
        {u"ORA-04061: existing state of package has been invalidated"_s,
         u"执行指定操作时发生如下错误，可能是系统管理员对数据库作了升级/维护操作，请重新登录系统后再重试\r\n"
         u"existing state of package has been invalidated"_s},
    };
    for (const auto &[text, shown] : cases)
        EXPECT_EQ(AppErrorText::rewordDatabaseError(text), shown) << text.toStdString();
}

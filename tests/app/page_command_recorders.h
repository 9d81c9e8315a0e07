#pragma once

// Stand-ins for the main window and the program that record what the page commands ask of
// them.
#include "app/page_command_services.h"
#include "app/page_windows.h"

#include <QStringList>

using namespace Qt::Literals::StringLiterals;

class RecordingWindows final : public PageWindows
{
public:
    QString caption() const override { return u"晨曦学堂 (LX 3.1.2.521)"_s; }
    void refreshCaption() override { ++captionRefreshes; }
    void postSignInPage() override { ++signInPages; }
    void endProgram() override { ++programEnds; }
    // Showing, hiding and retexting all append to one list with a "show:", "hide" or "text:" mark,
    // so the list keeps their relative order.
    void showWaiting(const QString &text) override { waiting.append(u"show:"_s + text); }
    void hideWaiting() override { waiting.append(u"hide"_s); }
    void setWaitingText(const QString &text) override { waiting.append(u"text:"_s + text); }
    // Only the last print is kept, because each call overwrites the previous lines and count.
    void printPages(const QStringList &lines, int count) override
    {
        printed = lines;
        printCount = count;
    }
    void openExternalUrl(const QString &url) override { opened.append(url); }

    int captionRefreshes = 0;
    int signInPages = 0;
    int programEnds = 0;
    QStringList waiting;
    QStringList printed;
    int printCount = 0;
    QStringList opened;
};

class RecordingProgram final : public PageProgramActions
{
public:
    void restartWithParameters(int mode) override { restarts.append(mode); }
    void postAfterSignIn() override { ++afterSignIns; }
    bool askUploadBeforeSignOut() override { return signOutAllowed; }
    void signOut() override { ++signOuts; }
    QString uploadOfflineData() override { return u"上传了 3 条记录"_s; }
    // Each timeout asked for is recorded, and the answer comes from tokenFree. tokenHeld follows
    // the answer and releaseDataFileToken clears it, so a test can check that a taken token was
    // given back.
    bool acquireDataFileToken(int timeoutMs) override
    {
        tokenWaits.append(timeoutMs);
        tokenHeld = tokenFree;
        return tokenFree;
    }
    void releaseDataFileToken() override { tokenHeld = false; }
    void setPodKeyStartsSessions(bool on) override { podKey = on; }

    QList<int> restarts;
    int afterSignIns = 0;
    bool signOutAllowed = true;
    int signOuts = 0;
    QList<int> tokenWaits;
    bool tokenFree = true;
    bool tokenHeld = false;
    bool podKey = false;
};

#pragma once

#include "app/session_opener.h"

#include <functional>

class Dialogs;
class SelectionMenu;
class SessionLauncher;
class TQ8User;
class QWidget;

// Opens class sessions for the pages over the signed-in teacher's record: what the page did
// not name (function, class, sheet) the teacher picks in the selection menu first.
class PageSessionOpener final : public SessionOpener
{
public:
    struct Services
    {
        SessionLauncher &launcher;
        SelectionMenu &menu;
        Dialogs &dialogs;
        std::function<TQ8User *()> teacherRecord; // null while nobody is signed in
        std::function<bool()> signedInOnline;
        QWidget *mainWindow = nullptr;
    };

    explicit PageSessionOpener(Services services) : m_services(std::move(services)) {}

    QString openSheet(const SheetOpening &opening) override;
    QString openCourseware(int coursewareId) override;
    QString openRollCall(int classId) override;
    void rememberInstantCourse(const QString &courseName, const QString &firstId, const QString &secondId) override;

    struct InstantCourse
    {
        QString courseName;
        QString firstId;
        QString secondId;
    };
    const InstantCourse &instantCourse() const { return m_instantCourse; }

private:
    Services m_services;
    InstantCourse m_instantCourse;
};

#pragma once

#include <QString>

// Opens the class session window for what a page asked. Each call answers an empty text
// when the session opened (or the teacher cancelled a choice on the way), else the
// teacher's text saying why not; errors the session shows itself are not repeated.
class SessionOpener
{
public:
    // What "Q8_OPEN_CLASS_ACT", "Q8_OPEN_PODSHEET_NUM" remembered for the next sheet.
    struct SheetOpening
    {
        int sheetId = 0;  // 0 or less: the teacher chooses function, class and sheet first
        int mode = 0;     // the page's mode: 1 the test kind, else the interactive kind
        int classId = 0;  // 0: not remembered
        int activityId = 0;
        int deviceSheetNumber = 0;
        bool offlineSheet = false; // a sheet of the teacher's data file ("Q8_USB_OPENSHEET")
    };

    virtual ~SessionOpener() = default;
    virtual QString openSheet(const SheetOpening &opening) = 0;
    virtual QString openCourseware(int coursewareId) = 0;
    virtual QString openRollCall(int classId) = 0;
    // Remembered for an instant interaction started from the session window.
    virtual void rememberInstantCourse(const QString &courseName, const QString &firstId,
                                       const QString &secondId) = 0;
};

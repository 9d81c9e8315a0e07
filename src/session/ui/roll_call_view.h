#pragma once

#include "model/student_info.h" // complete for the signals' meta types

#include <QWidget>

class QLabel;
class QPushButton;
class StudentGridWidget;
class TQ8CStudentInfoList;

// The roll-call screen: the online count, the grid with each pod's keypad test, and the
// buttons to stop or to open the pairing settings. A click on a cell asks to pair that
// student's pod again.
class RollCallView : public QWidget
{
    Q_OBJECT

public:
    explicit RollCallView(QWidget *parent = nullptr);

    // The roster is not owned and must outlive the view or be replaced first.
    void setStudents(const TQ8CStudentInfoList *students, bool showRealName, int answerAreaStyle);
    // Redraws after presses or logons.
    void refresh();
    // The pairing button, for a window that can open the pairing settings.
    void setPairingAvailable(bool available);
    StudentGridWidget &grid() { return *m_grid; }
    QString statusText() const;

signals:
    void stopRequested();
    void podSettingsRequested();
    void studentClicked(TQ8CStudentInfo *student);

private:
    const TQ8CStudentInfoList *m_students = nullptr;
    QLabel *m_status;
    QPushButton *m_settings;
    StudentGridWidget *m_grid;
};

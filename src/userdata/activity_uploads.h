#pragma once

class TQ8ExamActivity;
class TQ8ExamSheet;

// Where the class session hands its activity to the synchronisation: registered while it
// runs, so that the background rounds save its new answers, and uploaded whole when it
// stops or its window closes.
class ActivityUploads
{
public:
    virtual ~ActivityUploads() = default;

    // final false: the running activity has answers the rounds have not saved yet.
    // final true: its upload now; throws the teacher's error when it fails, after keeping
    // the activity in a backup file.
    virtual void UploadActivity(TQ8ExamSheet &sheet, TQ8ExamActivity &activity, bool final) = 0;
    // The session is gone: the rounds no longer touch its activity.
    virtual void ForgetActivity() = 0;
};

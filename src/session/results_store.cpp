/*
 * Implements the two stores that do save. The data-file store writes the whole user file, and only
 * when the activity has changes. The database store saves the activity and commits inside a save
 * snapshot. On any exception it rolls back and rethrows.
 */
#include "session/results_store.h"

#include "model/exam_activity.h"
#include "model/save_snapshot.h"
#include "storage/q8_ora_db_ini_file.h"
#include "userdata/q8_user.h"

void DataFileResults::Save(TQ8ExamActivity &activity)
{
    // An unchanged activity writes nothing, not even the user file.
    if (!activity.IsModified())
        return;
    m_user.SetModified(true);
    m_user.SaveToFile(m_folder);
}

void DatabaseResults::Save(TQ8ExamActivity &activity)
{
    TQ8OraDBIniFile db(m_session);
    SaveSnapshot snapshot;
    // The save state is kept in the snapshot before run executes the database work.
    activity.KeepSaveState(snapshot);
    snapshot.run([&] {
        try {
            activity.SaveToDatabase(db, TQ8ExamActivity::kDatabaseSection);
            db.Commit();
        } catch (...) {
            db.Rollback();
            throw;
        }
    });
}

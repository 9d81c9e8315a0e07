#pragma once

#include <functional>
#include <vector>

// What a database save may change on the records it touches (ids, DataLevel, links to the
// owner, the modified and upload flags), kept before the save starts. When any step fails
// the caller rolls back everything the save wrote, so every record kept gets its values
// back, not only the one that failed, and the next save repeats the whole work.
// Each record lists what its save changes in KeepSaveState(snapshot).
class SaveSnapshot
{
public:
    SaveSnapshot() = default;
    SaveSnapshot(const SaveSnapshot &) = delete;
    SaveSnapshot &operator=(const SaveSnapshot &) = delete;

    // Remembers the field's value now.
    template <typename Field>
    void keep(Field &field)
    {
        m_restores.push_back([&field, value = field] { field = value; });
    }
    // Runs the action when the save fails.
    void atRestore(std::function<void()> action) { m_restores.push_back(std::move(action)); }

    // Runs the save; when it throws, every value kept goes back (a field kept twice gets its
    // first value) and the error propagates.
    template <typename Save>
    void run(Save save)
    {
        try {
            save();
        } catch (...) {
            restore();
            throw;
        }
    }

    // The save of one record or list, kept whole.
    template <typename Record, typename Save>
    static void guarded(Record &record, Save save)
    {
        SaveSnapshot snapshot;
        record.KeepSaveState(snapshot);
        snapshot.run(save);
    }

private:
    void restore();

    std::vector<std::function<void()>> m_restores;
};

/*
 * Keeps the lowest id handed out or seen in one atomic counter.
 */
#include "model/stu_group_temp_ids.h"

#include <atomic>

namespace {

std::atomic_int g_lowest = 0;

} // namespace

namespace StuGroupTempIds {

int next()
{
    return --g_lowest;
}

void observe(int id)
{
    int lowest = g_lowest.load();
    // Lowers the counter only when id is below it; a failed exchange reloads lowest and retries.
    while (id < lowest && !g_lowest.compare_exchange_weak(lowest, id)) {
    }
}

} // namespace StuGroupTempIds

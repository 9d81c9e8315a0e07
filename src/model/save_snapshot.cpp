/*
 * Undoes every kept change newest first, then forgets them all.
 */
#include "model/save_snapshot.h"

void SaveSnapshot::restore()
{
    for (auto action = m_restores.rbegin(); action != m_restores.rend(); ++action)
        (*action)();
    m_restores.clear();
}

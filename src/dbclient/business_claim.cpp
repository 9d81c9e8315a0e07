/*
 * Keeps the claim under a mutex; the holder is a QPointer, so a destroyed holder window frees the
 * claim without a release call. Dialogs run after unlocking, on copies of the holder and caption.
 */
#include "dbclient/business_claim.h"

#include "core/dialogs.h"
#include "core/program_info.h"

using namespace Qt::Literals::StringLiterals;

bool BusinessClaim::claim(QObject *window, const QString &caption, bool ask)
{
    QPointer<QObject> holder;
    QString holderCaption;
    {
        QMutexLocker lock(&m_mutex);
        if (!m_holder || m_holder == window) {
            m_holder = window;
            m_caption = caption;
            return true;
        }
        holder = m_holder;
        holderCaption = m_caption;
    }
    if (!ask)
        return false;
    m_dialogs.showMessage(ProgramInfo::kTitle,
                          u"您正在进行另一个业务 "_s + holderCaption
                              + u"，\r\n必须先完成或取消这个进行中的业务，才能执行新的业务操作。"_s,
                          Dialogs::Icon::Error);
    // The copied pointer becomes null if the holder window is destroyed while the teacher answers.
    if (m_dialogs.confirm(ProgramInfo::kTitle, u"是否要转到 "_s + holderCaption + u"？"_s) && holder)
        m_bringToFront(holder);
    return false;
}

void BusinessClaim::release(QObject *window)
{
    QMutexLocker lock(&m_mutex);
    // A release from a window that does not hold the claim does nothing.
    if (m_holder == window) {
        m_holder.clear();
        m_caption.clear();
    }
}

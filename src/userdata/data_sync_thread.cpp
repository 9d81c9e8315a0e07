/*
 * Runs synchronisation rounds on a jthread until it is stopped. Each pass waits for the round
 * interval or a RequestSync, sleeps while nobody is signed in, and otherwise runs a round that
 * logs on when needed, runs the SyncRounds step and flushes the client log. m_requested, guarded
 * by m_mutex and signalled through m_wake, carries the requests, and the stop token ends every
 * wait.
 */
#include "userdata/data_sync_thread.h"

#include "core/diagnostic_log.h"
#include "core/lectern_error.h"

using namespace Qt::Literals::StringLiterals;

// m_thread is declared last, so every member that run uses exists before the thread starts.
TQ8DataSyncThread::TQ8DataSyncThread(SyncRounds &work, Timing timing)
    : m_work(work), m_timing(timing), m_thread([this](std::stop_token stop) { run(stop); })
{
}

TQ8DataSyncThread::~TQ8DataSyncThread()
{
    Stop();
}

void TQ8DataSyncThread::RequestSync()
{
    {
        const std::lock_guard lock(m_mutex);
        m_requested = true;
    }
    m_wake.notify_all();
}

void TQ8DataSyncThread::Stop()
{
    // request_stop also ends a wait in progress, because wait passes the token to the condition
    // variable. A second Stop finds nothing joinable.
    m_thread.request_stop();
    if (m_thread.joinable())
        m_thread.join();
}

bool TQ8DataSyncThread::wait(std::stop_token stop, int timeoutMs, bool endOnRequest)
{
    std::unique_lock lock(m_mutex);
    // With endOnRequest false the predicate stays false, so only the timeout or a stop ends the
    // wait.
    m_wake.wait_for(lock, stop, std::chrono::milliseconds(timeoutMs), [&] { return endOnRequest && m_requested; });
    return !stop.stop_requested();
}

void TQ8DataSyncThread::run(std::stop_token stop)
{
    WriteLog(u"自动同步检测线程启动.."_s);
    // 9999 makes the first round diagnostic: ++counter gives 10000, which resets to 0. Rounds 2 to
    // 300 count 1 to 299, and round 301 is diagnostic again.
    int counter = 9999;
    while (!stop.stop_requested()) {
        // A round that wrote answers starts the next one at once, without the round wait.
        if (m_uploadedLastRound)
            m_uploadedLastRound = false;
        else if (!wait(stop, m_timing.roundWaitMs, true))
            break;
        // While signed out, a request cannot cut the sleep short, and the next pass waits the
        // round interval again.
        if (!m_work.signedIn()) {
            if (!wait(stop, m_timing.signedOutSleepMs, false))
                break;
            continue;
        }
        if (++counter >= kDiagnosticRounds)
            counter = 0;
        round(stop, counter == 0);
        ++m_roundCount;
    }
    WriteLog(u"同步检测线程退出."_s);
}

void TQ8DataSyncThread::round(std::stop_token stop, bool diagnostics)
{
    // A request is answered by this round, whether or not it reaches the server: a request
    // left standing would end every later wait at once.
    {
        const std::lock_guard lock(m_mutex);
        m_requested = false;
    }
    try {
        if (!m_work.connected()) {
            if (diagnostics)
                WriteLog(u"检查服务连接.."_s);
            if (!m_work.logOn())
                return;
            WriteLog(u"连接服务器成功.."_s);
        }
    } catch (const LecternError &) {
        // Tried again next round: the network may come back.
        if (diagnostics)
            WriteLog(u"连接服务失败."_s);
        return;
    }
    if (diagnostics)
        WriteLog(u"检查数据同步.."_s);
    try {
        if (const std::optional<int> answers = m_work.step(stop)) {
            WriteLog(u"同步数据成功，上传答案数: "_s + QString::number(*answers));
            // A count of zero does not skip the next wait; only answers actually written do.
            m_uploadedLastRound = *answers > 0;
        }
    } catch (const LecternError &error) {
        WriteLog(u"检查同步出错："_s + (error.text().isEmpty() ? u"未知错误"_s : error.text()));
    } catch (const std::exception &) {
        WriteLog(u"检查同步出错：未知错误"_s);
    }
    // Reached even when the step threw, but not after a busy or failed logon, which returns
    // earlier.
    m_work.flushClientLog();
}

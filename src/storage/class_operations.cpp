/*
 * Stores a class's radio channel and address through one catalogued statement, commits, and
 * answers the statement's free output.
 */
#include "storage/class_operations.h"

#include "dbclient/oracle_query.h"
#include "dbclient/oracle_session.h"

using namespace Qt::Literals::StringLiterals;

bool ClassOperations::StoreRadioForClass(qint64 classId, int channel, const QString &address, const QString &addressKey)
{
    const auto query = m_statements.run(u"ops.store_radio_for_class"_s,
                                        {u"classid"_s, u"podchannelno"_s, u"podaddress"_s, u"podaddrid"_s},
                                        {classId, channel, address, addressKey});
    // Only an output of exactly 1 answers true; the commit follows this read.
    const bool free = query->GetVariable(u"free"_s).toInteger() == 1;
    m_statements.session().Commit();
    return free;
}

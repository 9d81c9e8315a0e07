/*
 * Reads the unit and sheet lists for the page commands. Each list comes from a named statement of
 * the catalogue, run with named class and section or course parameters. Every returned row is
 * turned into an object whose fields follow a fixed column list, and the rows are joined into one
 * list text for the page.
 */
#include "app/page_command_server_lists.h"

#include "app/page_command_values.h"
#include "dbclient/oracle_query.h"

using namespace Qt::Literals::StringLiterals;

namespace {

struct Column
{
    QString name;
    // Columns are numbers by default, so only text columns need to say false.
    bool number = true;
};

// Every row as an object with the columns in order.
QString rowsAsList(OracleQuery &query, const QList<Column> &columns)
{
    QList<PageValues::ListObject> objects;
    // Reading starts at the query's current row and runs until Eof, so the query is used up
    // afterwards.
    for (; !query.Eof(); query.Next()) {
        PageValues::ListObject object;
        for (const Column &column : columns) {
            object.append({column.name, column.number ? QVariant(fieldInteger(query, column.name))
                                                      : QVariant(fieldText(query, column.name))});
        }
        objects.append(object);
    }
    return PageValues::objectList(objects);
}

} // namespace

QString ServerPageListsFromDatabase::sections(int classId, const QString &courseName)
{
    const auto query = m_statements.run(u"pages.sections"_s, {u"classid"_s, u"coursename"_s}, {classId, courseName});
    // The id, pid, level and childcount columns are read as integers, and only name is read as
    // text.
    return rowsAsList(*query, {{u"id"_s}, {u"pid"_s}, {u"name"_s, false}, {u"level"_s}, {u"childcount"_s}});
}

QString ServerPageListsFromDatabase::onlineSheets(int classId, int sectionId)
{
    const auto query =
        m_statements.run(u"pages.section_sheets"_s, {u"classid"_s, u"sectionid"_s}, {classId, sectionId});
    // The title and typename columns are text, and the remaining columns are integers.
    return rowsAsList(*query, {{u"id"_s},
                               {u"title"_s, false},
                               {u"typename"_s, false},
                               {u"testcount"_s},
                               {u"quescount"_s},
                               {u"usetime"_s},
                               {u"lasttestid"_s}});
}

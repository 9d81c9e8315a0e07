/*
 * Checks that StatementCatalogue::addFile reads SQL statements from text split by "-- statement:"
 * headers with optional outputs and hint lines, and returns a problem line for each duplicate or
 * empty statement. It also checks that a CatalogueStatement turns named ":name" binds into
 * numbered "$n" placeholders, skipping quotes, comments and casts.
 */
#include "wire/statement_catalogue.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

TEST(StatementCatalogue, ReadsHeadersAndStatements)
{
    StatementCatalogue catalogue;
    // The comment before the first header is ignored, a statement with no semicolon ends at the
    // next header, and the second ops.one is reported while the first is kept, as its sql shows.
    const QStringList problems = catalogue.addFile(u"-- area comment\n"
                                                   "-- statement: ops.one\n"
                                                   "-- outputs: Res_Id, typename\n"
                                                   "-- hint: LONG_TIME_SQL_30S\n"
                                                   "select :res_id as res_id,\n  'x' as typename;\n\n"
                                                   "-- statement: ops.two\n"
                                                   "select 1\n"
                                                   "-- statement: ops.one\n"
                                                   "select 2;\n"
                                                   "-- statement: ops.empty\n"
                                                   ";\n"_s);
    EXPECT_EQ(problems, (QStringList{u"ops.one: duplicate key"_s, u"ops.empty: empty statement"_s}));
    const CatalogueStatement *one = catalogue.find(u"ops.one"_s);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->sql, u"select :res_id as res_id,\n  'x' as typename"_s);
    // Output names come back lower-cased and trimmed, the LONG_TIME_SQL_30S hint gives 30 seconds,
    // and a statement without a hint gets 10.
    EXPECT_EQ(one->outputs, (QStringList{u"res_id"_s, u"typename"_s}));
    EXPECT_EQ(one->timeoutSeconds, 30);
    EXPECT_EQ(catalogue.find(u"ops.two"_s)->timeoutSeconds, 10);
    EXPECT_FALSE(catalogue.find(u"ops.missing"_s));
}

TEST(StatementCatalogue, BindsBecomePositionalOutsideQuotesCommentsAndCasts)
{
    CatalogueStatement statement;
    statement.sql = u"select :A, :b::text, ':not', \":no\" /* :no */ from t where x = :a -- :no\n and y = :c_1"_s;
    // Names are lower-cased and listed in order of first use, so :A and :a share $1; the "::text"
    // cast, quoted text and both comment kinds keep their colons.
    EXPECT_EQ(statement.bindNames(), (QStringList{u"a"_s, u"b"_s, u"c_1"_s}));
    EXPECT_EQ(statement.positionalSql(),
              u"select $1, $2::text, ':not', \":no\" /* :no */ from t where x = $1 -- :no\n and y = $3"_s);
}

/*
 * Turns QVariant values into typed wire values and binds them to a named variable of an
 * OracleQuery, one value or a whole array. wireValueOf picks the wire type from the variant's meta
 * type in a fixed order of checks. bindVariant declares the variable with that type before it sets
 * the value, so the declaration always comes first.
 */
#include "storage/variant_binds.h"

#include "dbclient/oracle_query.h"

#include <QDateTime>

namespace {

// The character types count as integers too, so a QMetaType::Char variant binds as its numeric
// code, not as text.
bool isIntegerType(int typeId)
{
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
        return true;
    default:
        return false;
    }
}

} // namespace

WireValue wireValueOf(const QVariant &value)
{
    // An invalid variant and a null one both give a null of text type, whatever type the null
    // carries; bindVariant relies on isNull to pass over such elements when it picks an array's
    // type.
    if (!value.isValid() || value.isNull())
        return WireValue::null(WireType::String);
    const int typeId = value.metaType().id();
    if (isIntegerType(typeId))
        return WireValue::integer(value.toLongLong());
    if (typeId == QMetaType::Double || typeId == QMetaType::Float)
        return WireValue::number(value.toDouble());
    if (typeId == QMetaType::Bool)
        return WireValue::integer(value.toBool() ? 1 : 0);
    // OleDate is a custom type, so it is matched by its QMetaType object rather than by a built-in
    // id.
    if (value.metaType() == QMetaType::fromType<OleDate>())
        return WireValue::date(value.value<OleDate>());
    if (typeId == QMetaType::QDateTime)
        return WireValue::date(OleDate::fromDateTime(value.toDateTime()));
    if (typeId == QMetaType::QDate)
        return WireValue::date(OleDate::fromDate(value.toDate()));
    if (typeId == QMetaType::QByteArray)
        return WireValue::blob(value.toByteArray());
    // Any type not matched above, QString included, binds as its toString() text.
    return WireValue::string(value.toString());
}

void bindVariant(OracleQuery &query, const QString &name, const QVariant &value)
{
    // Only a QVariantList becomes an array bind; every other type takes the scalar path.
    if (value.metaType().id() != QMetaType::QVariantList) {
        const WireValue wire = wireValueOf(value);
        query.DeclareVariable(name, wire.type());
        query.SetVariable(name, wire);
        return;
    }
    QList<WireValue> elements;
    std::optional<WireType> type;
    for (const QVariant &element : value.toList()) {
        elements.append(wireValueOf(element));
        // The first non-null element fixes the type, and every element is still kept: [null, 3,
        // "x"] declares integer from the 3. An empty or all-null list declares text.
        if (!type && !elements.back().isNull())
            type = elements.back().type();
    }
    query.DeclareVariable(name, type.value_or(WireType::String));
    query.SetVariable(name, elements);
}

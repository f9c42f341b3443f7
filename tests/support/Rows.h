#pragma once

// Rows written by plain SQL, values quoted as the program quotes them.
#include "engine/Database.h"
#include "engine/JetSql.h"

#include <QStringList>
#include <utility>
#include <vector>

namespace fixture {

inline QString sqlValue(const QVariant &v)
{
    return engine::isNull(v) ? QStringLiteral("NULL") : engine::sqlQuote(v.toString());
}

// One row of (column, value) pairs into a table.
inline void insertRow(engine::Database &db, const char *table, const std::vector<std::pair<const char *, QVariant>> &row)
{
    QStringList names, values;
    for (const auto &[name, value] : row) {
        names << engine::sqlName(QString::fromLatin1(name));
        values << sqlValue(value);
    }
    db.execute(QStringLiteral("INSERT INTO [%1] (%2) VALUES (%3)")
                   .arg(QString::fromLatin1(table), names.join(u','), values.join(u',')));
}

} // namespace fixture

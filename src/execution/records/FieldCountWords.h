#pragma once

#include <QString>

/// How a record's values stand against the value lines of its script, in the words that the check and
/// the journal's report share: "it has 1 field, the script needs 2".
inline QString fieldCountWords(qsizetype has, qsizetype needs)
{
    return QStringLiteral("it has %1 %2, the script needs %3")
        .arg(has)
        .arg(has == 1 ? QStringLiteral("field") : QStringLiteral("fields"))
        .arg(needs);
}

#pragma once

#include <QtGlobal>

/// Which records of its data file a run makes passes for, and whether it takes them out of the file.
/// Schedules store it, and quillan-run's --records reads it, as one whole number whose sign tells which
/// (count()); it is read from that form once, where those are read, and kept so, as the data file's
/// progress record writes it.
class RecordChoice
{
public:
    enum class Kind {
        EachRecord,         ///< one pass per record; the data file stays as it is
        Consuming,          ///< passes() passes, and the records used are removed from the data file
        EachRecordEmptying, ///< one pass per record, and the data file is emptied afterwards
    };

    static constexpr RecordChoice eachRecord() { return RecordChoice(0); }
    /// `passes` above 0.
    static constexpr RecordChoice consuming(qint32 passes) { return RecordChoice(passes); }
    static constexpr RecordChoice eachRecordEmptying() { return RecordChoice(-1); }
    /// From the stored form: 0 each record, above 0 that many passes consuming, below 0 each record and
    /// the file emptied.
    static constexpr RecordChoice fromCount(qint32 count) { return RecordChoice(count); }

    constexpr Kind kind() const
    {
        return m_count == 0 ? Kind::EachRecord : m_count > 0 ? Kind::Consuming : Kind::EachRecordEmptying;
    }
    /// The passes of a consuming run; 0 for the others, whose passes are as many as the records.
    constexpr qint32 passes() const { return m_count > 0 ? m_count : 0; }
    /// The stored form.
    constexpr qint32 count() const { return m_count; }

    friend constexpr bool operator==(RecordChoice a, RecordChoice b) { return a.m_count == b.m_count; }
    friend constexpr bool operator!=(RecordChoice a, RecordChoice b) { return a.m_count != b.m_count; }

private:
    explicit constexpr RecordChoice(qint32 count) : m_count(count) {}

    qint32 m_count;
};

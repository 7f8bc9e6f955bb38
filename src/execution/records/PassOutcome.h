#pragma once

/// How one pass over the script lines ended, for the record it used.
enum class PassOutcome {
    WentThrough, ///< every form it sent went out and its pages came
    Refused,     ///< the record is malformed (a value function found the wrong number of fields)
    /// The site answered its form with the same form again and an error beside it: nothing was stored.
    RefusedBySite,
    NotThrough, ///< its last submit step sent nothing, or a page it waited for did not come
    NotTried,   ///< a stop ended it before its record was sent: the record stays as it is
};

/// The record went to "error.txt": it is to be corrected, or sent again.
constexpr bool failed(PassOutcome outcome)
{
    return outcome == PassOutcome::Refused || outcome == PassOutcome::RefusedBySite ||
           outcome == PassOutcome::NotThrough;
}

#pragma once

#include <QString>

/// A JavaScript dialog of the page that a run answered by itself, so that nothing waits for a person.
struct PageDialog
{
    enum class Kind {
        Alert,   ///< closed
        Confirm, ///< answered OK: the script asked for what the page wants confirmed
        Prompt,  ///< given its default text
        Leave,   ///< the page asked whether to leave it with unsaved changes: it is left
    };
    Kind kind = Kind::Alert;
    QString text;   ///< what the page asked or said
    QString answer; ///< for a prompt: the text it was given

    /// One line for a run's messages: the kind, the text and the answer. Line breaks in the page's
    /// texts are written as \n, so the line stays one line.
    QString describe() const;
};

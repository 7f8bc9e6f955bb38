#pragma once

#include <QLatin1String>

/// Every key of the settings store, each declared here once: its section, its name, the text it
/// stands for when missing, and for numbers the range a value must lie in to count. Slot keys of the
/// schedule lists ("1a", "2b", ...) are made by ScheduleStore from the section's name.
struct SettingKey
{
    enum class Kind {
        Text,   ///< any text
        Switch, ///< on when it reads as the whole number 1 ("1" and "0" are written)
        Number, ///< a number within [minimum, maximum]; anything else reads as the default
    };
    QLatin1String section;
    QLatin1String name;
    Kind kind = Kind::Text;
    QLatin1String defaultText;
    double minimum = 0;
    double maximum = 0;
};

namespace SettingKeys {

using Kind = SettingKey::Kind;

/// "1": the main window starts hidden in the tray.
inline constexpr SettingKey StartHidden{QLatin1String("save"), QLatin1String("state"), Kind::Switch,
                                        QLatin1String("0")};
/// "1": the interval schedules run.
inline constexpr SettingKey IntervalsActive{QLatin1String("save"), QLatin1String("time"), Kind::Switch,
                                            QLatin1String("0")};
/// "1": the hot folders are watched.
inline constexpr SettingKey HotFoldersActive{QLatin1String("save"), QLatin1String("hot"), Kind::Switch,
                                             QLatin1String("0")};
/// Seconds a run waits for a page; 0 or less, or no number, is the default.
inline constexpr SettingKey PageTimeout{
    QLatin1String("save"), QLatin1String("pagetimeout"), Kind::Number, QLatin1String("60"), 1, 86400};
/// Seconds a step waits for a field the page builds late; 0 turns waiting off.
inline constexpr SettingKey ElementWait{
    QLatin1String("save"), QLatin1String("elementwait"), Kind::Number, QLatin1String("5"), 0, 86400};
/// SHA-256 fingerprints of certificates accepted always, between blanks, commas or semicolons.
inline constexpr SettingKey TrustedCertificates{QLatin1String("save"), QLatin1String("trustcertificate"),
                                                Kind::Text, QLatin1String("")};
/// "0": runs keep no journal and take no pictures of failed pages; anything else keeps them.
inline constexpr SettingKey Journal{QLatin1String("save"), QLatin1String("journal"), Kind::Text,
                                    QLatin1String("1")};
/// CSS selectors of what sites draw beside a value they refuse, when they show the form sent again;
/// "0": a form shown again is never taken for a refusal. Success, information and warning alerts are
/// left out, since sites confirm a save with them on the form they show again.
inline constexpr SettingKey ErrorMarks{
    QLatin1String("save"), QLatin1String("errormarks"), Kind::Text,
    QLatin1String(
        "[aria-invalid=\"true\" i], "
        "[role=\"alert\"]:not([class*=\"success\" i]):not([class*=\"info\" i]):not([class*=\"warn\" i]), "
        ".errorlist, .errornote, .error, .errors, .errorbox, .is-invalid, .invalid-feedback, "
        ".field_with_errors, .has-error, .alert-danger, .notice-error")};
/// How many pages of one browser profile the service's and hot folders' runs drive at once.
inline constexpr SettingKey Pages{
    QLatin1String("save"), QLatin1String("pages"), Kind::Number, QLatin1String("1"), 1, 16};
/// The highest slot handed out in the interval schedules' section.
inline constexpr SettingKey ScheduleCount{
    QLatin1String("list"), QLatin1String("anzahl"), Kind::Number, QLatin1String("0"), 0, 2147483646};
/// The highest slot handed out in the hot folders' section.
inline constexpr SettingKey HotFolderCount{
    QLatin1String("hotlist"), QLatin1String("anzahl"), Kind::Number, QLatin1String("0"), 0, 2147483646};

} // namespace SettingKeys

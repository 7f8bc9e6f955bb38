/*
 * Turns the stored setting texts into the one value that a run works from, leaving the page
 * timeout, element wait and certificates to the classes that hold their rules.
 */
#include "execution/run/RunSettings.h"

#include "core/SettingKeys.h"
#include "core/SettingsStore.h"
#include "execution/page/CertificateTrust.h"

QString RunSettings::defaultErrorMarks()
{
    return SettingKeys::ErrorMarks.defaultText;
}

RunSettings RunSettings::read(const SettingsStore& settings)
{
    RunSettings run;
    run.pageTimeoutSeconds = PageWaiter::timeoutFromText(settings.value(SettingKeys::PageTimeout));
    // A text that yields no limit falls back to the default, while a parsed 0 is a limit of its
    // own and stays.
    run.elementWaitMs = ElementWait::limitFromText(settings.value(SettingKeys::ElementWait))
                            .value_or(ElementWait::DefaultLimitMs);
    const CertificateTrust::Fingerprints trusted =
        CertificateTrust::fingerprintsFromSetting(settings.value(SettingKeys::TrustedCertificates));
    run.trustedCertificates = trusted.accepted;
    run.notFingerprints = trusted.notFingerprints;
    run.pages = settings.wholeNumber(SettingKeys::Pages);
    // Only "0", with or without blanks around it, turns the journal off; an empty text keeps it.
    run.keepsJournal = settings.value(SettingKeys::Journal).trimmed() != QLatin1String("0");
    run.errorMarks = settings.value(SettingKeys::ErrorMarks).trimmed();
    if (run.errorMarks == QLatin1String("0"))
        run.errorMarks.clear();
    return run;
}

#pragma once
// Shared by the two summary XML files (vaccinations and eligible patients).
#include <QString>

// The path prefix of the summary XML files: the roaming application-data folder joined to
// "Desktop" (the file name then follows at once, with no separator).
QString DammiCartellaDesktop();

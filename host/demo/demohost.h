#pragma once
// The demo practice: a complete host installation with one titular doctor of region "130" and
// about 1,500 synthetic patients, several seasons of every campaign, refusals, exemptions,
// problems, occupations and the municipalities of Abruzzo and Toscana. Deterministic from the
// seed and the reference date.
#include <QDate>
#include <QString>

namespace hostdemo {

// Sign-in of the demo doctor (every demo user has the password "demo").
inline constexpr const char *kDemoUser = "demo";
inline constexpr const char *kDemoPassword = "demo";
inline constexpr const char *kDemoDoctorId = "DMRTNLL";   // titular doctor, region "130"
inline constexpr const char *kTuscanDoctorId = "TSCFRNC"; // titular doctor, region "090", user "toscana"
inline constexpr const char *kSubstituteId = "SOSTITU";   // not titular (type "S"), user "sostituto"
inline constexpr const char *kNurseId = "INFERM01";       // vaccinator, user "infermiera"
inline constexpr const char *kAslVaccinatorId = "ASL203.VAC"; // vaccinator of the health authority, user "aslvac"

struct DemoOptions {
    quint32 seed = 2024;
    QDate today;        // reference date; invalid means the current date
    int patients = 1500; // patients of the demo doctor
};

struct DemoSummary {
    int patients = 0;
    int vaccinations = 0;
    int refusals = 0;
    int seasons = 0;
    int municipalities = 0;
};

// Creates the installation in `folder` (see HostBuilder::writeInstallation); raises
// platform::Exception on failure.
DemoSummary generateDemoHost(const QString &folder, const DemoOptions &options = {});

} // namespace hostdemo

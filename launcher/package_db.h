// The installer database and the installed products on Linux: the medium
// carries the system as a Debian package whose control fields Version and
// Upgrade-Code (the braced GUID) give its identity; installed products of
// the family are the packages in dpkg's database with that Upgrade-Code.
// The database folder can be named (dpkg's --admindir) so that tests and the
// demonstration medium use a private one.
#ifndef QUENTA_LAUNCHER_PACKAGE_DB_H
#define QUENTA_LAUNCHER_PACKAGE_DB_H

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "launcher/product_state.h"

// "Field: value" lines as dpkg-deb -f prints them (continuation lines are
// appended to the field before); field names compared case-insensitively,
// stored lower-cased.
std::map<std::string, std::string> ParseControlFields(std::string_view text);

// Identity from parsed control fields; nullopt without an Upgrade-Code.
std::optional<ProductIdentity> IdentityFromControlFields(const std::map<std::string, std::string>& fields);

// Lines "package<TAB>status<TAB>version<TAB>upgrade code" (the query's
// format): the versions of the installed packages (status "ii", fully
// installed) whose upgrade code matches, case-insensitively; an installed
// package with an empty version gives a nullopt entry.
std::vector<std::optional<std::string>> RelatedVersionsFromQuery(std::string_view text,
                                                                 std::string_view upgradeCode);

// Runs dpkg-deb -f on the package file; nullopt when it fails.
std::optional<ProductIdentity> ReadPackageIdentity(const std::string& packagePath);

// The dpkg database folder the launcher asks: LUMORA_DPKG_ROOT's
// var/lib/dpkg when that variable names a private installation root, else
// dpkg's own (empty).
std::string PackageAdminDir();

// Runs dpkg-query over the database (empty adminDir: dpkg's own); nullopt
// when dpkg-query cannot be run or fails.
std::optional<std::vector<std::optional<std::string>>> QueryRelatedPackages(const std::string& upgradeCode,
                                                                            const std::string& adminDir);

#endif

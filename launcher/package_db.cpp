#include "launcher/package_db.h"

#include "launcher/launcher_rules.h"
#include "platform/child_process.h"

namespace {

std::vector<std::string_view> Lines(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back(line);
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

// Runs a dpkg tool (no shell) and collects its output; nullopt unless it exits with 0.
std::optional<std::string> RunTool(const std::vector<std::string>& argv) {
    platform::CChildProcess child;
    platform::SpawnOptions options;
    options.searchPath = true;
    std::string error;
    if (!child.Start(argv, options, error)) return std::nullopt;
    std::string output;
    std::string line;
    while (child.ReadLine(line, 10000)) {
        output += line;
        output += '\n';
    }
    if (child.Wait(10000) != 0) return std::nullopt;
    return output;
}

}  // namespace

std::map<std::string, std::string> ParseControlFields(std::string_view text) {
    std::map<std::string, std::string> fields;
    std::string last;
    for (std::string_view line : Lines(text)) {
        if (line.empty()) continue;
        if ((line.front() == ' ' || line.front() == '\t')) {
            if (!last.empty()) {
                fields[last] += '\n';
                fields[last] += TrimBlanks(line);
            }
            continue;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) {
            last.clear();
            continue;
        }
        last = LowerAscii(TrimBlanks(line.substr(0, colon)));
        fields[last] = std::string(TrimBlanks(line.substr(colon + 1)));
    }
    return fields;
}

std::optional<ProductIdentity> IdentityFromControlFields(const std::map<std::string, std::string>& fields) {
    const auto code = fields.find("upgrade-code");
    if (code == fields.end() || code->second.empty()) return std::nullopt;
    const auto version = fields.find("version");
    return ProductIdentity{code->second, version == fields.end() ? std::string() : version->second};
}

std::vector<std::optional<std::string>> RelatedVersionsFromQuery(std::string_view text,
                                                                 std::string_view upgradeCode) {
    std::vector<std::optional<std::string>> versions;
    const std::string wanted = LowerAscii(upgradeCode);
    for (std::string_view line : Lines(text)) {
        std::vector<std::string_view> cols;
        std::size_t pos = 0;
        for (;;) {
            const std::size_t tab = line.find('\t', pos);
            cols.push_back(
                line.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos));
            if (tab == std::string_view::npos) break;
            pos = tab + 1;
        }
        if (cols.size() != 4 || TrimBlanks(cols[1]) != "ii" || LowerAscii(TrimBlanks(cols[3])) != wanted)
            continue;
        const std::string_view version = TrimBlanks(cols[2]);
        versions.push_back(version.empty() ? std::nullopt : std::optional<std::string>(version));
    }
    return versions;
}

std::optional<ProductIdentity> ReadPackageIdentity(const std::string& packagePath) {
    if (packagePath.empty()) return std::nullopt;
    std::optional<std::string> output =
        RunTool({"dpkg-deb", "-f", "--", packagePath, "Version", "Upgrade-Code"});
    if (!output) return std::nullopt;
    return IdentityFromControlFields(ParseControlFields(*output));
}

std::string PackageAdminDir() {
    std::string root;
    if (!platform::GetEnvironmentVariable("LUMORA_DPKG_ROOT", root) || root.empty()) return std::string();
    if (root.back() != '/') root += '/';
    root += "var/lib/dpkg";
    return root;
}

std::optional<std::vector<std::optional<std::string>>> QueryRelatedPackages(const std::string& upgradeCode,
                                                                            const std::string& adminDir) {
    std::vector<std::string> argv = {"dpkg-query"};
    if (!adminDir.empty()) {
        argv.emplace_back("--admindir=");
        argv.back() += adminDir;
    }
    argv.push_back("-W");
    argv.push_back("--showformat=${Package}\\t${db:Status-Abbrev}\\t${Version}\\t${Upgrade-Code}\\n");
    std::optional<std::string> output = RunTool(argv);
    if (!output) return std::nullopt;
    return RelatedVersionsFromQuery(*output, upgradeCode);
}

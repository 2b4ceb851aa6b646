/*
 * Checks how a downloaded update package is recognised and how it becomes an installer command.
 * The bytes of a package give its kind, the kind decides whether a platform may install it, and
 * plan_launch turns kind, mode, application words and extra options into a program and its
 * arguments. The two escaping functions feed that plan, which is why their results appear again
 * inside its expected arguments. The tests are tables of input and expected output run through a
 * loop, so a new rule usually means a new row.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "updater/archive.hpp"
#include "updater/installer.hpp"

namespace brivane::updater {
namespace {

using Words = std::vector<std::string>;
// Holds a space and backslashes but no quote, so it has to be enclosed while its backslashes stay
// single. The MSI table also needs its leading dash and its equals sign.
const std::string kProfile = R"(--profile=C:\Users\Ann Lee\brivane)";

// Two separate decisions are tested: whether a word is enclosed in quotes, and how quotes inside
// it are escaped. An empty word, a space, a tab or a leading slash leads to enclosing. A quote
// alone does not: one backslash before a quote becomes three (2*1+1) and the word stays bare.
TEST(Installer, EscapesWordsForNsis) {
    const std::pair<std::string, std::string> cases[] = {
        {"", R"("")"},
        {"plain", "plain"},
        {"a b", R"("a b")"},
        {"a\tb", "\"a\tb\""},
        {"/flag", R"("/flag")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(a\"b)", R"(a\\\"b)"},           // n backslashes before a quote become 2n+1
        {R"(C:\dir\)", R"(C:\dir\)"},        // not enclosed: trailing backslashes stay
        {R"(C:\my dir\)", R"("C:\my dir\\")"},  // enclosed: doubled before the closing quote
        {kProfile, "\"" + kProfile + "\""},
    };
    for (const auto& [word, expected] : cases) EXPECT_EQ(escape_nsis_word(word), expected) << word;
}

// These words end up inside LAUNCHAPPARGS="...", where a doubled quote stands for one literal
// quote, so the enclosing quotes are written twice and a quote within the word four times. In the
// -k row the text ends in six quotes: four for the inner quote and two that close the value. For a
// word starting with a dash only the part after the equals sign is enclosed, and an empty value
// such as -x= stays bare.
TEST(Installer, EscapesWordsForMsi) {
    const std::pair<std::string, std::string> cases[] = {
        {"", R"("""")"},
        {"plain", "plain"},
        {R"(C:\no\spaces)", R"(C:\no\spaces)"},
        {"a b", R"(""a b"")"},
        {R"(a"b)", R"(""a""""b"")"},
        {"-x=", "-x="},
        {R"(-k=a "b")", R"(-k=""a """"b"""""")"},
        {kProfile, R"(--profile=""C:\Users\Ann Lee\brivane"")"},
        {"x=a b", R"(""x=a b"")"},  // a name=value split only for words starting with "-"
    };
    for (const auto& [word, expected] : cases) EXPECT_EQ(escape_msi_word(word), expected) << word;
}

// Both installer paths contain a space. The NSIS path is the program itself and stays unquoted,
// while the MSI path is an argument of msiexec and must be quoted.
TEST(Installer, BuildsTheLaunchPerKindAndMode) {
    const std::string exe = R"(C:\Users\Ann Lee\AppData\Local\Temp\Brivane-1.2.0-updater-a1B2c3\Brivane-1.2.0-installer.exe)";
    const std::string msi = R"(C:\Temp dir\Brivane-1.2.0-installer.msi)";
    // words are meant for the application and are escaped according to the kind; extra options go
    // to the installer exactly as given.
    struct Case {
        InstallerKind kind;
        InstallMode mode;
        Words words, extra;
        std::optional<std::string> systemroot;
        std::string program;
        Words args;
    };
    // Order matters in these lists. For NSIS the extra options come last and unescaped, because
    // NSIS takes /D= only as the final parameter and without quotes, even when the folder has a
    // space. For MSI the extra options come before the two launch properties, and the application
    // words are joined into the single LAUNCHAPPARGS argument, which is present even when there
    // are no words.
    const Case cases[] = {
        {InstallerKind::Nsis, InstallMode::Passive, {}, {}, std::nullopt, exe, {"/P", "/R", "/UPDATE", "/ARGS"}},
        {InstallerKind::Nsis, InstallMode::Quiet, {}, {}, std::nullopt, exe, {"/S", "/R", "/UPDATE", "/ARGS"}},
        {InstallerKind::Nsis, InstallMode::BasicUi, {}, {}, std::nullopt, exe, {"/UPDATE", "/ARGS"}},
        {InstallerKind::Nsis, InstallMode::Passive, {kProfile, "x"}, {"/D=C:\\a b"}, std::nullopt, exe,
         {"/P", "/R", "/UPDATE", "/ARGS", "\"" + kProfile + "\"", "x", "/D=C:\\a b"}},
        {InstallerKind::Msi, InstallMode::Passive, {}, {}, std::string("C:\\Windows"), "C:\\Windows\\System32\\msiexec.exe",
         {"/i", "\"" + msi + "\"", "/passive", "/promptrestart", "AUTOLAUNCHAPP=True", "LAUNCHAPPARGS=\"\""}},
        // Never a relative name: without (or with a relative) SYSTEMROOT, the standard folder.
        {InstallerKind::Msi, InstallMode::BasicUi, {}, {}, std::nullopt, "C:\\Windows\\System32\\msiexec.exe",
         {"/i", "\"" + msi + "\"", "/qb+", "/promptrestart", "AUTOLAUNCHAPP=True", "LAUNCHAPPARGS=\"\""}},
        {InstallerKind::Msi, InstallMode::Quiet, {kProfile, "x"}, {"TARGETDIR=C:\\b"}, std::string("Windows"),
         "C:\\Windows\\System32\\msiexec.exe",
         {"/i", "\"" + msi + "\"", "/quiet", "/promptrestart", "TARGETDIR=C:\\b", "AUTOLAUNCHAPP=True",
          R"(LAUNCHAPPARGS="--profile=""C:\Users\Ann Lee\brivane"" x")"}},
    };
    for (const auto& c : cases) {
        auto launch = plan_launch(c.kind, c.kind == InstallerKind::Nsis ? exe : msi, c.mode, c.words, c.extra, c.systemroot);
        EXPECT_EQ(launch.program, c.program);
        EXPECT_EQ(launch.arguments, c.args);
    }
    // parameters() joins the arguments with single spaces and leaves the program out.
    EXPECT_EQ(plan_launch(InstallerKind::Nsis, exe, InstallMode::Passive, {}, {}, std::nullopt).parameters(),
              "/P /R /UPDATE /ARGS");
    const std::pair<std::optional<std::string>, std::string> roots[] = {
        {std::nullopt, "C:\\Windows"},        {std::string(""), "C:\\Windows"},
        {std::string("msiexec"), "C:\\Windows"}, {std::string("D:\\WinNT\\"), "D:\\WinNT"},
        {std::string("\\\\srv\\win"), "\\\\srv\\win"},
    };
    for (const auto& [root, dir] : roots) EXPECT_EQ(windows_directory(root), dir);
}

TEST(Installer, ClassifiesPackagesByTheirBytes) {
    using namespace std::string_literals;
    // A signature must be complete to count: seven of the eight MSI bytes, a lone M, or
    // debian-binary short of its last letter are all Unknown. ZIP is accepted by its local header,
    // empty archive and split archive marks, and also when PK00 precedes a local header. A central
    // directory record (PK 01 02) is not accepted as a start.
    const std::pair<std::string, PackageKind> cases[] = {
        {"PK\x03\x04rest"s, PackageKind::Zip},
        {"PK\x05\x06"s, PackageKind::Zip},
        {"PK\x07\x08"s, PackageKind::Zip},
        {"PK00PK\x03\x04"s, PackageKind::Zip},
        {"PK\x01\x02"s, PackageKind::Unknown},
        {"PK"s, PackageKind::Unknown},
        {"MZ"s, PackageKind::Nsis},
        {"M"s, PackageKind::Unknown},
        {""s, PackageKind::Unknown},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"s, PackageKind::Msi},
        {"\xD0\xCF\x11\xE0\xA1\xB1\x1A"s, PackageKind::Unknown},
        {"#!/bin/sh\n"s, PackageKind::Unknown},
        {"!<arch>\ndebian-binary   1765000000  0     0     100644  4         `\n2.0\n"s, PackageKind::Deb},
        {"!<arch>\ndebian-binar"s, PackageKind::Unknown},
        {"!<arch>\nlibfoo.o/       "s, PackageKind::Unknown},  // an ar archive, not a Debian package
    };
    for (const auto& [bytes, kind] : cases) EXPECT_EQ(classify_package(bytes), kind) << bytes;
}

TEST(Installer, EachPlatformInstallsOnlyItsOwnKinds) {
    const PackageKind kinds[] = {PackageKind::Zip, PackageKind::Nsis, PackageKind::Msi, PackageKind::Deb};
    const std::pair<const char*, std::vector<PackageKind>> platforms[] = {
        {"windows", {PackageKind::Zip, PackageKind::Nsis, PackageKind::Msi}},
        {"linux", {PackageKind::Deb}},
        {"darwin", {}},
    };
    for (const auto& [os, own] : platforms) {
        for (PackageKind kind : kinds) {
            // The expected value comes from the table for both answers, so the refusals are tested
            // as well as the acceptances: three platforms times four kinds. The empty darwin row
            // means that each of these kinds is refused there.
            const bool expected = std::find(own.begin(), own.end(), kind) != own.end();
            EXPECT_EQ(installs_on(kind, os), expected) << os << " " << static_cast<int>(kind);
        }
    }
    EXPECT_EQ(wrong_platform_message(PackageKind::Nsis, "linux"),
              "update package is not an installer for this platform: it is a Windows installer (NSIS), which linux "
              "does not install");
}

// Both slash styles count as separators, whatever system the test runs on. Two dots are refused
// only as a whole path component: a..b/c passes, while a\..\x fails although it would resolve to a
// place inside the folder.
TEST(Installer, ArchiveEntryNamesMustStayInside) {
    for (const char* ok : {"setup.exe", "dir/setup.exe", "dir\\setup.exe", "a..b/c", "./x"})
        EXPECT_TRUE(safe_entry_name(ok)) << ok;
    // A colon is refused both as a drive prefix, which leaves the target folder even without a
    // slash (C:x.exe), and as the mark of an alternate data stream after a file name.
    for (const char* bad : {"", "/etc/x", "\\x", "../x", "a/../../x", "..\\x", "a\\..\\x", "..", "C:x.exe",
                            "C:\\Windows\\x.exe", "setup.exe:stream"})
        EXPECT_FALSE(safe_entry_name(bad)) << bad;
}

}  // namespace
}  // namespace brivane::updater

// The formats an update brings, as the engine reads them: the INI text of the control file, its
// signature, versions, macros and target folders, checksums and SZDD files.
#include "platform/Files.h"
#include "support/FileBytes.h"
#include "support/TempDir.h"
#include "update/ControlFileSignature.h"
#include "update/IniFile.h"
#include "update/SzddFile.h"
#include "update/SzddWriter.h"
#include "update/UpdateFolders.h"
#include "update/UpdateTestKeys.h"
#include "update/UpdateVersion.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <sodium.h>
#include <sstream>

TEST(IniFile, ReadsLikeTheProfileFunctions)
{
    const IniFile ini = IniFile::Parse("; comment\r\n"
                                       "orphan=before any section\r\n"
                                       "[Update]\r\n"
                                       "  NewVersion =  2.0.0.0  \r\n"
                                       "newversion=3.0.0.0\r\n"
                                       "quoted=\"  spaced  \"\r\n"
                                       "half=\"open\r\n"
                                       "no equals sign\r\n"
                                       "count=12abc\r\n"
                                       "neg=-5\r\n"
                                       "plus=+7\r\n"
                                       "empty=\r\n"
                                       "[update]\r\n"
                                       "later=ignored? no: same section again\n"
                                       "[files] trailing text\n"
                                       "count=3");
    struct Row
    {
        const char* name;
        const char* section;
        const char* key;
        const char* expected;
    } rows[] = {
        {"case and blanks ignored, first key wins", "UPDATE", "newversion", "2.0.0.0"},
        {"matching quotes dropped", "update", "quoted", "  spaced  "},
        {"a lone quote stays", "update", "half", "\"open"},
        {"key before any section is no key", "", "orphan", "<none>"},
        {"repeated section adds keys", "update", "later", "ignored? no: same section again"},
        {"text after the closing bracket", "files", "count", "3"},
        {"empty value", "update", "empty", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ini.ReadString(row.section, row.key, "<none>"), row.expected);
    }
    // ReadInteger falls back to the caller's default unless the whole value is a number, so 12abc
    // and an empty value both give the default. A leading minus or plus sign is accepted, giving
    // -5 and 7.
    EXPECT_EQ(ini.ReadInteger("update", "count", 99), 99) << "a number with trailing text is unreadable";
    EXPECT_EQ(ini.ReadInteger("update", "neg", 0), -5);
    EXPECT_EQ(ini.ReadInteger("update", "plus", 0), 7);
    EXPECT_EQ(ini.ReadInteger("update", "empty", 4), 4);
    EXPECT_EQ(ini.ReadInteger("update", "missing", -1), -1);
    // The two-character sequence backslash n becomes a single carriage return, not CR LF, and any
    // other backslash pair such as \x is kept as it was.
    EXPECT_EQ(ExpandLineBreaks("one\\ntwo\\x"), "one\rtwo\\x");
}

// A version needs exactly four parts, split by dots or commas, each from 0 to 65535. The parts are
// packed two to a 32-bit field: high is first<<16 | second and low is third<<16 | fourth. For
// 1,9,9,9 that gives high 65536+9 = 65545 and low 589824+9 = 589833.
TEST(UpdateVersion, ParsesFourPartsAndComparesSigned)
{
    struct Row
    {
        const char* name;
        const char* text;
        bool valid;
        int32_t high;
        int32_t low;
    } rows[] = {
        {"dots", "2.0.0.0", true, 2 << 16, 0},
        {"commas", "1,9,9,9", true, (1 << 16) | 9, (9 << 16) | 9},
        {"two parts", "2.0", false, 0, 0},
        {"five parts", "1.2.3.4.5", false, 0, 0},
        {"empty part", "1..3.4", false, 0, 0},
        {"letters", "1.2.3.x", false, 0, 0},
        {"part above 65535", "1.2.3.70000", false, 0, 0},
        {"high part goes negative", "65535.0.0.0", true, static_cast<int32_t>(0xFFFF0000u), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto v = ParseUpdateVersion(row.text);
        ASSERT_EQ(v.has_value(), row.valid);
        if (v) {
            EXPECT_EQ(v->high, row.high);
            EXPECT_EQ(v->low, row.low);
        }
    }
    EXPECT_TRUE(IsOlderVersion(*ParseUpdateVersion("1.9.9.9"), *ParseUpdateVersion("2.0.0.0")));
    EXPECT_TRUE(IsOlderVersion(*ParseUpdateVersion("2.0.0.0"), *ParseUpdateVersion("2.0.0.1")));
    EXPECT_FALSE(IsOlderVersion(*ParseUpdateVersion("2.0.0.0"), *ParseUpdateVersion("2.0.0.0")));
    // Signed: a first part of 32768 and more counts as below zero.
    EXPECT_TRUE(IsOlderVersion(*ParseUpdateVersion("40000.0.0.0"), *ParseUpdateVersion("1.0.0.0")));
}

// AdditiveChecksum starts at -1 and adds each byte as an unsigned value. For abc that is
// -1+97+98+99 = 293, and two 0xFF bytes give -1+510 = 509, so no byte counts as negative. A
// missing file yields -1. FileSha256 yields lowercase hex, here the standard digest of abc, and an
// empty string for a missing file.
TEST(UpdateChecksums, AdditiveAndSha256)
{
    TempDir dir;
    WriteFile(dir.File("abc"), "abc");
    EXPECT_EQ(AdditiveChecksum(dir.File("abc")), -1 + 'a' + 'b' + 'c');
    WriteFile(dir.File("high"), std::string(2, '\xFF'));
    EXPECT_EQ(AdditiveChecksum(dir.File("high")), -1 + 255 * 2);
    EXPECT_EQ(AdditiveChecksum(dir.File("missing")), -1);
    EXPECT_EQ(FileSha256(dir.File("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    EXPECT_EQ(FileSha256(dir.File("missing")), "");
}

// Target folders must stay inside the application or the temporary folder. Paths are compared
// through ComparablePath so differences of separator and form do not count.
TEST(UpdateFolders, MacrosAndConfinement)
{
    TempDir dir;
    std::filesystem::create_directories(dir.File("app/sub"));
    std::filesystem::create_directories(dir.File("outside"));
#ifndef _WIN32 // links to folders need a right Windows users lack
    std::filesystem::create_directory_symlink(dir.File("outside"), dir.File("app/link"));
#endif
    // The third folder is the one {WIN} expands to and the fourth the one {PF} expands to, as the
    // expected text shows: {PF} becomes /opt and {WIN} becomes /usr/share.
    UpdateFolders folders{dir.File("app"), dir.File("tmp/"), "/usr/share", "/opt"};
    // Macro names match in any case. {HOME} is no macro, and the unterminated {APP at the end
    // stays as plain text.
    EXPECT_EQ(ComparablePath(ExpandUpdateMacros("{app}\\bin\\{Tmp}{PF}{WIN}{HOME}{APP", folders)),
              ComparablePath(dir.File("app") + "/bin/" + dir.File("tmp") + "/opt/usr/share{HOME}{APP"));

    // A relative targetDir resolves against the application folder, and an absolute one is kept if
    // it lies in either allowed folder. A refusal comes back as an empty string. The path
    // application only shares a text prefix with app, so it is refused.
    struct Row
    {
        const char* name;
        std::string targetDir;
        std::string expected; // empty: refused
    } rows[] = {
        {"empty means the application folder", "", dir.File("app")},
        {"relative inside", "sub", dir.File("app/sub")},
        {"absolute inside", dir.File("app/sub/new"), dir.File("app/sub/new")},
        {"climbs out", "sub/../../outside", ""},
        {"absolute elsewhere", dir.File("outside"), ""},
#ifndef _WIN32
        {"a link pointing out", "link", ""},
#endif
        {"a prefix is no parent", dir.File("application"), ""},
        {"the temporary folder", dir.File("tmp/x"), dir.File("tmp/x")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::string got = ComparablePath(ConfinedTargetFolder(row.targetDir, folders));
        while (got.size() > 1 && (got.back() == '/' || got.back() == '\\'))
            got.pop_back();
        EXPECT_EQ(got, row.expected.empty() ? "" : ComparablePath(row.expected));
    }
}

// SignControlFile appends a release section built from the stamp, followed by a signature.
// VerifyControlFile reports why a text is refused and fills signedText only for Valid.
TEST(ControlFileSignature, OnlyOurKeyOpensTheFile)
{
    const KeyPair ours = MakeKeyPair();
    const KeyPair theirs = MakeKeyPair();
    const std::string body = "[update]\r\nunconditional=1\r\n";
    const std::string signedFile = SignControlFile(body, ours.secretHex, FreshStamp());
    ASSERT_FALSE(signedFile.empty());
    std::string tampered = signedFile;
    // Index 10 is the u of unconditional. Upper-casing it leaves the INI meaning alone, since
    // lookups ignore case, but the signature covers the exact bytes and no longer matches.
    tampered[10] = 'U';
    std::string appended = signedFile + "[files]\r\ncount=9\r\n";

    struct Row
    {
        const char* name;
        std::string text;
        std::string key;
        ControlFileCheck expected;
    } rows[] = {
        {"good", signedFile, ours.publicHex, ControlFileCheck::Valid},
        {"upper-case key hex", signedFile,
         [&] {
             // The key in upper-case hex still opens the file. A key missing two hex digits (one
             // byte) gives NoKey rather than a bad signature.
             std::string k = ours.publicHex;
             for (char& c : k)
                 c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
             return k;
         }(),
         ControlFileCheck::Valid},
        {"other key", signedFile, theirs.publicHex, ControlFileCheck::BadSignature},
        {"empty key refuses", signedFile, "", ControlFileCheck::NoKey},
        {"short key refuses", signedFile, ours.publicHex.substr(2), ControlFileCheck::NoKey},
        {"unsigned", body, ours.publicHex, ControlFileCheck::Unsigned},
        {"changed body", tampered, ours.publicHex, ControlFileCheck::BadSignature},
        {"signature with garbage", body + "[signature]\r\ned25519=zz\r\n", ours.publicHex,
         ControlFileCheck::BadSignature},
        {"second header after the signature", appended + "[signature]\r\ned25519=00\r\n", ours.publicHex,
         ControlFileCheck::BadSignature},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The text expected back is the body plus its release section, and this relies on
        // FreshStamp() giving the same stamp on each call. A [signature] value that is not hex
        // counts as a bad signature, not as an unsigned file.
        const VerifiedControlFile result = VerifyControlFile(row.text, row.key);
        EXPECT_EQ(result.check, row.expected);
        EXPECT_EQ(result.signedText,
                  row.expected == ControlFileCheck::Valid ? body + FormatReleaseSection(FreshStamp()) : "");
    }
    // Lines after the signature would be read by nobody's signature: refused.
    EXPECT_EQ(VerifyControlFile(appended, ours.publicHex).check, ControlFileCheck::BadSignature);
    EXPECT_EQ(VerifyControlFile(signedFile + "\r\n\r\n", ours.publicHex).check, ControlFileCheck::Valid);
}

// Each SZDD input is written as prog.ex_ and expanded to prog.exe. A failure must leave neither an
// output nor a temporary file, so the folder holds one entry after a failure and two after
// success. The content is 5000 bytes of i*7 taken modulo 256, which repeats every 256 bytes and so
// gives the compressor matches.
TEST(SzddFile, ExpandsWholeFilesOnly)
{
    TempDir dir;
    std::string content;
    for (int i = 0; i < 5000; ++i)
        content += static_cast<char>(i * 7);
    // The character given to MakeSzdd replaces the trailing underscore of the expanded name, so
    // prog.ex_ becomes prog.exe, as SzddExpandedName shows below.
    const std::string packed = MakeSzdd(content, 'e');
    struct Row
    {
        const char* name;
        std::string bytes;
        bool ok;
    } rows[] = {
        {"whole", packed, true},
        {"empty content", MakeSzdd("", 'e'), true},
        {"truncated data", packed.substr(0, packed.size() - 100), false},
        {"header only", packed.substr(0, 14), false},
        {"short header", packed.substr(0, 9), false},
        {"no SZDD", "MZ plain program", false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        WriteFile(dir.File("prog.ex_"), row.bytes);
        std::filesystem::remove(dir.File("prog.exe"));
        EXPECT_EQ(ExpandSzdd(dir.File("prog.ex_"), dir.File("prog.exe")), row.ok);
        EXPECT_EQ(std::filesystem::exists(dir.File("prog.exe")), row.ok);
        if (row.ok) {
            EXPECT_EQ(ReadFile(dir.File("prog.exe")), row.bytes == packed ? content : "");
        }
        const auto entries = std::distance(std::filesystem::directory_iterator(dir.Path()), {});
        EXPECT_EQ(entries, row.ok ? 2 : 1) << "no temporary file left";
    }
    WriteFile(dir.File("prog.ex_"), packed);
    EXPECT_EQ(SzddExpandedName(dir.File("prog.ex_")), dir.File("prog.exe"));
    WriteFile(dir.File("plain"), "plain");
    EXPECT_EQ(SzddExpandedName(dir.File("plain")), std::nullopt);
}

/*
 * Tests that the version note and the machine identity are read and formatted as the client
 * reports them. The version is read from the built client and from files that lack a note, and
 * four numbers are joined into text. The identity comes from choosing an adapter, preferring the
 * one holding the default route, and printing its six bytes. The last test accepts either this
 * machine's address or "noMAC".
 */
#include "BuildConfig.h"
#include "app/MachineIdentity.h"
#include "platform/VersionInfo.h"
#include "support/BuiltProgram.h"
#include "support/TempDir.h"

#include <fstream>
#include <gtest/gtest.h>

namespace {
std::string Bin(const char* name)
{
    return BuiltProgram(name);
}

TEST(VersionNote, ClientCarriesTheProjectVersion)
{
    // The version read back from the built program must match the build's configured version, so a
    // stale or missing note fails here.
    EXPECT_EQ(FormatClientVersion(ReadFileVersion(Bin("daubmate"))), BuildConfig::ProjectVersion);
    const TVersionDescription d = ReadVersionInfo(Bin("daubmate"));
    EXPECT_EQ(d.CompanyName, BuildConfig::CompanyName);
    EXPECT_EQ(d.LegalCopyright, BuildConfig::LegalCopyright);
    EXPECT_EQ(d.InternalName, "Daubmate");
    EXPECT_EQ(d.ProductVersion, BuildConfig::ProjectVersion);
}

TEST(VersionNote, FilesWithoutANoteGiveZerosAndEmptyTexts)
{
    TempDir dir;
    // The literal is split after "\x7f" because a hex escape would otherwise swallow the following
    // hex digit 'E'.
    std::ofstream(dir.File("garbage")) << "\x7f"
                                          "ELF\x02\x01 then nothing sensible";
    std::ofstream(dir.File("text")) << "DMVN FileVersion 9.9.9.9";
    // A real program, a truncated ELF header, text that merely names a FileVersion, and a missing
    // file must all give zeros and empty texts.
    for (const std::string& file :
         {std::string("/bin/ls"), dir.File("garbage"), dir.File("text"), dir.File("absent")}) {
        SCOPED_TRACE(file);
        EXPECT_EQ(ReadFileVersion(file), TFileVersion{});
        EXPECT_EQ(FormatClientVersion(ReadFileVersion(file)), "0.0.0.0");
        const TVersionDescription d = ReadVersionInfo(file);
        EXPECT_TRUE(d.CompanyName.empty() && d.ProductVersion.empty() && d.Comments.empty());
    }
}

TEST(VersionNote, FormatsFourNumbers)
{
    EXPECT_EQ(FormatClientVersion({2, 4, 1, 9}), "2.4.1.9");
    // Each number is printed in plain decimal with no padding, up to 65535.
    EXPECT_EQ(FormatClientVersion({65535, 0, 10, 300}), "65535.0.10.300");
}

TEST(MachineIdentity, FormatsSixBytes)
{
    // Each byte is written as two upper-case hex digits joined by dashes, so 1 becomes "01".
    EXPECT_EQ(FormatMacAddress({0x00, 0x0C, 0x29, 0x3A, 0x1B, 0xFF}), "00-0C-29-3A-1B-FF");
    EXPECT_EQ(FormatMacAddress({1, 2, 3, 4, 5, 6}), "01-02-03-04-05-06");
}

TEST(MachineIdentity, ChoosesTheDefaultRouteAdapterElseFirstWithAddress)
{
    // In this route table, a Destination of 00000000 marks the default route, and that comes only
    // on the second eth1 line.
    const std::string routes = "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
                               "eth1\t0000A8C0\t00000000\t0001\t0\t0\t0\t00FFFFFF\t0\t0\t0\n"
                               "eth1\t00000000\t0100A8C0\t0003\t0\t0\t0\t00000000\t0\t0\t0\n";
    EXPECT_EQ(DefaultRouteInterface(routes), "eth1");
    EXPECT_EQ(DefaultRouteInterface("Iface\tDestination\n"), "");
    EXPECT_EQ(DefaultRouteInterface("garbage\n\x01\x02 lines"), "");

    const std::array<unsigned char, 6> a{0, 0x0C, 0x29, 0x3A, 0x1B, 0xFF}, b{2, 2, 2, 2, 2, 2};
    const std::vector<NetworkAdapter> adapters = {
        {"lo", std::nullopt, true, true}, {"eth0", a, false, true}, {"eth1", b, false, true}, {"wl0", a, false, false}};
    EXPECT_EQ(ChoosePrimaryAdapter(adapters, "eth1")->name, "eth1");
    EXPECT_EQ(ChoosePrimaryAdapter(adapters, "")->name, "eth0");
    // "tun0" is not in the list, so the choice falls back as if no route had been named.
    EXPECT_EQ(ChoosePrimaryAdapter(adapters, "tun0")->name, "eth0"); // route on a device without hardware address
    EXPECT_FALSE(ChoosePrimaryAdapter({{"lo", std::nullopt, true, true}, {"wl0", a, false, false}}, ""));
}

TEST(MachineIdentity, ThisMachineGivesTheTextForm)
{
    const std::string mac = GetMacAddress();
    if (mac != "noMAC") {
        ASSERT_EQ(mac.size(), 17u);
        // Six pairs and five dashes make 17 characters, with the dashes at 2, 5, 8, 11 and 14.
        for (size_t i = 2; i < 17; i += 3)
            EXPECT_EQ(mac[i], '-');
    }
}
} // namespace

/*
 * Tests IpAddress::parse on the forms it must accept or refuse: short, hexadecimal and octal IPv4,
 * surrounding spaces, IPv4-mapped and scoped IPv6, and names or malformed text. It also tests
 * isSameHost across IPv4 and IPv6 spellings, and IpSubnet::parse with contains over prefix lengths
 * and netmasks. Each group is a table of cases run by a parameterised test, and each case is named
 * in gtest by its name field.
 */
#include "platform/ipaddress.h"

#include <gtest/gtest.h>

using namespace Qt::Literals::StringLiterals;

namespace {

// One row of the parse table: the text and what it must read as.
struct AddressCase
{
    // Becomes the gtest case name, so it may hold only letters, digits and underscores.
    const char *name;
    const char *text;
    /** How the address reads back as IPv4 (a.b.c.d) or IPv6 (the 16 bytes); empty: not an address. */
    std::optional<bool> isV4;
    // Checked only when the text parses; the rows that must be refused set it to false.
    bool isLoopback;
};

class IpAddressParse : public testing::TestWithParam<AddressCase>
{
};

} // namespace

TEST_P(IpAddressParse, ReadsAddressesAsTheCLibraryDoes)
{
    const std::optional<IpAddress> address = IpAddress::parse(QString::fromLatin1(GetParam().text));
    // Whether parsing succeeds must match whether isV4 is set, so a nullopt row checks only that
    // the text is refused.
    ASSERT_EQ(address.has_value(), GetParam().isV4.has_value());
    if (!address)
        return;
    EXPECT_EQ(address->isV4, *GetParam().isV4);
    EXPECT_EQ(address->isLoopback(), GetParam().isLoopback);
}

// "127.1" is accepted as a short form and "0x7f.0.0.1" as hexadecimal. Surrounding spaces are
// accepted but a trailing word is not. Brackets, five parts, an octet above 255 and digit-led
// names such as "127.0.0.1.example.com" are all refused.
INSTANTIATE_TEST_SUITE_P(Cases, IpAddressParse,
    testing::Values(AddressCase{"DottedQuad", "10.1.2.3", true, false},
                    AddressCase{"Loopback", "127.0.0.1", true, true},
                    AddressCase{"AnywhereInTheLoopbackNetwork", "127.8.9.10", true, true},
                    AddressCase{"ShortForm", "127.1", true, true},
                    AddressCase{"HexadecimalForm", "0x7f.0.0.1", true, true},
                    AddressCase{"SpacesAround", " 127.0.0.1 ", true, true},
                    AddressCase{"IPv6Loopback", "::1", false, true},
                    AddressCase{"IPv6LoopbackWritten", "0:0:0:0:0:0:0:1", false, true},
                    AddressCase{"IPv4MappedLoopback", "::ffff:127.0.0.2", false, true},
                    AddressCase{"IPv6WithScope", "fe80::1%eth0", false, false},
                    AddressCase{"Name", "localhost", std::nullopt, false},
                    AddressCase{"NameOfDigits", "127.0.0.1.example.com", std::nullopt, false},
                    AddressCase{"FiveParts", "1.2.3.4.5", std::nullopt, false},
                    AddressCase{"OctetTooLarge", "256.1.1.1", std::nullopt, false},
                    AddressCase{"TrailingWord", "127.0.0.1 x", std::nullopt, false},
                    AddressCase{"Bracketed", "[::1]", std::nullopt, false},
                    AddressCase{"Empty", "", std::nullopt, false}),
    [](const testing::TestParamInfo<AddressCase> &info) { return std::string(info.param.name); });

TEST(IpAddress, ShortAndOctalFormsAreTheAddressesTheyStandFor)
{
    // The last part of a short form fills the remaining bytes, so "127.1" equals 127.0.0.1. A
    // leading zero marks octal, so "010" reads as 8.
    EXPECT_EQ(IpAddress::parse(u"127.1"_s), IpAddress::parse(u"127.0.0.1"_s));
    EXPECT_EQ(IpAddress::parse(u"010.0.0.1"_s), IpAddress::parse(u"8.0.0.1"_s));
}

namespace {

// One row of the same-host table: two addresses and whether isSameHost must hold between them.
struct SameHostCase
{
    const char *name;
    const char *a;
    const char *b;
    bool same;
};

class IpAddressSameHost : public testing::TestWithParam<SameHostCase>
{
};

} // namespace

TEST_P(IpAddressSameHost, ComparesTheHostHoweverWritten)
{
    const std::optional<IpAddress> a = IpAddress::parse(QString::fromLatin1(GetParam().a));
    const std::optional<IpAddress> b = IpAddress::parse(QString::fromLatin1(GetParam().b));
    // Both texts must parse; every row in this table holds addresses only.
    ASSERT_TRUE(a && b);
    // Checked in both directions, so isSameHost must give the same answer either way round.
    EXPECT_EQ(a->isSameHost(*b), GetParam().same);
    EXPECT_EQ(b->isSameHost(*a), GetParam().same);
}

INSTANTIATE_TEST_SUITE_P(Cases, IpAddressSameHost,
    testing::Values(SameHostCase{"Equal", "10.1.2.3", "10.1.2.3", true},
                    SameHostCase{"Different", "10.1.2.3", "10.1.2.4", false},
                    SameHostCase{"IPv4Mapped", "10.1.2.3", "::ffff:10.1.2.3", true},
                    SameHostCase{"IPv4Compatible", "10.1.2.3", "::10.1.2.3", true},
                    SameHostCase{"Localhost", "127.0.0.1", "::1", true},
                    SameHostCase{"OtherLoopbackIsNotLocalhost", "127.0.0.2", "::1", false},
                    SameHostCase{"Unspecified", "0.0.0.0", "::", true},
                    SameHostCase{"IPv6Spellings", "fe80::1", "fe80:0:0:0:0:0:0:1", true},
                    SameHostCase{"ScopeLeftOut", "fe80::1%eth0", "fe80::1", true}),
    [](const testing::TestParamInfo<SameHostCase> &info) { return std::string(info.param.name); });

namespace {

// One row of the subnet table: the subnet text, an address, and the two expected answers.
struct SubnetCase
{
    const char *name;
    const char *subnet;
    const char *address;
    /** Whether the subnet parses; then whether it holds the address. */
    bool parses;
    // Read only when parses is true; the rows that must be refused set it to false.
    bool contains;
};

class IpSubnetContains : public testing::TestWithParam<SubnetCase>
{
};

} // namespace

TEST_P(IpSubnetContains, ReadsTheNetworkAndTellsWhoIsInIt)
{
    const std::optional<IpSubnet> subnet = IpSubnet::parse(QString::fromLatin1(GetParam().subnet));
    // Whether the subnet parses must match the row's expectation; a refused subnet ends the case
    // here.
    ASSERT_EQ(subnet.has_value(), GetParam().parses);
    if (!subnet)
        return;
    // Parsed only after the subnet succeeds; every address in this table is valid.
    const std::optional<IpAddress> address = IpAddress::parse(QString::fromLatin1(GetParam().address));
    ASSERT_TRUE(address);
    EXPECT_EQ(subnet->contains(*address), GetParam().contains);
}

INSTANTIATE_TEST_SUITE_P(Cases, IpSubnetContains,
    testing::Values(SubnetCase{"PrefixLength", "10.0.0.0/8", "10.1.2.3", true, true},
                    SubnetCase{"Outside", "10.0.0.0/8", "11.1.2.3", true, false},
                    SubnetCase{"OctetsLeftOut", "10/8", "10.1.2.3", true, true},
                    SubnetCase{"Netmask", "10.0.0.0/255.0.0.0", "10.1.2.3", true, true},
                    SubnetCase{"HostBitsIgnored", "10.0.0.1/8", "10.200.0.0", true, true},
                    SubnetCase{"NarrowPrefix", "192.168.1.0/24", "192.168.2.1", true, false},
                    SubnetCase{"WholeAddress", "192.168.1.7/32", "192.168.1.7", true, true},
                    SubnetCase{"Everything", "0.0.0.0/0", "203.0.113.9", true, true},
                    SubnetCase{"IPv6", "fe80::/10", "fe80::5", true, true},
                    SubnetCase{"IPv6Outside", "fe80::/10", "fec0::5", true, false},
                    SubnetCase{"IPv4MappedIsNotInAnIPv4Network", "10.0.0.0/8", "::ffff:10.1.2.3", true, false},
                    SubnetCase{"IPv4IsNotInAnIPv6Network", "::ffff:10.0.0.0/104", "10.1.2.3", true, false},
                    SubnetCase{"SpaceBeforeTheLength", "10.0.0.0/ 8", "10.1.2.3", true, true},
                    SubnetCase{"PrefixTooLong", "10.0.0.0/33", "10.1.2.3", false, false},
                    SubnetCase{"BrokenNetmask", "10.0.0.0/255.0.255.0", "10.1.2.3", false, false},
                    SubnetCase{"NoLength", "10.0.0.0/", "10.1.2.3", false, false},
                    SubnetCase{"NotAnAddress", "x/8", "10.1.2.3", false, false},
                    SubnetCase{"NoSlash", "10.0.0.0", "10.1.2.3", false, false}),
    [](const testing::TestParamInfo<SubnetCase> &info) { return std::string(info.param.name); });

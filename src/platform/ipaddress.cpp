/*
 * Reads IPv4 and IPv6 addresses and subnets from text and compares them. Text with a colon goes
 * through inet_pton, anything else through inet_aton, and either way the bytes land in network
 * order in a 16-byte array whose first four hold an IPv4 address. The loopback and same-host
 * checks first turn an IPv6 address that stands for an IPv4 one into that IPv4 address through
 * asIpV4Where, so both families agree. Subnet parsing pads short IPv4 forms, takes a prefix length
 * or a netmask, and clears the bits past the prefix.
 */
#include "ipaddress.h"

#include <QStringList>

#include <algorithm>
#include <bit>

#include <arpa/inet.h>

namespace {

// The ::ffff:0:0/96 prefix that IPv4-mapped IPv6 addresses carry.
constexpr std::array<std::uint8_t, 12> v4MappedPrefix{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};

/** The IPv4 address an IPv6 one stands for (mapped or compatible), else the address itself. */
IpAddress asIpV4Where(const IpAddress &address)
{
    if (address.isV4)
        return address;
    const auto &b = address.bytes;
    const bool mapped = std::equal(v4MappedPrefix.begin(), v4MappedPrefix.end(), b.begin());
    // The IPv4-compatible form has twelve zero bytes first, so ::7f00:1 stands for 127.0.0.1.
    const bool compatible = std::all_of(b.begin(), b.begin() + 12, [](std::uint8_t byte) { return byte == 0; });
    // "::" and "::1" are themselves, not 0.0.0.0 and 0.0.0.1.
    const bool unspecifiedOrLoopback = compatible && b[12] == 0 && b[13] == 0 && b[14] == 0 && b[15] <= 1;
    if (!mapped && (!compatible || unspecifiedOrLoopback))
        return address;
    // A default IpAddress is IPv4 with all bytes zero, so only the first four need copying.
    IpAddress v4;
    std::copy(b.begin() + 12, b.end(), v4.bytes.begin());
    return v4;
}

IpAddress v4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d)
{
    IpAddress address;
    address.bytes[0] = a;
    address.bytes[1] = b;
    address.bytes[2] = c;
    address.bytes[3] = d;
    return address;
}

IpAddress v6Ending(std::uint8_t last)
{
    IpAddress address;
    address.isV4 = false;
    address.bytes[15] = last;
    return address;
}

} // namespace

std::optional<IpAddress> IpAddress::parse(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    IpAddress address;
    if (trimmed.contains(u':')) {
        address.isV4 = false;
        // The scope is cut off before inet_pton sees it: "fe80::1%eth0" reads as fe80::1.
        const QByteArray ascii = trimmed.section(u'%', 0, 0).toLatin1();
        if (::inet_pton(AF_INET6, ascii.constData(), address.bytes.data()) != 1)
            return std::nullopt;
        return address;
    }
    // inet_aton stops at a space and takes what came before: only an address's characters.
    const bool plain = std::all_of(trimmed.begin(), trimmed.end(), [](QChar c) {
        return c.isDigit() || c == u'.' || (c.toLower() >= u'a' && c.toLower() <= u'f') || c.toLower() == u'x';
    });
    in_addr v4Address{};
    if (!plain || ::inet_aton(trimmed.toLatin1().constData(), &v4Address) == 0)
        return std::nullopt;
    // s_addr already holds network order, so its bytes copy straight across.
    std::copy_n(reinterpret_cast<const std::uint8_t *>(&v4Address.s_addr), 4, address.bytes.begin());
    return address;
}

bool IpAddress::isLoopback() const
{
    const IpAddress address = asIpV4Where(*this);
    if (address.isV4)
        return address.bytes[0] == 127;
    return address == v6Ending(1);
}

bool IpAddress::isSameHost(const IpAddress &other) const
{
    const auto canonical = [](const IpAddress &address) {
        const IpAddress converted = asIpV4Where(address);
        if (converted == v6Ending(0))
            return v4(0, 0, 0, 0);
        if (converted == v6Ending(1))
            return v4(127, 0, 0, 1);
        return converted;
    };
    return canonical(*this) == canonical(other);
}

bool IpAddress::isInSubnet(const IpAddress &network, int prefixLength) const
{
    const int bits = isV4 ? 32 : 128;
    // With prefixLength 0 the loop never runs, so every address of the same family is inside.
    if (isV4 != network.isV4 || prefixLength < 0 || prefixLength > bits)
        return false;
    for (int i = 0; i < prefixLength; ++i) {
        const int byte = i / 8;
        // Bits count from the most significant one; for i = 9 this is byte 1, mask 0x40.
        const int mask = 0x80 >> (i % 8);
        if ((bytes[byte] & mask) != (network.bytes[byte] & mask))
            return false;
    }
    return true;
}

std::optional<IpSubnet> IpSubnet::parse(const QString &text)
{
    const qsizetype slash = text.indexOf(u'/');
    if (slash < 0)
        return std::nullopt;
    QString addressText = text.left(slash).trimmed();
    const QString lengthText = text.mid(slash + 1).trimmed();
    const bool isV4 = !addressText.contains(u':');
    // "10/8": the octets left out are zeros.
    if (isV4) {
        const qsizetype parts = addressText.split(u'.').size();
        for (qsizetype i = parts; i < 4; ++i)
            addressText += u".0";
    }
    std::optional<IpAddress> address = IpAddress::parse(addressText);
    if (!address || address->isV4 != isV4)
        return std::nullopt;

    int length = -1;
    if (isV4 && lengthText.contains(u'.')) {
        // A netmask: ones, then zeros only.
        const std::optional<IpAddress> mask = IpAddress::parse(lengthText);
        if (!mask || !mask->isV4)
            return std::nullopt;
        const std::uint32_t bits = (std::uint32_t(mask->bytes[0]) << 24) | (std::uint32_t(mask->bytes[1]) << 16)
            | (std::uint32_t(mask->bytes[2]) << 8) | std::uint32_t(mask->bytes[3]);
        const std::uint32_t inverted = ~bits;
        if ((inverted & (inverted + 1)) != 0)
            return std::nullopt;
        length = std::popcount(bits);
    } else {
        bool ok = false;
        length = lengthText.toInt(&ok, 10);
        if (!ok)
            return std::nullopt;
    }
    if (length < 0 || length > (isV4 ? 32 : 128))
        return std::nullopt;
    for (int i = length; i < (isV4 ? 32 : 128); ++i)
        address->bytes[i / 8] &= std::uint8_t(~(0x80 >> (i % 8)));
    return IpSubnet{*address, length};
}

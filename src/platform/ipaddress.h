#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <optional>

/**
 * An IPv4 or IPv6 address as the proxy rules and the update check compare it, read as the
 * C library reads one: IPv4 also in the short, octal and hexadecimal forms of inet_aton
 * ("127.1"), IPv6 with or without a scope ("fe80::1%eth0", the scope left out).
 */
struct IpAddress
{
    bool isV4 = true;
    /** The address in network order; an IPv4 address fills the first four. */
    std::array<std::uint8_t, 16> bytes{};

    bool operator==(const IpAddress &) const = default;

    /** The address `text` spells; none for a name or anything else. */
    [[nodiscard]] static std::optional<IpAddress> parse(const QString &text);

    /** 127.0.0.0/8, ::1, or an IPv4-mapped address in 127.0.0.0/8. */
    [[nodiscard]] bool isLoopback() const;

    /**
     * The same host however written: an IPv4-mapped or IPv4-compatible IPv6 address equals
     * its IPv4 address, :: equals 0.0.0.0 and ::1 equals 127.0.0.1.
     */
    [[nodiscard]] bool isSameHost(const IpAddress &other) const;

    /** Within `network`/`prefixLength`; an IPv4 address is never within an IPv6 network nor the reverse. */
    [[nodiscard]] bool isInSubnet(const IpAddress &network, int prefixLength) const;
};

/** A network in the forms "10.0.0.0/8", "10/8", "10.0.0.0/255.0.0.0" and "fc00::/7". */
struct IpSubnet
{
    /** The address with the bits past the prefix cleared. */
    IpAddress network;
    int prefixLength = 0;

    /** The subnet `text` spells; none when it is not one. */
    [[nodiscard]] static std::optional<IpSubnet> parse(const QString &text);

    [[nodiscard]] bool contains(const IpAddress &address) const { return address.isInSubnet(network, prefixLength); }
};

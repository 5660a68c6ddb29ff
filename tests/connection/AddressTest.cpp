// The socket layer's address texts: the dotted-literal test and the NAT64 address.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "Nat64Address.h"
#include "QuorlinkSettings.h"

namespace {

TEST(DottedLiteral, FourNumbersInRangeMakeALiteral) {
    struct Case {
        const char* host;
        bool literal;
    };
    for (const Case& c :
         {Case{"10.0.0.1", true}, Case{"127.0.0.1", true}, Case{"0.0.0.0", true},
          Case{"255.255.255.255", true}, Case{"1.2.3.4:80", true}, Case{"1.2.3.4abc", true},
          Case{"10.0.0.256", false}, Case{"10.0.-1.1", false}, Case{"10.0.0", false},
          Case{"localhost", false}, Case{"host.example", false}, Case{"", false}, Case{"::1", false}}) {
        EXPECT_EQ(quorlink::parseDottedIPv4(c.host), c.literal) << c.host;
    }
    // A null host is not a literal.
    EXPECT_FALSE(quorlink::parseDottedIPv4(nullptr));
    std::array<int, 4> octets{};
    // The optional second argument receives the four numbers in order.
    ASSERT_TRUE(quorlink::parseDottedIPv4("192.0.2.33", &octets));
    EXPECT_EQ(octets, (std::array<int, 4>{192, 0, 2, 33}));
}

TEST(Nat64Address, WellKnownPrefixCarriesTheIPv4AddressInTheLast32Bits) {
    EXPECT_EQ(quorlink::buildNat64AddressText(quorlink::DEFAULT_NAT64_PREFIX, {192, 0, 2, 33}),
              "0064:ff9b:0000:0000:0000:0000:c000:0221");
    EXPECT_EQ(quorlink::buildNat64AddressText(quorlink::DEFAULT_NAT64_PREFIX, {255, 255, 0, 1}),
              "0064:ff9b:0000:0000:0000:0000:ffff:0001");
    EXPECT_EQ(quorlink::buildNat64AddressText("0000:0000:0000:0000:0000:ffff", {127, 0, 0, 1}),
              "0000:0000:0000:0000:0000:ffff:7f00:0001");
}

TEST(Nat64Settings, DefaultsAndChanges) {
    EXPECT_STREQ(quorlink::DEFAULT_NAT64_PROBE_HOST, "ipv4only.arpa");
    // Saves the current probe host so it is restored after the change, leaving later tests on the
    // same value.
    const std::string probe = quorlink::nat64ProbeHost();
    quorlink::setNat64ProbeHost("::1");
    EXPECT_EQ(quorlink::nat64ProbeHost(), "::1");
    quorlink::setNat64ProbeHost(probe);
    EXPECT_EQ(quorlink::nat64Prefix(), quorlink::DEFAULT_NAT64_PREFIX);
}

}  // namespace

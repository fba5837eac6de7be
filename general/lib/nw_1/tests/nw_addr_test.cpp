// The host-name store and the address functions, on the loopback names
// only (localhost, 127.0.0.1, ::1).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "nw_addr.h"
#include "nw_sockapi.h"

namespace {

// Turns numeric texts into socket addresses with parse(), hands them to the library through sa()
// and compares the results with fixed expectations. Host-name queries and address vectors are
// checked with one resolvable name and one that cannot resolve. The store test slips a counting
// function in front of getaddrinfo, so a repeated lookup shows up as an unchanged count. On
// Windows, Winsock has to be started before the first socket or name call, which the suite set-up
// does once.
class Addresses : public testing::Test {
 protected:
  static void SetUpTestSuite() {
#ifdef _WIN32
    WSADATA data;
    WSAStartup(MAKEWORD(2, 2), &data);
#endif
  }
};

// Whether this machine can use the IPv6 loopback address.
bool have_ipv6_loopback() {
  // The type is left to auto because a socket is an unsigned handle on Windows and an int
  // elsewhere, which is also why the two failure tests differ.
  auto s = socket(AF_INET6, SOCK_STREAM, IPPROTO_TCP);
#ifdef _WIN32
  if (s == INVALID_SOCKET) return false;
#else
  if (s < 0) return false;
#endif
  sockaddr_in6 a{};
  a.sin6_family = AF_INET6;
  a.sin6_addr = in6addr_loopback;
  // The port stays 0, so the system picks a free one and a busy port cannot make the bind fail.
  // Creating the socket is not proof enough: a machine may offer IPv6 sockets and still lack ::1.
  bool ok = bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
#ifdef _WIN32
  closesocket(s);
#else
  close(s);
#endif
  return ok;
}

// A failed conversion is recorded without ending the test, since a function that returns a value
// cannot use ASSERT.
sockaddr_storage parse(const char* text) {
  sockaddr_storage a;
  EXPECT_EQ(ipc_text_to_addr(text, &a), 0) << text;
  return a;
}

// The pointer refers to the argument itself, so it must not be kept from a temporary.
const sockaddr* sa(const sockaddr_storage& a) { return reinterpret_cast<const sockaddr*>(&a); }

TEST_F(Addresses, TextsAndPorts) {
  struct Case {
    const char* text;
    int family;
    const char* back;
  };
  const Case cases[] = {
      {"127.0.0.1", AF_INET, "127.0.0.1"},
      {"10.1.2.3", AF_INET, "10.1.2.3"},
      {"::1", AF_INET6, "::1"},
      {"fe80::0:1", AF_INET6, "fe80::1"},
      {"::ffff:1.2.3.4", AF_INET6, "::ffff:1.2.3.4"},
  };
  for (const Case& c : cases) {
    sockaddr_storage a = parse(c.text);
    EXPECT_EQ(a.ss_family, c.family) << c.text;
    char back[64];
    ASSERT_EQ(ipc_addr_text(back, sa(a), sizeof back), 0);
    EXPECT_STREQ(back, c.back);
    // A text carries no port, so a parsed address has port 0, which differs from the -1 of an
    // invalid one.
    EXPECT_EQ(ipc_addr_port(sa(a)), 0);
  }
  // Names are not looked up here, and the shortened form 1.2.3 is refused although some system
  // parsers take it.
  for (const char* bad : {"", "localhost", "1.2.3", "1.2.3.4.5", "::g", "300.1.1.1"}) {
    sockaddr_storage a;
    EXPECT_EQ(ipc_text_to_addr(bad, &a), -1) << bad;
    // Failure still writes the address: family 0 marks it invalid, and the port and text functions
    // then answer -1.
    EXPECT_EQ(a.ss_family, 0) << bad;
    EXPECT_EQ(ipc_addr_port(sa(a)), -1);
    char back[64];
    EXPECT_EQ(ipc_addr_text(back, sa(a), sizeof back), -1);
  }
  sockaddr_storage p = parse("127.0.0.1");
  // The port is stored in network byte order, so the query has to swap it back to give 7150.
  reinterpret_cast<sockaddr_in*>(&p)->sin_port = htons(7150);
  EXPECT_EQ(ipc_addr_port(sa(p)), 7150);
}

// Different families give 1 in both directions, so the result tells equality across families but
// cannot serve there as a sort order. In the third case, 200 read as a signed byte would be -56
// and sort below 2.
TEST_F(Addresses, Comparisons) {
  struct Case {
    const char* a;
    const char* b;
    int result;
  };
  const Case cases[] = {
      {"127.0.0.1", "127.0.0.1", 0},
      {"127.0.0.1", "127.0.0.2", -1},
      {"127.0.0.200", "127.0.0.2", 1},  // unsigned bytes
      {"::1", "::1", 0},
      {"::1", "::2", -1},
      {"ff00::", "::1", 1},
      {"127.0.0.1", "::ffff:127.0.0.1", 1},  // IPv4 never equals IPv6
      {"::ffff:127.0.0.1", "127.0.0.1", 1},
  };
  for (const Case& c : cases) {
    sockaddr_storage a = parse(c.a), b = parse(c.b);
    EXPECT_EQ(ipc_compare_addr(sa(a), sa(b)), c.result) << c.a << " " << c.b;
  }
  sockaddr_storage none{};
  sockaddr_storage v4 = parse("127.0.0.1");
  // An address of family 0 is not even equal to itself.
  EXPECT_EQ(ipc_compare_addr(sa(none), sa(none)), 1);
  EXPECT_EQ(ipc_compare_addr(sa(v4), nullptr), 1);
}

TEST_F(Addresses, AddressVectors) {
  char** vector = nullptr;
  int count = 0;
  char error[256] = "";
  // A numeric text gives 0 and a name gives 1; both add to the vector, which keeps a null pointer
  // after its last string.
  EXPECT_EQ(ipc_host_addresses(nullptr, "127.0.0.1", nullptr, &vector, &count, error, sizeof error),
            0);
  ASSERT_EQ(count, 1);
  EXPECT_STREQ(vector[0], "127.0.0.1");
  EXPECT_EQ(vector[1], nullptr);
  // A name: its addresses appended, as many as asked.
  count = 1;
  EXPECT_EQ(ipc_host_addresses(nullptr, "localhost", nullptr, &vector, &count, error, sizeof error),
            1)
      << error;
  ASSERT_EQ(count, 2);
  EXPECT_EQ(vector[2], nullptr);
  ipc_free_strings(vector);

  vector = nullptr;
  count = 0;
  EXPECT_EQ(ipc_host_addresses(nullptr, "no-such-host.invalid", nullptr, &vector, &count, error,
                               sizeof error),
            -1);
  EXPECT_NE(error[0], '\0');
  // The failed lookup leaves the caller's vector and count as they were and explains itself in the
  // error text.
  EXPECT_EQ(count, 0);
  EXPECT_EQ(vector, nullptr);

  for (int i = 0; i < 5; ++i) ASSERT_EQ(ipc_add_string("x", &vector, 0, &count), 0);
  EXPECT_EQ(count, 5);
  EXPECT_EQ(vector[5], nullptr);
  ipc_free_strings(vector);
}

int g_lookups = 0;
int counting_lookup(const char* host, const char* service, const addrinfo* hints,
                    addrinfo** result) {
  ++g_lookups;
  return getaddrinfo(host, service, hints, result);
}

TEST_F(Addresses, StoreServesRepeatedLookups) {
  ipc_seam_set_lookup(counting_lookup);
  g_lookups = 0;
  int e = 0;
  // The later count of 1 holds only if this address is not in the store yet; an entry from before
  // would make it 0.
  const addrinfo* first = ipc_getaddrinfo_cached("127.0.0.1", &e);
  ASSERT_NE(first, nullptr) << e;
  // An equal pointer, not just equal content, shows that the stored entry was handed out.
  EXPECT_EQ(ipc_getaddrinfo_cached("127.0.0.1", &e), first);
  EXPECT_EQ(findAddrInfoByHostname("127.0.0.1"), first);
  EXPECT_EQ(g_lookups, 1);
  // This search looks in the store without resolving, so an address not asked for before is not
  // found.
  EXPECT_EQ(findAddrInfoByHostname("127.0.0.2"), nullptr);
  // A failed lookup is not stored.
  EXPECT_EQ(ipc_getaddrinfo_cached("no-such-host.invalid", &e), nullptr);
  EXPECT_NE(e, 0);
  EXPECT_EQ(findAddrInfoByHostname("no-such-host.invalid"), nullptr);
  // Null takes the counting function out again, so later tests do not run through it.
  ipc_seam_set_lookup(nullptr);
}

TEST_F(Addresses, SameHost) {
  char error[256] = "";
  EXPECT_EQ(ipc_same_host("localhost", "127.0.0.1", error, sizeof error), 0) << error;
  EXPECT_EQ(ipc_same_host("127.0.0.1", "127.0.0.1", error, sizeof error), 0) << error;
  EXPECT_NE(ipc_same_host("127.0.0.1", "127.0.0.2", error, sizeof error), 0);
  EXPECT_EQ(ipc_same_host("127.0.0.1", "no-such-host.invalid", error, sizeof error), -1);
}

TEST_F(Addresses, NamesOfAddresses) {
  char host[256], error[256];
  EXPECT_EQ(ipc_addr_to_hostname("", host, sizeof host, error, sizeof error), -1);
  // The input must be a numeric address, so a resolvable name is refused as well.
  EXPECT_EQ(ipc_addr_to_hostname("localhost", host, sizeof host, error, sizeof error), -1);
  EXPECT_EQ(ipc_addr_to_hostname("127.0.0.1", host, sizeof host, error, sizeof error), 1) << error;
  EXPECT_NE(host[0], '\0');

  char canonical[256] = "";
  // Here an empty name is accepted and yields a name, unlike the empty address above.
  EXPECT_EQ(ipc_get_canonical_hostname("", canonical, sizeof canonical, error, sizeof error), 1)
      << error;
  EXPECT_NE(canonical[0], '\0');
  EXPECT_EQ(ipc_get_canonical_hostname("no-such-host.invalid", canonical, sizeof canonical, error,
                                       sizeof error),
            -1);
}

TEST_F(Addresses, Ipv6Loopback) {
  if (!have_ipv6_loopback()) GTEST_SKIP() << "this machine has no IPv6 loopback address";
  char error[256] = "";
  EXPECT_EQ(ipc_same_host("::1", "::1", error, sizeof error), 0) << error;
  sockaddr_storage a = parse("::1");
  char back[64];
  ASSERT_EQ(ipc_addr_text(back, sa(a), sizeof back), 0);
  EXPECT_STREQ(back, "::1");
}

}  // namespace

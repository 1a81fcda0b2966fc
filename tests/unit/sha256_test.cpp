// SHA-256 against the test vectors of FIPS 180-4's examples, including one
// that needs a second padding block, and a message fed in uneven pieces.
#include "hex/sha256.h"

#include <gtest/gtest.h>

#include <string>

namespace qs {
namespace {

TEST(Sha256, KnownDigests) {
    const struct {
        std::string message;
        const char* digest;
    } cases[] = {
        {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
        {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
        {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
         "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
        {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
        // The lengths around the padding's edges (from sha256sum).
        {std::string(55, 'x'), "d5e285683cd4efc02d021a5c62014694958901005d6f71e89e0989fac77e4072"},
        {std::string(56, 'x'), "04c26261370ee7541549d16dee320c723e3fd14671e66a099afe0a377c16888e"},
        {std::string(64, 'x'), "7ce100971f64e7001e8fe5a51973ecdfe1ced42befe7ee8d5fd6219506b5393c"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message.substr(0, 60));
        EXPECT_EQ(sha256Hex(c.message), c.digest);
    }
}

TEST(Sha256, PiecesGiveTheDigestOfTheWhole) {
    const std::string message = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    for (std::size_t cut : {std::size_t{1}, std::size_t{7}, std::size_t{55}, std::size_t{56}}) {
        Sha256 hash;
        hash.add(std::string_view(message).substr(0, cut));
        hash.add(std::string_view(message).substr(cut));
        EXPECT_EQ(hash.hexDigest(), sha256Hex(message)) << cut;
    }
}

}  // namespace
}  // namespace qs

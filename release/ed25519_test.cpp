#include "release/ed25519.h"

#include <gtest/gtest.h>

#include "release/hex.h"
#include "release/sha256.h"

namespace velt::release {
namespace {

// RFC 8032, section 7.1, test 2: a one-byte message.
constexpr const char* kRfcPublicKey =
    "3d4017c3e843895a92b70aa74d1b7ebc9c982ccf2ec4968cc0cd55f12af4660c";
constexpr const char* kRfcMessage = "72";
constexpr const char* kRfcSignature =
    "92a009a9f0d4cab8720e820b5f642540a2b27b5416503f8fb3762223ebdb69da"
    "085ac1e43e15996e458f3613d0f11d8c387b2eaeb4302aeeb00d291612bb0c00";

TEST(Ed25519Test, VerifiesTheStandardTestVector) {
    auto key = PublicKey::FromHex(kRfcPublicKey);
    ASSERT_TRUE(key);
    EXPECT_EQ(key->Hex(), kRfcPublicKey);
    std::string message = *FromHex(kRfcMessage);
    std::string signature = *FromHex(kRfcSignature);
    EXPECT_TRUE(key->Verify(message, signature));
    EXPECT_FALSE(key->Verify("", signature));
}

TEST(Ed25519Test, SignsTheStandardTestVectorFromItsKeyFile) {
    // The same test's secret key as the PKCS#8 PEM file velt-publish writes: both
    // libraries read it, derive its public key and sign deterministically.
    PrivateKey key = PrivateKey::FromPem("-----BEGIN PRIVATE KEY-----\n"
                                         "MC4CAQAwBQYDK2VwBCIEIEzNCJso/5banbbDRuwRTg9bijGfNaumJNqM9u1PuKb7\n"
                                         "-----END PRIVATE KEY-----\n");
    EXPECT_EQ(key.Public().Hex(), kRfcPublicKey);
    EXPECT_EQ(ToHex(key.Sign(*FromHex(kRfcMessage))), kRfcSignature);
}

TEST(Ed25519Test, SignatureVerifiesOnlyForItsMessageAndKey) {
    PrivateKey key = PrivateKey::Generate();
    PrivateKey other = PrivateKey::Generate();
    const std::string message = "00002a\x1E" "b\x1E";
    const std::string signature = key.Sign(message);
    ASSERT_EQ(signature.size(), kSignatureSize);

    EXPECT_TRUE(key.Public().Verify(message, signature));
    EXPECT_FALSE(other.Public().Verify(message, signature));
    EXPECT_FALSE(key.Public().Verify(message + " ", signature));
    EXPECT_FALSE(key.Public().Verify(message, signature.substr(0, 63)));
    EXPECT_FALSE(key.Public().Verify(message, signature + '\0'));
    for (size_t i = 0; i < signature.size(); i += 9) {
        std::string flipped = signature;
        flipped[i] = static_cast<char>(flipped[i] ^ 0x01);
        EXPECT_FALSE(key.Public().Verify(message, flipped)) << "byte " << i;
    }
}

TEST(Ed25519Test, PemRoundTripKeepsTheKey) {
    PrivateKey key = PrivateKey::Generate();
    const std::string pem = key.ToPem();
    EXPECT_NE(pem.find("-----BEGIN PRIVATE KEY-----"), std::string::npos);
    PrivateKey again = PrivateKey::FromPem(pem);
    EXPECT_EQ(again.Public(), key.Public());
    EXPECT_TRUE(key.Public().Verify("m", again.Sign("m")));
}

TEST(Ed25519Test, RejectsWhatIsNotAnEd25519Key) {
    EXPECT_THROW(PrivateKey::FromPem("not a key"), CryptoError);
    EXPECT_THROW(PrivateKey::FromPem(""), CryptoError);
    // An X25519 key is a valid PKCS#8 key, but not one that signs.
    EXPECT_THROW(PrivateKey::FromPem("-----BEGIN PRIVATE KEY-----\n"
                                     "MC4CAQAwBQYDK2VuBCIEIKDAZqzTR2Kd7OXbexAMIsICMPxfEbrxhOV+i5j8k6l7\n"
                                     "-----END PRIVATE KEY-----\n"),
                 CryptoError);

    const std::string good(64, 'a');
    EXPECT_TRUE(PublicKey::FromHex(good));
    for (std::string bad : {std::string(62, 'a'), std::string(66, 'a'), good.substr(0, 63) + "g",
                            " " + good.substr(1), std::string()})
        EXPECT_FALSE(PublicKey::FromHex(bad)) << bad;
}

}  // namespace
}  // namespace velt::release

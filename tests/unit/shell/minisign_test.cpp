/*
 * Checks the parsing of public keys and verify_release, with keys and signatures made on the spot
 * by MinisignSigner. verify_release takes the key file and the signature file as Base64 text
 * around the whole file, then the signed data. Most refusals are compared by their error text,
 * which shows which check refused.
 */
#include "shell/updater/minisign.hpp"

#include <gtest/gtest.h>

#include "support/minisign_signer.hpp"

namespace ambrin::shell::updater {
namespace {

using testing::MinisignSigner;
using testing::to_base64;

const std::string kData = "#!/bin/sh\necho the new program\n";

TEST(Minisign, ReadsThePublicKeyFile) {
  MinisignSigner signer;
  auto key = parse_public_key(signer.public_key_file());
  ASSERT_TRUE(key.ok()) << key.error();
  // These eight bytes are the signer's default key id, shared by signers built without an
  // argument.
  EXPECT_EQ(key->key_id, (KeyId{0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}));
}

TEST(Minisign, VerifiesPrehashedAndLegacySignatures) {
  MinisignSigner signer;
  for (bool prehashed : {true, false}) {
    auto verified = verify_release(signer.public_key_base64(),
                                   signer.signature_base64(kData, prehashed), kData);
    EXPECT_TRUE(verified.ok()) << (prehashed ? "ED: " : "Ed: ") << verified.error();
  }
}

TEST(Minisign, AcceptsCarriageReturnLineEnds) {
  MinisignSigner signer;
  std::string file = signer.signature_file(kData);
  // After the insertion the line feed has moved to at + 1, so the search resumes at at + 2; from
  // at + 1 it would find the same one forever.
  for (std::size_t at = file.find('\n'); at != std::string::npos; at = file.find('\n', at + 2)) {
    file.insert(at, "\r");
  }
  EXPECT_TRUE(verify_release(signer.public_key_base64(), to_base64(file), kData).ok());
}

TEST(Minisign, RefusesChangedDataOrCommentAndForeignKeys) {
  MinisignSigner signer;
  const auto key = signer.public_key_base64();

  auto changed = verify_release(key, signer.signature_base64(kData), kData + " ");
  ASSERT_FALSE(changed.ok());
  EXPECT_EQ(changed.error(),
            "signature verification failed: the update does not match its signature");

  std::string file = signer.signature_file(kData);
  // Both texts are 11 bytes long and the data is untouched, so only the check of the trusted
  // comment can fail.
  file.replace(file.find("file:ambrin"), 11, "file:other!");
  auto comment = verify_release(key, to_base64(file), kData);
  ASSERT_FALSE(comment.ok());
  EXPECT_EQ(comment.error(), "signature verification failed: the trusted comment does not match");

  // The key id matches here, so comparing ids cannot tell the keys apart and the signature check
  // itself has to refuse.
  MinisignSigner same_id_other_key;
  EXPECT_FALSE(verify_release(key, same_id_other_key.signature_base64(kData), kData).ok());

  // A differing id gets an error of its own, which tells a foreign key from changed data.
  MinisignSigner other_id("\x10\x10\x10\x10\x10\x10\x10\x10");
  auto foreign = verify_release(key, other_id.signature_base64(kData), kData);
  ASSERT_FALSE(foreign.ok());
  EXPECT_EQ(foreign.error(),
            "the signature was made with another key than the updater's public key");
}

TEST(Minisign, RefusesMalformedFiles) {
  MinisignSigner signer;
  const auto key = signer.public_key_base64();
  const auto good = signer.signature_file(kData);
  struct Case {
    std::string name;
    std::string signature_base64;
    std::string error;
  };
  std::string wrong_algorithm = good;
  {
    auto line_start = good.find('\n') + 1;
    auto line_end = good.find('\n', line_start);
    auto bytes = decode_base64(good.substr(line_start, line_end - line_start));
    ASSERT_TRUE(bytes.ok());
    // Only the two leading algorithm bytes change; the length stays, so the line gets as far as
    // the algorithm check.
    bytes->replace(0, 2, "Xy");
    wrong_algorithm.replace(line_start, line_end - line_start, to_base64(*bytes));
  }
  std::string no_trusted = good;
  no_trusted.replace(no_trusted.find("trusted comment: "), 8, "comment:");
  const std::vector<Case> cases = {
      {"not Base64", "%%%", "invalid minisign signature: invalid Base64 text"},
      {"too few lines", to_base64(good.substr(0, good.find("trusted comment"))),
       "invalid minisign signature: expected four lines with their comments"},
      {"no trusted comment", to_base64(no_trusted),
       "invalid minisign signature: expected four lines with their comments"},
      {"short signature line", to_base64("untrusted comment: x\nAAAA\ntrusted comment: y\nAAAA\n"),
       "invalid minisign signature: bad signature line"},
      {"unknown algorithm", to_base64(wrong_algorithm), "unsupported minisign signature algorithm"},
  };
  for (const auto& c : cases) {
    auto verified = verify_release(key, c.signature_base64, kData);
    ASSERT_FALSE(verified.ok()) << c.name;
    EXPECT_EQ(verified.error(), c.error) << c.name;
  }
  // AAAA is valid Base64 for just three bytes, so the key line decodes but is too short for a key.
  // The signature is good, which leaves the key as the one cause of the error.
  auto bad_key = verify_release(to_base64("untrusted comment: x\nAAAA\n"),
                                signer.signature_base64(kData), kData);
  ASSERT_FALSE(bad_key.ok());
  EXPECT_EQ(bad_key.error(), "invalid minisign public key: bad key line");
}

}  // namespace
}  // namespace ambrin::shell::updater
